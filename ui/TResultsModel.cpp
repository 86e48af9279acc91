#include "ui/TResultsModel.h"

#include "app/PackedText.h"
#include "app/VisibleText.h"

namespace {

// A cell is drawn on one line: line breaks in a page title show as blanks.
QString OneLine(const QString& text)
{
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
    if (row.Url.isEmpty() && row.LastMod.isEmpty() && row.Title.isEmpty())
        return packed;
    quint64 date = 0;
    packed.PackedDate = PackDate(row.LastMod, date);
    const qsizetype size = PutSize(row.Url) + (packed.PackedDate ? kPackedDateSize : PutSize(row.LastMod))
                           + PutSize(row.Title);
    packed.Texts = std::make_unique_for_overwrite<char[]>(size_t(size));
    char* out = Put(packed.Texts.get(), row.Url);
    if (packed.PackedDate) {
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
    for (int column = 0;; ++column) {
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
    if (r.Failed)
        return kErr;
    switch (column) {
    case 1: return DisplayPriority(r.Priority);
    case 2: return Text(r, 1);
    default: return Text(r, 2);
    }
}

QVariant TResultsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= fShown || index.column() >= kColumns)
        return {};
    switch (role) {
    // What is shown never reorders itself: a bidirectional control in a title (or a URL) is shown
    // as "\u202e". The edit role keeps the text as it came.
    case Qt::DisplayRole:
        return VisibleText::WithVisibleBidi(OneLine(Cell(index.row(), index.column())));
    case Qt::ToolTipRole:
        return VisibleText::WithVisibleBidi(Cell(index.row(), index.column()));
    case Qt::EditRole:
        return Cell(index.row(), index.column());
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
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
    if (count < fShown) {
        beginRemoveRows(QModelIndex(), count, fShown - 1);
        fRows.resize(size_t(count));
        fShown = count;
        endRemoveRows();
        return;
    }
    fRows.resize(size_t(count));
}

void TResultsModel::SetRow(int row, const TResultRow& cells)
{
    fRows.at(size_t(row)) = Pack(cells);
    if (row < fShown)
        emit dataChanged(index(row, 0), index(row, kColumns - 1));
}

void TResultsModel::Flush()
{
    const int count = int(fRows.size());
    if (count <= fShown)
        return;
    beginInsertRows(QModelIndex(), fShown, count - 1);
    fShown = count;
    endInsertRows();
}
