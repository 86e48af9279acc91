/*
 * A combo box bound to the results grid's model. Its three items carry the TFilter values as ints,
 * and choosing one sets the model's filter. Each item's text shows the matching row count and is
 * rewritten whenever the model emits CountsChanged.
 */
#include "ui/TRowFilterBox.h"

#include "ui/TResultsGrid.h"

TRowFilterBox::TRowFilterBox(QWidget* parent, TResultsGrid* grid) : QComboBox(parent), fGrid(grid)
{
    setObjectName(QStringLiteral("RowFilter"));
    QFont face = font();
    face.setPixelSize(13);
    setFont(face);
    // The check boxes end at x = 553; 詳細設定… and レポートを保存… are below.
    setGeometry(558, 4, 222, 26);
    // Outside the window's tab order, which stays as it was.
    setFocusPolicy(Qt::ClickFocus);
    setToolTip(tr("一覧に表示する行"));
    using F = TResultsModel::TFilter;
    // Items start with empty text. Their indices 0 to 2 are what setItemData and ShowCounts
    // address, so the order must stay All, Failed, Unlisted.
    addItem(QString(), QVariant::fromValue(int(F::All)));
    addItem(QString(), QVariant::fromValue(int(F::Failed)));
    addItem(QString(), QVariant::fromValue(int(F::Unlisted)));
    setItemData(1, tr("取得に失敗したページ"), Qt::ToolTipRole);
    setItemData(2, tr("サイトマップに載せないページ（noindex、robots.txt など）"), Qt::ToolTipRole);
    ShowCounts();
    connect(fGrid->Model(), &TResultsModel::CountsChanged, this, &TRowFilterBox::ShowCounts);
    connect(this, &QComboBox::currentIndexChanged, this,
            [this](int index) { fGrid->Model()->SetFilter(F(itemData(index).toInt())); });
}

void TRowFilterBox::ShowCounts()
{
    const TResultsModel* model = fGrid->Model();
    setItemText(0, tr("すべて（%1）").arg(model->Count()));
    setItemText(1, tr("エラー（%1）").arg(model->FailedCount()));
    setItemText(2, tr("対象外（%1）").arg(model->UnlistedCount()));
}
