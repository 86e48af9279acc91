#pragma once
// Where a crawl keeps its state as it goes, so that it survives an interruption and so that the
// next crawl of the site can ask for what changed only. The worker writes every processed row
// (in table order) and its cookies; it reads back the rows of an interrupted crawl (which it puts
// into the table again without fetching them: the table is a function of the processed rows'
// links in document order) and the rows of the previous crawl (for conditional requests, a 304's
// reuse, and the dates of unchanged pages). The storage behind it is not the engine's business.
#include "crawl/BodyDigest.h"
#include "crawl/TCrawlEvents.h"
#include "net/TCookieJar.h"
#include "net/TFailure.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

// One processed row as kept: what it was, what its answer said and what was read from it.
struct TJournalRow {
    QString URL; // the row's text
    int Depth = 0;
    qsizetype Referrer = -1;

    bool Fetched = true; // false: robots.txt kept it out
    int Status = 0;
    TFailure Failure;
    QString FinalURL;
    bool Redirected = false;
    QString LastModified; // the answer's validators, as they came
    QString ETag;
    QByteArray BodyHash; // of the body as received (decoded); empty when nothing was read
    // The HTTP date the row's date is made from: Last-Modified, or when the content was last
    // seen to change (see TLastmodFrom).
    QString Modified;

    // What the page gave.
    bool Failed = false;
    bool Html = true;
    bool HeaderNoIndex = false;
    bool HeaderNoFollow = false;
    int Decoding = 65001;
    QString Title;
    bool NoIndex = false;
    bool NoFollow = false;
    QStringList Links; // on the site, as row texts, in document order
    QString RedirectRow;
    bool MetaRefresh = false; // a refresh of delay 0 sends on to RedirectRow (or off the site)
    int Canonical = 0; // TPageScan::TCanonical
    QString CanonicalRow;
    QString CanonicalAdd;
    // What the page declares for a sitemap's extensions, of those it was read for (ExtrasRead:
    // kAlternatesRead, kImagesRead); null when none. A page read for fewer than a crawl wants is
    // fetched again rather than reused.
    int ExtrasRead = 0;
    std::shared_ptr<const TPageExtras> Extras;
    static constexpr int kAlternatesRead = 1;
    static constexpr int kImagesRead = 2;

    bool Listed = false;
    int Reason = 0; // TRowReason
};

class TCrawlJournal {
public:
    virtual ~TCrawlJournal() = default;

    // When the crawl began, in milliseconds since the epoch (a resumed one keeps its own).
    virtual qint64 StartedMs() const = 0;
    // When the previous crawl began; -1 when there is none.
    virtual qint64 PreviousStartedMs() const = 0;
    // Whether a previous crawl is kept (Previous finds nothing otherwise).
    virtual bool HasPrevious() const = 0;
    // What the rows' BodyHash is: the kept rows' kind, which new rows must share.
    virtual TBodyDigest Digest() const = 0;
    // Rows of this crawl processed before an interruption; they come first again.
    virtual qsizetype ReplayCount() const = 0;
    // Row row (below ReplayCount) as kept. Throws Exception when it cannot be read.
    virtual TJournalRow ReplayRow(qsizetype row) = 0;
    // The cookies held when the crawl was interrupted.
    virtual QList<TCookie> ReplayCookies() = 0;
    // The previous crawl's row of url, if it had one. Throws Exception.
    virtual std::optional<TJournalRow> Previous(const QString& url) = 0;

    // Rows in table order, each once (the replayed ones are not written again). Throws Exception
    // once the state cannot be written: the crawl then fails.
    virtual void Record(qsizetype row, const TJournalRow& kept) = 0;
    virtual void RecordCookies(const QList<TCookie>& cookies) = 0;
};

// Where a row's date comes from.
enum class TLastmodFrom {
    Header,  // its Last-Modified
    Content, // when its content was last seen to change (with a journal of earlier crawls)
};
