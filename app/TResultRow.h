#pragma once
// One row of the results, as the window's grid shows it and the headless tool keeps it: the one
// mapping from a progress event to a row.
#include "crawl/TCrawlEvents.h"

#include <QLocale>
#include <QString>

// The text a failed row shows in its priority, date and title columns.
inline const QString kErr = QStringLiteral("err");

struct TResultRow {
    QString Url;         // as shown: a start URL's password as "****"
    bool Failed = false; // the fetch failed: "err" in the other three columns
    int Priority = 0;    // 1 to 10, shown as tenths; 0 for none
    QString LastMod;
    QString Title;

    static TResultRow FromEvent(const TReadEvent& event);
    static TResultRow FromEvent(bool ConnectErr, const QString& url, int pri, const QString& gmt,
                                const QString& title);
};

// A priority as the grid shows it: value / 10 as "%3.1f" with the locale's decimal separator and
// ASCII digits ("0.9", "0,9"); empty for 0.
QString DisplayPriority(int priority, const QLocale& locale = QLocale());
// A priority as files and JSON carry it: "." and ASCII digits in every locale ("0.9"); empty for 0.
QString FilePriority(int priority);
