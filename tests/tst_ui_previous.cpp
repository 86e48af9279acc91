// The window's "前回の探索を使う": a state per start URL in the user's data folder, as
// lintrove-crawl --state keeps one. A second crawl asks only conditionally and gives the same rows
// and file; an interrupted crawl is offered to be resumed and then gives what an uninterrupted one
// gives; a state that cannot be used is told naming its file, and the window stays idle; with the
// setting off nothing is written to the data folder.
#include "support/ToolOutput.h"
#include "support_ui/OnNextModal.h"
#include "support_ui/WindowUnderTest.h"
#include "ui/TCrawlSettingsDialog.h"
#include "ui/TPreviousCrawl.h"
#include "ui/TReportButton.h"
#include "ui/TSettingsButton.h"
#include "ui/TWindowSettings.h"

#include <QtTest>
#include <QtWidgets>

#include <sqlite3.h>

#include <csignal>
#include <sys/resource.h>

namespace {

const QString kWayOut = u"詳細設定の「前回の探索を使う」をオフにすると、前回の探索を使わずに探索できます。"_qs;

QString Program(const QString& name)
{
    return qEnvironmentVariable("LINTROVE_BIN_DIR") + u'/' + name;
}

// Pages that answer with validators: the top links to p0, each page to the next two and one
// further on, so the table grows as the crawl goes.
void BuildSite(TestServer& server, int pages, int delayMs = 0)
{
    server.Page("/", "<title>Top</title><a href=\"p0.html\">p0</a>");
    for (int k = 0; k < pages; ++k) {
        std::string html = "<title>page " + std::to_string(k) + "</title>";
        for (int next : {k + 1, k + 2, (k * 7) % pages})
            if (next < pages)
                html += "<a href=\"/p" + std::to_string(next) + ".html\">n</a>";
        server.Route("/p" + std::to_string(k) + ".html",
                     TestRoute{200, {{"ETag", "\"v1-" + std::to_string(k) + "\""}, {"Last-Modified", "Tue, 15 Nov 1994 08:12:31 GMT"}},
                               html, "text/html", delayMs});
    }
}

// The settings the next window starts with.
void KeepSettings(bool previousCrawl, const TCrawlSettings& settings = TCrawlSettings())
{
    IsolateSettings();
    TWindowSettings::Save(settings, previousCrawl);
}

QList<QStringList> GridRows(const TResultsGrid* grid)
{
    QList<QStringList> rows;
    for (int row = 1; row < grid->RowCount(); ++row)
        rows << RowCells(grid, row);
    return rows;
}

int Gets(const TestServer& server)
{
    int count = 0;
    for (const TestRequest& r : server.Requests())
        count += r.method == "GET";
    return count;
}

// Saves the sitemap (or the report) of what the window shows; its bytes.
QByteArray Saved(WindowUnderTest& w, QPushButton* button, const QString& path)
{
    w.dialogs->savePath = path;
    button->click();
    return readFile(path);
}

// The crawl has ended and the window has taken its end.
bool Idle(const WindowUnderTest& w)
{
    return !w->IsStart && !w->Checking() && w->Button1->text() == kStartCaption && (!w->t || w->t->Finished());
}

// No crawl holds the state's file: the window lets go of it once it has taken the crawl's end.
bool Unlocked(const QString& path)
{
    sqlite3* db = nullptr;
    const bool opened = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
    const bool free = opened && sqlite3_exec(db, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return free;
}

} // namespace

class TstUiPrevious : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void offByDefault();
    void keptBetweenRuns();
    void secondCrawlAsksConditionally();
    void reportAsTheTool();
    void resumeAfterInterruption_data();
    void resumeAfterInterruption();
    void unusableState_data();
    void unusableState();
    void failedWriteKeepsThePreviousState();

private:
    QTemporaryDir fData; // the user's data folder
};

void TstUiPrevious::initTestCase()
{
    QApplication::setApplicationName(u"Lintrove"_qs);
    QLocale::setDefault(QLocale::c());
    qputenv("XDG_DATA_HOME", QFile::encodeName(fData.path()));
    QVERIFY(TPreviousCrawl::Folder().startsWith(fData.path() + u'/'));
    IsolateSettings();
}

void TstUiPrevious::init()
{
    QDir(fData.path()).removeRecursively();
    QVERIFY(QDir().mkpath(fData.path()));
    QSettings(u"Lintrove"_qs, u"Lintrove"_qs).remove(u"crawl"_qs);
}

