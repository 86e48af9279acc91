/*
 * Keeps the report in three vectors: processed rows in crawl order, other lines tagged with how
 * many processed rows come before them, and skipped links still waiting for their row. Read
 * appends a row, or first truncates for a row number already seen. Skipped, Unfetched and Gone add
 * the other lines, and pending links move into fOthers with the next row or tail. Lines are packed
 * on the way in and unpacked on the way out. ForEachLine merges the vectors back into report order
 * for Write and WriteTo.
 */
#include "app/TReportStore.h"

#include "app/PackedText.h"
#include "app/ReportRows.h"
#include "crawl/TCrawlEvents.h"
#include "crawl/TUrlTable.h"

TReportStore::TReportStore() = default;
TReportStore::~TReportStore() = default;

TReportStore::TPacked TReportStore::Pack(const TReportLine& line, const TFailure& failure, bool referrerAsBefore)
{
    using namespace PackedText;
    // Only the failure's detail is stored, and Unpack rebuilds the error from kind and detail, so
    // the line's error must be exactly that failure's text.
    Q_ASSERT(line.Error == failure.Text());
    TPacked packed;
    packed.Status = line.Status;
    packed.FailureKind = failure.Kind;
    packed.Depth = line.Depth;
    packed.Reason = line.Reason;
    packed.Listed = line.Listed;
    packed.FinalIsUrl = line.FinalUrl == line.Url;
    packed.ReferrerAsBefore = referrerAsBefore;
    // A non-empty Change is matched against each change's text; one that matches none, or is
    // empty, stays None.
    for (const TRowChange change : {TRowChange::New, TRowChange::Changed, TRowChange::Unchanged})
        if (!line.Change.isEmpty() && line.Change == TCrawlReport::ChangeText(change))
            packed.Change = change;
    packed.Gone = line.Change == TCrawlReport::GoneText();
    // An empty string is packed wherever a flag implies the value, and Unpack overwrites that
    // empty slot.
    const QString& finalUrl = packed.FinalIsUrl ? QString() : line.FinalUrl;
    const QString& referrer = referrerAsBefore ? QString() : line.Referrer;
    const qsizetype size =
        PutSize(line.Url) + PutSize(failure.Detail) + PutSize(finalUrl) + PutSize(referrer) + PutSize(line.Title);
    // The block is left uninitialised; the five Puts below fill exactly the summed PutSize bytes,
    // in the order Unpack takes them.
    packed.Texts = std::make_unique_for_overwrite<char[]>(size_t(size));
    char* out = Put(packed.Texts.get(), line.Url);
    out = Put(out, failure.Detail);
    out = Put(out, finalUrl);
    out = Put(out, referrer);
    Put(out, line.Title);
    return packed;
}

TReportLine TReportStore::Unpack(const TPacked& packed, const QString& referrerBefore)
{
    using namespace PackedText;
    TReportLine line;
    line.Status = packed.Status;
    line.Depth = packed.Depth;
    line.Reason = packed.Reason;
    line.Listed = packed.Listed;
    line.Change = packed.Gone ? TCrawlReport::GoneText() : TCrawlReport::ChangeText(packed.Change);
    // Takes must follow Pack's order: URL, detail, final URL, referrer, title.
    const char* in = packed.Texts.get();
    line.Url = Take(in);
    line.Error = TFailure{packed.FailureKind, Take(in)}.Text();
    line.FinalUrl = Take(in);
    if (packed.FinalIsUrl)
        line.FinalUrl = line.Url;
    line.Referrer = Take(in);
    if (packed.ReferrerAsBefore)
        line.Referrer = referrerBefore;
    line.Title = Take(in);
    return line;
}

TFailure TReportStore::Failure(qsizetype row) const
{
    const TPacked& packed = fRows.at(size_t(row));
    const char* in = packed.Texts.get();
    PackedText::Skip(in);
    return TFailure{packed.FailureKind, PackedText::Take(in)};
}

QString TReportStore::RowReferrer(qsizetype row) const
{
    // A page's links are rows one after another: the walk back is short but for the rows of one
    // page, and only flags are read on the way.
    while (row > 0 && fRows[size_t(row)].ReferrerAsBefore)
        --row;
    // Three skips pass the URL, detail and final URL. Row 0 is never marked, so the walk back
    // always ends on a row whose referrer was kept.
    const char* in = fRows[size_t(row)].Texts.get();
    PackedText::Skip(in);
    PackedText::Skip(in);
    PackedText::Skip(in);
    return PackedText::Take(in);
}

