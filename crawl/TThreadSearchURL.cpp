#include "crawl/TThreadSearchURL.h"

#include "crawl/ConvertGMT.h"
#include "crawl/THarvester.h"
#include "crawl/TPageScanner.h"
#include "crawl/TRobotsTxt.h"
#include "crawl/TScanPool.h"
#include "crawl/TSitemapSources.h"
#include "net/THttpFetcher.h"
#include "text/Exception.h"
#include "url/TUrlNormal.h"

#include <QDateTime>
#include <QLocale>
#include <QTimeZone>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// Tickets of the requests that are not rows.
constexpr THttpFetcher::TTicket kProbeTicket = -1;
constexpr THttpFetcher::TTicket kRobotsTicket = -2;
constexpr THttpFetcher::TTicket kSitemapTicket = -3;

// Thrown where the run is abandoned: the row in progress is given up, nothing more is reported.
struct EAbandoned {};
// Thrown where a stop found the awaited request still waiting for the pause: it is never sent,
// and the run ends as stopped after the rows already reported.
struct EStopped {};

// The bytes of pages the pool may hold (see TScanPool): enough for several ordinary pages in
// scan at once, while a huge one is scanned alone.
constexpr qint64 kScanBudgetBytes = 4 * 1024 * 1024;

// Threads that read pages beside the worker (TScanPool); none: the worker reads each page itself
// between its transfers. With several connections, as many as there are cores and connections.
// With one, the worker reads them: measured on two cores against the web server on the same
// machine, reading them beside it gained nothing and cost a tenth more CPU time in hand-offs.
// LINTROVE_TEST_SCAN_THREADS sets the number for tests (0: the worker reads them).
int ScanThreads(int connections)
{
    bool set = false;
    const int forced = qEnvironmentVariableIntValue("LINTROVE_TEST_SCAN_THREADS", &set);
    if (set && forced >= 0)
        return std::min(forced, THttpSettings::kMaxConnections);
    if (connections == 1)
        return 0;
    const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
    return std::min(cores, connections);
}

// An instant as an HTTP date (IMF-fixdate), the form Last-Modified takes.
QString HttpDate(qint64 ms)
{
    return QLocale::c().toString(QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc()),
                                 QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'"));
}

qint64 NowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

QString RowReasonText(TRowReason reason)
{
    switch (reason) {
    case TRowReason::None: return QString();
    case TRowReason::HttpError: return QStringLiteral("http-error");
    case TRowReason::NoAnswer: return QStringLiteral("no-answer");
    case TRowReason::Robots: return QStringLiteral("robots");
    case TRowReason::NoIndex: return QStringLiteral("noindex");
    case TRowReason::Canonical: return QStringLiteral("canonical");
    case TRowReason::Redirect: return QStringLiteral("redirect");
    case TRowReason::NotHtml: return QStringLiteral("not-html");
    case TRowReason::MaxPages: return QStringLiteral("max-pages");
    case TRowReason::NoList: return QStringLiteral("no-list");
    case TRowReason::UrlTooLong: return QStringLiteral("url-too-long");
    }
    return QString();
}

// The owner's handlers. Main-thread deliveries read them on the main thread, where they are also
// withdrawn; deliveries on the worker's thread hold the mutex while they run, so withdrawing them
// waits for a call in progress and nothing reaches the owner afterwards.
struct TThreadSearchURL::TEventGate {
    std::recursive_mutex Mutex;
    TCrawlHandlers Handlers;
    bool Detached = false;
    // Handlers.ReadOnWorkerThread as given: read without the lock, so never rewritten (detaching
    // clears Handlers while the worker may be sending a row).
    bool RowsOnWorkerThread = false;
};

struct TThreadSearchURL::TOutcome {
    bool ConnectErr = false;
    int Status = 0;
    TFailure Failure;
    QString FinalURL;
    bool Listed = false;
    TRowReason Reason = TRowReason::None;
    TRowChange Change = TRowChange::None;
    std::shared_ptr<const TPageExtras> Extras; // a listed row's
};

template <auto Handler, class TEvent> void TThreadSearchURL::Send(const TEvent& event, TRoute route)
{
    if (route == TRoute::Row && fGate->RowsOnWorkerThread) {
        std::lock_guard lock(fGate->Mutex);
        if (!fGate->Detached && fGate->Handlers.*Handler)
            (fGate->Handlers.*Handler)(this, event);
        return;
    }
    const std::shared_ptr<TEventGate> gate = fGate;
    TThreadSearchURL* self = this;
    auto call = [gate, self, event] {
        // The worker may be gone by now; a detached gate says so, and then self is not touched.
        if (gate->Detached || !(gate->Handlers.*Handler))
            return;
        const auto handler = gate->Handlers.*Handler; // the handler may withdraw itself
        handler(self, event);
    };
    // A row is taken while this thread goes on with the next one; it is handed the next row
    // only once it has returned from this one.
    if (route == TRoute::Row)
        HandOff(std::move(call));
    else
        Queue(std::move(call));
}

