// lintrove-crawl: the window's crawl without the window, for scripted sitemap builds.
#include "crawl/TThread.h"
#include "tools/TCrawlOptions.h"
#include "tools/TCrawlRun.h"

#include <QCoreApplication>
#include <csignal>
#include <cstdio>

int main(int argc, char* argv[])
{
    // A file-size limit must fail the save with a message, not end the process.
    std::signal(SIGXFSZ, SIG_IGN);
    // Nothing here needs GLib's main loop; Qt's own dispatcher hands each page over faster.
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB"))
        qputenv("QT_NO_GLIB", "1");
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("lintrove-crawl"));

    TCrawlOptions options;
    QString error;
    if (!TCrawlOptions::Parse(QCoreApplication::arguments(), options, error)) {
        const QByteArray text = QStringLiteral("lintrove-crawl: %1\nTry 'lintrove-crawl --help'.\n").arg(error).toUtf8();
        std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
        return TCrawlRun::kBadArguments;
    }
    if (options.Help) {
        const QByteArray text = TCrawlOptions::HelpText().toUtf8();
        std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
        return TCrawlRun::kOk;
    }

    int result = TCrawlRun::kFailed;
    {
        TCrawlRun run(options);
        result = run.Exec();
    }
    // A worker still finishing its last row is waited for, so the process never ends under one.
    TThread::ShutdownAll();
    return result;
}
