#include "state/TCrawlState.h"

#include "crawl/TRobotsTxt.h"
#include "state/LinkPacking.h"
#include "url/TUrlNormal.h"

#include <QDataStream>
#include <QDateTime>
#include <QFile>
#include <QIODevice>
#include <QScopeGuard>
#include <QSet>
#include <QUrl>

#include <sqlite3.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <unistd.h>

// SQLite's handles; outside the anonymous namespace because TCrawlState::TDb holds them.
struct TStmtCleanup {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using TStmt = std::unique_ptr<sqlite3_stmt, TStmtCleanup>;

struct TDbCleanup {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};

namespace {

const char kApplication[] = "lintrove-crawl-state";

QString Utf16(sqlite3_stmt* s, int column)
{
    const void* text = sqlite3_column_text16(s, column);
    if (!text)
        return QString();
    return QString(static_cast<const QChar*>(text), sqlite3_column_bytes16(s, column) / 2);
}

QByteArray Blob(sqlite3_stmt* s, int column)
{
    const void* data = sqlite3_column_blob(s, column);
    return data ? QByteArray(static_cast<const char*>(data), sqlite3_column_bytes(s, column)) : QByteArray();
}

void Bind(sqlite3_stmt* s, int index, const QString& text)
{
    sqlite3_bind_text16(s, index, text.utf16(), int(text.size() * 2), SQLITE_TRANSIENT);
}

void Bind(sqlite3_stmt* s, int index, const QByteArray& bytes)
{
    sqlite3_bind_blob(s, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
}

void Bind(sqlite3_stmt* s, int index, qint64 n)
{
    sqlite3_bind_int64(s, index, n);
}

// How meta names a kind of digest.
QString DigestName(TBodyDigest kind)
{
    return kind == TBodyDigest::Xxh3 ? QStringLiteral("xxh3-128") : QStringLiteral("sha-256");
}

// A list as the first version of the file kept it (PackLinks since).
QStringList UnpackStreamedList(const QByteArray& bytes)
{
    QStringList list;
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_6_4);
    in >> list;
    return list;
}

QByteArray PackCookies(const QList<TCookie>& cookies)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_4);
    out << qint32(cookies.size());
    for (const TCookie& c : cookies)
        out << c.Name << c.Value << c.Domain << c.Path << c.Expiry << c.Creation << c.LastAccess
            << c.Persistent << c.HostOnly << c.Secure << c.HttpOnly;
    return bytes;
}

QList<TCookie> UnpackCookies(const QByteArray& bytes)
{
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_6_4);
    qint32 count = 0;
    in >> count;
    QList<TCookie> cookies;
    for (qint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        TCookie c;
        in >> c.Name >> c.Value >> c.Domain >> c.Path >> c.Expiry >> c.Creation >> c.LastAccess
            >> c.Persistent >> c.HostOnly >> c.Secure >> c.HttpOnly;
        if (in.status() == QDataStream::Ok)
            cookies.append(c);
    }
    return cookies;
}

QByteArray PackExtras(const std::shared_ptr<const TPageExtras>& extras)
{
    if (!extras)
        return QByteArray();
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_4);
    out << qint32(extras->Alternates.size());
    for (const TPageExtras::TAlternate& a : extras->Alternates)
        out << a.HrefLang << a.Url;
    out << extras->Images;
    return bytes;
}

std::shared_ptr<const TPageExtras> UnpackExtras(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return nullptr;
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_6_4);
    auto extras = std::make_shared<TPageExtras>();
    qint32 count = 0;
    in >> count;
    for (qint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        TPageExtras::TAlternate a;
        in >> a.HrefLang >> a.Url;
        if (in.status() == QDataStream::Ok)
            extras->Alternates.push_back(std::move(a));
    }
    in >> extras->Images;
    if (extras->IsEmpty())
        return nullptr;
    return extras;
}

QString ShapeText(const TStateShape& shape)
{
    QString text;
    for (const auto& [name, value] : shape.Options)
        text += name + u'=' + value + u'\n';
    return text;
}

// The names of the options whose values differ between two shapes' texts.
QStringList Differing(const QString& kept, const TStateShape& shape)
{
    QList<std::pair<QString, QString>> was;
    for (const QString& line : kept.split(u'\n', Qt::SkipEmptyParts)) {
        const qsizetype eq = line.indexOf(u'=');
        was.append({line.left(eq), line.mid(eq + 1)});
    }
    QStringList names;
    for (const auto& [name, value] : shape.Options) {
        bool same = false;
        for (const auto& [n, v] : was)
            same = same || (n == name && v == value);
        if (!same)
            names << name;
    }
    for (const auto& [n, v] : was) {
        bool known = false;
        for (const auto& [name, value] : shape.Options)
            known = known || n == name;
        if (!known && !names.contains(n))
            names << n;
    }
    return names;
}

