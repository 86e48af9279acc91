#include "ui/TResultsGrid.h"

#include <QHeaderView>
#include <QItemSelectionModel>

TResultsGrid::TResultsGrid(QWidget* parent) : QTableView(parent), fModel(new TResultsModel(this))
{
    setModel(fModel);
    // Scrolling to the current row is done by SetRow, and only while the view is painted: a
    // burst of rows scrolls once when painting resumes (ScrollToCurrent), not once per row.
    setAutoScroll(false);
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
    return fModel->Row(row - 1).at(std::size_t(col));
}

void TResultsGrid::SetCells(int col, int row, const QString& text)
{
    if (row == 0)
        fModel->SetHeader(col, text);
    else
        fModel->SetCell(row - 1, col, text);
}

void TResultsGrid::SetRowCells(int row, const TResultsModel::TRow& cells)
{
    fModel->SetRow(row - 1, cells);
}

int TResultsGrid::Row() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() + 1 : 0;
}

void TResultsGrid::SetRow(int row)
{
    const QModelIndex current = currentIndex();
    const int column = current.isValid() ? current.column() : 0;
    const QModelIndex target = fModel->index(row - 1, column);
    if (!target.isValid() || target == current)
        return;
    selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect);
    if (updatesEnabled())
        scrollTo(target);
}

void TResultsGrid::ScrollToCurrent()
{
    if (currentIndex().isValid())
        scrollTo(currentIndex());
}