std::unique_ptr<TThreadSearchURL> TThreadSearchURL::Create(const TCrawlParams& params, TCrawlHandlers handlers)
{
#if defined(__GLIBC__)
    // Pages keep their buffers up to a few MiB; larger ones take theirs from the system and give
    // them back. glibc would instead raise its mmap threshold to the size of every large block
    // freed, after which such blocks come from the heap of whichever thread asks, and the heap of
    // every thread that read a huge page keeps what that page took.
    static std::once_flag mallocSet;
    std::call_once(mallocSet, [] { mallopt(M_MMAP_THRESHOLD, 1024 * 1024); });
#endif
    std::unique_ptr<TThreadSearchURL> worker(new TThreadSearchURL(params, std::move(handlers)));
    worker->Start();
    return worker;
}

TThreadSearchURL::TThreadSearchURL(const TCrawlParams& params, TCrawlHandlers handlers)
    : fParams(params),
      fGate(std::make_shared<TEventGate>()),
      fBaseURL(TUrlNormal::RowText(params.URL)), // the start row's text, requested as it is
      fBaseIdURI(params.URL),
      fProductToken(TRobotsTxt::ProductToken(params.Http.UserAgent)),
      fJournal(params.Journal)
{
    fGate->RowsOnWorkerThread = handlers.ReadOnWorkerThread;
    fGate->Handlers = std::move(handlers);
    THttpSettings http = params.Http;
    http.DelayMs = std::max<qint64>(0, http.DelayMs); // below 0: not set by the user
    fNetHTTPClient = std::make_unique<THttpFetcher>(http, params.Proxy);
    THarvester::TScope scope;
    scope.MaxDepth = params.Scope.MaxDepth;
    scope.Include = params.Scope.Include;
    scope.Exclude = params.Scope.Exclude;
    fHarvester = std::make_unique<THarvester>(fBaseIdURI, scope, fProductToken);
    fHarvester->OnTooLong = [this](const QString& url, qsizetype referrer, int depth) {
        Skipped(url, referrer, depth);
    };
    fHarvester->OnPatternLimit = [this](const QString& pattern, bool exclude, const QString& url,
                                        qsizetype referrer) {
        TPatternLimit limit;
        limit.Pattern = pattern;
        limit.Exclude = exclude;
        limit.URL = url;
        limit.Referrer = fTable.URL(referrer);
        Send<&TCrawlHandlers::OnPatternLimit>(limit, TRoute::Row);
    };
    fHarvester->Stopping = [this] { return Terminated(); };
    for (const QString& pattern : params.Scope.NoList)
        fNoList.push_back(std::make_unique<TRegex>(pattern, TRegex::Plain));
    const int connections = std::clamp(params.Http.Connections, THttpSettings::kMinConnections,
                                       THttpSettings::kMaxConnections);
    const auto makeScanner = [this] {
        return std::make_unique<TPageScanner>(fBaseIdURI, fProductToken, fParams.Indexable, fParams.Alternates,
                                              fParams.Images,
                                              fJournal ? std::optional(fJournal->Digest()) : std::nullopt);
    };
    if (const int threads = ScanThreads(connections); threads > 0) {
        THttpFetcher* fetcher = fNetHTTPClient.get();
        fPool = std::make_unique<TScanPool>(threads, kScanBudgetBytes, makeScanner,
                                            [fetcher] { fetcher->Wake(); });
    } else {
        fScanner = makeScanner();
    }
    if (params.FromSitemaps)
        fSitemaps = std::make_unique<TSitemapSources>(fBaseIdURI, TSitemapSources::TLimits());
}

TThreadSearchURL::~TThreadSearchURL()
{
    DetachHandlers();
    Cancel();
    WaitFor();
}

void TThreadSearchURL::DetachHandlers()
{
    {
        std::lock_guard lock(fGate->Mutex);
        fGate->Detached = true;
        fGate->Handlers = TCrawlHandlers();
    }
    Terminate();
}

void TThreadSearchURL::OnTerminate()
{
    fNetHTTPClient->Stop();
    if (fPool)
        fPool->Stop();
}

void TThreadSearchURL::OnCancel()
{
    fNetHTTPClient->Abort();
    if (fPool)
        fPool->Stop();
}

QString TThreadSearchURL::ConvertGMT(const QString& value) const
{
    return ::ConvertGMT(value, fMon, fParams.Zone);
}

TCrawlProgress TThreadSearchURL::Progress() const
{
    std::lock_guard lock(fProgressMutex);
    TCrawlProgress progress = fProgress;
    if (!progress.Current.isEmpty())
        progress.WaitingMs = NowMs() - fWaitingSince;
    return progress;
}

