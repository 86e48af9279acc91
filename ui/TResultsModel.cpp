/*
 * Holds every result row as a packed byte buffer and shows either all rows or one of two sorted
 * lists of data rows: fFailed, and fUnlisted for rows left out of the sitemap. fShown counts the
 * view rows the view has been told about. Rows added by SetCount or SetRow stay out of view until
 * Flush inserts them, and Flush also emits CountsChanged when any count has moved. KindRows and
 * KindChanged keep each row's list in step with its flags. Tool tips add report details from
 * fReport for failed and unlisted rows.
 */
#include "ui/TResultsModel.h"

#include "app/TFailureWording.h"
#include "app/PackedText.h"
#include "app/VisibleText.h"

#include <QGuiApplication>

#include <algorithm>

namespace {

// A cell is drawn on one line: line breaks in a page title show as blanks.
QString OneLine(const QString& text)
{
    // The first scan avoids a copy for the common title with no break in it.
    static const QString kBreaks = QStringLiteral("\r\n\v\f\u0085\u2028\u2029");
    qsizetype i = 0;
    while (i < text.size() && !kBreaks.contains(text.at(i)))
        ++i;
    if (i == text.size())
        return text;
    QString out = text;
    for (; i < out.size(); ++i)
        if (kBreaks.contains(out.at(i)))
            out[i] = u' ';
    return out;
}

} // namespace

TResultsModel::TResultsModel(QObject* parent) : QAbstractTableModel(parent) {}

int TResultsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : fShown;
}

int TResultsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumns;
}

TResultsModel::TPacked TResultsModel::Pack(const TResultRow& row)
{
    using namespace PackedText;
    TPacked packed;
    packed.Priority = row.Priority;
    packed.Failed = row.Failed;
    // A row with all three texts empty keeps no buffer, and Text returns empty strings for it.
    if (row.Url.isEmpty() && row.LastMod.isEmpty() && row.Title.isEmpty())
        return packed;
    quint64 date = 0;
    // A lastmod that packs into a number takes kPackedDateSize bytes; any other is stored as text
    // like the other fields.
    packed.PackedDate = PackDate(row.LastMod, date);
    const qsizetype size = PutSize(row.Url) + (packed.PackedDate ? kPackedDateSize : PutSize(row.LastMod))
                           + PutSize(row.Title);
    // One exactly sized allocation per row, holding URL, date and title in the order Text walks
    // them.
    packed.Texts = std::make_unique_for_overwrite<char[]>(size_t(size));
    char* out = Put(packed.Texts.get(), row.Url);
    if (packed.PackedDate) {
        // Byte k holds bits 8k to 8k+7, the order Text reads them back in.
        for (qsizetype k = 0; k < kPackedDateSize; ++k)
            *out++ = char((date >> (8 * k)) & 0xFF);
    } else {
        out = Put(out, row.LastMod);
    }
    Put(out, row.Title);
    return packed;
}

QString TResultsModel::Text(const TPacked& row, int upTo)
{
    using namespace PackedText;
    if (!row.Texts)
        return QString();
    const char* in = row.Texts.get();
    // Skips field after field until column upTo: 0 is the URL, 1 the date, 2 the title. The loop
    // leaves only by returning, so upTo must be 0 to 2.
    for (int column = 0;; ++column) {
        // A packed date has no length in front of it to skip, so it is stepped over by its fixed
        // size.
        if (column == 1 && row.PackedDate) {
            if (upTo == 1) {
                quint64 packed = 0;
                for (qsizetype k = 0; k < kPackedDateSize; ++k)
                    packed |= quint64(static_cast<unsigned char>(in[k])) << (8 * k);
                return UnpackDate(packed);
            }
            in += kPackedDateSize;
            continue;
        }
        if (column == upTo)
            return Take(in);
        Skip(in);
    }
}

TResultRow TResultsModel::Row(int row) const
{
    const TPacked& packed = fRows.at(size_t(row));
    TResultRow out;
    out.Failed = packed.Failed;
    out.Priority = packed.Priority;
    out.Url = Text(packed, 0);
    out.LastMod = Text(packed, 1);
    out.Title = Text(packed, 2);
    return out;
}

QString TResultsModel::Cell(int row, int column) const
{
    const TPacked& r = fRows.at(size_t(row));
    if (column == 0)
        return Text(r, 0);
    // Failed rows show kErr in columns 1 to 3, whatever priority, date or title they hold.
    if (r.Failed)
        return kErr;
    switch (column) {
    // Grid columns are URL, priority, date and title. Priority is not in the buffer, so the text
    // index is one less than the grid column.
    case 1: return DisplayPriority(r.Priority);
    case 2: return Text(r, 1);
    default: return Text(r, 2);
    }
}

