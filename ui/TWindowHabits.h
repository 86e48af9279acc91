#pragma once
// The window's habits, within a run and between runs:
// - Enter in the start URL starts the crawl, as the start button does (not while a crawl runs
//   or the start URL is being checked);
// - the start URL, the proxy boxes, the two save options, the window's size and place and the
//   save folder are remembered with QSettings ("Lintrove"/"Lintrove", group "window/"); without
//   them the window is as it always was;
// - the save dialog proposes a name of its own for a site other than the one saved last
//   (TSaveProposal);
// - after a save, a line says what was written where, and whether the crawl was cut short
//   (TSavedLine).
#include "app/TSitemapWriter.h"
#include "crawl/TCrawlEvents.h"

#include <QObject>
#include <QString>

class TForm1;
class TSavedLine;

class TWindowHabits : public QObject {
    Q_OBJECT

public:
    // Reads what was remembered into the window's controls. Made once the controls are.
    explicit TWindowHabits(TForm1* form);

    // Remembers the window's state (it is closing, or a file was saved).
    void Save() const;

    // The crawl's course, for what a save says: the start URL answered (new results), the user
    // stopped the crawl, the crawl ended.
    void CrawlBegan();
    void CrawlStopped();
    void CrawlEnded(TEndReason reason);
    // The save dialog has just been made: it opens in the folder saved to last.
    void SaveDialogMade();
    // Before the save dialog opens; url is the crawl's first row.
    void ProposeSaveName(const QString& url);
    // After the sitemap was written to path.
    void Saved(const QString& path, const TSitemapWriteResult& result);

    TSavedLine* Line() const { return fLine; }
    // The crawl behind the results was stopped before its end.
    bool Partial() const { return fPartial; }

private:
    void Restore();

    TForm1* fForm;
    TSavedLine* fLine;
    QString fDefaultUrl;    // Edit1's text on a first run: not remembered, so it follows the language
    QString fSaveFolder;
    QString fDialogFolder;  // where the save dialog opens once made; empty: where Qt opens it
    QString fLastSavedSite;
    QString fProposedSite;  // the site of the results the save dialog was opened for
    bool fPartial = false;
};
