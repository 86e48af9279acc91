#include "ui/TResultsModel.h"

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

QString TResultsModel::Cell(int row, int column) const
{
    const TResultRow& r = fRows.at(size_t(row));
    if (column == 0)
        return r.Url;
    if (r.Failed)
        return kErr;
    switch (column) {
    case 1: return DisplayPriority(r.Priority);
    case 2: return r.LastMod;
    default: return r.Title;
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
    fRows.at(size_t(row)) = cells;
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