// Off unless chosen: a crawl writes nothing to the data folder, and its report is as before.
void TstUiPrevious::offByDefault()
{
    TestServer server;
    BuildSite(server, 5);
    QTemporaryDir dir;
    WindowUnderTest w;
    QVERIFY(!w->B_Settings->UsesPreviousCrawl());
    w.Start(server.Url());
    QTRY_COMPARE(w.dialogs->infos, QStringList{kCompleted});
    QVERIFY(Saved(w, w->B_Report, dir.filePath(u"r.csv"_qs))
                .startsWith("url,status,error,final_url,referrer,depth,listed,reason,title\r\n"));
    QCOMPARE(QDir(fData.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    QCOMPARE(QSettings(u"Lintrove"_qs, u"Lintrove"_qs).allKeys().filter(u"crawl/"_qs), QStringList());
}

// Chosen in the dialog, kept between runs (as the only key), and back off with 既定に戻す.
void TstUiPrevious::keptBetweenRuns()
{
    bool wasOff = false;
    {
        WindowUnderTest w;
        OnNextModal([&](QWidget* modal) {
            auto* dialog = qobject_cast<TCrawlSettingsDialog*>(modal);
            auto* box = dialog ? dialog->findChild<QCheckBox*>(u"use-previous-crawl"_qs) : nullptr;
            if (box) {
                wasOff = !box->isChecked();
                box->setChecked(true);
                dialog->OkButton()->click();
            }
            modal->close();
        });
        w->B_Settings->click();
        QVERIFY(wasOff);
        QVERIFY(w->B_Settings->UsesPreviousCrawl());
    }
    QCOMPARE(QSettings(u"Lintrove"_qs, u"Lintrove"_qs).allKeys().filter(u"crawl/"_qs), QStringList{u"crawl/use-previous-crawl"_qs});
    WindowUnderTest w;
    QVERIFY(w->B_Settings->UsesPreviousCrawl());
    bool shown = false;
    bool restored = false;
    OnNextModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<TCrawlSettingsDialog*>(modal);
        auto* box = dialog ? dialog->findChild<QCheckBox*>(u"use-previous-crawl"_qs) : nullptr;
        if (box) {
            shown = box->isChecked();
            dialog->RestoreDefaults();
            restored = !box->isChecked();
            dialog->OkButton()->click();
        }
        modal->close();
    });
    w->B_Settings->click();
    QVERIFY(shown);
    QVERIFY(restored);
    QVERIFY(!w->B_Settings->UsesPreviousCrawl());
    QCOMPARE(QSettings(u"Lintrove"_qs, u"Lintrove"_qs).allKeys().filter(u"crawl/"_qs), QStringList());
}

// The second crawl of a URL sends only conditional requests (304: the kept row is used), and its
// rows and file are the first one's.
void TstUiPrevious::secondCrawlAsksConditionally()
{
    constexpr int kPages = 40;
    TestServer server;
    BuildSite(server, kPages);
    server.AnswerConditionals(true);
    QTemporaryDir dir;
    KeepSettings(true);
    WindowUnderTest w;
    w.Start(server.Url());
    QTRY_COMPARE(w.dialogs->infos, QStringList{kCompleted});
    const QList<QStringList> firstRows = GridRows(w.Grid());
    QCOMPARE(firstRows.size(), kPages + 1);
    const QByteArray firstSitemap = Saved(w, w->Button2, dir.filePath(u"first.xml"_qs));
    QVERIFY(QFileInfo(TPreviousCrawl::StatePath(server.Url())).size() > 0);

    const size_t before = server.Requests().size();
    w.Start(server.Url());
    QTRY_COMPARE(w.dialogs->infos.size(), 3);
    QCOMPARE(w.dialogs->infos.constLast(), kCompleted);
    QCOMPARE(GridRows(w.Grid()), firstRows);
    QCOMPARE(Saved(w, w->Button2, dir.filePath(u"second.xml"_qs)), firstSitemap);
    const std::vector<TestRequest> requests = server.Requests();
    int conditional = 0;
    for (size_t i = before; i < requests.size(); ++i) {
        const TestRequest& r = requests[i];
        if (r.method != "GET" || r.path == "/")
            continue; // the start URL's check, and the top page, which has no validators
        QVERIFY2(r.headers.count("if-none-match") && r.headers.count("if-modified-since"), r.path.c_str());
        ++conditional;
    }
    QCOMPARE(conditional, kPages);
    QCOMPARE(w.dialogs->resumeQuestions, QStringList());
    QCOMPARE(w.dialogs->errors, QStringList());
    // One file for the URL, in the data folder.
    QCOMPARE(QDir(TPreviousCrawl::Folder()).entryList({u"*.sqlite"_qs}).size(), 1);
}

