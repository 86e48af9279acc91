// Lintrove: builds the sitemap of a web site from a crawl that starts at a URL the user types.
#include "crawl/TThread.h"
#include "ui/TForm1.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <csignal>

int main(int argc, char* argv[])
{
    // The window is laid out in pixels at 96 dpi and is not rescaled for denser screens.
    if (!qEnvironmentVariableIsSet("QT_ENABLE_HIGHDPI_SCALING"))
        qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    // A file-size limit must fail the save with a message, not end the process.
    std::signal(SIGXFSZ, SIG_IGN);

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lintrove"));
    // The interface is Japanese, so the save dialog and the boxes' buttons are too.
    QTranslator qtbase;
    if (qtbase.load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtbase);

    int result = 0;
    {
        TForm1 Form1;
        Form1.show();
        result = app.exec();
    } // destroying the window withdraws it from its workers and stops them
    // Workers still fetching are cancelled and waited for, so the process never ends under one.
    TThread::ShutdownAll();
    return result;
}
