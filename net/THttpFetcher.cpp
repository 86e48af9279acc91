#include "net/THttpFetcher.h"

#include "net/RetryWait.h"
#include "net/TCookieJar.h"
#include "text/AsciiCase.h"
#include "text/Trimming.h"
#include "url/PercentEncoding.h"

#include <QDateTime>

#include <curl/curl.h>

#include <chrono>
#include <climits>
#include <map>
#include <mutex>
#include <vector>

namespace {

void GlobalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

qint64 NowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bool IsFollowedRedirect(long status)
{
    return status == 300 || status == 301 || status == 302 || status == 303 || status == 307
        || status == 308;
}

struct TMultiCleanup {
    void operator()(CURLM* m) const { curl_multi_cleanup(m); }
};
struct TEasyCleanup {
    void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
struct TSlistCleanup {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// "host:port" of a URL as curl takes it, ASCII lower-cased; user information left out.
QByteArray Authority(const QByteArray& url)
{
    const qsizetype scheme = url.indexOf("://");
    if (scheme < 0)
        return QByteArray();
    qsizetype end = scheme + 3;
    while (end < url.size() && url[end] != '/' && url[end] != '?' && url[end] != '#')
        ++end;
    QByteArray authority = url.mid(scheme + 3, end - scheme - 3);
    const qsizetype at = authority.lastIndexOf('@');
    if (at >= 0)
        authority.remove(0, at + 1);
    return authority.toLower();
}

// The head of the last response, collected line by line as it comes: what the crawl reads of
// it, in one pass, also when its body then fails.
struct THead {
    bool HasLocation = false; // a non-blank Location
    QByteArray Location;
    QByteArray LastModified;  // the first of each of these
    QByteArray ETag;
    QByteArray ContentType;
    QByteArray RetryAfter;
    bool Encoded = false;     // a Content-Encoding other than identity
    QList<QByteArray> SetCookie; // every one of these, in order
    QList<QByteArray> XRobotsTag;
    QList<QByteArray> Link;
    QList<QByteArray>* Last = nullptr; // where a folded continuation line goes

    void Clear() { *this = THead(); }
    void Add(QByteArrayView line)
    {
        while (!line.isEmpty() && (line.back() == '\n' || line.back() == '\r'))
            line.chop(1);
        if (line.isEmpty())
            return;
        if (line.startsWith("HTTP/")) {
            Clear(); // a new response: after 1xx, or after a proxy's CONNECT
            return;
        }
        if (line.front() == ' ' || line.front() == '\t') {
            if (Last && !Last->isEmpty()) // an obsolete folded line continues the last value
                Last->back() += ' ' + TrimmedView(line).toByteArray();
            return;
        }
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            return;
        const QByteArrayView name = line.first(colon);
        const QByteArray value = TrimmedView(line.sliced(colon + 1)).toByteArray();
        auto is = [&](const char* n) { return EqualsAsciiCaseless(name, n); };
        Last = nullptr;
        if (is("set-cookie")) {
            SetCookie.append(value);
            Last = &SetCookie;
        } else if (is("x-robots-tag")) {
            XRobotsTag.append(value);
            Last = &XRobotsTag;
        } else if (is("link")) {
            Link.append(value);
            Last = &Link;
        } else if (is("location")) {
            Location = value;
            HasLocation = !IsBlank(QString::fromLatin1(value));
        } else if (is("last-modified")) {
            if (LastModified.isNull())
                LastModified = value.isNull() ? QByteArray("") : value;
        } else if (is("etag")) {
            if (ETag.isNull())
                ETag = value.isNull() ? QByteArray("") : value;
        } else if (is("content-type")) {
            if (ContentType.isNull())
                ContentType = value.isNull() ? QByteArray("") : value;
        } else if (is("content-encoding")) {
            Encoded = Encoded || (!value.isEmpty() && !EqualsAsciiCaseless(value, "identity"));
        } else if (is("retry-after")) {
            if (RetryAfter.isNull())
                RetryAfter = value.isNull() ? QByteArray("") : value;
        }
    }
};

struct TUrlCleanup {
    void operator()(CURLU* u) const { curl_url_cleanup(u); }
};

// location resolved against base as curl resolves a redirect; empty when it cannot be.
QByteArray ResolveLocation(const QByteArray& base, const QByteArray& location)
{
    std::unique_ptr<CURLU, TUrlCleanup> url(curl_url());
    if (!url || curl_url_set(url.get(), CURLUPART_URL, base.constData(), 0) != CURLUE_OK
        || curl_url_set(url.get(), CURLUPART_URL, location.constData(), CURLU_URLENCODE) != CURLUE_OK)
        return QByteArray();
    char* text = nullptr;
    if (curl_url_get(url.get(), CURLUPART_URL, &text, 0) != CURLUE_OK || !text)
        return QByteArray();
    QByteArray out(text);
    curl_free(text);
    return out;
}

} // namespace

QString TFailure::Text() const
{
    QString label;
    switch (Kind) {
    case TFailureKind::None: return QString();
    case TFailureKind::Refused: label = QStringLiteral("connection refused"); break;
    case TFailureKind::Timeout: label = QStringLiteral("timed out"); break;
    case TFailureKind::Tls: label = QStringLiteral("TLS failure"); break;
    case TFailureKind::Certificate: label = QStringLiteral("certificate not verified"); break;
    case TFailureKind::UnsupportedScheme: label = QStringLiteral("unsupported scheme"); break;
    case TFailureKind::Proxy: label = QStringLiteral("proxy failure"); break;
    case TFailureKind::Dns: label = QStringLiteral("host not found"); break;
    case TFailureKind::TooManyRedirects: label = QStringLiteral("too many redirects"); break;
    case TFailureKind::TooLarge: label = QStringLiteral("body too large"); break;
    case TFailureKind::Aborted: label = QStringLiteral("aborted"); break;
    case TFailureKind::Other: label = QStringLiteral("transfer failed"); break;
    }
    return Detail.isEmpty() ? label : label + QStringLiteral(": ") + Detail;
}

struct THttpFetcher::TImpl {
    enum class TState { Queued, HopPending, Running, RetryWait, Done };

