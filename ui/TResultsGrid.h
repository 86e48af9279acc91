#pragma once
// The results grid: a fixed header row over four text columns, addressed like a string grid
// (row 0 is the header, rows 1 and on hold the data). Read-only; cells can be selected in ranges
// and columns resized by dragging their borders.
#include "ui/TResultsModel.h"

#include <QTableView>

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

private:
    TResultsModel* fModel;
    int fPendingRow = 0; // asked for by SetRow, not yet made current
};
