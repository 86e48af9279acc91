#include "ui/TLazyDialog.h"

#include <QtGlobal>

TLazyDialog::TLazyDialog(std::function<void()> make) : fMake(std::move(make)) {}

QFileDialog* TLazyDialog::Get() const
{
    if (!fDialog && fMake)
        fMake();
    Q_ASSERT(fDialog);
    return fDialog;
}