    struct TJob {
        TTicket Ticket = 0;
        QByteArray Requested; // the URL asked for, on the wire
        QByteArray Current;   // the hop's URL on the wire
        bool Head = false;
        // A conditional request's header lines; set on every hop. With extra headers, the same
        // lines after those, for the hops to the crawled site.
        std::shared_ptr<curl_slist> Validators;
        std::shared_ptr<curl_slist> HeadersAndValidators;
        TState State = TState::Queued;
        int Slot = -1;
        int Hops = 0;
        qint64 Deadline = 0;
        qint64 RetryAt = 0;
        qint64 Received = 0; // body bytes of the current hop
        bool TooLarge = false;
        bool Paused = false;            // waits for room in the fetch-ahead budget
        qint64 PausedBytes = 0;         // for room for this many bytes
        bool PausedThisAttempt = false; // did so at some time since the attempt began
        // Gave its connection up instead of pausing (see WriteBody), and starts over once the
        // budget has room for this many bytes (or it is awaited).
        bool GaveWay = false;
        qint64 RoomNeeded = 0;
        THead Answered; // the head of the hop's response
        THttpAnswer Answer;
    };

    struct TSlot {
        std::unique_ptr<CURL, TEasyCleanup> Easy;
        char Error[CURL_ERROR_SIZE] = {};
        TJob* Job = nullptr;
        TImpl* Owner = nullptr;
    };

    THttpSettings fSettings;
    QByteArray fProxy; // scheme://host:port, or empty for none
    QByteArray fUserAgent; // the settings' texts as curl takes them, made once: SetUp runs per hop
    QByteArray fCaFile;
    std::unique_ptr<curl_slist, TSlistCleanup> fHeaders; // the settings' extra headers; null: none
    std::unique_ptr<CURLM, TMultiCleanup> fMulti;
    std::vector<std::unique_ptr<TSlot>> fSlots;
    std::map<TTicket, TJob> fJobs; // starting order is ticket order
    std::vector<QByteArray> fPool;
    TCookieJar fJar;
    qint64 fLastStart = LLONG_MIN / 2;
    qint64 fPending = 0;     // body bytes received and not yet taken, the awaited row's included
    qint64 fPeakPending = 0;
    std::atomic<bool> fAborted{false};
    std::atomic<bool> fStopped{false};
    std::atomic<bool> fWoken{false};
    std::mutex fMultiMutex; // Close() against Wake() from another thread

