#pragma once
// How the crawl talks HTTP: time-outs, limits, identity and pace. Front ends fill it; the worker
// hands it to its fetcher unchanged.
#include "net/RetryWait.h"

#include <QByteArray>
#include <QList>
#include <QString>

struct THttpSettings {
    // The ranges and defaults the front ends offer, their help and errors word and the engine
    // clamps to: each written here once.
    static constexpr int kMinConnections = 1;
    static constexpr int kMaxConnections = 16;
    static constexpr long kDefaultTimeoutSec = 60;  // connect and no-progress
    static constexpr int kRequestLimitFactor = 10;  // one request: at most this many time-outs
    static constexpr qint64 kDefaultMaxBodyBytes = 64LL * 1024 * 1024;
    static constexpr int kDefaultMaxRedirects = 5;

    long ConnectTimeoutMs = kDefaultTimeoutSec * 1000;  // to connect
    long StallTimeoutSec = kDefaultTimeoutSec;          // a request fails when no byte moves for this long
    // One request (its redirect hops included) never takes longer than this, however slowly a
    // server drips its answer.
    qint64 RequestLimitMs = qint64(kRequestLimitFactor) * kDefaultTimeoutSec * 1000;
    qint64 MaxBodyBytes = kDefaultMaxBodyBytes;     // received body bytes; more fails the request
    // Body bytes of the rows after the one awaited, received so far (in flight or finished and
    // not yet taken): a transfer that would pass this waits. The awaited row never waits.
    // Small: a page's text takes twice its bytes and more while it is read, and a few ordinary
    // pages ahead keep the connections busy.
    qint64 MaxPendingBytes = 8LL * 1024 * 1024;
    int MaxRedirects = kDefaultMaxRedirects;
    // A file of certificate authorities (PEM) to trust, as curl's --cacert takes it (it stands in
    // for the system's bundle; the system's certificate folder still counts). Empty: the system's.
    QString CaFile;
    // Asks for compressed bodies (Accept-Encoding: the gzip, deflate, br and zstd curl decodes) and
    // decodes them; MaxBodyBytes counts the decoded bytes. Off: no Accept-Encoding at all.
    bool Compression = true;
    QString UserAgent = QStringLiteral("Lintrove/1.0");
    // Extra request headers, "Name: value" each (checked by the front ends), sent with every
    // request to the crawled site and never with a redirect hop to another host or to a proxy.
    QList<QByteArray> Headers;
    // Requests in flight at once: each on a keep-alive connection of its own, or as streams of
    // one connection where an https site speaks HTTP/2.
    int Connections = kMinConnections;
    qint64 DelayMs = 0;    // at least this long between the starts of two requests
    int Retries = 0;       // tries again after no answer, 429 or 5xx
    qint64 RetryBaseMs = 1000; // waits 1 s, 2 s, 4 s ... (at most kMaxRetryWaitMs) unless Retry-After says otherwise
    qint64 RetryAfterCapMs = kMaxRetryWaitMs; // a server's Retry-After is honoured up to this
};

// An HTTP proxy: an empty Host means none (and no proxy from the environment either).
struct TProxySetting {
    static constexpr int kDefaultPort = 8080; // when the address names none
    QString Host;
    int Port = 0;
    QString Scheme; // empty means "http"
};
