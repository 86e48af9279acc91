#pragma once
// The crawl report's rows for what the worker tells: a processed row, a link too long to follow,
// a row the page limit left unfetched. Passwords in URLs are masked.
#include "app/TCrawlReport.h"

#include <QtGlobal>

struct TReadEvent;
struct TSkippedLink;
class TUrlTable;

namespace ReportRows {
TReportLine FromRead(const TReadEvent& event);
TReportLine FromSkip(const TSkippedLink& link);
// A row of the previous crawl that this complete crawl did not find (its URL and title then).
TReportLine Gone(const QString& url, const QString& title);
// Row row of table, never fetched because the page limit came first.
TReportLine Unfetched(const TUrlTable& table, qsizetype row);
}
