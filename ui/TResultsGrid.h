#pragma once
// The results grid: a fixed header row over four text columns, addressed like a string grid
// (row 0 is the header, rows 1 and on hold the data). Read-only; cells can be selected in ranges
// and columns resized by dragging their borders. Width the grid gains beyond its designed width
// goes to the title column. Its context menu copies rows' URLs and opens one in the browser.
#include "ui/TResultsModel.h"

#include <QTableView>
#include <functional>

class QMenu;
class QUrl;

class TResultsGrid : public QTableView {
    Q_OBJECT

public:
    static constexpr int kRowHeight = 24;

    explicit TResultsGrid(QWidget* parent = nullptr);

    TResultsModel* Model() const { return fModel; }

    int ColCount() const { return TResultsModel::kColumns; }
    // Rows including the header row; at least 1.
    int RowCount() const { return fModel->Count() + 1; }
    void SetRowCount(int count);

    // The text a cell shows; row 0 is the header.
    QString Cells(int col, int row) const;
    // Header texts (row 0).
    void SetCells(int col, int row, const QString& text);
    void SetRowCells(int row, const TResultRow& cells);

    int ColWidths(int col) const { return columnWidth(col); }
    void SetColWidths(int col, int width) { setColumnWidth(col, width); }

    // The current row (0 when there is none) and making a row current: the selection collapses
    // to the cell in the current column, and the view scrolls it into sight.
    int Row() const;
    void SetRow(int row);
    // Shows the rows added since the last call and makes the row last given to SetRow current,
    // scrolling to it: the owner calls it once per repaint while rows pour in.
    void Flush();

    // Sets the font of the cells and the font of the header row.
    void SetFonts(const QFont& cells, const QFont& header);

    // The context menu for the row under pos (viewport coordinates): "URLをコピー" (the selected
    // rows' URLs when that row is among them, else its own), "ブラウザで開く" (http and https only).
    // Null where no row is. The caller owns it.
    QMenu* ContextMenu(const QPoint& pos);
    // Who opens a URL in the desktop's browser (QDesktopServices::openUrl unless replaced).
    using TOpener = std::function<bool(const QUrl&)>;
    void SetOpener(TOpener opener) { fOpener = std::move(opener); }
    // The URL a row (1-based) opens in the browser; invalid unless it is an http or https URL.
    QUrl BrowserUrl(int row) const;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    static constexpr int kDesignedWidth = 784; // the window's grid as laid out
    static constexpr int kTitleColumn = 3;

    TResultsModel* fModel;
    int fPendingRow = 0; // asked for by SetRow, not yet made current
    int fGivenToTitle = 0; // width beyond the designed one, added to the title column
    TOpener fOpener;
};