void TReportStore::Truncate(qsizetype rows)
{
    if (rows >= Rows())
        return;
    fRows.resize(size_t(rows));
    // The lines told before a dropped row go with it.
    while (!fOthers.empty() && fOthers.back().After >= rows)
        fOthers.pop_back();
    // The next Read compares its referrer against this, so it must match the last kept row.
    fLastReferrer = rows > 0 ? RowReferrer(rows - 1) : QString();
}

void TReportStore::Read(const TReadEvent& event)
{
    // event.c counts from 1: c = 3 gives row 2, and if 5 rows are kept, rows 2 to 4 are dropped
    // before this line becomes row 2; c = 0 is ignored.
    const qsizetype row = qsizetype(event.c) - 1;
    if (row < 0)
        return;
    if (row < Rows())
        Truncate(row);
    // Rows never told (none in a crawl) stay as empty lines, as the grid keeps them.
    while (Rows() < row) {
        fRows.push_back(Pack(TReportLine(), TFailure(), false));
        fLastReferrer.clear();
    }
    // Links told before this row get After = row, so ForEachLine emits them just before it.
    for (TPacked& pending : fPending)
        fOthers.push_back(TOther{row, std::move(pending), -1});
    fPending.clear();
    TReportLine line = ReportRows::FromRead(event);
    // Row 0 is never marked, whatever its referrer.
    const bool asBefore = row > 0 && line.Referrer == fLastReferrer;
    fRows.push_back(Pack(line, event.Failure, asBefore));
    fLastReferrer = std::move(line.Referrer);
}

void TReportStore::Skipped(const TSkippedLink& link)
{
    fPending.push_back(Pack(ReportRows::FromSkip(link), TFailure(), false));
}

void TReportStore::Unfetched(const TUrlTable& table, qsizetype from)
{
    for (TPacked& pending : fPending)
        fOthers.push_back(TOther{Rows(), std::move(pending), -1});
    fPending.clear();
    for (qsizetype row = from; row < table.Count(); ++row)
        fOthers.push_back(TOther{Rows(), Pack(ReportRows::Unfetched(table, row), TFailure(), false), row});
}

void TReportStore::Gone(const QString& url, const QString& title)
{
    for (TPacked& pending : fPending)
        fOthers.push_back(TOther{Rows(), std::move(pending), -1});
    fPending.clear();
    fOthers.push_back(TOther{Rows(), Pack(ReportRows::Gone(url, title), TFailure(), false), -1});
}

void TReportStore::Clear()
{
    // Swapping with an empty vector frees the capacity, which clear would keep.
    std::vector<TPacked>().swap(fRows); // the memory given back
    std::vector<TOther>().swap(fOthers);
    fPending.clear();
    fLastReferrer.clear();
}

TReportLine TReportStore::Row(qsizetype row) const
{
    const TPacked& packed = fRows.at(size_t(row));
    // Only a marked row pays for the walk back.
    return Unpack(packed, packed.ReferrerAsBefore ? RowReferrer(row) : QString());
}

template <class Fn> void TReportStore::ForEachLine(Fn&& fn) const
{
    // Carries the previous row's referrer, so rows unpack in one pass without RowReferrer.
    QString referrer;
    size_t other = 0;
    auto others = [&](qsizetype after) {
        // fOthers is appended with non-decreasing After, because Truncate first pops every entry
        // at or past the new end. A line with After = 2 therefore comes out just before processed
        // row 2.
        for (; other < fOthers.size() && fOthers[other].After <= after; ++other) {
            TReportLine line = Unpack(fOthers[other].Line, QString());
            fn(line, fOthers[other].Row);
        }
    };
    for (qsizetype row = 0; row < Rows(); ++row) {
        others(row);
        TReportLine line = Unpack(fRows[size_t(row)], referrer);
        referrer = line.Referrer; // as told, before fn may change it
        fn(line, row);
    }
    // Lines tagged with the full row count (unfetched rows, gone rows) follow the last row.
    others(Rows());
    // Links whose row never came go last, with no table row.
    for (const TPacked& pending : fPending) {
        TReportLine line = Unpack(pending, QString());
        fn(line, qsizetype(-1));
    }
}

void TReportStore::Write(const QString& path) const
{
    TCrawlReport report;
    report.Open(path, fColumns);
    ForEachLine([&report](TReportLine& line, qsizetype) { report.Append(line); });
    report.Commit();
}

void TReportStore::WriteTo(TCrawlReport& report,
                           const std::function<void(qsizetype row, TReportLine& line)>& amend) const
{
    ForEachLine([&](TReportLine& line, qsizetype row) {
        // amend runs before Append, so its changes reach the report; the next row's referrer was
        // already copied in ForEachLine.
        amend(row, line);
        report.Append(line);
    });
}
