#pragma once
// The crawl worker: owns the URL table, probes the start URL, then walks the table on a thread of
// its own in table order and reports every processed row to its owner.
//
// The owner holds the worker through the unique_ptr that Create() returns; destroying it withdraws
// the handlers, abandons what is in flight (transfers give up at once) and waits for the thread.
// The network runs ahead of the rows: while one row is decoded, harvested and reported, the
// requests of the following rows (of those already in the table) are under way, on up to
// Http.Connections keep-alive connections. Rows are still processed and reported strictly in table
// order, so every event is what a one-at-a-time crawl of the same site would give.
#include "crawl/TCrawlEvents.h"
#include "crawl/TCrawlParams.h"
#include "crawl/TMonthTable.h"
#include "crawl/TThread.h"
#include "crawl/TUrlTable.h"
#include "url/TIdURI.h"

#include "text/TRegex.h"

#include <QHash>
#include <QMultiHash>
#include <QSet>
#include <QString>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class THarvester;
class THttpFetcher;
class TPageScanner;
class TRobotsTxt;
class TScanPool;
class TSitemapSources;
struct THttpAnswer;
struct TPageScan;

// Where a crawl stands, for a progress display on another thread.
struct TCrawlProgress {
    qsizetype Processed = 0; // rows reported
    qsizetype Found = 0;     // rows in the table
    QString Current;         // the URL whose answer is awaited; empty while none is
    qint64 WaitingMs = 0;    // for how long it has been awaited
};

class TThreadSearchURL final : public TThread {
public:
    // Builds the worker and starts its thread, which probes the start URL (HEAD) first. Throws
    // ERegexError for a scope pattern that does not compile.
    static std::unique_ptr<TThreadSearchURL> Create(const TCrawlParams& params, TCrawlHandlers handlers);
    ~TThreadSearchURL() override;

    // The probe's outcome; false until the probe has answered.
    bool IsUrlOk() const { return fIsUrlOk.load(); }

    // Withdraws every handler (main thread): the owner is going away, and nothing may reach it
    // afterwards. Also stops the run.
    void DetachHandlers();

    // Any thread.
    TCrawlProgress Progress() const;
    // The table, for rows never reported; only once Finished().
    const TUrlTable& Table() const { return fTable; }
    // How a row came into the table (TRowSource::None without FromSitemaps) and, for one a
    // sitemap brought, that sitemap's URL; only once Finished(), for rows never reported, or on
    // the worker's thread.
    TRowSource Source(qsizetype row) const;
    QString SitemapOf(qsizetype row) const;

    QString ConvertGMT(const QString& value) const;

protected:
    void Execute() override;
    void OnTerminate() override;
    void OnCancel() override;

private:
    struct TEventGate;
    struct TOutcome;

    explicit TThreadSearchURL(const TCrawlParams& params, TCrawlHandlers handlers);
    void Probe(TProbeResult& result);
    void FetchRobots(TProbeResult& result);
    void ReadSitemaps(TProbeResult& result);
    void SeedSitemaps(qsizetype row);
    bool MayFetch(qsizetype row) const;
    void SubmitAhead(qsizetype from);
    THttpAnswer Await(qsizetype row);
    // The page of row, read: by this thread, or by the pool while earlier rows were processed.
    std::unique_ptr<TPageScan> AwaitScan(qsizetype row);
    std::unique_ptr<TPageScan> ScanHere(qsizetype row, THttpAnswer&& answer);
    std::unique_ptr<TPageScan> AwaitPooled(qsizetype row);
    // A taken answer: the next requests go out (unless this is the last row a stop leaves).
    void Taken(qsizetype row);
    // modified: the HTTP date the row's date is made from.
    void Process(qsizetype row, const TPageScan& scan, const QString& modified, TOutcome& outcome);
    // With a journal: the previous crawl's row of a row (asked once, kept until it is processed).
    const std::optional<TJournalRow>& PreviousOf(qsizetype row);
    // A row of the journal as the page it was read as, for row of the table.
    std::unique_ptr<TPageScan> ScanFromKept(qsizetype row, const TJournalRow& kept) const;
    TJournalRow KeptFrom(const TPageScan& scan) const;
    // The extras this crawl reads (TJournalRow::ExtrasRead), whether a kept row was read for all
    // of them, and what of a kept row's extras this crawl gives.
    int ExtrasRead() const;
    bool HasExtrasWanted(const TJournalRow& kept) const;
    std::shared_ptr<const TPageExtras> ExtrasWanted(const std::shared_ptr<const TPageExtras>& extras) const;
    // The HTTP date a fetched row's date is made from (TLastmodFrom).
    QString Modified(const TPageScan& scan, const std::optional<TJournalRow>& previous) const;
    // Processes a row with a journal: replayed, fetched or kept out; returns what to keep of it.
    TJournalRow ProcessKept(qsizetype row, TOutcome& outcome, bool& stopped);
    void ReportRow(qsizetype ProcCnt, const TOutcome& outcome);
    // A listed row that a no-list pattern matches, or gives up on, is not listed after all.
    void ApplyNoList(qsizetype row, TOutcome& outcome);
    // How an event reaches its handler: like a row (on this thread under the gate's mutex, or
    // handed off to the main thread), or queued to the main thread.
    enum class TRoute { Row, Queued };
    // The one gate-check and call: the handler is looked up when the call runs, not before.
    template <auto Handler, class TEvent> void Send(const TEvent& event, TRoute route);
    void Skipped(const QString& url, qsizetype referrer, int depth);
    void SetCurrent(const QString& url);

    TCrawlParams fParams;
    std::shared_ptr<TEventGate> fGate;
    TUrlTable fTable;
    QString fBaseURL;
    TIdURI fBaseIdURI;
    std::unique_ptr<THttpFetcher> fNetHTTPClient;
    std::unique_ptr<THarvester> fHarvester;
    std::vector<std::unique_ptr<TRegex>> fNoList;
    QSet<const TRegex*> fToldNoList; // patterns that gave up once, told then
    std::unique_ptr<TPageScanner> fScanner; // without a pool: pages are read here
    // Otherwise pages are read by the pool (more than one connection); it wakes the fetcher, so
    // it ends before it.
    std::unique_ptr<TScanPool> fPool;
    qsizetype fDispatched = 0; // rows below this were taken from the fetcher (or need no fetch)
    QSet<qsizetype> fNotSubmitted; // rows at or above fDispatched that robots.txt kept from a fetch
    std::unique_ptr<TRobotsTxt> fRobots; // indexable crawls only
    std::unique_ptr<TSitemapSources> fSitemaps; // FromSitemaps only
    QString fProductToken;
    std::atomic<bool> fIsUrlOk{false};
    TMonthTable fMon;
    qsizetype fSubmitted = 0; // rows below this were submitted or need no fetch
    // Rows not processed yet, each with the earlier rows left out because their canonical names it.
    QMultiHash<qsizetype, qsizetype> fCanonicalFrom;

    mutable std::mutex fProgressMutex;
    TCrawlProgress fProgress;
    qint64 fWaitingSince = 0;

    std::shared_ptr<TCrawlJournal> fJournal; // none: nothing is kept
    qsizetype fReplayCount = 0; // rows the journal gives back before any is fetched
    QHash<qsizetype, std::optional<TJournalRow>> fPrevious; // rows not processed yet
    quint64 fCookiesKept = 0;
};
