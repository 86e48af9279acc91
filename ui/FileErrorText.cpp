/*
 * Chooses the window's message for a file error: the path and the system's cause when creating
 * failed, and a fixed text for any other kind.
 */
#include "ui/FileErrorText.h"

#include "app/EFileError.h"

#include <QCoreApplication>

QString FileErrorText::ForWindow(const EFileError& e)
{
    if (e.Kind() == EFileError::TKind::Create)
        return QCoreApplication::translate("FileErrorText", "ファイル \"%1\" を作成できません。%2").arg(e.Path(), e.Cause());
    return QCoreApplication::translate("FileErrorText", "ストリームへの書き込みエラー");
}