void TThreadSearchURL::SetCurrent(const QString& url)
{
    std::lock_guard lock(fProgressMutex);
    fProgress.Current = url;
    fWaitingSince = NowMs();
}

THttpAnswer TThreadSearchURL::Await(qsizetype row)
{
    for (;;) {
        if (Cancelled())
            throw EAbandoned();
        if (fNetHTTPClient->Poll(row, 250)) {
            if (Cancelled())
                throw EAbandoned();
            THttpAnswer answer = fNetHTTPClient->Take(row);
            // Outside a cancel (just checked) only a stop aborts a request: one still waiting for
            // the pause. A wait before a next try the stop cuts short instead: the row keeps its
            // last answer.
            if (answer.Failure.Kind == TFailureKind::Aborted)
                throw EStopped();
            return answer;
        }
    }
}

void TThreadSearchURL::Probe(TProbeResult& result)
{
    fNetHTTPClient->Submit(kProbeTicket, fBaseURL, true);
    SetCurrent(fBaseURL);
    const THttpAnswer answer = Await(kProbeTicket);
    SetCurrent(QString());
    result.Ok = !answer.Failure.IsFailure(); // any answer, 404 and 500 included, will do
    result.Status = answer.Status;
    result.Failure = answer.Failure;
    if (result.Ok) {
        fTable.Append(fBaseURL, 10, 0, -1);
        std::lock_guard lock(fProgressMutex);
        fProgress.Found = 1;
    }
    fIsUrlOk.store(result.Ok);
}

void TThreadSearchURL::FetchRobots(TProbeResult& result)
{
    TIdURI robots = fBaseIdURI;
    robots.Username.clear();
    robots.Password.clear();
    robots.Path = QStringLiteral("/");
    robots.Document = QStringLiteral("robots.txt");
    robots.Params.clear();
    robots.Bookmark.clear();
    fNetHTTPClient->Submit(kRobotsTicket, robots.URI(), false);
    const THttpAnswer answer = Await(kRobotsTicket);
    result.RobotsStatus = answer.Status;
    result.RobotsFailure = answer.Failure;
    if (fSitemaps)
        fSitemaps->TakeRobots(answer);
    if (answer.Failure.IsFailure() || answer.Status >= 500) {
        result.Robots = TProbeResult::TRobots::Unavailable; // only the start URL may be fetched
        fRobots = std::make_unique<TRobotsTxt>(TRobotsTxt::DisallowAll());
    } else if (answer.Status >= 200 && answer.Status < 300) {
        result.Robots = TProbeResult::TRobots::Parsed;
        fRobots = std::make_unique<TRobotsTxt>(TRobotsTxt::Parse(answer.Body, fProductToken));
    } else {
        result.Robots = TProbeResult::TRobots::Missing;
        fRobots = std::make_unique<TRobotsTxt>(TRobotsTxt::AllowAll());
    }
    if (fParams.Http.DelayMs < 0 && fRobots->CrawlDelayMs() >= 0) {
        result.CrawlDelayCapped = fRobots->CrawlDelayMs() > TRobotsTxt::kMaxCrawlDelayMs;
        result.CrawlDelayMs = std::min(fRobots->CrawlDelayMs(), TRobotsTxt::kMaxCrawlDelayMs);
        fNetHTTPClient->SetDelay(result.CrawlDelayMs);
    }
}

void TThreadSearchURL::ReadSitemaps(TProbeResult& result)
{
    const auto fetch = [this](const QString& url) {
        fNetHTTPClient->Submit(kSitemapTicket, url, false);
        SetCurrent(url);
        THttpAnswer answer = Await(kSitemapTicket);
        SetCurrent(QString());
        return answer;
    };
    const auto mayFetch = [this](const QString& url) {
        return !fRobots || fRobots->IsAllowed(TIdURI(url).GetPathAndParams());
    };
    fSitemaps->Gather(fetch, *fHarvester, mayFetch);
    result.SitemapNotes = fSitemaps->Notes();
}

void TThreadSearchURL::SeedSitemaps(qsizetype row)
{
    // The sitemaps' URLs come after the start URL's own links, kept or fetched alike.
    if (row == 0 && fSitemaps)
        fSitemaps->Seed(*fHarvester, fTable);
}

TRowSource TThreadSearchURL::Source(qsizetype row) const
{
    return fSitemaps ? fSitemaps->Source(row) : TRowSource::None;
}

QString TThreadSearchURL::SitemapOf(qsizetype row) const
{
    return fSitemaps ? fSitemaps->FileOf(row) : QString();
}

