#pragma once
// The page patterns that run over whole pages for every page read (comments, titles and links,
// dot-all; the meta and link tags of the signals), found by plain scans instead of the pattern
// engine. Each gives exactly the matches that TRegex::ForEachMatch gives with its pattern of
// TPagePatterns (positions and groups), left to right and never overlapping: the patterns are
// fixed pieces joined by lazy or bounded repeats, so the leftmost match is the first opener that
// has the pieces after it, each piece the first of its kind after the one before, and once an
// opener lacks them every later one does too. (fuzz_patterns checks them against the patterns.)
//
// The scans look for two units at a time, eight places at once, so a page costs about a unit's
// comparison per unit, where the engine tries every "<" it passes.
#include <QString>
#include <QStringView>
#include <functional>

class TPageSearch {
public:
    // One match: [Start, End) in units; the group [GroupStart, GroupEnd), -1 when the pattern has
    // none.
    struct TFound {
        qsizetype Start = 0;
        qsizetype End = 0;
        qsizetype GroupStart = -1;
        qsizetype GroupEnd = -1;
    };
    // Returns false to end the search.
    using TVisit = std::function<bool(const TFound&)>;

    // TPagePatterns::Comment, dot-all.
    static void Comments(QStringView text, const TVisit& visit);
    // Takes every comment out of text, in place when text is not shared; whether any was there.
    static bool RemoveComments(QString& text);
    // TPagePatterns::Title, dot-all; the group is the title.
    static void Titles(QStringView text, const TVisit& visit);
    // TPagePatterns::Link, dot-all; the group is the link's value.
    static void Links(QStringView text, const TVisit& visit);
    // TPagePatterns::MetaTag and TPagePatterns::LinkTag.
    static void MetaTags(QStringView text, const TVisit& visit);
    static void LinkTags(QStringView text, const TVisit& visit);
    // \<img\s[^>]*\>: the image tags, for a sitemap's images.
    static void ImgTags(QStringView text, const TVisit& visit);
};