// The report says how each row compares with the previous crawl, with the rows it did not find
// last: the bytes lintrove-crawl --state --report writes for the same two crawls.
void TstUiPrevious::reportAsTheTool()
{
    TestServer server;
    server.Page("/", "<title>Top</title><a href=\"a.html\">a</a><a href=\"b.html\">b</a><a href=\"c.html\">c</a>");
    server.Page("/a.html", "<title>A</title>");
    server.Page("/b.html", "<title>B</title>");
    server.Page("/c.html", "<title>C</title>");
    server.Page("/d.html", "<title>D</title>");
    QTemporaryDir dir;
    const QString toolReport = dir.filePath(u"tool.csv"_qs);
    const QStringList toolArgs{u"-q"_qs, u"--report"_qs, toolReport, u"--state"_qs, dir.filePath(u"tool.sqlite"_qs),
                               server.Url()};
    KeepSettings(true);
    WindowUnderTest w;
    const auto crawlBoth = [&](int crawl) {
        w.Start(server.Url());
        QTRY_COMPARE(w.dialogs->infos.size(), 2 * crawl - 1);
        QProcess tool;
        tool.start(Program(u"lintrove-crawl"_qs), toolArgs);
        QVERIFY(tool.waitForFinished(60000));
        QCOMPARE(tool.exitCode(), 0);
        QCOMPARE(Saved(w, w->B_Report, dir.filePath(u"window.csv"_qs)), readFile(toolReport));
    };
    crawlBoth(1);
    QVERIFY(readFile(toolReport).startsWith("url,status,error,final_url,referrer,depth,listed,reason,title,change\r\n"));
    // c.html is no longer linked, d.html is; b.html says something else.
    server.Page("/", "<title>Top</title><a href=\"a.html\">a</a><a href=\"b.html\">b</a><a href=\"d.html\">d</a>");
    server.Page("/b.html", "<title>B</title><p>more</p>");
    crawlBoth(2);
    const QByteArray report = readFile(toolReport);
    for (const char* line : {",unchanged\r\n", ",changed\r\n", "d.html,", ",new\r\n", ",gone\r\n"})
        QVERIFY2(report.contains(line), report.constData());
    QVERIFY(report.endsWith(",C,gone\r\n"));
    QCOMPARE(w.dialogs->errors, QStringList());
}

void TstUiPrevious::resumeAfterInterruption_data()
{
    using A = TUserDialogs::TResumeAnswer;
    QTest::addColumn<bool>("closed"); // the window was closed (else the crawl stopped)
    QTest::addColumn<int>("answer");
    QTest::newRow("stopped, resumed") << false << int(A::Resume);
    QTest::newRow("window closed, resumed") << true << int(A::Resume);
    QTest::newRow("stopped, started over") << false << int(A::Restart);
    QTest::newRow("stopped, not now") << false << int(A::Cancel);
}