    static size_t WriteBody(char* data, size_t size, size_t n, void* user);
    static size_t ReadHeader(char* data, size_t size, size_t n, void* user);
    void SetUp(TSlot& slot);
    int FreeSlot() const;
    bool MayStart(qint64 now) const { return now >= fLastStart + fSettings.DelayMs; }
    // The request the worker waits for: every earlier one has been taken. It never waits for
    // room in the budget, so the crawl always moves on.
    bool IsAwaited(const TJob& job) const { return !fJobs.empty() && fJobs.begin()->first == job.Ticket; }
    // A request after the awaited one may start: the budget has room, for what it had received
    // too if it gave way before.
    bool HasRoom(const TJob& job) const
    {
        return fPending < fSettings.MaxPendingBytes && fPending + job.RoomNeeded <= fSettings.MaxPendingBytes;
    }
    int WaitingForRoom() const;
    void BeginAttempt(TJob& job, int slot, qint64 now);
    void StartHop(TJob& job, qint64 now);
    bool StartReady();
    void Drain();
    void Finished(TSlot& slot, CURLcode rc);
    void EndAttempt(TJob& job, const TFailure& failure);
    TFailure Classify(CURLcode rc, const TSlot& slot, const TJob& job) const;
    void AbortAll();
    void Abandon(TJob& job);
    void Requeue(TJob& job);
    int TakeSlotFromWaiting();
    void Resume();
    void ReleaseBody(TJob& job);
    qint64 NextTimerMs(qint64 now) const;
};

size_t THttpFetcher::TImpl::WriteBody(char* data, size_t size, size_t n, void* user)
{
    auto* slot = static_cast<TSlot*>(user);
    TImpl& owner = *slot->Owner;
    TJob* job = slot->Job;
    const size_t bytes = size * n;
    if (!job)
        return bytes;
    if (job->Received == 0) {
        long status = 0; // a redirect's body is never needed: stop it at its first byte
        curl_easy_getinfo(slot->Easy.get(), CURLINFO_RESPONSE_CODE, &status);
        if (IsFollowedRedirect(status) && job->Answered.HasLocation)
            return CURL_WRITEFUNC_ERROR;
    }
    if (!job->Head && bytes > 0 && owner.fPending + qint64(bytes) > owner.fSettings.MaxPendingBytes
        && !owner.IsAwaited(*job)) {
        // Bodies fetched ahead are bounded: this one waits until the worker takes some (curl
        // keeps these bytes and hands them over again when the transfer is resumed). Only a plain
        // HTTP/1 body pauses safely: curl goes on decoding what it has read into a paused
        // transfer's buffer (a compressed body can swell there without bound), and a paused
        // HTTP/2 stream can hold up the other streams of its connection, the awaited one among
        // them. Those transfers give their request up instead and start over when there is room.
        long version = 0;
        curl_easy_getinfo(slot->Easy.get(), CURLINFO_HTTP_VERSION, &version);
        if (version >= CURL_HTTP_VERSION_2_0 || (job->Answered.Encoded && owner.fSettings.Compression)) {
            job->GaveWay = true;
            job->RoomNeeded = job->Received + qint64(bytes);
            return CURL_WRITEFUNC_ERROR;
        }
        job->Paused = job->PausedThisAttempt = true;
        job->PausedBytes = qint64(bytes);
        return CURL_WRITEFUNC_PAUSE;
    }
    job->Received += qint64(bytes);
    if (job->Received > owner.fSettings.MaxBodyBytes) {
        job->TooLarge = true;
        return CURL_WRITEFUNC_ERROR; // stops the transfer at once
    }
    if (!job->Head) {
        QByteArray& body = job->Answer.Body;
        if (body.isEmpty()) {
            // A body of announced length gets its buffer at once, at that size: growing it by
            // doubling copies it over and over and leaves up to half of it unused.
            curl_off_t length = -1;
            curl_easy_getinfo(slot->Easy.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
            if (length > body.capacity() && length <= owner.fSettings.MaxBodyBytes)
                body.reserve(qsizetype(length));
        }
        body.append(data, qsizetype(bytes));
        owner.fPending += qint64(bytes);
        owner.fPeakPending = std::max(owner.fPeakPending, owner.fPending);
    }
    return bytes;
}

size_t THttpFetcher::TImpl::ReadHeader(char* data, size_t size, size_t n, void* user)
{
    // Kept as the head comes, so that a redirect is known even when its body then fails.
    auto* slot = static_cast<TSlot*>(user);
    const size_t bytes = size * n;
    if (TJob* job = slot->Job) {
        job->Answered.Add(QByteArrayView(data, qsizetype(bytes)));
    }
    return bytes;
}

void THttpFetcher::TImpl::SetUp(TSlot& slot)
{
    CURL* curl = slot.Easy.get();
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // Only web pages are fetched: a file:, ftp: or any other URL fails like an unusable one.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    // The request line is the URL as given: a row's dot segments are gone already, and curl
    // would otherwise remove them (a redirect's target comes resolved by curl, dots removed).
    curl_easy_setopt(curl, CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, fSettings.ConnectTimeoutMs);
    // Below 16 bytes a second for the whole stall window counts as no progress: a server that
    // drips a byte now and then must not hold the crawl; the overall limit catches the rest.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 16L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, fSettings.StallTimeoutSec);
    curl_easy_setopt(curl, CURLOPT_PROXY, fProxy.constData()); // "" also ignores the environment's
    curl_easy_setopt(curl, CURLOPT_USERAGENT, fUserAgent.constData());
    curl_easy_setopt(curl, CURLOPT_HEADEROPT, long(CURLHEADER_SEPARATE));
    // "": every encoding this curl decodes. Unset, no Accept-Encoding goes out and nothing is
    // decoded.
    if (fSettings.Compression)
        curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!fCaFile.isEmpty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, fCaFile.constData());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &TImpl::WriteBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &slot);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &TImpl::ReadHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &slot);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, slot.Error);
    curl_easy_setopt(curl, CURLOPT_PRIVATE, &slot);
}