bool TThreadSearchURL::MayFetch(qsizetype row) const
{
    // The start URL too: an indexable crawl lists nothing that robots.txt keeps out, and its
    // probe (HEAD) came before robots.txt was known.
    if (!fRobots)
        return true;
    return fRobots->IsAllowed(TIdURI(fTable.URL(row)).GetPathAndParams());
}

void TThreadSearchURL::SubmitAhead(qsizetype from)
{
    qsizetype limit = fTable.Count();
    if (fParams.Scope.MaxPages > 0)
        limit = std::min(limit, fParams.Scope.MaxPages);
    const int connections = std::clamp(fParams.Http.Connections, THttpSettings::kMinConnections,
                                       THttpSettings::kMaxConnections);
    const qsizetype until = std::min(limit, from + connections + 1);
    fSubmitted = std::max(fSubmitted, from);
    for (; fSubmitted < until; ++fSubmitted) {
        if (MayFetch(fSubmitted)) {
            // A page the previous crawl read is asked for only if it changed.
            const std::optional<TJournalRow>* previous = fJournal ? &PreviousOf(fSubmitted) : nullptr;
            if (previous && *previous && (*previous)->Fetched && !(*previous)->Failed
                && (*previous)->Status >= 200 && (*previous)->Status < 300 && HasExtrasWanted(**previous)
                && (!(*previous)->ETag.isEmpty() || !(*previous)->LastModified.isEmpty()))
                fNetHTTPClient->SubmitConditional(fSubmitted, fTable.URL(fSubmitted), (*previous)->ETag,
                                                  (*previous)->LastModified);
            else
                fNetHTTPClient->Submit(fSubmitted, fTable.URL(fSubmitted), false);
        } else if (fPool)
            fNotSubmitted.insert(fSubmitted);
    }
}

void TThreadSearchURL::Taken(qsizetype row)
{
    SetCurrent(QString());
    // The next requests go out before this page is worked on (unless this is the last row a
    // stop leaves).
    if (!Terminated()) {
        SubmitAhead(row + 1);
        fNetHTTPClient->Kick();
    }
}

std::unique_ptr<TPageScan> TThreadSearchURL::AwaitScan(qsizetype row)
{
    SubmitAhead(row);
    SetCurrent(fTable.URL(row));
    if (fPool)
        return AwaitPooled(row);
    THttpAnswer answer = Await(row);
    Taken(row);
    return ScanHere(row, std::move(answer));
}

std::unique_ptr<TPageScan> TThreadSearchURL::ScanHere(qsizetype row, THttpAnswer&& answer)
{
    auto page = std::make_unique<TPageScan>();
    page->Row = row;
    page->URL = fTable.URL(row);
    page->Answer = std::move(answer);
    fScanner->Scan(*page, [this] { return Terminated(); });
    return page;
}

std::unique_ptr<TPageScan> TThreadSearchURL::AwaitPooled(qsizetype row)
{
    // Answers are taken in table order, as they arrive and while the pool has room, and handed
    // to the pool; the awaited row's always is. This thread drives the transfers meanwhile and
    // is woken by the pool whenever a scan ends.
    if (fDispatched > row)
        Taken(row); // its answer came while earlier rows were processed
    while (fDispatched < row)
        fNotSubmitted.remove(fDispatched++); // rows robots.txt kept out, processed already
    for (;;) {
        if (Cancelled())
            throw EAbandoned();
        const quint64 generation = fPool->Generation();
        if (std::unique_ptr<TPageScan> page = fPool->Take(row)) {
            if (page->Answer.Failure.Kind == TFailureKind::Aborted)
                throw EStopped(); // taken ahead after a stop
            return page;
        }
        // After a stop only the awaited row is still taken: driving the transfers for a later
        // one would start requests queued behind it that no row will use.
        const auto mayTake = [&] {
            return fDispatched < fSubmitted && (fDispatched == row || (!Terminated() && fPool->HasRoom()));
        };
        bool added = false;
        while (mayTake()) {
            const qsizetype next = fDispatched;
            if (fNotSubmitted.remove(next)) {
                ++fDispatched;
                continue;
            }
            if (!fNetHTTPClient->Poll(next, 0))
                break;
            if (Cancelled())
                throw EAbandoned();
            THttpAnswer answer = fNetHTTPClient->Take(next);
            if (next == row) {
                // As in Await: outside a cancel only a stop aborts a request, one still waiting
                // for the pause. (Rows after it are never processed once stopped.)
                if (answer.Failure.Kind == TFailureKind::Aborted)
                    throw EStopped();
                Taken(row);
            }
            auto page = std::make_unique<TPageScan>();
            page->Row = next;
            page->URL = fTable.URL(next);
            page->Answer = std::move(answer);
            fPool->Add(std::move(page));
            ++fDispatched;
            added = true;
        }
        if (added || fPool->Generation() != generation)
            continue;
        if (mayTake())
            fNetHTTPClient->Poll(fDispatched, 250); // an answer to take, or a scan ending, wakes it
        else
            fPool->WaitForScan(generation, 250);
    }
}

