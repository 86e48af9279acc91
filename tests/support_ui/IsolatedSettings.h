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

// The next window starts as on its first run: nothing of the window's own state ("window/": the
// start URL, the proxy boxes, the size, the save folder ...) is remembered. The crawl's settings
// ("crawl/") are left as they are.
inline void ForgetWindowState()
{
    IsolateSettings();
    QSettings store(QStringLiteral("Lintrove"), QStringLiteral("Lintrove"));
    store.remove(QStringLiteral("window"));
    store.sync();
}