int THttpFetcher::TImpl::FreeSlot() const
{
    for (size_t i = 0; i < fSlots.size(); ++i)
        if (!fSlots[i]->Job)
            return int(i);
    return -1;
}

void THttpFetcher::TImpl::BeginAttempt(TJob& job, int slot, qint64 now)
{
    fSlots[size_t(slot)]->Job = &job;
    job.Slot = slot;
    job.Hops = 0;
    job.Current = job.Requested; // a new attempt starts over from the URL asked for
    job.Deadline = now + fSettings.RequestLimitMs;
    job.PausedThisAttempt = false;
    job.RoomNeeded = 0;
    const int attempts = job.Answer.Attempts;
    QByteArray body = std::move(job.Answer.Body);
    if (body.isNull() && !fPool.empty()) {
        body = std::move(fPool.back());
        fPool.pop_back();
    }
    body.resize(0);
    job.Answer = THttpAnswer();
    job.Answer.Body = std::move(body);
    job.Answer.Attempts = attempts;
}

void THttpFetcher::TImpl::StartHop(TJob& job, qint64 now)
{
    TSlot& slot = *fSlots[size_t(job.Slot)];
    CURL* curl = slot.Easy.get();
    // Every transfer starts from a clean handle: curl 7.88 counts the "connection died" retries
    // over a handle's whole life, so a handle used long enough would give up at the first kept
    // connection the server had closed, instead of connecting afresh.
    curl_easy_reset(curl);
    SetUp(slot);
    curl_easy_setopt(curl, CURLOPT_URL, job.Current.constData());
    // An https request waits for a connection being made to its site rather than opening another,
    // so that the requests of an HTTP/2 site share one as streams. Never for http://, which is
    // HTTP/1.1 only: its requests would wait for the first answer for nothing.
    if (job.Current.size() > 6 && EqualsAsciiCaseless(QByteArrayView(job.Current).first(6), "https:"))
        curl_easy_setopt(curl, CURLOPT_PIPEWAIT, 1L);
    if (job.Head) {
        curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    } else {
        curl_easy_setopt(curl, CURLOPT_NOBODY, 0L);
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    }
    // The extra headers may hold a secret (a staging site's token): only the crawled site gets
    // them, not a host a redirect leads to (nor a proxy: see SetUp). A conditional request's
    // validators go on every hop, after the extra headers where those go too.
    const bool extra = fHeaders && Authority(job.Current) == Authority(job.Requested);
    if (job.Validators)
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, extra ? job.HeadersAndValidators.get() : job.Validators.get());
    else if (extra)
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, fHeaders.get());
    const QByteArray cookies = fJar.CookieHeader(job.Current, QDateTime::currentSecsSinceEpoch());
    curl_easy_setopt(curl, CURLOPT_COOKIE, cookies.isEmpty() ? nullptr : cookies.constData());
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, long(std::max<qint64>(1, job.Deadline - now)));
    slot.Error[0] = '\0';
    fPending -= job.Answer.Body.size();
    job.Answer.Body.resize(0); // only the final response's body is kept
    job.Received = 0;
    job.TooLarge = false;
    job.Paused = false;
    job.GaveWay = false;
    job.Answered.Clear();
    job.State = TState::Running;
    fLastStart = now;
    curl_multi_add_handle(fMulti.get(), curl);
}

bool THttpFetcher::TImpl::StartReady()
{
    bool started = false;
    const qint64 now = NowMs();
    const bool stopped = fStopped.load();
    for (auto& [ticket, job] : fJobs) {
        if (job.State == TState::Running || job.State == TState::Done)
            continue;
        if (stopped && job.State == TState::RetryWait) {
            job.State = TState::Done; // a stop cuts the wait short: the last answer stands
            continue;
        }
        if (!MayStart(now)) {
            if (!stopped)
                break; // the pause holds every later request too
            Abandon(job); // a stop ends the wait for the pause: this request is not sent
            continue;
        }
        switch (job.State) {
        case TState::HopPending:
            StartHop(job, now);
            started = true;
            break;
        case TState::RetryWait:
            if (now < job.RetryAt)
                break;
            [[fallthrough]];
        case TState::Queued: {
            const bool awaited = IsAwaited(job);
            if (job.State == TState::Queued && !awaited && !HasRoom(job))
                return started; // enough fetched ahead: wait until the worker takes some
            int slot = FreeSlot();
            if (slot < 0 && awaited)
                slot = TakeSlotFromWaiting(); // later rows waiting for room must not hold it up
            if (slot < 0)
                return started;
            BeginAttempt(job, slot, now);
            StartHop(job, now);
            started = true;
            break;
        }
        case TState::Running:
        case TState::Done:
            break;
        }
    }
    return started;
}

