#pragma once
// What a crawl worker tells its owner: the outcome of the start URL's probe, one event per
// processed row, links too long to follow, and the end of the run with its reason.
#include "net/TFailure.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class TThreadSearchURL;

// Why a row is not listed in the sitemap.
enum class TRowReason {
    None,      // listed
    HttpError, // answered 400 or more
    NoAnswer,  // no answer came
    Robots,    // robots.txt forbids it (not fetched)
    NoIndex,   // a robots directive says noindex
    Canonical, // names another URL as canonical
    Redirect,  // ended at another URL
    NotHtml,   // not an HTML page
    MaxPages,  // never fetched: the page limit was reached first
    NoList,    // a --no-list pattern matches it (or gave up on it)
    UrlTooLong, // a link too long to follow (reported, never a row)
};
// The report's word for a reason: "http-error", "no-answer", ...; empty for None.
QString RowReasonText(TRowReason reason);

// How a row compares with the previous crawl's row of the same URL (crawls with a journal only).
enum class TRowChange {
    None,      // no journal
    New,       // the previous crawl had no such row (or there was no previous crawl)
    Changed,   // another answer or another body
    Unchanged,
};

// What a listed page declares for a sitemap's extensions, its URLs resolved as links are and
// without duplicates: the alternates of other languages (hreflang) and its images.
struct TPageExtras {
    struct TAlternate {
        QString HrefLang;
        QString Url;
    };
    std::vector<TAlternate> Alternates;
    QStringList Images;

    bool IsEmpty() const { return Alternates.empty() && Images.isEmpty(); }
};

// One processed row. The first eight fields are the progress event proper; the rest describe the
// row's outcome for reports.
struct TReadEvent {
    bool ConnectErr = false; // the fetch failed (no answer, or status 400 or more)
    int c = 0;               // the row's number, from 1
    int m = 0;               // rows in the table now
    QString url;
    int pri = 10;            // 1 to 10, shown as tenths
    QString gmt;             // the converted Last-Modified date
    QString title;

    int Status = 0;          // final HTTP status; 0 when no answer came (or the row was not fetched)
    TFailure Failure;
    QString FinalURL;        // where the request ended
    QString Referrer;        // the URL of the page that first linked to it; empty for the start URL
    int Depth = 0;           // links from the start URL
    bool Listed = false;     // belongs in the sitemap
    TRowReason Reason = TRowReason::None;
    TRowChange Change = TRowChange::None;
    // A listed row's alternates and images, when the crawl reads them; null when there are none.
    std::shared_ptr<const TPageExtras> Extras;
};

// A link that was not added because its URL is longer than the sitemap protocol allows.
struct TSkippedLink {
    QString URL;           // cut to the protocol's limit, marked with "…"
    qsizetype Length = 0;  // its real length
    QString Referrer;
    int Depth = 0;
};

// A scope pattern that gave up on a URL (runaway backtracking in PCRE2): such URLs are left out.
// Told once per pattern and crawl.
struct TPatternLimit {
    QString Pattern;
    bool Exclude = false; // an exclude pattern; otherwise an include one (unless NoList)
    bool NoList = false;  // a pattern of the rows fetched but not listed
    QString URL;          // the first URL it gave up on
    QString Referrer;     // the page that linked to it
};

// How a row came into the crawl, with --from-sitemaps (TSitemapSources); None without it.
enum class TRowSource { None, Link, Sitemap, Both };
// The report's word: "link", "sitemap", "both"; empty for None.
QString RowSourceText(TRowSource source);

// Something the reading of the site's sitemaps left out or could not read.
struct TSitemapNote {
    enum class TKind {
        Unavailable,  // the file got no answer, or not 2xx (Status, Failure)
        Malformed,    // not well-formed XML or gzip data: the URLs before the fault count (Detail, Line)
        NotSitemap,   // well-formed, but neither a urlset nor a sitemap index of the sitemap namespace
        CutUrls,      // more URLs than a file may hold: the rest left out
        CutBytes,     // more bytes than a file may hold (uncompressed): the rest left out
        OffSite,      // Count URLs on other sites left out (Url: the file, or robots.txt's lines)
        TooDeep,      // an index this deep is not followed
        TooManyFiles, // Count files found beyond the limit were not read
    };
    TKind Kind = TKind::Unavailable;
    QString Url;
    int Status = 0;
    TFailure Failure;
    QString Detail;
    qint64 Line = 0;
    qint64 Count = 0;
};

// How the start URL answered, and, for an indexable crawl, what became of robots.txt.
struct TProbeResult {
    bool Ok = false;
    int Status = 0;
    TFailure Failure;
    enum class TRobots { NotAsked, Parsed, Missing, Unavailable } Robots = TRobots::NotAsked;
    int RobotsStatus = 0;
    TFailure RobotsFailure;
    qint64 CrawlDelayMs = -1;      // the pause robots.txt's Crawl-delay sets; -1 when it sets none
    bool CrawlDelayCapped = false; // the site asked for more than TRobotsTxt::kMaxCrawlDelayMs
    std::vector<TSitemapNote> SitemapNotes; // with --from-sitemaps: read before this is told
};

enum class TEndReason {
    Unreachable, // the start URL did not answer
    Completed,   // every row was processed
    Stopped,     // a stop request ended it after the row in progress
    PageLimit,   // the page limit ended it
    Failed,      // a failure ended it early
    Abandoned,   // cancelled: the row in progress was given up
};

struct TRunEnd {
    TEndReason Reason = TEndReason::Completed;
    QString Message;          // what failed
    bool OutOfMemory = false;
    TFailure Failure;         // the probe's, for Unreachable
    qsizetype Processed = 0;  // rows reported
    qsizetype Found = 0;      // rows in the table
};

using TOnProbeEvent = std::function<void(TThreadSearchURL* Sender, const TProbeResult& Result)>;
using TOnReadEvent = std::function<void(TThreadSearchURL* Sender, const TReadEvent& Event)>;
using TOnSkipEvent = std::function<void(TThreadSearchURL* Sender, const TSkippedLink& Link)>;
using TOnPatternLimitEvent = std::function<void(TThreadSearchURL* Sender, const TPatternLimit& Limit)>;
using TOnEndEvent = std::function<void(TThreadSearchURL* Sender, const TRunEnd& End)>;

struct TCrawlHandlers {
    TOnProbeEvent OnProbe; // main thread, once, before any row
    TOnReadEvent OnRead;   // once per processed row, in row order
    TOnSkipEvent OnSkip;   // delivered like OnRead
    TOnPatternLimitEvent OnPatternLimit; // delivered like OnRead
    TOnEndEvent OnEnd;     // main thread, once, after everything else
    // OnRead, OnSkip and OnPatternLimit run on the worker's own thread, without waiting for the main thread (a
    // front end that needs no hand-off); otherwise on the main thread, the worker waiting.
    bool ReadOnWorkerThread = false;
};