const char kRowColumns[] =
    "url, depth, referrer, fetched, status, failure, failure_detail, final_url, redirected, "
    "last_modified, etag, body_hash, modified, failed, html, header_noindex, header_nofollow, "
    "decoding, title, noindex, nofollow, links, redirect_row, meta_refresh, canonical, canonical_row, "
    "canonical_add, extras_read, extras, listed, reason";
constexpr int kRowColumnCount = 31;

const char kUrlIndex[] = "CREATE INDEX IF NOT EXISTS page_url ON page(crawl, url)";

TJournalRow ReadRow(sqlite3_stmt* s)
{
    TJournalRow r;
    int c = 0;
    r.URL = Utf16(s, c++);
    r.Depth = sqlite3_column_int(s, c++);
    r.Referrer = sqlite3_column_int64(s, c++);
    r.Fetched = sqlite3_column_int(s, c++) != 0;
    r.Status = sqlite3_column_int(s, c++);
    r.Failure.Kind = TFailureKind(sqlite3_column_int(s, c++));
    r.Failure.Detail = Utf16(s, c++);
    r.FinalURL = Utf16(s, c++);
    r.Redirected = sqlite3_column_int(s, c++) != 0;
    r.LastModified = Utf16(s, c++);
    r.ETag = Utf16(s, c++);
    r.BodyHash = Blob(s, c++);
    r.Modified = Utf16(s, c++);
    r.Failed = sqlite3_column_int(s, c++) != 0;
    r.Html = sqlite3_column_int(s, c++) != 0;
    r.HeaderNoIndex = sqlite3_column_int(s, c++) != 0;
    r.HeaderNoFollow = sqlite3_column_int(s, c++) != 0;
    r.Decoding = sqlite3_column_int(s, c++);
    r.Title = Utf16(s, c++);
    r.NoIndex = sqlite3_column_int(s, c++) != 0;
    r.NoFollow = sqlite3_column_int(s, c++) != 0;
    r.Links = UnpackLinks(Blob(s, c++));
    r.RedirectRow = Utf16(s, c++);
    r.MetaRefresh = sqlite3_column_int(s, c++) != 0;
    r.Canonical = sqlite3_column_int(s, c++);
    r.CanonicalRow = Utf16(s, c++);
    r.CanonicalAdd = Utf16(s, c++);
    r.ExtrasRead = sqlite3_column_int(s, c++);
    r.Extras = UnpackExtras(Blob(s, c++));
    r.Listed = sqlite3_column_int(s, c++) != 0;
    r.Reason = sqlite3_column_int(s, c++);
    return r;
}

// A row's columns (kRowColumns) as they are bound: its texts one after another in one string and
// its blobs in one array, so that a row waiting for the writer is three allocations, not one per
// text and link.
struct TRowImage {
    struct TColumn {
        enum class TKind : quint8 { Number, Text, Blob } Kind = TKind::Number;
        qint64 Number = 0; // a Text's or Blob's offset into Texts or Blobs
        qsizetype Size = 0;
    };
    QString Texts;
    QByteArray Blobs;
    std::array<TColumn, kRowColumnCount> Columns;

    // links and extras: the row's lists as written (PackLinks, PackExtras).
    TRowImage(const TJournalRow& r, const QByteArray& links, const QByteArray& extras)
    {
        // A password in a URL is never written to the file: rows are matched by the masked text.
        const QString url = TUrlNormal::MaskPassword(r.URL);
        const QString finalUrl = TUrlNormal::MaskPassword(r.FinalURL);
        Texts.reserve(url.size() + finalUrl.size() + r.Failure.Detail.size() + r.LastModified.size() + r.ETag.size()
                      + r.Modified.size() + r.Title.size() + r.RedirectRow.size() + r.CanonicalRow.size()
                      + r.CanonicalAdd.size());
        Blobs.reserve(r.BodyHash.size() + links.size() + extras.size());
        int c = 0;
        const auto number = [&](qint64 n) { Columns[c++] = {TColumn::TKind::Number, n, 0}; };
        const auto text = [&](const QString& t) {
            Columns[c++] = {TColumn::TKind::Text, Texts.size(), t.size()};
            Texts.append(t);
        };
        const auto blob = [&](const QByteArray& b) {
            Columns[c++] = {TColumn::TKind::Blob, Blobs.size(), b.size()};
            Blobs.append(b);
        };
        text(url);
        number(r.Depth);
        number(r.Referrer);
        number(r.Fetched);
        number(r.Status);
        number(qint64(r.Failure.Kind));
        text(r.Failure.Detail);
        text(finalUrl);
        number(r.Redirected);
        text(r.LastModified);
        text(r.ETag);
        blob(r.BodyHash);
        text(r.Modified);
        number(r.Failed);
        number(r.Html);
        number(r.HeaderNoIndex);
        number(r.HeaderNoFollow);
        number(r.Decoding);
        text(r.Title);
        number(r.NoIndex);
        number(r.NoFollow);
        blob(links);
        text(r.RedirectRow);
        number(r.MetaRefresh);
        number(r.Canonical);
        text(r.CanonicalRow);
        text(r.CanonicalAdd);
        number(r.ExtrasRead);
        blob(extras);
        number(r.Listed);
        number(r.Reason);
        Q_ASSERT(c == kRowColumnCount);
    }