TFailure THttpFetcher::TImpl::Classify(CURLcode rc, const TSlot& slot, const TJob& job) const
{
    TFailure failure;
    failure.Detail = QString::fromUtf8(slot.Error[0] ? slot.Error : curl_easy_strerror(rc));
    const bool viaProxy = !fProxy.isEmpty();
    switch (rc) {
    case CURLE_COULDNT_CONNECT:
        failure.Kind = viaProxy ? TFailureKind::Proxy : TFailureKind::Refused;
        break;
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_PROXY:
        failure.Kind = TFailureKind::Proxy;
        break;
    case CURLE_COULDNT_RESOLVE_HOST:
        failure.Kind = TFailureKind::Dns;
        break;
    case CURLE_OPERATION_TIMEDOUT:
        failure.Kind = TFailureKind::Timeout;
        break;
    case CURLE_PEER_FAILED_VERIFICATION:
        failure.Kind = TFailureKind::Certificate;
        break;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_ENGINE_INITFAILED:
        failure.Kind = TFailureKind::Tls;
        break;
    case CURLE_UNSUPPORTED_PROTOCOL:
        failure.Kind = TFailureKind::UnsupportedScheme;
        break;
    case CURLE_TOO_MANY_REDIRECTS:
        failure.Kind = TFailureKind::TooManyRedirects;
        break;
    case CURLE_FILESIZE_EXCEEDED:
        failure.Kind = TFailureKind::TooLarge;
        break;
    case CURLE_ABORTED_BY_CALLBACK:
        failure.Kind = TFailureKind::Aborted;
        break;
    default:
        failure.Kind = job.TooLarge ? TFailureKind::TooLarge : TFailureKind::Other;
        if (viaProxy) {
            long connectCode = 0; // a proxy that refuses the tunnel (407 and the like)
            curl_easy_getinfo(slot.Easy.get(), CURLINFO_HTTP_CONNECTCODE, &connectCode);
            if (connectCode >= 300)
                failure.Kind = TFailureKind::Proxy;
        }
        break;
    }
    if (job.TooLarge)
        failure.Kind = TFailureKind::TooLarge;
    return failure;
}

int THttpFetcher::TImpl::WaitingForRoom() const
{
    int count = 0;
    for (const auto& [ticket, job] : fJobs)
        count += job.State == TState::Running && job.Paused;
    return count;
}

void THttpFetcher::TImpl::Abandon(TJob& job)
{
    if (job.State == TState::Running && fMulti)
        curl_multi_remove_handle(fMulti.get(), fSlots[size_t(job.Slot)]->Easy.get());
    if (job.Slot >= 0)
        fSlots[size_t(job.Slot)]->Job = nullptr;
    job.Slot = -1;
    job.Paused = false;
    ReleaseBody(job);
    job.Answer.Status = 0;
    job.Answer.Failure = TFailure{TFailureKind::Aborted, QString()};
    job.State = TState::Done;
}

void THttpFetcher::TImpl::Requeue(TJob& job)
{
    if (fMulti) // also after Finished() took it out: removing twice is harmless
        curl_multi_remove_handle(fMulti.get(), fSlots[size_t(job.Slot)]->Easy.get());
    fSlots[size_t(job.Slot)]->Job = nullptr;
    job.Slot = -1;
    job.Paused = false;
    ReleaseBody(job);
    job.State = TState::Queued; // its next attempt starts over and counts as its first
}

int THttpFetcher::TImpl::TakeSlotFromWaiting()
{
    // The latest row first: it is the one needed last.
    for (auto it = fJobs.rbegin(); it != fJobs.rend(); ++it) {
        TJob& job = it->second;
        if (job.State == TState::Running && job.Paused) {
            const int slot = job.Slot;
            Requeue(job);
            return slot;
        }
    }
    return -1;
}

void THttpFetcher::TImpl::Resume()
{
    for (auto& [ticket, job] : fJobs) {
        if (job.State != TState::Running || !job.Paused)
            continue;
        if (fPending + job.PausedBytes > fSettings.MaxPendingBytes && !IsAwaited(job))
            continue;
        job.Paused = false;
        // curl may hand the kept bytes over right here; WriteBody pauses it again if they do
        // not fit.
        curl_easy_pause(fSlots[size_t(job.Slot)]->Easy.get(), CURLPAUSE_CONT);
    }
}

void THttpFetcher::TImpl::ReleaseBody(TJob& job)
{
    fPending -= job.Answer.Body.size();
    job.Answer.Body.resize(0);
}

