#include "ui/TResultsGrid.h"

#include <QHeaderView>
#include <QItemSelectionModel>

TResultsGrid::TResultsGrid(QWidget* parent) : QTableView(parent), fModel(new TResultsModel(this))
{
    setModel(fModel);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setShowGrid(true);
    setWordWrap(false);
    setTextElideMode(Qt::ElideNone);
    setCornerButtonEnabled(false);
    setTabKeyNavigation(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);

    // Uniform rows: no per-row measuring, whatever the number of rows.
    QHeaderView* rows = verticalHeader();
    rows->hide();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setMinimumSectionSize(1);
    rows->setDefaultSectionSize(kRowHeight);

    QHeaderView* columns = horizontalHeader();
    columns->setSectionResizeMode(QHeaderView::Interactive);
    columns->setStretchLastSection(false);
    columns->setSectionsClickable(false);
    columns->setHighlightSections(false);
    columns->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    columns->setFixedHeight(kRowHeight);
}

void TResultsGrid::SetFonts(const QFont& cells, const QFont& header)
{
    setFont(cells);
    horizontalHeader()->setFont(header);
}

void TResultsGrid::SetRowCount(int count)
{
    fModel->SetCount(std::max(count, 1) - 1);
}

QString TResultsGrid::Cells(int col, int row) const
{
    if (row == 0)
        return fModel->Header(col);
    return fModel->Cell(row - 1, col);
}

void TResultsGrid::SetCells(int col, int row, const QString& text)
{
    Q_ASSERT(row == 0);
    if (row == 0)
        fModel->SetHeader(col, text);
}

void TResultsGrid::SetRowCells(int row, const TResultRow& cells)
{
    fModel->SetRow(row - 1, cells);
}

int TResultsGrid::Row() const
{
    if (fPendingRow > 0)
        return fPendingRow;
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() + 1 : 0;
}

void TResultsGrid::SetRow(int row)
{
    // Moving the current cell costs the view tens of microseconds: it is done in Flush(), once,
    // for the last row asked for.
    fPendingRow = row;
}

void TResultsGrid::Flush()
{
    fModel->Flush();
    const int row = fPendingRow;
    fPendingRow = 0;
    if (row <= 0)
        return;
    const QModelIndex current = currentIndex();
    const int column = current.isValid() ? current.column() : 0;
    const QModelIndex target = fModel->index(row - 1, column);
    if (!target.isValid())
        return;
    if (target != current)
        selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect);
    scrollTo(target);
}
