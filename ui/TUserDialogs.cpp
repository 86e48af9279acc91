#include "ui/TUserDialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

namespace {

void ShowBox(QWidget* owner, QMessageBox::Icon icon, const QString& caption, const QString& text)
{
    // Messages separate their lines with CR LF; a label breaks lines at LF alone.
    QString shown = text;
    shown.replace(u"\r\n"_qs, u"\n"_qs);
    QMessageBox box(icon, caption, shown, QMessageBox::Ok, owner);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace

void TUserDialogs::Information(QWidget* owner, const QString& text)
{
    ShowBox(owner, QMessageBox::Information, QStringLiteral("情報"), text);
}

void TUserDialogs::Error(QWidget* owner, const QString& message)
{
    ShowBox(owner, QMessageBox::Critical, QApplication::applicationDisplayName(), message);
}

QString TUserDialogs::ChooseSaveFile(QFileDialog* dialog)
{
    if (dialog->exec() != QDialog::Accepted)
        return {};
    return dialog->selectedFiles().value(0);
}