void THttpFetcher::TImpl::EndAttempt(TJob& job, const TFailure& failure)
{
    if (job.Slot >= 0)
        fSlots[size_t(job.Slot)]->Job = nullptr;
    job.Slot = -1;
    job.Answer.Failure = failure;
    ++job.Answer.Attempts;
    const int status = job.Answer.Status;
    bool retry = status == 429 || status >= 500;
    if (failure.IsFailure()) {
        switch (failure.Kind) {
        case TFailureKind::UnsupportedScheme:
        case TFailureKind::TooManyRedirects:
        case TFailureKind::TooLarge:
        case TFailureKind::Aborted:
        case TFailureKind::Tls:
        case TFailureKind::Certificate:
            retry = false; // trying again cannot change these
            break;
        default:
            retry = true;
        }
    }
    if (retry && job.Answer.Attempts <= fSettings.Retries && !fStopped.load()) {
        qint64 wait = -1;
        if (!failure.IsFailure()) {
            wait = std::min(RetryAfterMs(job.Answer.RetryAfter, QDateTime::currentMSecsSinceEpoch()),
                            fSettings.RetryAfterCapMs);
            // The clock and the wait's deadline are both read to the millisecond, cut short: one
            // more keeps the next try from coming before the date the server gave.
            if (wait > 0)
                ++wait;
        }
        if (wait < 0)
            wait = RetryBackoffMs(fSettings.RetryBaseMs, job.Answer.Attempts);
        job.State = TState::RetryWait;
        job.RetryAt = NowMs() + wait;
        ReleaseBody(job);
        return;
    }
    job.State = TState::Done;
}

void THttpFetcher::TImpl::Finished(TSlot& slot, CURLcode rc)
{
    TJob& job = *slot.Job;
    CURL* curl = slot.Easy.get();
    curl_multi_remove_handle(fMulti.get(), curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    if (!job.Answered.SetCookie.isEmpty())
        fJar.Store(job.Current, job.Answered.SetCookie, QDateTime::currentSecsSinceEpoch());
    if (job.GaveWay) {
        const qint64 room = job.RoomNeeded;
        Requeue(job);
        job.RoomNeeded = room;
        return;
    }

    // A redirect is followed once its head has come, whatever becomes of its body (which is
    // never read: see WriteBody).
    if (IsFollowedRedirect(status) && job.Answered.HasLocation) {
        char* resolved = nullptr; // curl resolves the Location against the request URL
        curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &resolved);
        // After a body that failed curl gives none: resolve it here the same way.
        const QByteArray next = resolved && *resolved ? QByteArray(resolved) : ResolveLocation(job.Current, job.Answered.Location);
        if (!next.isEmpty()) {
            if (job.Hops >= fSettings.MaxRedirects) {
                EndAttempt(job, TFailure{TFailureKind::TooManyRedirects, QString()});
                return;
            }
            ++job.Hops;
            job.Current = next;
            job.State = TState::HopPending;
            return;
        }
    }
    if (rc == CURLE_OPERATION_TIMEDOUT && job.PausedThisAttempt) {
        // The time went by waiting for room in the budget, not for the server: start over.
        Requeue(job);
        return;
    }
    if (rc != CURLE_OK) {
        ReleaseBody(job);
        job.Answer.Status = 0;
        EndAttempt(job, Classify(rc, slot, job));
        return;
    }
    THttpAnswer& answer = job.Answer;
    answer.Status = int(status);
    answer.LastModified = QString::fromLatin1(job.Answered.LastModified);
    answer.ETag = QString::fromLatin1(job.Answered.ETag);
    answer.ContentType = std::move(job.Answered.ContentType);
    answer.XRobotsTag = std::move(job.Answered.XRobotsTag);
    answer.Link = std::move(job.Answered.Link);
    answer.RetryAfter = std::move(job.Answered.RetryAfter);
    answer.FinalURL = QString::fromLatin1(job.Current);
    answer.Redirected = job.Current != job.Requested;
    EndAttempt(job, TFailure());
}

void THttpFetcher::TImpl::Drain()
{
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(fMulti.get(), &left)) {
        if (msg->msg != CURLMSG_DONE)
            continue;
        TSlot* slot = nullptr;
        curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&slot));
        if (slot && slot->Job)
            Finished(*slot, msg->data.result);
    }
}

void THttpFetcher::TImpl::AbortAll()
{
    for (auto& [ticket, job] : fJobs)
        if (job.State != TState::Done)
            Abandon(job);
}

