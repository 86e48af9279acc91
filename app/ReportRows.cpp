#include "app/ReportRows.h"

#include "app/TCrawlStart.h"
#include "crawl/TCrawlEvents.h"
#include "crawl/TUrlTable.h"

TReportLine ReportRows::FromRead(const TReadEvent& event)
{
    TReportLine line;
    line.Url = TCrawlStart::MaskPassword(event.url);
    line.Status = event.Status;
    line.Error = event.Failure.Text();
    line.FinalUrl = TCrawlStart::MaskPassword(event.FinalURL);
    line.Referrer = TCrawlStart::MaskPassword(event.Referrer);
    line.Depth = event.Depth;
    line.Listed = event.Listed;
    line.Reason = event.Reason;
    line.Title = event.title;
    line.Change = TCrawlReport::ChangeText(event.Change);
    return line;
}

TReportLine ReportRows::FromSkip(const TSkippedLink& link)
{
    TReportLine line;
    line.Url = TCrawlStart::MaskPassword(link.URL);
    line.Referrer = TCrawlStart::MaskPassword(link.Referrer);
    line.Depth = link.Depth;
    line.Reason = TRowReason::UrlTooLong;
    return line;
}

TReportLine ReportRows::Gone(const QString& url, const QString& title)
{
    TReportLine line;
    line.Url = TCrawlStart::MaskPassword(url);
    line.Title = title;
    line.Change = TCrawlReport::GoneText();
    return line;
}

TReportLine ReportRows::Unfetched(const TUrlTable& table, qsizetype row)
{
    TReportLine line;
    line.Url = TCrawlStart::MaskPassword(table.URL(row));
    const qsizetype referrer = table.Referrer(row);
    if (referrer >= 0)
        line.Referrer = TCrawlStart::MaskPassword(table.URL(referrer));
    line.Depth = table.Depth(row);
    line.Reason = TRowReason::MaxPages;
    return line;
}
