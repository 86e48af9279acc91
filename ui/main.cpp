// Lintrove: builds the sitemap of a web site from a crawl that starts at a URL the user types.
//   lintrove [START_URL]   with a start URL, the window opens with it typed in and starts at once
#include "ui/TForm1.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTimer>
#include <QTranslator>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The self-pipe: a signal handler only writes the signal's number, the event loop reads it.
int gSignalPipe[2] = {-1, -1};

extern "C" void OnSignal(int signal)
{
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t n = ::write(gSignalPipe[1], &byte, 1);
    errno = saved;
}

} // namespace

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

    // SIGTERM, SIGINT and SIGHUP close the window as its close box does: the crawl is let go of
    // in order, and the status says which signal ended the program.
    int signalled = 0;
    if (::pipe2(gSignalPipe, O_CLOEXEC | O_NONBLOCK) == 0) {
        auto* notifier = new QSocketNotifier(gSignalPipe[0], QSocketNotifier::Read, &app);
        QObject::connect(notifier, &QSocketNotifier::activated, &app, [&signalled] {
            unsigned char byte = 0;
            while (::read(gSignalPipe[0], &byte, 1) > 0)
                if (!signalled)
                    signalled = byte;
            QApplication::closeAllWindows(); // an open box first, then the window
            QApplication::exit(128 + signalled);
        });
        struct sigaction action {};
        action.sa_handler = OnSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (int sig : {SIGTERM, SIGINT, SIGHUP})
            sigaction(sig, &action, nullptr);
    }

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