qint64 THttpFetcher::TImpl::NextTimerMs(qint64 now) const
{
    // When something waits only for the clock (the pause, a retry), wake up for it. What waits
    // for a free connection is woken by the transfer that frees one, not by the clock.
    const bool slotFree = FreeSlot() >= 0;
    const bool slotToTake = WaitingForRoom() > 0; // the awaited request may take one of those
    qint64 next = LLONG_MAX;
    for (const auto& [ticket, job] : fJobs) {
        const bool awaited = IsAwaited(job);
        const bool slot = slotFree || (awaited && slotToTake);
        if (job.State == TState::HopPending || (job.State == TState::Queued && slot && (HasRoom(job) || awaited)))
            next = std::min(next, fLastStart + fSettings.DelayMs);
        else if (job.State == TState::RetryWait && slot)
            next = std::min(next, std::max(job.RetryAt, fLastStart + fSettings.DelayMs));
    }
    // At least a millisecond: whatever was due has just been started.
    return next == LLONG_MAX ? LLONG_MAX : std::max<qint64>(1, next - now);
}

THttpFetcher::THttpFetcher(const THttpSettings& settings, const TProxySetting& proxy)
    : d(std::make_unique<TImpl>())
{
    GlobalInit();
    d->fSettings = settings;
    d->fSettings.Connections = std::clamp(settings.Connections, THttpSettings::kMinConnections, THttpSettings::kMaxConnections);
    d->fUserAgent = settings.UserAgent.toUtf8();
    d->fCaFile = settings.CaFile.toLocal8Bit();
    for (const QByteArray& header : settings.Headers) {
        // curl takes "Name:" for "remove that header" and "Name;" for one with an empty value.
        QByteArray line = header;
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.mid(colon + 1).trimmed().isEmpty())
            line = line.left(colon) + ';';
        curl_slist* list = curl_slist_append(d->fHeaders.get(), line.constData());
        if (!list)
            throw std::bad_alloc();
        d->fHeaders.release();
        d->fHeaders.reset(list);
    }
    if (!proxy.Host.isEmpty()) {
        const QString url = (proxy.Scheme.isEmpty() ? QStringLiteral("http") : proxy.Scheme)
            + QStringLiteral("://") + proxy.Host + u':' + QString::number(proxy.Port);
        d->fProxy = PercentEncoding::IriToUri(url);
    }
    d->fMulti.reset(curl_multi_init());
    if (!d->fMulti)
        throw std::bad_alloc();
    const long connections = d->fSettings.Connections;
    // An HTTP/1.1 site gets one request per connection, as from that many clients; an https site
    // that offers HTTP/2 gets them as streams of one connection (see CURLOPT_PIPEWAIT).
    curl_multi_setopt(d->fMulti.get(), CURLMOPT_PIPELINING, long(CURLPIPE_MULTIPLEX));
    curl_multi_setopt(d->fMulti.get(), CURLMOPT_MAX_TOTAL_CONNECTIONS, connections);
    curl_multi_setopt(d->fMulti.get(), CURLMOPT_MAXCONNECTS, connections);
    for (long i = 0; i < connections; ++i) {
        auto slot = std::make_unique<TImpl::TSlot>();
        slot->Easy.reset(curl_easy_init());
        if (!slot->Easy)
            throw std::bad_alloc();
        slot->Owner = d.get();
        d->SetUp(*slot);
        d->fSlots.push_back(std::move(slot));
    }
}

THttpFetcher::~THttpFetcher()
{
    DropAll();
}

void THttpFetcher::Submit(TTicket ticket, const QString& url, bool head)
{
    TImpl::TJob& job = d->fJobs[ticket];
    job = TImpl::TJob();
    job.Ticket = ticket;
    // A row's text goes out as its URI: nothing else about it changes on the way.
    job.Current = job.Requested = PercentEncoding::IriToUri(url);
    job.Head = head;
    if (d->fAborted.load()) {
        job.Answer.Failure = TFailure{TFailureKind::Aborted, QString()};
        job.State = TImpl::TState::Done;
    }
}

void THttpFetcher::SubmitConditional(TTicket ticket, const QString& url, const QString& etag,
                                     const QString& lastModified)
{
    Submit(ticket, url, false);
    // Validators come from a server's own headers: their bytes go back as they came, but never
    // a line break that would start another header.
    QList<QByteArray> lines;
    auto add = [&](const char* name, const QString& value) {
        QByteArray v = value.toLatin1();
        v.replace('\r', ' ').replace('\n', ' ');
        if (!v.trimmed().isEmpty())
            lines << QByteArray(name) + v;
    };
    add("If-None-Match: ", etag);
    add("If-Modified-Since: ", lastModified);
    if (lines.isEmpty())
        return;
    auto listOf = [&](const curl_slist* first) {
        std::unique_ptr<curl_slist, TSlistCleanup> list;
        auto append = [&](const char* line) {
            curl_slist* more = curl_slist_append(list.get(), line);
            if (!more)
                throw std::bad_alloc();
            list.release();
            list.reset(more);
        };
        for (const curl_slist* item = first; item; item = item->next)
            append(item->data);
        for (const QByteArray& line : std::as_const(lines))
            append(line.constData());
        return std::shared_ptr<curl_slist>(list.release(), TSlistCleanup());
    };
    TImpl::TJob& job = d->fJobs[ticket];
    job.Validators = listOf(nullptr);
    if (d->fHeaders)
        job.HeadersAndValidators = listOf(d->fHeaders.get());
}

