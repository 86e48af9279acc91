#include "ui/TResultsModel.h"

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
    return parent.isValid() ? 0 : int(fRows.size());
}

int TResultsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumns;
}

QVariant TResultsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(fRows.size()) || index.column() >= kColumns)
        return {};
    const QString& text = fRows[std::size_t(index.row())][std::size_t(index.column())];
    switch (role) {
    case Qt::DisplayRole:
        return OneLine(text);
    case Qt::EditRole:
    case Qt::ToolTipRole:
        return text;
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
        return fHeader[std::size_t(section)];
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
    fHeader.at(std::size_t(column)) = text;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

void TResultsModel::SetCount(int count)
{
    count = std::max(count, 0);
    const int old = int(fRows.size());
    if (count > old) {
        beginInsertRows(QModelIndex(), old, count - 1);
        fRows.resize(std::size_t(count));
        endInsertRows();
    } else if (count < old) {
        beginRemoveRows(QModelIndex(), count, old - 1);
        fRows.resize(std::size_t(count));
        endRemoveRows();
    }
}

void TResultsModel::SetRow(int row, const TRow& cells)
{
    fRows.at(std::size_t(row)) = cells;
    emit dataChanged(index(row, 0), index(row, kColumns - 1));
}

void TResultsModel::SetCell(int row, int column, const QString& text)
{
    fRows.at(std::size_t(row)).at(std::size_t(column)) = text;
    const QModelIndex i = index(row, column);
    emit dataChanged(i, i);
}