void TThreadSearchURL::Process(qsizetype row, const TPageScan& scan, const QString& modified, TOutcome& outcome)
{
    const THttpAnswer& answer = scan.Answer;
    outcome.Status = answer.Status;
    outcome.Failure = answer.Failure;
    outcome.FinalURL = answer.FinalURL;
    if (scan.Failed) {
        outcome.ConnectErr = true;
        outcome.Reason = answer.Failure.IsFailure() ? TRowReason::NoAnswer : TRowReason::HttpError;
        return;
    }

    THarvester::TPage page;
    page.Row = row;
    page.ChildPriority = std::max(1, fTable.Priority(row) - 1);
    page.Depth = fTable.Depth(row);
    page.Decoding = scan.Decoding;
    QString gmt;
    try {
        gmt = ConvertGMT(modified);
    } catch (const EConvertError&) {
        // A server's impossible date costs that row its date, not the whole crawl.
    }
    fTable.SetGMT(row, gmt);

    const bool indexable = fParams.Indexable;
    if (indexable) {
        page.FollowLinks = !scan.HeaderNoFollow;
        page.ReadSignals = true;
    }
    THarvester::TSignals said;
    if (scan.Html) {
        said = fHarvester->ApplyScan(scan.Page, page, fTable);
        if (Cancelled())
            throw EAbandoned(); // the harvest may have been cut short; the row is given up
        if (fSitemaps && page.FollowLinks && !said.NoFollow)
            fSitemaps->Linked(scan.Page.Links, row, fTable);
    }

    outcome.Listed = true;
    if (!indexable)
        return;
    outcome.Listed = false;
    if (answer.Redirected) {
        outcome.Reason = TRowReason::Redirect;
        fHarvester->AddRow(scan.RedirectRow, page, fTable);
    } else if (!scan.Html) {
        outcome.Reason = TRowReason::NotHtml;
    } else if (scan.MetaRefresh) {
        outcome.Reason = TRowReason::Redirect;
        fHarvester->AddRow(scan.RedirectRow, page, fTable);
    } else if (scan.HeaderNoIndex || said.NoIndex) {
        outcome.Reason = TRowReason::NoIndex;
    } else {
        if (scan.Canonical == TPageScan::TCanonical::OffSite) {
            outcome.Reason = TRowReason::Canonical; // another site's page is the canonical one
            return;
        }
        if (scan.Canonical == TPageScan::TCanonical::Other) {
            // Two pages that name each other: the earlier one was left out for this one, so
            // this one is listed, or neither would be.
            const QString& onSite = scan.CanonicalRow;
            const qsizetype named = fTable.IndexOf(onSite);
            if (named < 0 || named >= row || !fCanonicalFrom.contains(row, named)) {
                outcome.Reason = TRowReason::Canonical;
                fHarvester->AddRow(scan.CanonicalAdd, page, fTable);
                const qsizetype later = fTable.IndexOf(onSite);
                if (later > row)
                    fCanonicalFrom.insert(later, row);
                return;
            }
        }
        outcome.Listed = true;
    }
}

void TThreadSearchURL::ApplyNoList(qsizetype row, TOutcome& outcome)
{
    if (!outcome.Listed || fNoList.empty())
        return;
    const QString& url = fTable.URL(row);
    for (const auto& pattern : fNoList) {
        const TRegex::TVerdict verdict = pattern->Test(url);
        if (verdict == TRegex::TVerdict::NoMatch)
            continue;
        // A pattern that gave up has not said no: as with --exclude, the row stays out.
        if (verdict == TRegex::TVerdict::Undecided && !fToldNoList.contains(pattern.get())) {
            fToldNoList.insert(pattern.get());
            TPatternLimit limit;
            limit.Pattern = pattern->Pattern();
            limit.NoList = true;
            limit.URL = url;
            const qsizetype referrer = fTable.Referrer(row);
            if (referrer >= 0)
                limit.Referrer = fTable.URL(referrer);
            Send<&TCrawlHandlers::OnPatternLimit>(limit, TRoute::Row);
        }
        outcome.Listed = false;
        outcome.Reason = TRowReason::NoList;
        return;
    }
}

