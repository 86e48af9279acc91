#include "app/TUserLanguage.h"

#include <QByteArray>
#include <QtGlobal>

bool TUserLanguage::Japanese()
{
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QByteArray value = qgetenv(name);
        if (!value.isEmpty())
            return value == "ja" || value.startsWith("ja_") || value.startsWith("ja.") || value.startsWith("ja@");
    }
    return false;
}