    qsizetype Bytes() const { return 2 * Texts.size() + Blobs.size() + qsizetype(sizeof(TRowImage)); }

    // The image must outlive the statement's step: nothing is copied.
    void Bind(sqlite3_stmt* s, int first) const
    {
        // An empty text or blob is bound as one, not as NULL, which a null pointer would make.
        static const ushort kNothing[1] = {0};
        for (int c = 0; c < kRowColumnCount; ++c) {
            const TColumn& column = Columns[c];
            switch (column.Kind) {
            case TColumn::TKind::Number:
                sqlite3_bind_int64(s, first + c, column.Number);
                break;
            case TColumn::TKind::Text:
                sqlite3_bind_text16(s, first + c, column.Size ? Texts.utf16() + column.Number : kNothing,
                                    int(column.Size * 2), SQLITE_STATIC);
                break;
            case TColumn::TKind::Blob:
                sqlite3_bind_blob(s, first + c, column.Size ? Blobs.constData() + column.Number : "", int(column.Size),
                                  SQLITE_STATIC);
                break;
            }
        }
    }
};

} // namespace

struct TCrawlState::TPending {
    qsizetype Row = 0;
    TRowImage Image;
};

EStateError::EStateError(TKind kind, const QString& path, const QString& detail, int error)
    : Exception(QStringLiteral("crawl state \"%1\": %2").arg(path, detail)),
      fKind(kind),
      fPath(path),
      fDetail(detail),
      fError(error)
{
}

// The connection and what is said through it; every call under TCrawlState::fDbMutex.
struct TCrawlState::TDb {
    std::unique_ptr<sqlite3, TDbCleanup> Handle;
    QString Path;
    // Asked once a row: prepared once (after Handle, so finalized before it closes).
    TStmt PreviousRow;
    TStmt ReplayRow;

    // Lets go of the file: a statement left prepared would keep the connection, and its lock,
    // alive after the close.
    void Close()
    {
        PreviousRow.reset();
        ReplayRow.reset();
        Handle.reset();
    }

    sqlite3* H() const { return Handle.get(); }
    int Code() const { return sqlite3_extended_errcode(H()); }
    QString Message() const { return QString::fromUtf8(sqlite3_errmsg(H())); }

    // An SQLite failure as the error it means for the file.
    EStateError Error(bool writing) const
    {
        const int code = Code() & 0xFF;
        if (code == SQLITE_BUSY || code == SQLITE_LOCKED)
            return EStateError(EStateError::TKind::Busy, Path, Message());
        if (code == SQLITE_NOTADB || code == SQLITE_CORRUPT)
            return EStateError(EStateError::TKind::Corrupt, Path, Message());
        if (code == SQLITE_CANTOPEN)
            return EStateError(EStateError::TKind::Open, Path, Message(), sqlite3_system_errno(H()));
        int error = sqlite3_system_errno(H());
        if (code == SQLITE_FULL)
            error = ENOSPC;
        return EStateError(writing ? EStateError::TKind::Write : EStateError::TKind::Open, Path, Message(), error);
    }

