#pragma once
// The crawl report of a crawl kept in memory, for a front end that writes it when asked (the
// window): the same lines, in the same order, as lintrove-crawl --report writes while it crawls.
// Each line is one small record and one packed block of its texts (PackedText); a final URL the
// same as the row's URL, and a processed row's referrer the same as the row before's (a page's
// links come one after another), are not kept twice.
//
// The processed rows are addressed by their number, so a front end can show a row's line; the
// lines between them (links too long to follow) and after them (rows the page limit left
// unfetched) keep their place.
#include "app/TCrawlReport.h"

#include <functional>
#include <memory>
#include <vector>

struct TReadEvent;
struct TSkippedLink;
class TUrlTable;

class TReportStore {
public:
    TReportStore();
    ~TReportStore();
    TReportStore(const TReportStore&) = delete;
    TReportStore& operator=(const TReportStore&) = delete;

    // The worker's row event.c (from 1). A row at or before the last one kept starts over from it,
    // as a new crawl starts over from row 1: the lines from that row on are dropped.
    void Read(const TReadEvent& event);
    // A link too long to follow, found on the page of the row told next: its line goes before
    // that row's (as the worker tells them), and with that row it belongs to that row's crawl.
    void Skipped(const TSkippedLink& link);
    // The rows of table from `from` on, never fetched because the page limit came first. The
    // worker must have finished.
    void Unfetched(const TUrlTable& table, qsizetype from);
    // A row of the previous crawl that this complete crawl did not find (with a kept state): its
    // line goes after every other.
    void Gone(const QString& url, const QString& title);
    void Clear();

    // The optional columns Write() ends each line with (a kept state's change); none by default.
    void SetColumns(TReportColumns columns) { fColumns = columns; }
    TReportColumns Columns() const { return fColumns; }

    // Processed rows kept, and the line of one (0-based).
    qsizetype Rows() const { return qsizetype(fRows.size()); }
    TReportLine Row(qsizetype row) const;
    // Why a processed row got no answer (its line's error is this failure's Text()).
    TFailure Failure(qsizetype row) const;
    // Every line, in the report's order.
    qsizetype Lines() const { return Rows() + qsizetype(fOthers.size() + fPending.size()); }

    // Writes the report to path through TCrawlReport (an older file is replaced only once the
    // whole report is written). Throws EFileError.
    void Write(const QString& path) const;
    // Appends every line to an open report, each first given to amend with its row of the
    // crawl's table (-1 for a line that is no row: a link too long to follow).
    void WriteTo(TCrawlReport& report, const std::function<void(qsizetype row, TReportLine& line)>& amend) const;

private:
    struct TPacked {
        std::unique_ptr<char[]> Texts; // [url][failure detail][final url][referrer][title]
        qint32 Status = 0;
        TFailureKind FailureKind = TFailureKind::None; // with the detail, the line's error
        qint32 Depth = 0;
        TRowReason Reason = TRowReason::None;
        bool Listed = false;
        bool FinalIsUrl = false;       // the final URL is the row's URL
        bool ReferrerAsBefore = false; // a processed row whose referrer is the row before's
        TRowChange Change = TRowChange::None; // with a kept state
        bool Gone = false; // a row of the previous crawl only
    };
    struct TOther {
        qsizetype After = 0; // processed rows before it
        TPacked Line;
        qsizetype Row = -1;  // of the table, for a row left unfetched
    };

    static TPacked Pack(const TReportLine& line, const TFailure& failure, bool referrerAsBefore);
    // The line; its referrer is referrerBefore where it was not kept.
    static TReportLine Unpack(const TPacked& packed, const QString& referrerBefore);
    // The referrer of processed row `row`, looked up in the rows before it where it was not kept.
    QString RowReferrer(qsizetype row) const;
    void Truncate(qsizetype rows);
    template <class Fn> void ForEachLine(Fn&& fn) const; // fn(line, row of the table or -1)

    std::vector<TPacked> fRows;
    std::vector<TOther> fOthers;
    std::vector<TPacked> fPending; // skipped links whose row has not come yet
    QString fLastReferrer; // of the last processed row
    TReportColumns fColumns;
};
