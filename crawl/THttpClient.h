#pragma once
// HTTP(S) over libcurl, one easy handle per client so the connection is kept alive across
// requests. Redirects are followed here, not by curl, so exactly 300, 301, 302, 303, 307 and 308
// with a non-blank Location are followed (at most five); every other status is final.
#include <QByteArray>
#include <QString>
#include <atomic>
#include <memory>

struct THttpSettings {
    long ConnectTimeoutMs = 60000;   // to connect
    long StallTimeoutSec = 60;       // a request fails when no byte moves for this long
    qint64 MaxBodyBytes = 64LL * 1024 * 1024; // a larger body fails the request: memory stays bounded
    int MaxRedirects = 5;
    QString CaFile; // trusted certificates; empty means the system's CA store
};

struct THttpResponse {
    int StatusCode = 0;
    QString LastModified; // of the final response: first header of that name, any letter case
    QString FinalURL;
};

class THttpClient {
public:
    explicit THttpClient(const THttpSettings& settings = {});
    ~THttpClient();
    THttpClient(const THttpClient&) = delete;
    THttpClient& operator=(const THttpClient&) = delete;

    // scheme://host:port, no credentials; an empty host means no proxy (and no environment proxy).
    void SetProxy(const QString& scheme, const QString& host, int port);

    // Throw EHttpError when no final response was obtained (bad URL, non-http scheme, DNS,
    // refused, reset, time-out, too many redirects, body too large, aborted).
    THttpResponse Head(const QString& url);
    THttpResponse Get(const QString& url, QByteArray& body);

    // Makes the request in flight (and every later one) fail at once; any thread.
    void Abort() { fAborted.store(true); }

    const THttpSettings& Settings() const { return fSettings; }

private:
    struct CurlDeleter { void operator()(void* h) const; };
    THttpResponse Perform(const QString& url, bool head, QByteArray* body);
    static size_t WriteBody(char* data, size_t size, size_t n, void* self);
    static int Progress(void* self, long long, long long, long long, long long);

    THttpSettings fSettings;
    std::unique_ptr<void, CurlDeleter> fCurl;
    QByteArray* fSink = nullptr;
    bool fTooLarge = false;
    std::atomic<bool> fAborted{false};
};
