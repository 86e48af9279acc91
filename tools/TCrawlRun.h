#pragma once
// One headless crawl: builds the worker like the window's start button, keeps the rows to list,
// writes event lines and the report as rows come in, keeps a progress line on the terminal,
// handles signals, writes the sitemap once the crawl has ended, and sums the run up
// (TCrawlSummary).
#include "app/TCrawlReport.h"
#include "app/TReportStore.h"
#include "app/TSitemapRowStore.h"
#include "crawl/TThreadSearchURL.h"
#include "tools/TCrawlOptions.h"
#include "tools/TCrawlSummary.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <atomic>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class TCrawlState;
class TSignalPipe;

class TCrawlRun : public QObject {
    Q_OBJECT

public:
    // Exit codes of the program; a signal that ended the run gives 128 + its number.
    enum { kOk = 0, kFailed = 1, kBadArguments = 2, kNoAnswer = 3, kNothingToList = 4, kBroken = 5 };
    // With --fail-on-broken, the failed rows named on standard error at most.
    static constexpr qsizetype kBrokenShown = 10;

    explicit TCrawlRun(const TCrawlOptions& options, QObject* parent = nullptr);
    ~TCrawlRun() override;

    // Runs the crawl to its end inside the application's event loop; returns the exit code.
    int Exec();

    // A message on standard error, in the run's language, on a line of its own; control
    // characters in it are shown as escapes (VisibleText::ForTerminal).
    static void PrintError(const QString& message);

private:
    // On the worker's thread.
    void OnRead(const TReadEvent& event);
    void OnSkip(const TSkippedLink& link);
    void OnPatternLimit(const TPatternLimit& limit);
    void WriteEvent(const QByteArray& line);
    void AppendReport(const TReportLine& line);
    // On the main thread.
    void OnProbe(const TProbeResult& result);
    void OnEnd(const TRunEnd& end);
    void OnSignal(int signal);
    // Exec's steps: the start URL and the outputs checked (an exit code other than kOk ends the
    // run), the crawl to its end, how it ended told, the report and the sitemap written.
    int Prepare();
    void Crawl();
    int TellEnd();
    bool WriteOutputs(int& code);
    void ShowProgress(bool final);
    void ClearProgress();
    void PrintPatternLimits();
    void ReportUnfetched();
    void ReportGone();
    void WriteHeldReport();
    void PrintSitemapNotes(const std::vector<TSitemapNote>& notes);
    bool WriteSitemap(int& code);
    void ExplainNothingToList(bool file);
    void ReleaseSignals();
    int OpenState();
    // The worker's parameters, with the state once it is open.
    TCrawlParams Params() const;
    // The crawl's end kept in its state; false (told) when the state could not be written.
    bool FinishState();
    void TellBroken();
    void TellSummary();

    TCrawlOptions fOptions;
    QString fStartURL;
    std::shared_ptr<TCrawlState> fState; // --state
    std::future<bool> fStateFinished;    // FinishState, beside the sitemap's writing
    std::unique_ptr<TThreadSearchURL> t;
    TRunEnd fEnd;
    bool fEnded = false;
    bool fProbeAnswered = false;
    int fSignal = 0;      // the signal that ends the run (SIGINT counts once it stopped the crawl)
    int fInterrupts = 0;

    // Written by the worker's thread while it runs, read by the main thread once it has ended.
    TSitemapRowStore fRows;
    std::optional<TCrawlReport> fReport;
    // With --from-sitemaps a row's source is known only once the crawl has ended: the report's
    // lines wait here until then.
    std::unique_ptr<TReportStore> fHeld;
    QString fReportError;
    qsizetype fListed = 0;
    int fStartStatus = 0;
    bool fStartDisallowed = false; // robots.txt kept the start URL from being fetched
    qsizetype fTooLong = 0;
    // Rows whose fetch failed (--fail-on-broken): how many, and the first kBrokenShown.
    qsizetype fBroken = 0;
    std::vector<TReadEvent> fFirstBroken;
    TSkippedLink fFirstTooLong;
    std::atomic<bool> fEventsBroken{false};
    std::mutex fPatternLimitsMutex;
    std::vector<TPatternLimit> fPatternLimits; // told by the worker, not printed yet
    TCrawlSummary fSummary;

    bool fProgress = false; // a progress line on the terminal
    bool fProgressShown = false;
    QElapsedTimer fElapsed;
    QTimer fProgressTimer;
    TSignalPipe* fSignals = nullptr;
};