QList<TCookie> THttpFetcher::Cookies() const
{
    return d->fJar.Cookies();
}

quint64 THttpFetcher::CookieChanges() const
{
    return d->fJar.Changes();
}

void THttpFetcher::RestoreCookies(const QList<TCookie>& cookies)
{
    d->fJar.Restore(cookies, QDateTime::currentSecsSinceEpoch());
}

void THttpFetcher::Kick()
{
    if (!d->fMulti)
        return;
    if (d->fAborted.load()) {
        d->AbortAll();
        return;
    }
    d->Resume(); // a row taken makes room
    if (d->StartReady()) {
        int running = 0;
        curl_multi_perform(d->fMulti.get(), &running);
        d->Drain();
    }
}

bool THttpFetcher::Poll(TTicket ticket, int maxWaitMs)
{
    const qint64 until = NowMs() + maxWaitMs;
    if (!d->fMulti) { // closed: whatever is asked for fails at once
        d->AbortAll();
        return d->fJobs.count(ticket) > 0;
    }
    for (;;) {
        if (d->fAborted.load())
            d->AbortAll();
        const auto it = d->fJobs.find(ticket);
        if (it == d->fJobs.end())
            return false;
        if (it->second.State == TImpl::TState::Done)
            return true;
        d->Resume();
        d->StartReady();
        int running = 0;
        curl_multi_perform(d->fMulti.get(), &running);
        d->Drain();
        if (it->second.State == TImpl::TState::Done)
            return true;
        d->Resume(); // a body given up in Drain() makes room
        if (d->StartReady())
            continue; // a hop or the next request can go out now
        if (d->fWoken.exchange(false))
            return false;
        const qint64 now = NowMs();
        if (now >= until)
            return false;
        const qint64 wait = std::min(until - now, d->NextTimerMs(now));
        curl_multi_poll(d->fMulti.get(), nullptr, 0, int(std::min<qint64>(wait, INT_MAX)), nullptr);
    }
}

THttpAnswer THttpFetcher::Take(TTicket ticket)
{
    const auto it = d->fJobs.find(ticket);
    if (it == d->fJobs.end())
        return THttpAnswer();
    THttpAnswer answer = std::move(it->second.Answer);
    d->fPending -= answer.Body.size();
    d->fJobs.erase(it);
    return answer;
}

void THttpFetcher::SkipPause()
{
    d->fLastStart = LLONG_MIN / 2;
}

qint64 THttpFetcher::PeakPendingBytes() const
{
    return d->fPeakPending;
}

int THttpFetcher::WaitingForRoom() const
{
    int gaveWay = 0;
    for (const auto& [ticket, job] : d->fJobs)
        gaveWay += job.State == TImpl::TState::Queued && job.RoomNeeded > 0;
    return d->WaitingForRoom() + gaveWay;
}

void THttpFetcher::DropAll()
{
    for (auto& [ticket, job] : d->fJobs) {
        if (job.State == TImpl::TState::Running && d->fMulti)
            curl_multi_remove_handle(d->fMulti.get(), d->fSlots[size_t(job.Slot)]->Easy.get());
        if (job.Slot >= 0)
            d->fSlots[size_t(job.Slot)]->Job = nullptr;
    }
    d->fJobs.clear();
    d->fPending = 0;
}

void THttpFetcher::SetDelay(qint64 delayMs)
{
    d->fSettings.DelayMs = std::max<qint64>(0, delayMs);
}

void THttpFetcher::Recycle(QByteArray&& body)
{
    // A buffer that grew for a huge page is not worth keeping.
    if (body.isNull() || body.capacity() > kRecycleUpTo || d->fPool.size() > d->fSlots.size() + 1)
        return;
    body.resize(0);
    d->fPool.push_back(std::move(body));
}

void THttpFetcher::Wake()
{
    d->fWoken.store(true);
    std::lock_guard lock(d->fMultiMutex);
    if (d->fMulti)
        curl_multi_wakeup(d->fMulti.get());
}

void THttpFetcher::Close()
{
    DropAll();
    // Cleaning the multi handle up closes the connections it keeps for reuse.
    std::lock_guard lock(d->fMultiMutex);
    d->fMulti.reset();
    d->fAborted.store(true); // a request after this fails at once
}

void THttpFetcher::Stop()
{
    d->fStopped.store(true);
    Wake();
}

void THttpFetcher::Abort()
{
    d->fAborted.store(true);
    Wake();
}
