#pragma once
// Collects a worker's progress events for assertions; runs on the main thread like a window.
#include "crawl/TThreadSearchURL.h"

#include <QString>
#include <QVector>

struct CrawlEvent {
    bool connectErr = false;
    int c = 0;
    int m = 0;
    QString url, pri, gmt, title;
};

class CrawlRecorder {
public:
    TOnReadEvent Handler()
    {
        return [this](TThreadSearchURL*, bool ConnectErr, int c, int m, const QString& url,
                      const QString& pri, const QString& gmt, const QString& title) {
            events.append({ConnectErr, c, m, url, pri, gmt, title});
            if (onEvent)
                onEvent(events.last());
        };
    }
    TOnEndEvent EndHandler()
    {
        return [this](TThreadSearchURL*) { ++endedEarly; };
    }
    bool Complete() const { return !events.isEmpty() && events.last().c == events.last().m; }

    QVector<CrawlEvent> events;
    int endedEarly = 0;
    std::function<void(const CrawlEvent&)> onEvent;
};

// Settings that keep a test from waiting a minute on a time-out.
inline THttpSettings quickSettings()
{
    THttpSettings s;
    s.ConnectTimeoutMs = 2000;
    s.StallTimeoutSec = 2;
    return s;
}
