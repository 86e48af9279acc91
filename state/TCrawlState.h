#pragma once
// A crawl's state in an SQLite file (--state): the start URL and the options that shape the URL
// table, every processed row of the crawl under way (in table order), its cookies, and the rows
// of the previous finished crawl of the same site. Rows are written by a thread of their own and
// committed in batches, at least every half second (kCommitMs) and sooner once a quarter megabyte
// waits (kBatchBytes), so a crash loses at most the last half second; the file is in WAL mode
// and each batch is one transaction, so an interrupted write leaves the state as the last batch
// left it. The connection holds the file locked (exclusive
// locking mode) for as long as the crawl runs: a second crawl on the same file is refused.
//
// Generations: a new crawl is added beside the last finished one, which stays as it was until
// the new one finishes (only then are older crawls deleted), so a failed crawl never loses the
// previous state. A crawl that was not finished is continued by --resume, or dropped by the next
// crawl that does not resume it.
//
// Options that shape the table (see TStateShape) are kept with the file; a crawl with another
// start URL or other such options is refused rather than mixed in.
#include "crawl/TCrawlJournal.h"
#include "crawl/TCrawlParams.h"
#include "crawl/TUrlTable.h"
#include "text/Exception.h"

#include <QString>
#include <QStringList>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

struct sqlite3;

class EStateError : public Exception {
public:
    enum class TKind {
        Open,            // the file cannot be opened or created (Detail: the system's words)
        NotOurs,         // an SQLite file of something else
        Corrupt,         // not an SQLite file, or a damaged one
        Newer,           // written by a later version (Detail: its schema version)
        Busy,            // another crawl holds it
        Write,           // cannot be written (a full disk ...)
        OtherStart,      // kept for another start URL (Detail: that URL)
        OtherOptions,    // kept with other options that shape the table (Detail: their names)
        NothingToResume, // --resume, but no crawl was kept
    };
    EStateError(TKind kind, const QString& path, const QString& detail, int error = 0);
    TKind Kind() const { return fKind; }
    const QString& Path() const { return fPath; }
    const QString& Detail() const { return fDetail; }
    int Error() const { return fError; } // errno, where the system said one

private:
    TKind fKind;
    QString fPath;
    QString fDetail;
    int fError;
};

// What a state is kept for: a start URL and the options that decide which rows the table gets
// (what is in scope, whether robots rules and canonical links count, the product token robots
// rules are read for). Options that change only how rows are fetched (connections, delay,
// retries, time-outs, compression, proxy) or written (sitemap options) are not part of it.
struct TStateShape {
    QString StartURL;
    QList<std::pair<QString, QString>> Options; // option name, its value as text

    bool operator==(const TStateShape&) const = default;
};

class TCrawlState final : public TCrawlJournal {
public:
    // The most time between two commits.
    static constexpr int kCommitMs = 500;
    // What may wait for the writer, roughly, in bytes: a re-crawl that gets a 304 for every page
    // records rows many times faster than a crawl that reads them.
    static constexpr qsizetype kBatchBytes = 256 << 10;
    // 3: the bodies' digest named in meta, "xxh3-128" for a new file (2: links packed by
    // PackLinks, bodies by SHA-256; 1: links as a QDataStream; both upgraded when opened, their
    // digests kept).
    static constexpr int kSchemaVersion = 3;

    struct TOpen {
        QString Path;
        TStateShape Shape;
        bool Resume = false; // continue the last crawl kept; otherwise begin a new one
        QString LastmodFrom; // "header" or "content": a resumed crawl keeps the one it began with
        // The options of what pages declare for a sitemap that the crawl reads ("--hreflang",
        // "--images"): a resumed crawl keeps those it began with, or its replayed rows would lack some.
        QStringList Extras;
    };
    // What a crawl with params keeps in the state at path: its start URL, the options that shape
    // its table, its --lastmod-from and the extras it reads. Both front ends open their states
    // through it, so one crawl is kept alike whichever started it.
    static TOpen Opening(const QString& path, const TCrawlParams& params, bool resume);
    // Opens or creates the state. Throws EStateError.
    static std::shared_ptr<TCrawlState> Open(const TOpen& open);