// A crawl stopped (or cut short by closing the window) leaves its state resumable: the next start
// offers "途中から再開", and resuming fetches only what was left and gives the rows and file of an
// uninterrupted crawl. "最初から" fetches everything again; cancelling starts nothing.
void TstUiPrevious::resumeAfterInterruption()
{
    using A = TUserDialogs::TResumeAnswer;
    QFETCH(bool, closed);
    QFETCH(int, answer);
    constexpr int kPages = 80;
    TestServer server;
    BuildSite(server, kPages);
    const Gate gate = NewGate();
    GatedPage(server, "/p74.html", "<title>Slow</title>", gate);
    QTemporaryDir dir;
    KeepSettings(true);

    auto w = std::make_unique<WindowUnderTest>();
    (*w).Start(server.Url());
    QTRY_COMPARE_WITH_TIMEOUT(server.Count("GET", "/p74.html"), 1, 30000);
    QTRY_VERIFY((*w).Running());
    if (closed) {
        w.reset(); // the crawl in flight is abandoned
        gate->store(true);
    } else {
        (*w)->Button1->click(); // stop: the row in flight still comes
        gate->store(true);
        QVERIFY(RunUntil([&] { return Unlocked(TPreviousCrawl::StatePath(server.Url())); }));
        QVERIFY(Idle(*w));
    }
    const int stoppedGets = Gets(server);
    QVERIFY(stoppedGets < kPages);
    if (!w)
        w = std::make_unique<WindowUnderTest>(quickSettings(), WindowUnderTest::TState::Remembered);
    WindowUnderTest& again = *w;
    const int rowsBefore = again.Grid()->RowCount() - 1;
    again.dialogs->resumeAnswer = A(answer);
    again.Start(server.Url());
    QCOMPARE(again.dialogs->resumeQuestions.size(), 1);
    const QString question = again.dialogs->resumeQuestions.constFirst();
    const QRegularExpressionMatch counted = QRegularExpression(u"、(\\d+)ページを処理したところで中断しています"_qs).match(question);
    QVERIFY2(question.startsWith(u"前回の "_qs + server.Url() + u" の探索は"_qs) && counted.hasMatch(), qPrintable(question));
    // The state keeps every row the crawl processed: those the window showed, and those a stop
    // left waiting to be shown.
    QVERIFY2(counted.captured(1).toInt() >= rowsBefore, qPrintable(question));

    if (A(answer) == A::Cancel) {
        QVERIFY(Idle(again));
        QCOMPARE(again.Grid()->RowCount() - 1, rowsBefore); // the stopped crawl's rows stay
        QCoreApplication::processEvents();
        QCOMPARE(Gets(server), stoppedGets);
        // Still there to be resumed.
        again.Start(server.Url());
        QCOMPARE(again.dialogs->resumeQuestions.size(), 2);
        QCOMPARE(again.dialogs->resumeQuestions.constLast(), question);
        QCOMPARE(Gets(server), stoppedGets);
        return;
    }
    QTRY_VERIFY_WITH_TIMEOUT(!again.dialogs->infos.isEmpty(), 30000);
    QCOMPARE(again.dialogs->infos, QStringList{kCompleted});
    const QList<QStringList> rows = GridRows(again.Grid());
    const QByteArray sitemap = Saved(again, again->Button2, dir.filePath(u"resumed.xml"_qs));
    const int crawlGets = Gets(server) - stoppedGets;
    QCOMPARE(again.dialogs->errors, QStringList());
    // Resumed, the rows kept are not fetched again; from the start, every page is.
    QCOMPARE(crawlGets, kPages + 1 - (A(answer) == A::Resume ? counted.captured(1).toInt() : 0));
    w.reset();

    // An uninterrupted crawl, without a state.
    KeepSettings(false);
    WindowUnderTest whole;
    whole.Start(server.Url());
    QTRY_COMPARE_WITH_TIMEOUT(whole.dialogs->infos, QStringList{kCompleted}, 30000);
    QCOMPARE(rows.size(), kPages + 1);
    QCOMPARE(GridRows(whole.Grid()), rows);
    QCOMPARE(Saved(whole, whole->Button2, dir.filePath(u"whole.xml"_qs)), sitemap);
}

void TstUiPrevious::unusableState_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("words");
    QTest::newRow("not a database") << u"garbage"_qs << u"は壊れているか、データベースではありません"_qs;
    QTest::newRow("another program's database") << u"foreign"_qs << u"は Lintrove の探索の状態ではありません"_qs;
    QTest::newRow("a newer version") << u"newer"_qs << u"は新しいバージョンの Lintrove が書いたものです（ファイルの版 99）"_qs;
    QTest::newRow("in use by another crawl") << u"locked"_qs << u"は別の探索が使用中です"_qs;
    QTest::newRow("kept with another depth") << u"other depth"_qs
                                             << u"は、詳細設定の「リンクの深さの上限」が今とは異なる探索のものです"_qs;
}

