#pragma once
// HTTP(S) over libcurl's multi interface for a worker that takes answers strictly in the order it
// asked for them: up to Connections requests in flight, each on a keep-alive connection of its
// own (or as streams of one where an https site speaks HTTP/2), the rest queued in order.
// Redirects (300, 301, 302, 303, 307, 308 with a non-blank Location, at most MaxRedirects) are
// followed here, hop by hop, so the cookie jar, the pause between requests and the overall time
// limit see every hop. Bodies count as received bytes, decoded: an announced length never fails a
// request. The bodies received and not yet taken, in flight or finished, are bounded by
// MaxPendingBytes: a transfer that would pass it pauses until the worker takes some (a compressed
// or HTTP/2 one gives its request up and starts over then), except the awaited one (the lowest
// ticket not yet taken), which never waits.
//
// One thread drives it (Submit, Poll, Take ...); Wake(), Stop() and Abort() may be called from any
// thread.
#include "net/TCookieJar.h"
#include "net/TFailure.h"
#include "net/THttpSettings.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <atomic>
#include <memory>

// What a request brought back.
struct THttpAnswer {
    int Status = 0;       // of the final response; 0 when none came
    TFailure Failure;     // Kind None when an answer came
    QString LastModified; // first header of that name in the final response, any letter case
    QString ETag;         // the same for ETag
    QString FinalURL;     // where the request ended, as sent on the wire
    bool Redirected = false;
    QByteArray ContentType;
    QList<QByteArray> XRobotsTag;
    QList<QByteArray> Link;
    QByteArray RetryAfter;
    QByteArray Body;      // GET only
    int Attempts = 0;
};

class THttpFetcher {
public:
    using TTicket = qint64;

    THttpFetcher(const THttpSettings& settings, const TProxySetting& proxy);
    ~THttpFetcher();
    THttpFetcher(const THttpFetcher&) = delete;
    THttpFetcher& operator=(const THttpFetcher&) = delete;

    // Queues a request under a ticket of the caller's choosing (unique among those not taken);
    // it starts once a connection is free and the pause allows, in the order submitted.
    void Submit(TTicket ticket, const QString& url, bool head);
    // A conditional GET: If-None-Match with etag, If-Modified-Since with lastModified (each when
    // not empty), on every hop. A 304 then comes back as the answer, without a body.
    void SubmitConditional(TTicket ticket, const QString& url, const QString& etag, const QString& lastModified);
    // Drives the transfers for at most maxWaitMs, returning early when something completes or
    // Wake() is called; true once ticket's answer is ready.
    bool Poll(TTicket ticket, int maxWaitMs);
    // The ready answer of ticket, which the fetcher then forgets.
    THttpAnswer Take(TTicket ticket);
    // Starts what may start and sends those requests, without waiting: call it before a long
    // piece of work so the network works meanwhile.
    void Kick();
    // Forgets every request not yet taken, in flight or queued.
    void DropAll();
    // The pause between the starts of two requests, from now on.
    void SetDelay(qint64 delayMs);
    // The next request starts without waiting for the pause (the start URL's check and its
    // first request go back to back).
    void SkipPause();
    // Hands a processed body back so its buffer serves a later request. A buffer whose capacity
    // is over kRecycleUpTo is let go: one huge page does not pin its memory for the whole crawl.
    static constexpr qsizetype kRecycleUpTo = 1024 * 1024;
    void Recycle(QByteArray&& body);

    // The most body bytes ever counted against MaxPendingBytes at once, and how many transfers
    // wait for room now (paused, or given up to start over): for tests.
    qint64 PeakPendingBytes() const;
    int WaitingForRoom() const;

    // The cookies the crawl holds (a copy), and how often they changed; the thread that drives
    // the transfers only.
    QList<TCookie> Cookies() const;
    quint64 CookieChanges() const;
    // Puts saved cookies back before the first request (a resumed crawl).
    void RestoreCookies(const QList<TCookie>& cookies);

    // Any thread: a Poll in progress returns now.
    void Wake();
    // Any thread: a stop. Nothing waits for the clock any more: a request the pause holds back
    // (its first one or its next redirect hop) ends at once as Aborted, unsent; one waiting to be
    // tried again ends with its last attempt's answer. Transfers in flight go on.
    void Stop();
    // Any thread: every transfer fails now, and every later one at once.
    void Abort();
    // Forgets every request and closes the connections kept for reuse (the crawl has ended:
    // its connections are not held open while the results are looked at). Later requests fail.
    void Close();

private:
    struct TImpl;
    std::unique_ptr<TImpl> d;
};
