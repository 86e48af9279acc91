#include "ui/TReportButton.h"

#include "app/EFileError.h"
#include "ui/FileErrorText.h"
#include "ui/TResultsGrid.h"
#include "ui/TUserDialogs.h"

#include <QEvent>
#include <QFileDialog>

TReportButton::TReportButton(QWidget* parent, TResultsGrid* grid, QWidget* follows, TUserDialogs* dialogs)
    : QPushButton(parent), fGrid(grid), fFollows(follows), fDialogs(dialogs), fSaveDialog([this] { MakeSaveDialog(); })
{
    setObjectName(QStringLiteral("B_Report"));
    setText(tr("レポートを保存…"));
    QFont face = font();
    face.setPixelSize(13);
    setFont(face);
    setGeometry(654, 32, 126, 24);
    // Outside the window's tab order, which stays as it was.
    setFocusPolicy(Qt::ClickFocus);
    setToolTip(tr("各ページの状態と、サイトマップに載せない理由をCSVファイルに保存します"));

    fFollows->installEventFilter(this);
    Follow();
    connect(this, &QPushButton::clicked, this, &TReportButton::Save);
}

void TReportButton::MakeSaveDialog()
{
    if (fSaveDialog.Made())
        return;
    fSaveDialog.Set(TLazyDialog::MakeSave(window(), tr("レポートの保存"), QStringLiteral("SaveDialogReport"),
                                          tr("CSVファイル (*.csv)"), QStringLiteral("report.csv")));
}

bool TReportButton::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == fFollows && event->type() == QEvent::EnabledChange)
        Follow();
    return QPushButton::eventFilter(watched, event);
}

void TReportButton::Follow()
{
    // The sitemap button is enabled once a crawl has ended or was stopped, and disabled while one
    // runs: the report of the rows shown is then whole.
    setEnabled(fFollows->isEnabled() && fGrid->Model()->Report().Rows() > 0);
}

void TReportButton::Save()
{
    if (fGrid->Model()->Report().Rows() == 0)
        return;
    QFileDialog* dialog = SaveDialog();
    const QString path = fDialogs->ChooseSaveFile(dialog);
    if (path.isEmpty())
        return;
    dialog->selectFile(path); // proposed again at the next save
    try {
        fGrid->Model()->Report().Write(path);
    } catch (const EFileError& e) {
        fDialogs->Error(window(), FileErrorText::ForWindow(e));
        return;
    }
    fDialogs->Information(window(), tr("保存が完了しました"));
}
