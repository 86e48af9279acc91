#include "ui/FileErrorText.h"

#include "app/EFileError.h"

QString FileErrorText::ForWindow(const EFileError& e)
{
    if (e.Kind() == EFileError::TKind::Create)
        return QStringLiteral("ファイル \"%1\" を作成できません。%2").arg(e.Path(), e.Cause());
    return QStringLiteral("ストリームへの書き込みエラー");
}
