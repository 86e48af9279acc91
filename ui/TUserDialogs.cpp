/*
 * Each dialog builds a QMessageBox on the stack with plain-text format, runs it modally with
 * exec() and turns the clicked button into the result, with CR LF turned into LF first. The two
 * questions add three buttons with accept, destructive and reject roles. The first is the default
 * for Enter and the cancel button is the escape button, so pressing Escape yields Cancel.
 */
#include "ui/TUserDialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace {

void ShowBox(QWidget* owner, QMessageBox::Icon icon, const QString& caption, const QString& text)
{
    // Messages separate their lines with CR LF; a label breaks lines at LF alone.
    QString shown = text;
    shown.replace(u"\r\n"_qs, u"\n"_qs);
    QMessageBox box(icon, caption, shown, QMessageBox::Ok, owner);
    // Plain text, so characters such as < or & in a URL or message are shown as typed rather than
    // read as markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace

void TUserDialogs::Information(QWidget* owner, const QString& text)
{
    ShowBox(owner, QMessageBox::Information, tr("情報"), text);
}

void TUserDialogs::Error(QWidget* owner, const QString& message)
{
    ShowBox(owner, QMessageBox::Critical, QApplication::applicationDisplayName(), message);
}

TUserDialogs::TSplitAnswer TUserDialogs::AskSplit(QWidget* owner, const QString& question)
{
    QString shown = question;
    shown.replace(u"\r\n"_qs, u"\n"_qs);
    QMessageBox box(QMessageBox::Question, QApplication::applicationDisplayName(), shown,
                    QMessageBox::NoButton, owner);
    box.setTextFormat(Qt::PlainText);
    QPushButton* split = box.addButton(tr("分割して保存"), QMessageBox::AcceptRole);
    QPushButton* single = box.addButton(tr("1つのファイルに保存"), QMessageBox::DestructiveRole);
    QPushButton* cancel = box.addButton(tr("キャンセル"), QMessageBox::RejectRole);
    box.setDefaultButton(split);
    box.setEscapeButton(cancel);
    box.exec();
    // clickedButton() is compared by pointer. Only the two buttons made here give an answer, and
    // anything else is Cancel.
    if (box.clickedButton() == split)
        return TSplitAnswer::Split;
    if (box.clickedButton() == single)
        return TSplitAnswer::Single;
    return TSplitAnswer::Cancel;
}

TUserDialogs::TResumeAnswer TUserDialogs::AskResume(QWidget* owner, const QString& question)
{
    QString shown = question;
    shown.replace(u"\r\n"_qs, u"\n"_qs);
    QMessageBox box(QMessageBox::Question, QApplication::applicationDisplayName(), shown,
                    QMessageBox::NoButton, owner);
    box.setObjectName(QStringLiteral("ResumeQuestion"));
    box.setTextFormat(Qt::PlainText);
    QPushButton* resume = box.addButton(tr("途中から再開"), QMessageBox::AcceptRole);
    QPushButton* restart = box.addButton(tr("最初から"), QMessageBox::DestructiveRole);
    QPushButton* cancel = box.addButton(tr("キャンセル"), QMessageBox::RejectRole);
    box.setDefaultButton(resume);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == resume)
        return TResumeAnswer::Resume;
    if (box.clickedButton() == restart)
        return TResumeAnswer::Restart;
    return TResumeAnswer::Cancel;
}

QString TUserDialogs::ChooseSaveFile(QFileDialog* dialog)
{
    if (dialog->exec() != QDialog::Accepted)
        return {};
    // value(0) gives empty text when the dialog returns no files.
    return dialog->selectedFiles().value(0);
}
