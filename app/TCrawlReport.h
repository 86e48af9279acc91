#pragma once
// The crawl report: one CSV line per URL met (RFC 4180: UTF-8 without a byte-order mark, a
// header line, CR LF after every line, a field quoted when it holds a comma, a quote, CR or LF,
// its quotes doubled). Lines are written as they come in; the file replaces an older report
// only on Commit, so a crawl that stops half-way leaves the old report as it was.
#include "crawl/TCrawlEvents.h"

#include <QByteArray>
#include <QString>

#include <memory>

class TOutputFile;

struct TReportLine {
    QString Url;
    int Status = 0;   // HTTP status; 0 when no answer came, written as an empty field
    QString Error;
    QString FinalUrl;
    QString Referrer;
    int Depth = 0;
    bool Listed = false; // written to the sitemap: 1, else 0
    TRowReason Reason = TRowReason::None; // why it was not listed; its word is written
    QString Title;
    QString Change; // with a kept state: "new", "changed", "unchanged" or "gone" (see TRowChange)
    TRowSource Source = TRowSource::None; // with --from-sitemaps: link, sitemap or both
};

// The optional columns at a line's end, in this order when both are on.
struct TReportColumns {
    bool Source = false; // --from-sitemaps: how the row came into the crawl
    bool Change = false; // a kept state: the row against the previous crawl
};

class TCrawlReport {
public:
    TCrawlReport();
    // Without Commit the report is discarded and an older one stays.
    ~TCrawlReport();
    TCrawlReport(const TCrawlReport&) = delete;
    TCrawlReport& operator=(const TCrawlReport&) = delete;

    // Starts the report at path (TOutputTarget: "-" is standard output) with its header line.
    // columns: the optional columns the run's lines end with. Throws EFileError.
    void Open(const QString& path, TReportColumns columns = {});
    // After a successful Open only. Throws EFileError (Write).
    void Append(const TReportLine& line);
    void Commit();

    // "url,status,error,final_url,referrer,depth,listed,reason,title" (then ",source" and
    // ",change" as columns asks, in that order) and CR LF.
    static QByteArray HeaderBytes(TReportColumns columns = {});
    // One line as written, CR LF included. The numbers go as they are. The texts (they come from
    // the site) are made safe for a spreadsheet: C0 controls other than tab, CR and LF, and a
    // lone surrogate, which UTF-8 cannot carry, become U+FFFD; a text that starts with "=", "+",
    // "-", "@", tab or CR, which a spreadsheet would take for a formula, gets a leading "'".
    static QByteArray LineBytes(const TReportLine& line, TReportColumns columns = {});
    // The change column's word for a row's change; empty for None.
    static QString ChangeText(TRowChange change);
    // ... and for a row of the previous crawl that this complete crawl did not find.
    static QString GoneText() { return QStringLiteral("gone"); }

private:
    std::unique_ptr<TOutputFile> fFile;
    TReportColumns fColumns;
};