// A state the tool would refuse is told in a box that names its file and the way out; no crawl
// starts, the window stays idle, and the file is left as it was.
void TstUiPrevious::unusableState()
{
    QFETCH(QString, kind);
    QFETCH(QString, words);
    TestServer server;
    BuildSite(server, 5);
    const QString state = TPreviousCrawl::StatePath(server.Url());
    QVERIFY(QDir().mkpath(TPreviousCrawl::Folder()));
    KeepSettings(true);
    if (kind == u"garbage") {
        QFile file(state);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(8192, 'x'));
    } else if (kind == u"foreign") {
        sqlite3* db = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(state).constData(), &db), SQLITE_OK);
        QCOMPARE(sqlite3_exec(db, "CREATE TABLE notes(text TEXT)", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    } else {
        WindowUnderTest w;
        w.Start(server.Url());
        QTRY_COMPARE(w.dialogs->infos, QStringList{kCompleted});
    }
    sqlite3* held = nullptr;
    if (kind == u"newer" || kind == u"locked") {
        QCOMPARE(sqlite3_open(QFile::encodeName(state).constData(), &held), SQLITE_OK);
        const char* sql = kind == u"newer" ? "UPDATE meta SET value = '99' WHERE key = 'schema'"
                                           : "PRAGMA locking_mode=EXCLUSIVE; BEGIN IMMEDIATE; UPDATE meta SET value = value";
        QCOMPARE(sqlite3_exec(held, sql, nullptr, nullptr, nullptr), SQLITE_OK);
        if (kind == u"newer") {
            sqlite3_close(held);
            held = nullptr;
        }
    }
    if (kind == u"other depth") {
        TCrawlSettings settings;
        QVERIFY(!settings.Set(TSettingId::MaxDepth, 2).IsProblem());
        KeepSettings(true, settings);
    }
    // Not read while locked: closing any descriptor of the file would drop this process's lock.
    const QByteArray before = held ? QByteArray() : readFile(state);
    const size_t requests = server.Requests().size();

    WindowUnderTest w;
    w.Start(server.Url());
    const QStringList errors = w.dialogs->errors;
    const bool idle = Idle(w) && !w->t;
    QCoreApplication::processEvents();
    sqlite3_close(held);
    QCOMPARE(errors.size(), 1);
    const QString error = errors.constFirst();
    QVERIFY2(error.contains(u"\""_qs + state + u"\""_qs) && error.contains(words) && error.endsWith(u"\r\n"_qs + kWayOut),
             qPrintable(error));
    QVERIFY(idle);
    QCOMPARE(w.dialogs->infos, QStringList());
    QCOMPARE(w.dialogs->resumeQuestions, QStringList());
    QCOMPARE(server.Requests().size(), requests);
    if (!held)
        QCOMPARE(readFile(state), before);
}

// A crawl whose state cannot grow (a full disk: writes past a size fail) ends early with a box
// that names the file; the finished crawl kept before is still there, and the next crawl asks
// for its pages conditionally.
void TstUiPrevious::failedWriteKeepsThePreviousState()
{
    constexpr int kPages = 200;
    TestServer server;
    BuildSite(server, kPages);
    server.AnswerConditionals(true);
    KeepSettings(true);
    WindowUnderTest w;
    w.Start(server.Url());
    QTRY_COMPARE_WITH_TIMEOUT(w.dialogs->infos, QStringList{kCompleted}, 30000);
    const QString state = TPreviousCrawl::StatePath(server.Url());
    const qint64 size = QFileInfo(state).size() + QFileInfo(state + u"-wal"_qs).size();
    QVERIFY(size > 0);

    // The limit lets the state open and its first rows go in: a new crawl's rows take about as
    // much as the previous crawl's, which is what the file holds.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit unlimited{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &unlimited), 0);
    rlimit limited = unlimited;
    limited.rlim_cur = rlim_t(size / 2);
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);
    // A row a batch: the first ones are committed (there is something to resume) and one of the
    // next few fails; the pages come slowly enough that the crawl is still going then.
    qputenv("LINTROVE_TEST_STATE_BATCH_ROWS", "1");
    BuildSite(server, kPages, 10);
    w.Start(server.Url());
    const bool ended = RunUntil([&] { return w.dialogs->infos.size() == 2 && Idle(w); }, 30000);
    qunsetenv("LINTROVE_TEST_STATE_BATCH_ROWS");
    BuildSite(server, kPages);
    setrlimit(RLIMIT_FSIZE, &unlimited);
    std::signal(SIGXFSZ, previousHandler);
    QVERIFY(ended);
    QCOMPARE(w.dialogs->infos.constLast(), u"探索が途中で終了しました\r\nsitemap.xmlの出力が可能です"_qs);
    QCOMPARE(w.dialogs->errors.size(), 1);
    QVERIFY2(w.dialogs->errors.constFirst().startsWith(u"探索の状態 \"%1\" に書き込めません。"_qs.arg(state)),
             qPrintable(w.dialogs->errors.constFirst()));

    // The failed crawl can be resumed; from the start, it is crawled beside the finished one.
    const size_t before = server.Requests().size();
    w.dialogs->resumeAnswer = TUserDialogs::TResumeAnswer::Restart;
    w.Start(server.Url());
    QCOMPARE(w.dialogs->resumeQuestions.size(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(w.dialogs->infos.size(), 3, 30000);
    QCOMPARE(w.dialogs->infos.constLast(), kCompleted);
    QCOMPARE(w.dialogs->errors.size(), 1);
    const std::vector<TestRequest> requests = server.Requests();
    int conditional = 0;
    for (size_t i = before; i < requests.size(); ++i)
        conditional += requests[i].headers.count("if-none-match") > 0;
    QCOMPARE(conditional, kPages);
}

QTEST_MAIN(TstUiPrevious)
#include "tst_ui_previous.moc"
