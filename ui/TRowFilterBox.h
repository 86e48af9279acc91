#pragma once
// The grid's filter, in the bottom band above 詳細設定…: all rows, failed rows, or rows not
// listed in the sitemap, each with its count. The counts follow the rows as the grid shows them.
#include <QComboBox>

class TResultsGrid;

class TRowFilterBox : public QComboBox {
    Q_OBJECT

public:
    TRowFilterBox(QWidget* parent, TResultsGrid* grid);

private:
    void ShowCounts();

    TResultsGrid* fGrid;
};
