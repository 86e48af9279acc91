#pragma once
// Which of the crawl's settings the window offers, and keeping them between runs: QSettings of
// "Lintrove"/"Lintrove", group "crawl/", one key per setting given (the table's long name);
// a setting at its default has no key. A stored value the table's rules refuse is left out.
// Beside them, the window's own "前回の探索を使う" (key "use-previous-crawl", kept only when on):
// the tool names a state file (--state), the window keeps one per start URL itself.
#include "app/TCrawlSettings.h"

class TWindowSettings {
public:
    // The window has its own boxes for the proxy, the priority and the date, and writes no
    // events, report or file named in advance.
    static bool Offers(TSettingId id);
    static TCrawlSettings Load();
    static bool LoadUsesPreviousCrawl();
    static void Save(const TCrawlSettings& settings, bool usesPreviousCrawl = false);
};
