/*
 * Builds a file dialog only on the first Get(), through the maker given at construction or by
 * SetMaker. MakeSave sets up a save dialog that confirms overwrites and uses the proposed file's
 * suffix as the default.
 */
#include "ui/TLazyDialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QtGlobal>

TLazyDialog::TLazyDialog(std::function<void()> make) : fMake(std::move(make)) {}

QFileDialog* TLazyDialog::Get() const
{
    // The maker must call Set(). If it does not, the assertion below fails in debug builds and a
    // null pointer is returned.
    if (!fDialog && fMake)
        fMake();
    Q_ASSERT(fDialog);
    return fDialog;
}

QFileDialog* TLazyDialog::MakeSave(QWidget* parent, const QString& title, const QString& objectName,
                                   const QString& nameFilter, const QString& fileName)
{
    auto* dialog = new QFileDialog(parent, title);
    dialog->setObjectName(objectName);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilter(nameFilter);
    dialog->setDefaultSuffix(QFileInfo(fileName).suffix());
    dialog->setOption(QFileDialog::DontConfirmOverwrite, false);
    dialog->setSizeGripEnabled(true);
    dialog->selectFile(fileName);
    return dialog;
}