QVariant TResultsModel::data(const QModelIndex& index, int role) const
{
    // index.row() is a view row; rows at or past fShown have not been flushed yet and give
    // nothing.
    if (!index.isValid() || index.row() >= fShown || index.column() >= kColumns)
        return {};
    const int row = DataRow(index.row());
    const TPacked& packed = fRows[size_t(row)];
    switch (role) {
    // What is shown never reorders itself: a bidirectional control in a title (or a URL) is shown
    // as "\u202e". The edit role keeps the text as it came.
    case Qt::DisplayRole:
        return VisibleText::WithVisibleBidi(OneLine(Cell(row, index.column())));
    case Qt::ToolTipRole: {
        const QString cell = VisibleText::WithVisibleBidi(Cell(row, index.column()));
        // Only failed or unlisted rows get details, and only once the report holds a line for that
        // row.
        if ((!packed.Failed && !packed.Unlisted) || row >= fReport.Rows())
            return cell;
        const QString details = VisibleText::WithVisibleBidi(Details(fReport.Row(row), fReport.Failure(row)));
        // Example: on a failed row, column 0 gives the URL and then the details, while the kErr
        // columns give the details alone. An empty cell also gives the details alone.
        return cell.isEmpty() || (packed.Failed && index.column() > 0) ? details : cell + u'\n' + details;
    }
    case Qt::EditRole:
        return Cell(row, index.column());
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    case Qt::ForegroundRole:
        if (packed.Failed)
            return FailedText();
        if (packed.Unlisted)
            return UnlistedText(QGuiApplication::palette());
        return {};
    case Qt::BackgroundRole:
        if (packed.Failed)
            return FailedBackground();
        return {};
    default:
        return {};
    }
}

QVariant TResultsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= kColumns)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (role) {
    case Qt::DisplayRole:
        return fHeader[size_t(section)];
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    default:
        return {};
    }
}

Qt::ItemFlags TResultsModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

