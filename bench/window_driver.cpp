// Drives the real window through one crawl for the benchmark: sets the start URL box, clicks the
// start button and waits for the completion box, which is answered at once instead of shown.
// Prints "rows <n>" and "wall <seconds>" (from the click to the completion box) and exits 0 when
// the crawl completed; 1 otherwise. Closing the window afterwards costs next to nothing: the
// worker has ended, and the process's own wall time stays the crawl's.
//   usage: lintrove-bench-window START_URL       (QT_QPA_PLATFORM=offscreen needs no display)
#include "ui/TForm1.h"
#include "ui/TResultsGrid.h"
#include "ui/TUserDialogs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <cstdio>

namespace {

// Answers every box at once; the completion box ends the run.
class TBenchDialogs : public TUserDialogs {
public:
    void Information(QWidget*, const QString& text) override
    {
        completed = text.startsWith(QStringLiteral("探索が終了しました"));
        last = text;
        seconds = clock.isValid() ? double(clock.nsecsElapsed()) / 1e9 : 0;
        QCoreApplication::exit(completed ? 0 : 1);
    }
    void Error(QWidget*, const QString& message) override
    {
        last = message;
        QCoreApplication::exit(1);
    }
    QString ChooseSaveFile(QFileDialog*) override { return {}; }

    bool completed = false;
    QString last;
    QElapsedTimer clock; // started by the click
    double seconds = 0;
};

} // namespace

int main(int argc, char* argv[])
{
    if (!qEnvironmentVariableIsSet("QT_ENABLE_HIGHDPI_SCALING"))
        qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lintrove"));
    if (argc != 2) {
        std::fprintf(stderr, "usage: lintrove-bench-window START_URL\n");
        return 2;
    }
    int result = 1;
    TBenchDialogs dialogs;
    {
        TForm1 Form1;
        Form1.SetDialogs(&dialogs);
        Form1.show();
        Form1.Edit1->setText(QString::fromLocal8Bit(argv[1]));
        QTimer::singleShot(0, Form1.Button1, [&] {
            dialogs.clock.start();
            Form1.Button1->click();
        });
        app.exec();
        std::printf("rows %d\n", Form1.JvStringGrid1->RowCount() - 1);
        std::printf("wall %.3f\n", dialogs.seconds);
        if (!dialogs.completed)
            std::fprintf(stderr, "lintrove-bench-window: %s\n", qPrintable(dialogs.last));
        result = dialogs.completed ? 0 : 1;
    }
    return result;
}
