/*
 * Maps a progress event to a grid row and formats priorities as tenths: a fixed "." for files, and
 * the locale's separator for display.
 */
#include "app/TResultRow.h"

#include "app/TCrawlStart.h"

TResultRow TResultRow::FromEvent(const TReadEvent& event)
{
    return FromEvent(event.ConnectErr, event.url, event.pri, event.gmt, event.title);
}

TResultRow TResultRow::FromEvent(bool ConnectErr, const QString& url, int pri, const QString& gmt,
                                 const QString& title)
{
    TResultRow row;
    // A password typed into the start URL is not shown; the worker keeps the real one.
    row.Url = TCrawlStart::MaskPassword(url);
    row.Failed = ConnectErr;
    row.Priority = pri;
    // A failed fetch leaves LastMod and Title empty.
    if (!ConnectErr) {
        row.LastMod = gmt;
        row.Title = title;
    }
    return row;
}

QString FilePriority(int priority)
{
    if (priority <= 0)
        return QString();
    // Capped at 99, then split into units and tenths: 7 gives "0.7", 45 gives "4.5", and 120 gives
    // "9.9".
    const int value = std::min(priority, 99);
    return QString::number(value / 10) + u'.' + QString::number(value % 10);
}

QString DisplayPriority(int priority, const QLocale& locale)
{
    if (priority <= 0)
        return QString();
    QString text = FilePriority(priority);
    text.replace(1 + (priority >= 100 ? 1 : 0), 1, locale.decimalPoint());
    return text;
}
