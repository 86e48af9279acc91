#include "ui/TSettingsButton.h"

#include "ui/TCrawlSettingsDialog.h"
#include "ui/TWindowSettings.h"

#include <QKeySequence>

TSettingsButton::TSettingsButton(QWidget* parent)
    : QPushButton(parent), fSettings(TWindowSettings::Load()), fUsesPreviousCrawl(TWindowSettings::LoadUsesPreviousCrawl())
{
    setObjectName(QStringLiteral("B_Settings"));
    setText(tr("詳細設定…"));
    // The check boxes end at x = 553; the grid's filter is above, レポートを保存… beside it.
    QFont face = font();
    face.setPixelSize(13);
    setFont(face);
    setGeometry(558, 32, 92, 24);
    // Outside the window's tab order, which stays as it was; the keyboard opens it with Ctrl+,.
    setFocusPolicy(Qt::ClickFocus);
    setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    setToolTip(tr("探索と保存の詳細な設定（Ctrl+,）"));
    connect(this, &QPushButton::clicked, this, [this] { Open(); });
}

bool TSettingsButton::Open()
{
    TCrawlSettingsDialog dialog(fSettings, window());
    dialog.SetUsesPreviousCrawl(fUsesPreviousCrawl);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    fSettings = dialog.Settings();
    fUsesPreviousCrawl = dialog.UsesPreviousCrawl();
    TWindowSettings::Save(fSettings, fUsesPreviousCrawl);
    return true;
}
