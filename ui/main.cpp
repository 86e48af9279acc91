// Lintrove: builds the sitemap of a web site from a crawl that starts at a URL the user types.
//   lintrove [START_URL]   with a start URL, the window opens with it typed in and starts at once
#include "app/TSignalPipe.h"
#include "app/TUserLanguage.h"
#include "ui/TForm1.h"
#include "ui/TWindowLanguage.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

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
    // Japanese under a ja_* locale (the window's texts as written), English otherwise, as the
    // tool speaks.
    const TWindowLanguage language(TUserLanguage::Japanese());

    // SIGTERM, SIGINT and SIGHUP close the window as its close box does: the crawl is let go of
    // in order, and the status says which signal ended the program. A signal ignored from the start
    // (nohup) stays ignored, as in the headless tool.
    int signalled = 0;
    TSignalPipe stopSignals([&signalled](int signal) {
        if (!signalled)
            signalled = signal;
        QApplication::closeAllWindows(); // an open box first, then the window
        QApplication::exit(128 + signalled);
    });
    stopSignals.Catch();

    int result = 0;
    {
        TForm1 Form1;
        Form1.show();
        // For tests of the program as a whole: a crawl that starts by itself, as if the URL had
        // been typed and the start button clicked. Users never set it; the window reads nothing
        // else from outside.
        const QString autostart = qEnvironmentVariable("LINTROVE_TEST_START_URL");
        if (!autostart.isEmpty()) {
            Form1.Edit1->setText(autostart);
            QTimer::singleShot(0, Form1.Button1, &QPushButton::click);
        }
        result = app.exec();
    } // destroying the window lets go of its workers: each abandons its work and is waited for
    return signalled ? 128 + signalled : result;
}
