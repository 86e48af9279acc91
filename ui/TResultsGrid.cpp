/*
 * A table view over TResultsModel that is addressed like a string grid: grid row 0 is the header,
 * and grid row n is model data row n-1. SetRow only records the wanted row. Flush, called once per
 * repaint, shows the rows the model has gathered and then moves the current cell once. Width
 * beyond the designed width goes to the title column, and the context menu acts on the selected
 * rows or on the row under the pointer.
 */
#include "ui/TResultsGrid.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QUrl>

TResultsGrid::TResultsGrid(QWidget* parent)
    : QTableView(parent), fModel(new TResultsModel(this)), fOpener([](const QUrl& url) { return QDesktopServices::openUrl(url); })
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
    // count includes the header row, so 0 and 1 both leave no data rows, and SetRowCount(5) keeps
    // four.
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
    // Only the header is set through cells; data rows go through SetRowCells. A nonzero row is
    // silently ignored where Q_ASSERT is compiled out.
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
    // A row asked for but not yet flushed counts as current, so Row() right after SetRow(7) gives
    // 7.
    if (fPendingRow > 0)
        return fPendingRow;
    const QModelIndex current = currentIndex();
    // The view row is mapped through the filter to a data row, plus one for the header.
    return current.isValid() ? fModel->DataRow(current.row()) + 1 : 0;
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
    // Cleared before the checks below, so a row hidden by the filter is dropped rather than tried
    // again at the next Flush.
    fPendingRow = 0;
    if (row <= 0)
        return;
    const QModelIndex current = currentIndex();
    // Keeps the user's column; with no current cell, the first.
    const int column = current.isValid() ? current.column() : 0;
    const QModelIndex target = fModel->index(fModel->ViewRow(row - 1), column); // hidden by a filter: none
    if (!target.isValid())
        return;
    if (target != current)
        selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect);
    scrollTo(target);
}

void TResultsGrid::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    // Only what the grid gained beyond its designed width moves: the widths the user dragged stay.
    const int given = std::max(0, width() - kDesignedWidth);
    // Example: at 900 wide, 116 goes to the title column; shrinking to 800 takes back 100 and
    // leaves 16 given, whatever the user dragged in between.
    if (given != fGivenToTitle) {
        // The width never drops below 1, even when the user has narrowed the column below what is
        // taken back.
        setColumnWidth(kTitleColumn, std::max(1, columnWidth(kTitleColumn) + given - fGivenToTitle));
        fGivenToTitle = given;
    }
}

QUrl TResultsGrid::BrowserUrl(int row) const
{
    if (row < 1 || row > fModel->Count())
        return QUrl();
    // StrictMode rejects malformed text instead of repairing it. A URL with no host or another
    // scheme gives an invalid result, which disables the menu item.
    const QUrl url(fModel->Cell(row - 1, 0), QUrl::StrictMode);
    const QString scheme = url.scheme();
    if (!url.isValid() || url.host().isEmpty() || (scheme != u"http" && scheme != u"https"))
        return QUrl();
    return url;
}

QMenu* TResultsGrid::ContextMenu(const QPoint& pos)
{
    const QModelIndex under = indexAt(pos);
    if (!under.isValid())
        return nullptr;
    const int row = fModel->DataRow(under.row()) + 1;
    // The selected rows when the menu opens on one of them, else the row under the mouse alone.
    QList<int> rows;
    // Selected indexes come per cell, so a row appears once per selected column. Sorting and
    // unique leave each data row once, in data order.
    for (const QModelIndex& index : selectionModel()->selectedIndexes())
        rows << fModel->DataRow(index.row()) + 1;
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    if (!rows.contains(row))
        rows = {row};
    auto* menu = new QMenu(this);
    QAction* copy = menu->addAction(tr("URLをコピー"));
    copy->setObjectName(QStringLiteral("copyUrl"));
    // rows is captured by value, so the copy acts on the rows as they were when the menu opened.
    connect(copy, &QAction::triggered, this, [this, rows] {
        QStringList urls;
        for (int r : rows)
            urls << fModel->Cell(r - 1, 0);
        QApplication::clipboard()->setText(urls.join(u'\n'));
    });
    QAction* open = menu->addAction(tr("ブラウザで開く"));
    open->setObjectName(QStringLiteral("openUrl"));
    // Opening uses only the row under the pointer, even when several rows are selected.
    const QUrl url = BrowserUrl(row);
    open->setEnabled(url.isValid());
    connect(open, &QAction::triggered, this, [this, url] {
        if (url.isValid() && fOpener)
            fOpener(url);
    });
    return menu;
}

void TResultsGrid::contextMenuEvent(QContextMenuEvent* event)
{
    // From the keyboard, the menu belongs to the current cell.
    QPoint pos = event->pos();
    // A keyboard request carries no useful mouse position, so the centre of the current cell is
    // used instead.
    if (event->reason() == QContextMenuEvent::Keyboard && currentIndex().isValid())
        pos = visualRect(currentIndex()).center();
    QMenu* menu = ContextMenu(pos);
    if (!menu)
        return;
    // Deleted on close, since ContextMenu leaves ownership to the caller and popup returns at
    // once.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(viewport()->mapToGlobal(pos));
}