void TThreadSearchURL::ReportRow(qsizetype ProcCnt, const TOutcome& outcome)
{
    const qsizetype m = fTable.Count();
    {
        std::lock_guard lock(fProgressMutex);
        fProgress.Processed = ProcCnt + 1;
        fProgress.Found = m;
    }
    TReadEvent event;
    event.ConnectErr = outcome.ConnectErr;
    event.c = int(ProcCnt + 1);
    event.m = int(m);
    event.url = fTable.URL(ProcCnt);
    event.pri = fTable.Priority(ProcCnt);
    if (!outcome.ConnectErr) {
        event.gmt = fTable.GMT(ProcCnt);
        event.title = fTable.Title(ProcCnt);
    }
    event.Status = outcome.Status;
    event.Failure = outcome.Failure;
    event.FinalURL = outcome.FinalURL;
    const qsizetype referrer = fTable.Referrer(ProcCnt);
    if (referrer >= 0)
        event.Referrer = fTable.URL(referrer);
    if (const QString sitemap = SitemapOf(ProcCnt); !sitemap.isEmpty())
        event.Referrer = sitemap; // the sitemap that listed it, not the start URL
    event.Depth = fTable.Depth(ProcCnt);
    event.Listed = outcome.Listed;
    event.Reason = outcome.Reason;
    event.Change = outcome.Change;
    event.Extras = outcome.Extras;
    Send<&TCrawlHandlers::OnRead>(event, TRoute::Row);
}

void TThreadSearchURL::Skipped(const QString& url, qsizetype referrer, int depth)
{
    TSkippedLink link;
    link.URL = url.left(THarvester::kMaxUrlLength) + QChar(0x2026);
    link.Length = url.size();
    link.Referrer = fTable.URL(referrer);
    link.Depth = depth;
    Send<&TCrawlHandlers::OnSkip>(link, TRoute::Row);
}

const std::optional<TJournalRow>& TThreadSearchURL::PreviousOf(qsizetype row)
{
    static const std::optional<TJournalRow> kNone;
    if (!fJournal->HasPrevious())
        return kNone; // a first crawl: nothing to look up or to keep for the row
    auto it = fPrevious.find(row);
    if (it == fPrevious.end())
        it = fPrevious.insert(row, fJournal->Previous(fTable.URL(row)));
    return *it;
}

std::unique_ptr<TPageScan> TThreadSearchURL::ScanFromKept(qsizetype row, const TJournalRow& kept) const
{
    auto page = std::make_unique<TPageScan>();
    page->Row = row;
    page->URL = fTable.URL(row);
    THttpAnswer& answer = page->Answer;
    answer.Status = kept.Status;
    answer.Failure = kept.Failure;
    answer.FinalURL = kept.FinalURL;
    answer.Redirected = kept.Redirected;
    answer.LastModified = kept.LastModified;
    answer.ETag = kept.ETag;
    page->Failed = kept.Failed;
    page->BodyHash = kept.BodyHash;
    page->Html = kept.Html;
    page->HeaderNoIndex = kept.HeaderNoIndex;
    page->HeaderNoFollow = kept.HeaderNoFollow;
    page->Decoding = TDecoding(kept.Decoding);
    page->Page.Title = kept.Title;
    page->Page.Said.NoIndex = kept.NoIndex;
    page->Page.Said.NoFollow = kept.NoFollow;
    page->Page.Links.reserve(size_t(kept.Links.size()));
    for (const QString& link : kept.Links) {
        // As the scan gave them: a link over the length limit is told, never looked up.
        page->Page.Links.push_back({link, link.size() > THarvester::kMaxUrlLength ? TUrlTable::TKey()
                                                                                 : TUrlTable::LookupKey(link)});
    }
    page->RedirectRow = kept.RedirectRow;
    page->MetaRefresh = kept.MetaRefresh;
    page->Canonical = TPageScan::TCanonical(kept.Canonical);
    page->CanonicalRow = kept.CanonicalRow;
    page->CanonicalAdd = kept.CanonicalAdd;
    page->Extras = ExtrasWanted(kept.Extras);
    return page;
}

int TThreadSearchURL::ExtrasRead() const
{
    return (fParams.Alternates ? TJournalRow::kAlternatesRead : 0) | (fParams.Images ? TJournalRow::kImagesRead : 0);
}

bool TThreadSearchURL::HasExtrasWanted(const TJournalRow& kept) const
{
    return (kept.ExtrasRead & ExtrasRead()) == ExtrasRead();
}

std::shared_ptr<const TPageExtras> TThreadSearchURL::ExtrasWanted(const std::shared_ptr<const TPageExtras>& extras) const
{
    // A row read for more than this crawl wants gives only what a fetch would give now.
    if (!extras || ((fParams.Alternates || extras->Alternates.empty()) && (fParams.Images || extras->Images.isEmpty())))
        return extras;
    auto wanted = std::make_shared<TPageExtras>();
    if (fParams.Alternates)
        wanted->Alternates = extras->Alternates;
    if (fParams.Images)
        wanted->Images = extras->Images;
    if (wanted->IsEmpty())
        return nullptr;
    return wanted;
}