void TResultsModel::SetHeader(int column, const QString& text)
{
    fHeader.at(size_t(column)) = text;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

void TResultsModel::SetCount(int count)
{
    count = std::max(count, 0);
    // Growing only adds empty rows to storage; the view learns of them at the next Flush.
    if (count >= Count()) {
        fRows.resize(size_t(count));
        return;
    }
    const std::vector<int>* shown = Shown();
    // keep is how many view rows survive. Under a filter it is the number of listed rows below
    // count: fFailed {2,5,9} with count 6 keeps 2.
    const int keep = shown ? int(std::lower_bound(shown->begin(), shown->end(), count) - shown->begin()) : count;
    // The view is told only about rows it was already shown; unflushed rows go without notice.
    const bool told = keep < fShown;
    if (told)
        beginRemoveRows(QModelIndex(), keep, fShown - 1);
    fRows.resize(size_t(count));
    // Both lists drop data rows at or past count, whatever the filter, so they never index outside
    // fRows.
    for (std::vector<int>* kind : {&fFailed, &fUnlisted})
        kind->erase(std::lower_bound(kind->begin(), kind->end(), count), kind->end());
    if (told) {
        fShown = keep;
        endRemoveRows();
    }
}

void TResultsModel::SetRow(int row, const TResultRow& cells)
{
    // The old kind is read before the row is replaced, so that KindChanged can move the row
    // between lists.
    std::vector<int>* before = KindRows(fRows.at(size_t(row)));
    fRows.at(size_t(row)) = Pack(cells);
    KindChanged(row, before);
    const int view = ViewRow(row);
    if (view >= 0)
        emit dataChanged(index(view, 0), index(view, kColumns - 1));
}

void TResultsModel::SetOutcome(const TReadEvent& event)
{
    fReport.Read(event);
    // event.c is 1-based. An event for a row not yet in storage changes only the report.
    const int row = event.c - 1;
    if (row < 0 || row >= Count())
        return;
    TPacked& packed = fRows[size_t(row)];
    // A failed row is never marked unlisted as well.
    const bool unlisted = !packed.Failed && !event.Listed;
    if (packed.Unlisted == unlisted)
        return;
    std::vector<int>* before = KindRows(packed);
    packed.Unlisted = unlisted;
    KindChanged(row, before);
    const int view = ViewRow(row);
    if (view >= 0)
        emit dataChanged(index(view, 0), index(view, kColumns - 1));
}

std::vector<int>* TResultsModel::KindRows(const TPacked& row)
{
    if (row.Failed)
        return &fFailed;
    if (row.Unlisted)
        return &fUnlisted;
    return nullptr;
}

const std::vector<int>* TResultsModel::Shown() const
{
    switch (fFilter) {
    case TFilter::Failed: return &fFailed;
    case TFilter::Unlisted: return &fUnlisted;
    case TFilter::All: break;
    }
    return nullptr;
}

void TResultsModel::KindChanged(int row, std::vector<int>* before)
{
    std::vector<int>* now = KindRows(fRows[size_t(row)]);
    if (now == before)
        return;
    // Rows arrive in order, so a row joins its list at the end, which the next Flush() tells the
    // view. Only a row the view already shows through a filter makes it start over.
    const std::vector<int>* shown = Shown();
    bool anew = false;
    if (before) {
        const auto at = std::lower_bound(before->begin(), before->end(), row);
        if (at != before->end() && *at == row) {
            // Removing a row the view already shows through this list would shift the rows after
            // it, so the view must start over.
            anew = before == shown && at - before->begin() < fShown;
            before->erase(at);
        }
    }
    if (now) {
        const auto at = std::lower_bound(now->begin(), now->end(), row);
        // Likewise for an insertion before fShown; one at or past fShown just waits for Flush.
        anew = anew || (now == shown && at - now->begin() < fShown);
        now->insert(at, row);
    }
    if (anew)
        ShowAnew();
}

void TResultsModel::ShowAnew()
{
    // Rows removed and inserted rather than a reset, which would also reset the columns' widths.
    if (fShown > 0) {
        // Example: with 40 rows shown and the Failed filter holding 3, 40 rows are removed and
        // then 3 inserted.
        beginRemoveRows(QModelIndex(), 0, fShown - 1);
        fShown = 0;
        endRemoveRows();
    }
    const std::vector<int>* shown = Shown();
    const int count = shown ? int(shown->size()) : Count();
    if (count > 0) {
        beginInsertRows(QModelIndex(), 0, count - 1);
        fShown = count;
        endInsertRows();
    }
}

void TResultsModel::SetFilter(TFilter filter)
{
    if (filter == fFilter)
        return;
    fFilter = filter;
    ShowAnew();
}

int TResultsModel::DataRow(int viewRow) const
{
    const std::vector<int>* shown = Shown();
    // Without a filter, view and data rows are the same; with one, viewRow indexes the sorted
    // list, and at() throws past its end.
    return shown ? shown->at(size_t(viewRow)) : viewRow;
}

int TResultsModel::ViewRow(int dataRow) const
{
    const std::vector<int>* shown = Shown();
    // Unfiltered, a data row not yet flushed has no view row and gives -1.
    if (!shown)
        return dataRow >= 0 && dataRow < fShown ? dataRow : -1;
    const auto at = std::lower_bound(shown->begin(), shown->end(), dataRow);
    const int view = int(at - shown->begin());
    // Filtered, the row must be in the list and among its first fShown entries.
    return at != shown->end() && *at == dataRow && view < fShown ? view : -1;
}

void TResultsModel::Flush()
{
    const std::vector<int>* shown = Shown();
    const int count = shown ? int(shown->size()) : Count();
    if (count > fShown) {
        beginInsertRows(QModelIndex(), fShown, count - 1);
        fShown = count;
        endInsertRows();
    }
    // Compared with the counts last sent, so repeated Flushes with no change emit nothing.
    const std::array<int, 3> counts{Count(), FailedCount(), UnlistedCount()};
    if (counts != fCountsTold) {
        fCountsTold = counts;
        emit CountsChanged();
    }
}

QString TResultsModel::Details(const TReportLine& line, const TFailure& failure)
{
    QStringList lines;
    // A positive HTTP status wins over a failure; with neither, no response line is written.
    if (line.Status > 0)
        lines << tr("応答：HTTP %1").arg(line.Status);
    else if (failure.IsFailure())
        lines << tr("応答なし：%1").arg(TFailureWording::Text(failure));
    QString why;
    switch (line.Reason) {
    case TRowReason::None: break;
    case TRowReason::HttpError: why = tr("エラーの応答です"); break;
    case TRowReason::NoAnswer: why = tr("応答がありません"); break;
    case TRowReason::Robots: why = tr("robots.txt で禁止されています（取得していません）"); break;
    case TRowReason::NoIndex: why = tr("noindex が指定されています"); break;
    case TRowReason::Canonical: why = tr("別のURLが正規のURL（canonical）です"); break;
    case TRowReason::Redirect: why = tr("リダイレクトされます（転送先：%1）").arg(line.FinalUrl); break;
    case TRowReason::NotHtml: why = tr("HTMLのページではありません"); break;
    case TRowReason::MaxPages: why = tr("ページ数の上限のため取得していません"); break;
    case TRowReason::NoList: why = tr("「サイトマップに載せないURL」に一致します"); break;
    case TRowReason::UrlTooLong: why = tr("URLが長すぎます"); break;
    }
    if (!why.isEmpty())
        lines << tr("サイトマップに載せない理由：%1").arg(why);
    lines << (line.Referrer.isEmpty() ? tr("リンク元：なし（起点のURL）") : tr("リンク元：%1").arg(line.Referrer));
    return lines.join(u'\n');
}

QColor TResultsModel::FailedText()
{
    return QColor(0x8b, 0x00, 0x00);
}

QColor TResultsModel::FailedBackground()
{
    return QColor(0xfd, 0xe0, 0xe0);
}

QColor TResultsModel::UnlistedText(const QPalette& palette)
{
    // Halfway between the text and the background, a little towards the text: grey on a light
    // palette and on a dark one alike.
    const QColor text = palette.color(QPalette::Active, QPalette::Text);
    const QColor base = palette.color(QPalette::Active, QPalette::Base);
    // Example: black text on a white base gives (0*6+255*4)/10 = 102 in each channel.
    auto mix = [](int t, int b) { return (t * 6 + b * 4) / 10; };
    return QColor(mix(text.red(), base.red()), mix(text.green(), base.green()), mix(text.blue(), base.blue()));
}
