// Drives the real window through one crawl for the benchmark: sets the start URL box, clicks the
// start button and waits for the completion box, which is answered at once instead of shown.
// Prints "rows <n>" and exits 0 when the crawl completed; 1 otherwise.
//   usage: lintrove-bench-window START_URL       (QT_QPA_PLATFORM=offscreen needs no display)
#include "crawl/TThread.h"
#include "ui/TForm1.h"
#include "ui/TResultsGrid.h"
#include "ui/TUserDialogs.h"

#include <QApplication>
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
        QTimer::singleShot(0, Form1.Button1, &QPushButton::click);
        app.exec();
        std::printf("rows %d\n", Form1.JvStringGrid1->RowCount() - 1);
        if (!dialogs.completed)
            std::fprintf(stderr, "lintrove-bench-window: %s\n", qPrintable(dialogs.last));
        result = dialogs.completed ? 0 : 1;
    }
    TThread::ShutdownAll();
    return result;
}