    TStmt Prepare(const char* sql, bool writing = false) const
    {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(H(), sql, -1, &s, nullptr) != SQLITE_OK)
            throw Error(writing);
        return TStmt(s);
    }
    void Exec(const char* sql, bool writing = true) const
    {
        if (sqlite3_exec(H(), sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            throw Error(writing);
    }
    // Steps a statement: true with a row, false when done.
    bool Step(sqlite3_stmt* s, bool writing = false) const
    {
        const int rc = sqlite3_step(s);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        throw Error(writing);
    }
};

TCrawlState::TCrawlState(const QString& path) : fPath(path), fDb(std::make_unique<TDb>())
{
    fDb->Path = path;
    bool set = false;
    const int ms = qEnvironmentVariableIntValue("LINTROVE_TEST_STATE_COMMIT_MS", &set);
    if (set && ms > 0 && ms < kCommitMs)
        fCommitMs = ms;
}

TCrawlState::TOpen TCrawlState::Opening(const QString& path, const TCrawlParams& params, bool resume)
{
    TOpen open;
    open.Path = path;
    open.Resume = resume;
    open.LastmodFrom = params.LastmodFrom == TLastmodFrom::Content ? QStringLiteral("content") : QStringLiteral("header");
    if (params.Alternates)
        open.Extras << QStringLiteral("--hreflang");
    if (params.Images)
        open.Extras << QStringLiteral("--images");
    if (params.FromSitemaps) // so that such a crawl is not resumed without its sitemaps' rows
        open.Extras << QStringLiteral("--from-sitemaps");
    // What decides which rows the table gets; patterns as percent-encoded UTF-8, one line each.
    auto patterns = [](const QStringList& list) {
        QStringList encoded;
        for (const QString& pattern : list)
            encoded << QString::fromLatin1(QUrl::toPercentEncoding(pattern));
        return encoded.join(u' ');
    };
    open.Shape.StartURL = params.URL;
    open.Shape.Options = {
        {QStringLiteral("--indexable"), params.Indexable ? QStringLiteral("yes") : QStringLiteral("no")},
        {QStringLiteral("--max-depth"), QString::number(params.Scope.MaxDepth)},
        {QStringLiteral("--include"), patterns(params.Scope.Include)},
        {QStringLiteral("--exclude"), patterns(params.Scope.Exclude)},
        {QStringLiteral("--user-agent"), TRobotsTxt::ProductToken(params.Http.UserAgent)},
    };
    return open;
}

TCrawlState::TKept TCrawlState::Look(const TOpen& open)
{
    TKept kept;
    if (!QFile::exists(open.Path))
        return kept;
    TCrawlState state(open.Path);
    if (state.Connect(open))
        return kept; // an empty file: Open makes it a state
    TDb& db = *state.fDb;
    TStmt s = db.Prepare("SELECT id, finished FROM crawl ORDER BY id");
    qint64 last = 0;
    while (db.Step(s.get())) {
        last = sqlite3_column_int64(s.get(), 0);
        const bool finished = sqlite3_column_int(s.get(), 1) != 0;
        kept.Finished = kept.Finished || finished;
        kept.Unfinished = !finished;
    }
    s.reset();
    if (kept.Unfinished) {
        TStmt count = db.Prepare("SELECT count(*) FROM page WHERE crawl = ?");
        Bind(count.get(), 1, last);
        db.Step(count.get());
        kept.Rows = sqlite3_column_int64(count.get(), 0);
    }
    return kept;
}

std::shared_ptr<TCrawlState> TCrawlState::Open(const TOpen& open)
{
    if (open.Resume && !QFile::exists(open.Path))
        throw EStateError(EStateError::TKind::NothingToResume, open.Path, QStringLiteral("no such file"));
    std::shared_ptr<TCrawlState> state(new TCrawlState(open.Path));
    state->Begin(open);
    state->fThread = std::thread([s = state.get()] { s->Writer(); });
    return state;
}

bool TCrawlState::Connect(const TOpen& open)
{
    TDb& db = *fDb;
    sqlite3* handle = nullptr;
    const QByteArray path = QFile::encodeName(open.Path);
    const bool existed = QFile::exists(open.Path);
    // SQLite's allocation statistics take a global lock on every allocation, and nothing here reads
    // them. They can be turned off only before SQLite starts: a program that used it already
    // keeps them (the call then fails, harmlessly).
    static std::once_flag noStatistics;
    std::call_once(noStatistics, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
    // No lock of SQLite's own around every call either: fDbMutex serializes them.
    const int rc = sqlite3_open_v2(path.constData(), &handle,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    db.Handle.reset(handle);
    if (rc != SQLITE_OK) {
        if (!handle)
            throw std::bad_alloc();
        throw EStateError(EStateError::TKind::Open, fPath, db.Message(), sqlite3_system_errno(handle));
    }
    // The file keeps the site's cookies: the user's alone, as a browser keeps its cookie jar
    // (SQLite gives its -wal file the same permissions).
    if (!existed)
        QFile::setPermissions(open.Path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    sqlite3_extended_result_codes(handle, 1);
    // Another crawl's lock is not waited for long: it would hold the file for a whole crawl.
    sqlite3_busy_timeout(handle, 200);
    // Exclusive: the file stays locked while the crawl runs, and WAL needs no shared memory then.
    db.Exec("PRAGMA locking_mode=EXCLUSIVE", false);
    bool fresh = false;
    {
        // Reading the header finds a file that is no database at all, and another crawl's lock.
        TStmt s = db.Prepare("SELECT count(*) FROM sqlite_schema");
        db.Step(s.get());
        fresh = sqlite3_column_int(s.get(), 0) == 0;
    }
    // Nothing is written to a file that is not ours, not even its journal mode.
    fKeptSchema = fresh ? kSchemaVersion : CheckOurs(open);
    return fresh;
}

void TCrawlState::Begin(const TOpen& open)
{
    TDb& db = *fDb;
    const bool fresh = Connect(open);
    TStmt mode = db.Prepare("PRAGMA journal_mode=WAL", true);
    db.Step(mode.get(), true);
    mode.reset();
    db.Exec("PRAGMA synchronous=NORMAL");
    // Rows are appended and looked up one at a time: a small cache does, and keeps the crawl's
    // memory near what it is without a state (SQLite's default is 2 MB).
    db.Exec("PRAGMA cache_size=-256");
    db.Exec("BEGIN IMMEDIATE");
    try {
        const QString shape = ShapeText(open.Shape);
        if (fresh) {
            db.Exec("CREATE TABLE meta(key TEXT PRIMARY KEY, value TEXT NOT NULL);"
                    "CREATE TABLE crawl(id INTEGER PRIMARY KEY, started INTEGER NOT NULL,"
                    " finished INTEGER NOT NULL, lastmod_from TEXT NOT NULL, extras TEXT NOT NULL);"
                    "CREATE TABLE page(crawl INTEGER NOT NULL, n INTEGER NOT NULL, url TEXT NOT NULL,"
                    " depth INTEGER, referrer INTEGER, fetched INTEGER, status INTEGER, failure INTEGER,"
                    " failure_detail TEXT, final_url TEXT, redirected INTEGER, last_modified TEXT, etag TEXT,"
                    " body_hash BLOB, modified TEXT, failed INTEGER, html INTEGER, header_noindex INTEGER,"
                    " header_nofollow INTEGER, decoding INTEGER, title TEXT, noindex INTEGER, nofollow INTEGER,"
                    " links BLOB, redirect_row TEXT, meta_refresh INTEGER, canonical INTEGER, canonical_row TEXT,"
                    " canonical_add TEXT, extras_read INTEGER, extras BLOB, listed INTEGER, reason INTEGER,"
                    " PRIMARY KEY(crawl, n));"
                    "CREATE TABLE cookies(crawl INTEGER PRIMARY KEY, data BLOB NOT NULL);");
            TStmt meta = db.Prepare("INSERT INTO meta(key, value) VALUES(?, ?)", true);
            const std::pair<QString, QString> values[] = {
                {QStringLiteral("application"), QString::fromLatin1(kApplication)},
                {QStringLiteral("schema"), QString::number(kSchemaVersion)},
                {QStringLiteral("body_digest"), DigestName(TBodyDigest::Xxh3)},
                {QStringLiteral("start_url"), TUrlNormal::MaskPassword(open.Shape.StartURL)},
                {QStringLiteral("shape"), shape}};
            for (const auto& [key, value] : values) {
                sqlite3_reset(meta.get());
                Bind(meta.get(), 1, key);
                Bind(meta.get(), 2, value);
                db.Step(meta.get(), true);
            }
        }

        if (fKeptSchema < kSchemaVersion)
            Upgrade(fKeptSchema);

        // The crawls kept: the last one, and the last finished one.
        qint64 last = 0, lastStarted = 0, finished = 0, finishedStarted = -1;
        bool lastFinished = false;
        QString lastMode, lastExtras;
        {
            TStmt s = db.Prepare("SELECT id, started, finished, lastmod_from, extras FROM crawl ORDER BY id");
            while (db.Step(s.get())) {
                last = sqlite3_column_int64(s.get(), 0);
                lastStarted = sqlite3_column_int64(s.get(), 1);
                lastFinished = sqlite3_column_int(s.get(), 2) != 0;
                lastMode = Utf16(s.get(), 3);
                lastExtras = Utf16(s.get(), 4);
                if (lastFinished) {
                    finished = last;
                    finishedStarted = lastStarted;
                }
            }
        }
        if (open.Resume) {
            if (last == 0)
                throw EStateError(EStateError::TKind::NothingToResume, fPath, QStringLiteral("no crawl to resume"));
            if (lastMode != open.LastmodFrom)
                throw EStateError(EStateError::TKind::OtherOptions, fPath, QStringLiteral("--lastmod-from"));
            const QStringList keptExtras = lastExtras.split(u' ', Qt::SkipEmptyParts);
            QStringList otherExtras;
            for (const QString& option : keptExtras + open.Extras)
                if (keptExtras.contains(option) != open.Extras.contains(option) && !otherExtras.contains(option))
                    otherExtras << option;
            if (!otherExtras.isEmpty())
                throw EStateError(EStateError::TKind::OtherOptions, fPath, otherExtras.join(QStringLiteral(", ")));
            fCrawl = last;
            fStartedMs = lastStarted;
            if (lastFinished) {
                // Replayed whole: the one before it is the previous one.
                finished = 0;
                finishedStarted = -1;
                TStmt s = db.Prepare("SELECT id, started FROM crawl WHERE finished <> 0 AND id < ? ORDER BY id DESC LIMIT 1");
                Bind(s.get(), 1, last);
                if (db.Step(s.get())) {
                    finished = sqlite3_column_int64(s.get(), 0);
                    finishedStarted = sqlite3_column_int64(s.get(), 1);
                }
            }
            fPrevious = finished;
            fPreviousStartedMs = finishedStarted;
            TStmt reopen = db.Prepare("UPDATE crawl SET finished = 0 WHERE id = ?", true);
            Bind(reopen.get(), 1, fCrawl);
            db.Step(reopen.get(), true);
            TStmt count = db.Prepare("SELECT count(*) FROM page WHERE crawl = ?");
            Bind(count.get(), 1, fCrawl);
            db.Step(count.get());
            fReplayCount = sqlite3_column_int64(count.get(), 0);
        } else {
            // A crawl left unfinished is not continued: it goes, the last finished one stays.
            for (const char* sql : {"DELETE FROM page WHERE crawl IN (SELECT id FROM crawl WHERE finished = 0)",
                                    "DELETE FROM cookies WHERE crawl IN (SELECT id FROM crawl WHERE finished = 0)",
                                    "DELETE FROM crawl WHERE finished = 0"})
                db.Exec(sql);
            fPrevious = finished;
            fPreviousStartedMs = finishedStarted;
            fStartedMs = QDateTime::currentMSecsSinceEpoch();
            TStmt add = db.Prepare("INSERT INTO crawl(started, finished, lastmod_from, extras) VALUES(?, 0, ?, ?)", true);
            Bind(add.get(), 1, fStartedMs);
            Bind(add.get(), 2, open.LastmodFrom);
            Bind(add.get(), 3, open.Extras.join(u' '));
            db.Step(add.get(), true);
            fCrawl = sqlite3_last_insert_rowid(db.H());
        }
        // The URL index serves the lookups of the previous crawl's rows. With no previous crawl it
        // is built when this one finishes, from all its rows at once, which costs a fraction of
        // keeping it row by row.
        db.Exec(fPrevious == 0 ? "DROP INDEX IF EXISTS page_url" : kUrlIndex);
        db.Exec("COMMIT");
    } catch (...) {
        sqlite3_exec(db.H(), "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

int TCrawlState::CheckOurs(const TOpen& open)
{
    TDb& db = *fDb;
    // Ours, of a version we read, for this start URL and these options.
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db.H(), "SELECT key, value FROM meta", -1, &raw, nullptr) != SQLITE_OK) {
        if ((db.Code() & 0xFF) == SQLITE_ERROR) // no such table: somebody else's database
            throw EStateError(EStateError::TKind::NotOurs, fPath, db.Message());
        throw db.Error(false);
    }
    TStmt s(raw);
    QString application, schema, startUrl, keptShape, digest;
    while (db.Step(s.get())) {
        const QString key = Utf16(s.get(), 0);
        const QString value = Utf16(s.get(), 1);
        if (key == u"application")
            application = value;
        else if (key == u"schema")
            schema = value;
        else if (key == u"start_url")
            startUrl = value;
        else if (key == u"shape")
            keptShape = value;
        else if (key == u"body_digest")
            digest = value;
    }
    s.reset();
    if (application != QLatin1String(kApplication))
        throw EStateError(EStateError::TKind::NotOurs, fPath, QStringLiteral("not a crawl state"));
    if (schema.toInt() > kSchemaVersion)
        throw EStateError(EStateError::TKind::Newer, fPath, schema);
    // Before version 3 every digest was a SHA-256.
    if (schema.toInt() < 3)
        digest = DigestName(TBodyDigest::Sha256);
    if (digest == DigestName(TBodyDigest::Sha256))
        fDigest = TBodyDigest::Sha256;
    else if (digest == DigestName(TBodyDigest::Xxh3))
        fDigest = TBodyDigest::Xxh3;
    else
        throw EStateError(EStateError::TKind::Newer, fPath, schema); // a kind only a newer program knows
    TStmt check = db.Prepare("PRAGMA quick_check");
    if (db.Step(check.get()) && Utf16(check.get(), 0) != u"ok")
        throw EStateError(EStateError::TKind::Corrupt, fPath, Utf16(check.get(), 0));
    check.reset();
    // Kept without its password (a file of the first versions kept it whole).
    if (startUrl != TUrlNormal::MaskPassword(open.Shape.StartURL) && startUrl != open.Shape.StartURL)
        throw EStateError(EStateError::TKind::OtherStart, fPath, startUrl);
    if (const QString shape = ShapeText(open.Shape); keptShape != shape)
        throw EStateError(EStateError::TKind::OtherOptions, fPath,
                          Differing(keptShape, open.Shape).join(QStringLiteral(", ")));
    return schema.toInt();
}

void TCrawlState::Upgrade(int schema)
{
    TDb& db = *fDb;
    if (schema < 2) {
        // Version 1 kept the links as a QDataStream of UTF-16 strings.
        TStmt next = db.Prepare("SELECT rowid, links FROM page WHERE rowid > ? ORDER BY rowid LIMIT 1");
        TStmt write = db.Prepare("UPDATE page SET links = ? WHERE rowid = ?", true);
        qint64 rowid = -1;
        for (;;) {
            sqlite3_reset(next.get());
            Bind(next.get(), 1, rowid);
            if (!db.Step(next.get()))
                break;
            rowid = sqlite3_column_int64(next.get(), 0);
            const QByteArray links = PackLinks(UnpackStreamedList(Blob(next.get(), 1)));
            sqlite3_reset(next.get());
            sqlite3_reset(write.get());
            Bind(write.get(), 1, links);
            Bind(write.get(), 2, rowid);
            db.Step(write.get(), true);
        }
    }
    if (schema < 3) {
        // Its rows keep their SHA-256 digests, and the rows to come get the same kind.
        TStmt digest = db.Prepare("INSERT OR REPLACE INTO meta(key, value) VALUES('body_digest', ?)", true);
        Bind(digest.get(), 1, DigestName(TBodyDigest::Sha256));
        db.Step(digest.get(), true);
    }
    TStmt version = db.Prepare("UPDATE meta SET value = ? WHERE key = 'schema'", true);
    Bind(version.get(), 1, QString::number(kSchemaVersion));
    db.Step(version.get(), true);
}

TCrawlState::~TCrawlState()
{
    StopWriter();
}

void TCrawlState::StopWriter()
{
    {
        std::lock_guard lock(fQueueMutex);
        fStop = true;
    }
    fQueueWake.notify_all();
    if (fThread.joinable())
        fThread.join();
}

TJournalRow TCrawlState::ReplayRow(qsizetype row)
{
    std::lock_guard lock(fDbMutex);
    TStmt& s = fDb->ReplayRow;
    if (!s)
        s = fDb->Prepare((QByteArray("SELECT ") + kRowColumns + " FROM page WHERE crawl = ? AND n = ?").constData());
    sqlite3_reset(s.get());
    Bind(s.get(), 1, fCrawl);
    Bind(s.get(), 2, qint64(row));
    if (!fDb->Step(s.get()))
        throw EStateError(EStateError::TKind::Corrupt, fPath, QStringLiteral("row %1 is missing").arg(row + 1));
    TJournalRow kept = ReadRow(s.get());
    sqlite3_reset(s.get()); // no read left open
    return kept;
}

QList<TCookie> TCrawlState::ReplayCookies()
{
    std::lock_guard lock(fDbMutex);
    TStmt s = fDb->Prepare("SELECT data FROM cookies WHERE crawl = ?");
    Bind(s.get(), 1, fCrawl);
    return fDb->Step(s.get()) ? UnpackCookies(Blob(s.get(), 0)) : QList<TCookie>();
}

std::optional<TJournalRow> TCrawlState::Previous(const QString& url)
{
    if (fPrevious == 0)
        return std::nullopt;
    std::lock_guard lock(fDbMutex);
    TStmt& s = fDb->PreviousRow;
    if (!s)
        s = fDb->Prepare((QByteArray("SELECT ") + kRowColumns + " FROM page WHERE crawl = ? AND url = ? LIMIT 1").constData());
    sqlite3_reset(s.get());
    Bind(s.get(), 1, fPrevious);
    Bind(s.get(), 2, TUrlNormal::MaskPassword(url));
    if (!fDb->Step(s.get()))
        return std::nullopt;
    TJournalRow kept = ReadRow(s.get());
    sqlite3_reset(s.get());
    return kept;
}

QList<std::pair<QString, QString>> TCrawlState::GoneRows(const TUrlTable& table)
{
    QList<std::pair<QString, QString>> rows;
    if (fPrevious == 0)
        return rows;
    // A URL with a password is kept masked: it is matched with the table's URLs masked alike.
    std::optional<QSet<QString>> maskedInTable;
    std::lock_guard lock(fDbMutex);
    TStmt s = fDb->Prepare("SELECT url, title FROM page WHERE crawl = ? ORDER BY n");
    Bind(s.get(), 1, fPrevious);
    while (fDb->Step(s.get())) {
        const QString url = Utf16(s.get(), 0);
        if (table.IndexOf(url) >= 0)
            continue;
        if (url.contains(u":****@")) {
            if (!maskedInTable) {
                maskedInTable.emplace();
                for (qsizetype row = 0; row < table.Count(); ++row)
                    if (const QString text = table.URL(row); text.contains(u'@'))
                        maskedInTable->insert(TUrlNormal::MaskPassword(text));
            }
            if (maskedInTable->contains(url))
                continue;
        }
        rows.append({url, Utf16(s.get(), 1)});
    }
    return rows;
}

void TCrawlState::Record(qsizetype row, const TJournalRow& kept)
{
    // The row is packed here, on the crawl's thread, into a few buffers: what waits is small, and
    // the row's strings are let go of by the thread that made them (freeing them on the writer's
    // slowed both threads' allocators).
    TPending pending{row, TRowImage(kept, PackLinks(kept.Links), PackExtras(kept.Extras))};
    const qsizetype bytes = pending.Image.Bytes();
    bool wake = false;
    {
        std::lock_guard lock(fQueueMutex);
        if (fFailure)
            throw *fFailure;
        fQueue.push_back(std::move(pending));
        fQueuedBytes += bytes;
        wake = fQueuedBytes >= kBatchBytes;
    }
    if (wake)
        fQueueWake.notify_one();
}

void TCrawlState::RecordCookies(const QList<TCookie>& cookies)
{
    std::lock_guard lock(fQueueMutex);
    if (fFailure)
        throw *fFailure;
    fCookies = PackCookies(cookies);
}

std::optional<EStateError> TCrawlState::Failure() const
{
    std::lock_guard lock(fQueueMutex);
    return fFailure;
}

EStateError TCrawlState::WriteError(const QString& detail) const
{
    return EStateError(EStateError::TKind::Write, fPath, detail);
}

void TCrawlState::Writer()
{
    // Tests stop the writer inside its Nth batch, rows written and not committed, to be killed
    // there.
    bool holdSet = false;
    const int holdBatch = qEnvironmentVariableIntValue("LINTROVE_TEST_STATE_HOLD_BATCH", &holdSet);
    // Tests that need a batch to fail after earlier ones were committed, however the threads are
    // scheduled, have each transaction hold at most this many rows.
    const qsizetype batchRows = qEnvironmentVariableIntValue("LINTROVE_TEST_STATE_BATCH_ROWS");
    std::unique_lock lock(fQueueMutex);
    for (;;) {
        fQueueWake.wait_for(lock, std::chrono::milliseconds(fCommitMs), [this, batchRows] {
            return fStop || fQueuedBytes >= kBatchBytes || (batchRows > 0 && qsizetype(fQueue.size()) >= batchRows);
        });
        if (fFailure)
            return;
        std::vector<TPending> rows;
        if (batchRows > 0 && qsizetype(fQueue.size()) > batchRows) {
            rows.assign(std::make_move_iterator(fQueue.begin()), std::make_move_iterator(fQueue.begin() + batchRows));
            fQueue.erase(fQueue.begin(), fQueue.begin() + batchRows);
            for (const TPending& p : rows)
                fQueuedBytes -= p.Image.Bytes();
        } else {
            rows.swap(fQueue);
            // The queue keeps the room of the batch before: it is not grown row by row again.
            fQueue.swap(fSpare);
            fQueuedBytes = 0;
        }
        std::optional<QByteArray> cookies;
        cookies.swap(fCookies);
        const bool stop = fStop && fQueue.empty();
        if (!rows.empty() || cookies) {
            lock.unlock();
            std::optional<EStateError> failed;
            try {
                std::lock_guard db(fDbMutex);
                const bool hold = holdSet && ++fBatches == holdBatch;
                WriteBatch(rows, cookies, !hold);
                if (hold) {
                    std::fputs("state: holding a commit\n", stderr);
                    std::fflush(stderr);
                    for (;;)
                        ::pause();
                }
            } catch (const EStateError& e) {
                failed = e;
            }
            rows.clear();
            lock.lock();
            if (rows.capacity() > fSpare.capacity())
                fSpare.swap(rows);
            if (failed) {
                fFailure = failed;
                return;
            }
        }
        if (stop)
            return;
    }
}

void TCrawlState::WriteBatch(const std::vector<TPending>& rows, const std::optional<QByteArray>& cookies, bool commit)
{
    TDb& db = *fDb;
    db.Exec("BEGIN IMMEDIATE");
    try {
        if (!rows.empty()) {
            const QByteArray sql = QByteArray("INSERT OR REPLACE INTO page(crawl, n, ") + kRowColumns
                + ") VALUES(?, ?" + QByteArray(", ?").repeated(kRowColumnCount) + ")";
            TStmt s = db.Prepare(sql.constData(), true);
            for (const TPending& p : rows) {
                sqlite3_reset(s.get());
                Bind(s.get(), 1, fCrawl);
                Bind(s.get(), 2, qint64(p.Row));
                p.Image.Bind(s.get(), 3);
                db.Step(s.get(), true);
            }
        }
        if (cookies) {
            TStmt s = db.Prepare("INSERT OR REPLACE INTO cookies(crawl, data) VALUES(?, ?)", true);
            Bind(s.get(), 1, fCrawl);
            Bind(s.get(), 2, *cookies);
            db.Step(s.get(), true);
        }
        if (commit)
            db.Exec("COMMIT");
    } catch (...) {
        sqlite3_exec(db.H(), "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

void TCrawlState::Finish(bool finished)
{
    StopWriter(); // writes what waits
    // However it goes, the file is let go of: the next crawl may open it while the worker that
    // held this state still exists.
    const auto close = qScopeGuard([this] {
        std::lock_guard lock(fDbMutex);
        fDb->Close();
    });
    if (const std::optional<EStateError> failure = Failure())
        throw *failure;
    if (!finished)
        return;
    std::lock_guard lock(fDbMutex);
    TDb& db = *fDb;
    db.Exec("BEGIN IMMEDIATE");
    try {
        TStmt done = db.Prepare("UPDATE crawl SET finished = 1 WHERE id = ?", true);
        Bind(done.get(), 1, fCrawl);
        db.Step(done.get(), true);
        // The next crawl compares with this one alone: the older ones go.
        for (const char* sql : {"DELETE FROM page WHERE crawl <> ?", "DELETE FROM cookies WHERE crawl <> ?",
                                "DELETE FROM crawl WHERE id <> ?"}) {
            TStmt s = db.Prepare(sql, true);
            Bind(s.get(), 1, fCrawl);
            db.Step(s.get(), true);
        }
        db.Exec(kUrlIndex);
        db.Exec("COMMIT");
    } catch (...) {
        sqlite3_exec(db.H(), "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}
