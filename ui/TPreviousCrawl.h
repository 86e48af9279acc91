#pragma once
// "前回の探索を使う": the window keeps a crawl's state (TCrawlState) per start URL in the user's
// data folder and crawls with it as lintrove-crawl --state FILE does. After a finished crawl the
// next one of the same URL asks only for what changed; a crawl that did not finish (stopped,
// failed, the window closed) is offered to be resumed ("途中から再開", the tool's --resume). A state
// that cannot be used is told in a box that names its file, and no crawl starts; the file stays
// as it was.
//
// Each state belongs to the worker that crawls with it until that worker ends: the state then
// keeps how the crawl ended (finished: the older crawls go; otherwise resumable).
#include "crawl/TCrawlParams.h"

#include <QCoreApplication>
#include <QString>
#include <memory>
#include <vector>

class EStateError;
class QWidget;
class TCrawlState;
class TReportStore;
class TThreadSearchURL;
class TUserDialogs;
struct TRunEnd;

class TPreviousCrawl {
    Q_DECLARE_TR_FUNCTIONS(TPreviousCrawl)

public:
    TPreviousCrawl();
    ~TPreviousCrawl();
    TPreviousCrawl(const TPreviousCrawl&) = delete;
    TPreviousCrawl& operator=(const TPreviousCrawl&) = delete;

    // Where the states are kept: "states" in the user's data folder
    // (QStandardPaths::AppDataLocation). Not made before a crawl needs it.
    static QString Folder();
    // The state of a start URL (as composed for the worker): named after the URL's SHA-256, so
    // that no URL becomes a path.
    static QString StatePath(const QString& startUrl);

    enum class TBegin {
        Crawl,     // params has its journal: start the crawl, then tell Started()
        Cancelled, // the user chose not to crawl now
        Refused,   // the state cannot be used: told already
    };
    // Opens the state of params' start URL, asking first whether to resume a crawl of it that
    // did not finish, and gives params the journal.
    TBegin Begin(TCrawlParams& params, TUserDialogs* dialogs, QWidget* owner);
    // The crawl Begin() opened the state for is run by worker; nullptr: it did not start, and the
    // state is let go of.
    void Started(const TThreadSearchURL* worker);
    // Whether worker crawls with a state (until it has ended).
    bool Holds(const TThreadSearchURL* worker) const;
    // worker has ended: the state keeps how. With report (the window's report of this crawl), a
    // completed crawl's report gets the previous crawl's rows it did not find, as the tool's does.
    // Returns what went wrong with the state, in the window's words; empty when nothing did.
    QString Ended(TThreadSearchURL* worker, const TRunEnd& end, TReportStore* report);
    // worker is let go of before its end: its state keeps the rows it reported, resumable.
    void Forget(const TThreadSearchURL* worker);

    // The question before a crawl of startUrl whose last crawl stopped after rows rows.
    static QString ResumeQuestion(const QString& startUrl, qsizetype rows);
    // The window's words for a state that cannot be used, naming its file.
    static QString ErrorText(const EStateError& e);

private:
    struct TRun {
        const TThreadSearchURL* Worker = nullptr;
        std::shared_ptr<TCrawlState> State;
    };

    std::shared_ptr<TCrawlState> fOpened; // by Begin(), for the worker Started() names
    std::vector<TRun> fRuns;
};
