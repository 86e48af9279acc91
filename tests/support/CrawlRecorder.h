#pragma once
// Collects a worker's events for assertions, on the main thread like a window (or on the
// worker's thread like the headless tool), and starts workers with settings that keep a test
// from waiting a minute on a time-out.
#include "crawl/TThreadSearchURL.h"

#include <QString>
#include <QVector>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class CrawlRecorder {
public:
    // onWorkerThread: rows are delivered on the worker's thread without a hand-off.
    TCrawlHandlers Handlers(bool onWorkerThread = false)
    {
        TCrawlHandlers handlers;
        handlers.ReadOnWorkerThread = onWorkerThread;
        handlers.OnProbe = [this](TThreadSearchURL*, const TProbeResult& result) { probe = result; };
        handlers.OnRead = [this](TThreadSearchURL*, const TReadEvent& e) {
            {
                std::lock_guard lock(mutex);
                events.append(e);
            }
            if (onEvent)
                onEvent(e);
        };
        handlers.OnSkip = [this](TThreadSearchURL*, const TSkippedLink& link) {
            std::lock_guard lock(mutex);
            skipped.append(link);
        };
        handlers.OnEnd = [this](TThreadSearchURL*, const TRunEnd& e) {
            ++ends;
            end = e;
        };
        return handlers;
    }
    bool Ended() const { return end.has_value(); }
    bool Complete() const { return end && end->Reason == TEndReason::Completed; }
    TEndReason Reason() const { return end ? end->Reason : TEndReason::Failed; }

    std::mutex mutex; // rows may come from the worker's thread
    QVector<TReadEvent> events;
    QVector<TSkippedLink> skipped;
    std::optional<TProbeResult> probe;
    std::optional<TRunEnd> end;
    int ends = 0;
    std::function<void(const TReadEvent&)> onEvent;
};

// Settings that keep a test from waiting a minute on a time-out.
inline THttpSettings quickSettings()
{
    THttpSettings s;
    s.ConnectTimeoutMs = 2000;
    s.StallTimeoutSec = 2;
    s.RequestLimitMs = 20000;
    return s;
}

// Settings under which a silent server keeps the probe waiting for as long as the test wants.
inline THttpSettings PatientSettings()
{
    THttpSettings http = quickSettings();
    http.ConnectTimeoutMs = 60000;
    http.StallTimeoutSec = 60;
    http.RequestLimitMs = 600000;
    return http;
}

inline TCrawlParams CrawlParams(const QString& url, const THttpSettings& http = quickSettings())
{
    TCrawlParams params;
    params.URL = url;
    params.Http = http;
    return params;
}

inline std::unique_ptr<TThreadSearchURL> StartCrawl(const TCrawlParams& params, CrawlRecorder& rec,
                                                    bool onWorkerThread = false)
{
    return TThreadSearchURL::Create(params, rec.Handlers(onWorkerThread));
}

inline std::unique_ptr<TThreadSearchURL> StartCrawl(const QString& url, CrawlRecorder& rec)
{
    return StartCrawl(CrawlParams(url), rec);
}
