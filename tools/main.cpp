// lintrove-crawl: the window's crawl without the window, for scripted sitemap builds.
#include "app/TUserLanguage.h"
#include "tools/TCrawlOptions.h"
#include "tools/TCrawlRun.h"
#include "tools/TToolText.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <csignal>
#include <cstdio>
#include <new>

namespace {

// Writes the text as UTF-8 and flushes at once, so the message is out before the process returns.
void Print(FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

} // namespace

int main(int argc, char* argv[])
{
    // A file-size limit must fail the write with a message, not end the process.
    std::signal(SIGXFSZ, SIG_IGN);
    // Nothing here needs GLib's main loop.
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB"))
        qputenv("QT_NO_GLIB", "1");
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("lintrove-crawl"));
    QCoreApplication::setApplicationVersion(QStringLiteral(LINTROVE_VERSION));

    // Both translators live until main returns, because installed translators must outlive their
    // use.
    QTranslator own;
    QTranslator qtbase;
    // Only a Japanese user language loads translations; a translator that fails to load is not
    // installed, so its texts stay English.
    if (TUserLanguage::Japanese()) {
        if (own.load(QStringLiteral(":/i18n/lintrove-crawl_ja.qm")))
            QCoreApplication::installTranslator(&own);
        if (qtbase.load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            QCoreApplication::installTranslator(&qtbase);
    }

    try {
        TCrawlOptions options;
        QString error;
        if (!TCrawlOptions::Parse(QCoreApplication::arguments(), options, error)) {
            Print(stderr, TToolText::tr("lintrove-crawl: %1\nTry 'lintrove-crawl --help'.\n").arg(error));
            // A parse error prints the reason and a hint, then exits with the bad-arguments status
            // before any crawl starts.
            return TCrawlRun::kBadArguments;
        }
        // Help is checked before version, so a command line with both prints only the help.
        if (options.Help) {
            Print(stdout, TCrawlOptions::HelpText());
            return TCrawlRun::kOk;
        }
        if (options.Version) {
            Print(stdout, QStringLiteral("lintrove-crawl %1\n").arg(QCoreApplication::applicationVersion()));
            return TCrawlRun::kOk;
        }
        TCrawlRun run(options);
        return run.Exec();
    } catch (const std::bad_alloc&) {
        TCrawlRun::PrintError(TToolText::tr("out of memory"));
        return TCrawlRun::kFailed;
    }
}