TJournalRow TThreadSearchURL::KeptFrom(const TPageScan& page) const
{
    TJournalRow kept;
    const THttpAnswer& answer = page.Answer;
    kept.Status = answer.Status;
    kept.Failure = answer.Failure;
    kept.FinalURL = answer.FinalURL;
    kept.Redirected = answer.Redirected;
    kept.LastModified = answer.LastModified;
    kept.ETag = answer.ETag;
    kept.BodyHash = page.BodyHash;
    kept.Failed = page.Failed;
    kept.Html = page.Html;
    kept.HeaderNoIndex = page.HeaderNoIndex;
    kept.HeaderNoFollow = page.HeaderNoFollow;
    kept.Decoding = int(page.Decoding);
    kept.Title = page.Page.Title;
    kept.NoIndex = page.Page.Said.NoIndex;
    kept.NoFollow = page.Page.Said.NoFollow;
    kept.Links.reserve(qsizetype(page.Page.Links.size()));
    for (const THarvester::TLink& link : page.Page.Links)
        kept.Links.append(link.Url);
    kept.RedirectRow = page.RedirectRow;
    kept.MetaRefresh = page.MetaRefresh;
    kept.Canonical = int(page.Canonical);
    kept.CanonicalRow = page.CanonicalRow;
    kept.CanonicalAdd = page.CanonicalAdd;
    kept.ExtrasRead = ExtrasRead();
    kept.Extras = page.Extras;
    return kept;
}

QString TThreadSearchURL::Modified(const TPageScan& page, const std::optional<TJournalRow>& previous) const
{
    const QString& header = page.Answer.LastModified;
    if (fParams.LastmodFrom != TLastmodFrom::Content || page.Failed)
        return header;
    // A page met for the first time is dated by its Last-Modified, if it has one: what else
    // could be said of it is only that it is there now.
    if (!previous || previous->Failed || !previous->Fetched)
        return header;
    if (page.BodyHash == previous->BodyHash)
        return previous->Modified; // a deploy that touched it changed nothing
    // It changed since the previous crawl began: its Last-Modified, when it says so, else now.
    const std::optional<qint64> said = TCookieJar::ParseDate(header.toLatin1());
    if (said && *said * 1000 > fJournal->PreviousStartedMs())
        return header;
    return HttpDate(fJournal->StartedMs());
}

TJournalRow TThreadSearchURL::ProcessKept(qsizetype row, TOutcome& outcome, bool& stopped)
{
    TJournalRow kept;
    if (row < fReplayCount) {
        kept = fJournal->ReplayRow(row);
        // The state keeps a URL's password masked.
        if (kept.URL != fTable.URL(row) && kept.URL != TUrlNormal::MaskPassword(fTable.URL(row)))
            throw Exception(QStringLiteral("the saved crawl does not match its own table at row %1").arg(row + 1));
        if (!kept.Fetched) {
            outcome.Reason = TRowReason::Robots;
        } else {
            const std::unique_ptr<TPageScan> page = ScanFromKept(row, kept);
            Process(row, *page, kept.Modified, outcome);
            ApplyNoList(row, outcome);
            if (outcome.Listed)
                outcome.Extras = page->Extras;
        }
    } else if (!MayFetch(row)) {
        kept.Fetched = false;
        outcome.Reason = TRowReason::Robots;
    } else {
        std::unique_ptr<TPageScan> page;
        try {
            page = AwaitScan(row);
        } catch (const EStopped&) {
            stopped = true;
            return kept;
        }
        if (Cancelled())
            throw EAbandoned(); // the page may have been read only in part
        const std::optional<TJournalRow>& previous = PreviousOf(row);
        if (page->Answer.Status == 304 && previous && HasExtrasWanted(*previous) && !page->Answer.Failure.IsFailure()) {
            // Not modified: the page is what the previous crawl read.
            fNetHTTPClient->Recycle(std::move(page->Answer.Body));
            kept = *previous;
            page = ScanFromKept(row, kept);
        } else {
            kept = KeptFrom(*page);
            kept.Modified = Modified(*page, previous);
        }
        Process(row, *page, kept.Modified, outcome);
        ApplyNoList(row, outcome);
        if (outcome.Listed)
            outcome.Extras = page->Extras;
        fNetHTTPClient->Recycle(std::move(page->Answer.Body));
    }
    kept.URL = fTable.URL(row);
    kept.Depth = fTable.Depth(row);
    kept.Referrer = fTable.Referrer(row);
    kept.Listed = outcome.Listed;
    kept.Reason = int(outcome.Reason);

    const std::optional<TJournalRow>& previous = PreviousOf(row);
    if (!previous)
        outcome.Change = TRowChange::New;
    else if (previous->Fetched == kept.Fetched && previous->Status == kept.Status
             && previous->Failure.Kind == kept.Failure.Kind && previous->FinalURL == TUrlNormal::MaskPassword(kept.FinalURL)
             && previous->BodyHash == kept.BodyHash)
        outcome.Change = TRowChange::Unchanged;
    else
        outcome.Change = TRowChange::Changed;
    fPrevious.remove(row);
    return kept;
}

