#pragma once
// What lintrove-crawl says once a crawl is over, unless -q: the pages fetched, listed and failed,
// those not listed by reason, the files written with their sizes, the time taken, and whether the
// sitemap holds only the pages crawled before a stop. Rows are counted on the worker's thread
// while it runs; the lines are made on the main thread once it has ended.
#include "crawl/TCrawlEvents.h"

#include <QString>
#include <QStringList>

#include <array>

class TCrawlSummary {
public:
    // One row as the worker reported it.
    void Count(const TReadEvent& event);
    // The sitemap's files once in place (the index first when split), the report's path.
    void WroteSitemap(const QStringList& files);
    void WroteReport(const QString& path);

    // The reason that left the most rows out, with its count ("526 with a canonical URL
    // elsewhere"), in the run's language; empty when every row was listed.
    QString MostCommonReason() const;
    // The lines to print, in the run's language, without the program's name. early: the crawl
    // ended before its end (a stop, a signal, the page limit, a failure).
    QStringList Lines(qint64 elapsedMs, bool early) const;

private:
    static QString ReasonText(TRowReason reason, qsizetype count);

    std::array<qsizetype, size_t(TRowReason::UrlTooLong) + 1> fByReason{};
    qsizetype fFetched = 0;
    qsizetype fListed = 0;
    qsizetype fFailed = 0;
    QStringList fSitemap;
    QString fReport;
};