    // What a state holds, read before a crawl opens it.
    struct TKept {
        bool Unfinished = false; // its last crawl was interrupted: a resume continues it
        qsizetype Rows = 0;      // rows that crawl processed
        bool Finished = false;   // a finished crawl is kept: the next crawl asks conditionally
    };
    // Reads the state at open.Path as Open would take it (ours, of a version we read, for open's
    // start URL and options), changing nothing it holds; an empty TKept when there is no such
    // file yet. Throws EStateError as Open does.
    static TKept Look(const TOpen& open);
    ~TCrawlState() override;
    TCrawlState(const TCrawlState&) = delete;
    TCrawlState& operator=(const TCrawlState&) = delete;

    const QString& Path() const { return fPath; }

    qint64 StartedMs() const override { return fStartedMs; }
    qint64 PreviousStartedMs() const override { return fPreviousStartedMs; }
    bool HasPrevious() const override { return fPrevious > 0; }
    TBodyDigest Digest() const override { return fDigest; }
    qsizetype ReplayCount() const override { return fReplayCount; }
    TJournalRow ReplayRow(qsizetype row) override;
    QList<TCookie> ReplayCookies() override;
    std::optional<TJournalRow> Previous(const QString& url) override;
    void Record(qsizetype row, const TJournalRow& kept) override;
    void RecordCookies(const QList<TCookie>& cookies) override;

    // The previous finished crawl's rows that table lacks, in that crawl's order: URL (its
    // password masked) and title.
    QList<std::pair<QString, QString>> GoneRows(const TUrlTable& table);
    // Writes what is waiting; finished: the crawl is complete, the rows of older crawls go. The
    // file is closed then (its lock let go of), whatever happens. Throws EStateError when the
    // state could not be written (now or earlier).
    void Finish(bool finished);
    // Why writing failed during the crawl, if it did.
    std::optional<EStateError> Failure() const;

private:
    struct TDb;
    // A row as the writer binds it, made on the crawl's thread (see Record).
    struct TPending;
    explicit TCrawlState(const QString& path);
    // Opens the file, locked, and checks it is ours for open (unless it is new: true then); notes
    // its version in fKeptSchema.
    bool Connect(const TOpen& open);
    void Begin(const TOpen& open);
    // Throws unless the file is a state of ours for open's start URL and options; its version.
    int CheckOurs(const TOpen& open);
    // Rewrites a file of an earlier version as this one writes it, inside Begin's transaction.
    void Upgrade(int schema);
    void Writer();
    // One transaction; left open without commit (a test's hold).
    void WriteBatch(const std::vector<TPending>& rows, const std::optional<QByteArray>& cookies, bool commit);
    EStateError WriteError(const QString& detail) const;
    void StopWriter();

    QString fPath;
    std::unique_ptr<TDb> fDb; // guarded by fDbMutex
    std::mutex fDbMutex;
    qint64 fCrawl = 0;    // the crawl under way
    qint64 fPrevious = 0; // the last finished crawl before it; 0: none
    qint64 fStartedMs = 0;
    qint64 fPreviousStartedMs = -1;
    qsizetype fReplayCount = 0;
    int fKeptSchema = 0; // the file's version when it was opened
    TBodyDigest fDigest = TBodyDigest::Xxh3; // the kind its rows' digests are

    // The writer's queue.
    mutable std::mutex fQueueMutex;
    std::condition_variable fQueueWake;
    std::vector<TPending> fQueue;
    std::vector<TPending> fSpare; // empty, with the room of an earlier batch
    qsizetype fQueuedBytes = 0;
    std::optional<QByteArray> fCookies;
    bool fStop = false;
    std::optional<EStateError> fFailure;
    int fCommitMs = kCommitMs;
    int fBatches = 0; // the writer's
    std::thread fThread;
};
