#pragma once
// Points QSettings at a temporary folder for the rest of the process, so that no test reads the
// user's own settings or leaves any behind.
#include <QSettings>
#include <QTemporaryDir>

inline void IsolateSettings()
{
    static QTemporaryDir dir;
    static const bool done = [] {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
        return true;
    }();
    (void)done;
}