void TThreadSearchURL::Execute()
{
    TRunEnd end;
    qsizetype ProcCnt = 0;
    try {
        if (fJournal) {
            fReplayCount = fJournal->ReplayCount();
            fSubmitted = fDispatched = fReplayCount; // those rows are not fetched again
            if (fReplayCount > 0) {
                const QList<TCookie> cookies = fJournal->ReplayCookies();
                fNetHTTPClient->RestoreCookies(cookies);
                fCookiesKept = fNetHTTPClient->CookieChanges();
            }
        }
        TProbeResult probe;
        Probe(probe);
        // The start URL's check, robots.txt and the start URL's first request go back to back:
        // the pause begins with the crawl proper.
        fNetHTTPClient->SkipPause();
        if (probe.Ok && fParams.Indexable) {
            FetchRobots(probe);
            fNetHTTPClient->SkipPause();
        }
        if (probe.Ok && fSitemaps) {
            ReadSitemaps(probe);
            fNetHTTPClient->SkipPause();
        }
        Send<&TCrawlHandlers::OnProbe>(probe, TRoute::Queued);
        if (!probe.Ok) {
            end.Reason = TEndReason::Unreachable;
            end.Failure = probe.Failure;
        } else {
            for (;; ++ProcCnt) {
                if (ProcCnt >= fTable.Count()) {
                    end.Reason = TEndReason::Completed;
                    break;
                }
                if (Terminated()) {
                    end.Reason = TEndReason::Stopped;
                    break;
                }
                if (fParams.Scope.MaxPages > 0 && ProcCnt >= fParams.Scope.MaxPages) {
                    end.Reason = TEndReason::PageLimit;
                    break;
                }
                TOutcome outcome;
                if (fJournal) {
                    bool stopped = false;
                    TJournalRow kept = ProcessKept(ProcCnt, outcome, stopped);
                    if (stopped) {
                        end.Reason = TEndReason::Stopped;
                        break;
                    }
                    SeedSitemaps(ProcCnt);
                    ReportRow(ProcCnt, outcome);
                    if (ProcCnt >= fReplayCount) {
                        fJournal->Record(ProcCnt, kept);
                        if (fNetHTTPClient->CookieChanges() != fCookiesKept) {
                            fCookiesKept = fNetHTTPClient->CookieChanges();
                            fJournal->RecordCookies(fNetHTTPClient->Cookies());
                        }
                    }
                } else {
                    if (!MayFetch(ProcCnt)) {
                        outcome.Reason = TRowReason::Robots;
                    } else {
                        std::unique_ptr<TPageScan> scan;
                        try {
                            scan = AwaitScan(ProcCnt);
                        } catch (const EStopped&) {
                            end.Reason = TEndReason::Stopped;
                            break;
                        }
                        if (Cancelled())
                            throw EAbandoned(); // the page may have been read only in part
                        Process(ProcCnt, *scan, scan->Answer.LastModified, outcome);
                        ApplyNoList(ProcCnt, outcome);
                        if (outcome.Listed)
                            outcome.Extras = std::move(scan->Extras);
                        fNetHTTPClient->Recycle(std::move(scan->Answer.Body));
                    }
                    SeedSitemaps(ProcCnt);
                    ReportRow(ProcCnt, outcome);
                }
                fTable.ReleaseCells(ProcCnt);
                fCanonicalFrom.remove(ProcCnt);
            }
            FinishHandOff(); // the last row taken (and a failure of its handler known) before the end
        }
    } catch (const EStopped&) {
        end.Reason = TEndReason::Stopped; // before the first row
    } catch (const EAbandoned&) {
        end.Reason = TEndReason::Abandoned;
    } catch (const EThreadCancelled&) {
        end.Reason = TEndReason::Abandoned;
    } catch (const std::bad_alloc&) {
        end.Reason = TEndReason::Failed;
        end.OutOfMemory = true;
        end.Message = QStringLiteral("out of memory");
    } catch (const Exception& e) {
        end.Reason = TEndReason::Failed;
        end.Message = e.Message();
    } catch (const std::exception& e) {
        end.Reason = TEndReason::Failed;
        end.Message = QString::fromLocal8Bit(e.what());
    } catch (...) {
        end.Reason = TEndReason::Failed;
    }
    fNetHTTPClient->Close();
    {
        std::lock_guard lock(fProgressMutex);
        fProgress.Current.clear();
        end.Processed = fProgress.Processed;
    }
    end.Found = fTable.Count();
    Terminate();
    Send<&TCrawlHandlers::OnEnd>(end, TRoute::Queued);
}
