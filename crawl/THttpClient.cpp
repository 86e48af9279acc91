#include "crawl/THttpClient.h"

#include "crawl/Exception.h"

#include <curl/curl.h>

#include <mutex>

namespace {


void globalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool isFollowedRedirect(long status)
{
    return status == 300 || status == 301 || status == 302 || status == 303 || status == 307
        || status == 308;
}

// curl wants a URL of printable ASCII: blanks, controls and non-ASCII characters are sent as
// their UTF-8 bytes in percent form, as a browser does; everything else goes as written.
QByteArray wireUrl(const QString& url)
{
    const QByteArray utf8 = url.toUtf8();
    QByteArray out;
    out.reserve(utf8.size());
    static const char hex[] = "0123456789ABCDEF";
    for (char ch : utf8) {
        const auto b = static_cast<unsigned char>(ch);
        if (b <= 0x20 || b >= 0x7F) {
            out.append('%');
            out.append(hex[b >> 4]);
            out.append(hex[b & 0xF]);
        } else {
            out.append(ch);
        }
    }
    return out;
}

QString headerValue(CURL* curl, const char* name)
{
    struct curl_header* header = nullptr;
    if (curl_easy_header(curl, name, 0, CURLH_HEADER, -1, &header) == CURLHE_OK && header)
        return QString::fromLatin1(header->value);
    return QString();
}

} // namespace

void THttpClient::CurlDeleter::operator()(void* h) const
{
    curl_easy_cleanup(static_cast<CURL*>(h));
}

THttpClient::THttpClient(const THttpSettings& settings) : fSettings(settings)
{
    globalInit();
    CURL* curl = curl_easy_init();
    if (!curl)
        throw EHttpError(QStringLiteral("HTTP client could not be created"));
    fCurl.reset(curl);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // Only web pages are fetched: a file:, ftp: or any other URL fails like an unusable one.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_COOKIEFILE, ""); // in-memory cookies for the worker's life
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, fSettings.ConnectTimeoutMs);
    // Below 16 bytes a second for the whole stall window counts as no progress: a server that
    // drips a byte now and then must not hold the crawl for ever.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 16L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, fSettings.StallTimeoutSec);
    curl_easy_setopt(curl, CURLOPT_PROXY, ""); // no proxy unless set: the environment's is ignored
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "Lintrove/1.0");
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!fSettings.CaFile.isEmpty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, fSettings.CaFile.toLocal8Bit().constData());
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(fSettings.MaxBodyBytes));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &THttpClient::WriteBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &THttpClient::Progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
}

THttpClient::~THttpClient() = default;

void THttpClient::SetProxy(const QString& scheme, const QString& host, int port)
{
    CURL* curl = static_cast<CURL*>(fCurl.get());
    if (host.isEmpty()) {
        curl_easy_setopt(curl, CURLOPT_PROXY, "");
        return;
    }
    const QString proxy = (scheme.isEmpty() ? QStringLiteral("http") : scheme)
        + QStringLiteral("://") + host + u':' + QString::number(port);
    curl_easy_setopt(curl, CURLOPT_PROXY, wireUrl(proxy).constData());
    curl_easy_setopt(curl, CURLOPT_PROXYUSERPWD, nullptr);
}

THttpResponse THttpClient::Head(const QString& url)
{
    return Perform(url, true, nullptr);
}

THttpResponse THttpClient::Get(const QString& url, QByteArray& body)
{
    return Perform(url, false, &body);
}

size_t THttpClient::WriteBody(char* data, size_t size, size_t n, void* self)
{
    auto* client = static_cast<THttpClient*>(self);
    const size_t bytes = size * n;
    if (!client->fSink)
        return bytes; // HEAD, or a redirect's body: not kept
    if (client->fSink->size() + qint64(bytes) > client->fSettings.MaxBodyBytes) {
        client->fTooLarge = true;
        return CURL_WRITEFUNC_ERROR; // stops the transfer at once
    }
    client->fSink->append(data, qsizetype(bytes));
    return bytes;
}

int THttpClient::Progress(void* self, long long, long long, long long, long long)
{
    return static_cast<THttpClient*>(self)->fAborted.load() ? 1 : 0;
}

THttpResponse THttpClient::Perform(const QString& url, bool head, QByteArray* body)
{
    CURL* curl = static_cast<CURL*>(fCurl.get());
    QByteArray current = wireUrl(url);
    for (int hop = 0;; ++hop) {
        if (fAborted.load())
            throw EHttpError(QStringLiteral("aborted"));
        curl_easy_setopt(curl, CURLOPT_URL, current.constData());
        if (head) {
            curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
        } else {
            curl_easy_setopt(curl, CURLOPT_NOBODY, 0L);
            curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
        }
        if (body)
            body->clear(); // only the final response's body is kept
        fSink = body;
        fTooLarge = false;
        const CURLcode rc = curl_easy_perform(curl);
        fSink = nullptr;
        if (rc != CURLE_OK) {
            if (body)
                body->clear();
            throw EHttpError(QString::fromUtf8(curl_easy_strerror(rc)));
        }
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        if (isFollowedRedirect(status) && !headerValue(curl, "Location").trimmed().isEmpty()) {
            char* next = nullptr; // curl resolves the Location against the request URL
            curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &next);
            if (next && *next) {
                if (hop >= fSettings.MaxRedirects)
                    throw EHttpError(QStringLiteral("too many redirects"));
                current = next;
                continue;
            }
        }
        THttpResponse response;
        response.StatusCode = int(status);
        response.LastModified = headerValue(curl, "Last-Modified");
        response.FinalURL = QString::fromUtf8(current);
        return response;
    }
}
