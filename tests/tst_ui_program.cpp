// The window as programs: `lintrove` ended by a signal while its crawl waits on the network exits
// with 128 + the signal's number, not a crash; and the window saves the very files that
// `lintrove-crawl` writes for the same site, split into an index and parts too, also as chosen in
// its 詳細設定 (split, limits, base URL, gzip) against the same options of the tool.
#include "support/CrawlRecorder.h"
#include "support/TestServer.h"
#include "support_ui/FakeDialogs.h"
#include "support_ui/WindowUnderTest.h"
#include "ui/TForm1.h"
#include "ui/TWindowSettings.h"

#include <QtTest>
#include <QtWidgets>

#include <csignal>

namespace {

QString Program(const QString& name)
{
    return qEnvironmentVariable("LINTROVE_BIN_DIR") + u'/' + name;
}

// Name and bytes of every file in a folder.
QMap<QString, QByteArray> Files(const QString& dir)
{
    QMap<QString, QByteArray> files;
    for (const QString& name : QDir(dir).entryList(QDir::Files | QDir::Hidden)) {
        QFile file(dir + u'/' + name);
        files[name] = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    }
    return files;
}

// A site with dates, a failed page, a query with "&", a Japanese path and title.
void BuildSite(TestServer& server)
{
    server.Route("/", {200, {{"Last-Modified", "Tue, 15 Nov 1994 08:12:31 GMT"}},
                       "<meta charset=\"utf-8\"><title>トップ</title>"
                       "<a href=\"a.html\">a</a> <a href=\"b/c.html\">c</a> <a href=\"missing.html\">gone</a>"
                       " <a href=\"q.html?x=1&y=2\">q</a> <a href=\"%E6%97%A5%E6%9C%AC/\">j</a>"});
    server.Page("/a.html", "<title>A</title><a href=\"/\">top</a><a href=\"b/c.html\">c</a>");
    server.Route("/b/c.html", {200, {{"Last-Modified", "Sun, 06 Nov 1994 08:49:37 GMT"}}, "<title>C</title>"});
    server.Route("/missing.html", {404, {}, "no"});
    server.Page("/q.html", "<title>Q</title>");
    server.Page("/\xE6\x97\xA5\xE6\x9C\xAC/", "<meta charset=\"utf-8\"><title>日本</title>"); // the path as decoded
}

} // namespace

class TstUiProgram : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void signalEndsTheProgram_data();
    void signalEndsTheProgram();
    void windowAndToolSaveTheSameFiles_data();
    void windowAndToolSaveTheSameFiles();
};

void TstUiProgram::initTestCase()
{
    QApplication::setApplicationName(u"Lintrove"_qs);
    QLocale::setDefault(QLocale::c());
    QVERIFY2(QFileInfo(Program(u"lintrove"_qs)).isExecutable(), qPrintable(Program(u"lintrove"_qs)));
}

void TstUiProgram::signalEndsTheProgram_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<bool>("duringProbe"); // else: during a page's fetch
    QTest::newRow("SIGTERM, fetch in flight") << SIGTERM << false;
    QTest::newRow("SIGHUP, fetch in flight") << SIGHUP << false;
    QTest::newRow("SIGINT, fetch in flight") << SIGINT << false;
    QTest::newRow("SIGTERM, probe waiting") << SIGTERM << true;
    QTest::newRow("SIGHUP, probe waiting") << SIGHUP << true;
}

void TstUiProgram::signalEndsTheProgram()
{
    QFETCH(int, signal);
    QFETCH(bool, duringProbe);
    const Gate gate = NewGate();
    TestServer server;
    server.Page("/", "<a href=\"slow.html\">s</a><a href=\"next.html\">n</a>");
    GatedPage(server, "/slow.html", "<title>slow</title>", gate);
    const auto silent = SilentServer(gate);

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"QT_QPA_PLATFORM"_qs, u"offscreen"_qs);
    QTemporaryDir config; // the program's settings: none of the user's
    env.insert(u"XDG_CONFIG_HOME"_qs, config.path());
    // The program's test hook: the crawl starts as if the URL had been typed and started.
    env.insert(u"LINTROVE_TEST_START_URL"_qs, duringProbe ? silent->Url() : server.Url());
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(Program(u"lintrove"_qs), QStringList());
    QVERIFY(program.waitForStarted());
    // Wait until the crawl waits on the server.
    if (duringProbe)
        QTRY_COMPARE_WITH_TIMEOUT(silent->Heads().size(), size_t(1), 20000);
    else
        QTRY_COMPARE_WITH_TIMEOUT(server.Count("GET", "/slow.html"), 1, 20000);
    QCOMPARE(program.state(), QProcess::Running);

    ::kill(pid_t(program.processId()), signal);
    // The gate holds the answer far longer than this: the program does not wait for it.
    const bool ended = program.waitForFinished(5000);
    gate->store(true);
    if (!ended) {
        program.kill();
        program.waitForFinished();
        QFAIL("the program did not end within 5 s of the signal");
    }
    QCOMPARE(program.exitStatus(), QProcess::NormalExit); // not killed by the signal, nor aborted
    QCOMPARE(program.exitCode(), 128 + signal);
    QCOMPARE(server.Count("GET", "/next.html"), 0);
}

void TstUiProgram::windowAndToolSaveTheSameFiles_data()
{
    QTest::addColumn<QStringList>("toolFlags");
    QTest::addColumn<bool>("priority");
    QTest::addColumn<bool>("lastmod");
    QTest::addColumn<qint64>("maxUrls"); // 0: the protocol's limits
    QTest::addColumn<QStringList>("settings"); // the window's 詳細設定, "name=value"
    QTest::addColumn<int>("files");
    QTest::newRow("one file") << QStringList() << true << true << qint64(0) << QStringList() << 1;
    QTest::newRow("one file, neither priority nor date")
        << QStringList{u"--no-priority"_qs, u"--no-lastmod"_qs} << false << false << qint64(0) << QStringList() << 1;
    QTest::newRow("split, two URLs a file")
        << QStringList{u"--split"_qs, u"--split-urls"_qs, u"2"_qs} << true << true << qint64(2) << QStringList() << 4;
    QTest::newRow("split, no date")
        << QStringList{u"--split"_qs, u"--split-urls"_qs, u"3"_qs, u"--no-lastmod"_qs} << true << false << qint64(3)
        << QStringList() << 3;
    // Chosen in the settings: nothing is asked at the save.
    QTest::newRow("settings: split, two URLs a file, base URL")
        << QStringList{u"--split"_qs, u"--split-urls"_qs, u"2"_qs, u"--base-url"_qs, u"https://maps.example.com/s"_qs}
        << true << true << qint64(0)
        << QStringList{u"split=true"_qs, u"split-urls=2"_qs, u"base-url=https://maps.example.com/s"_qs} << 4;
    QTest::newRow("settings: never split, one file over the limit")
        << QStringList{u"--split-urls"_qs, u"2"_qs} << true << true << qint64(0)
        << QStringList{u"split=false"_qs, u"split-urls=2"_qs} << 1;
    QTest::newRow("settings: gzip, split")
        << QStringList{u"--gzip"_qs, u"--split"_qs, u"--split-bytes"_qs, u"700"_qs} << true << true << qint64(0)
        << QStringList{u"gzip=true"_qs, u"split=true"_qs, u"split-bytes=700"_qs} << 3;
    QTest::newRow("settings: dates at -03:00")
        << QStringList{u"--lastmod-zone"_qs, u"-03:00"_qs} << true << true << qint64(0)
        << QStringList{u"lastmod-zone=-03:00"_qs} << 1;
}

void TstUiProgram::windowAndToolSaveTheSameFiles()
{
    QFETCH(QStringList, toolFlags);
    QFETCH(bool, priority);
    QFETCH(bool, lastmod);
    QFETCH(qint64, maxUrls);
    QFETCH(QStringList, settings);
    QFETCH(int, files);
    TestServer server;
    BuildSite(server);

    QTemporaryDir windowDir;
    {
        TCrawlSettings chosen;
        for (const QString& pair : settings) {
            const qsizetype equals = pair.indexOf(u'=');
            const TSetting* setting = TSettingsTable::Find(pair.left(equals));
            QVERIFY(setting);
            const QString value = pair.mid(equals + 1);
            QVERIFY(!chosen.Set(setting->Id, setting->Type == TSettingType::Flag ? QVariant(value == u"true") : QVariant(value))
                         .IsProblem());
        }
        IsolateSettings();
        TWindowSettings::Save(chosen); // as a run before this one left them
        WindowUnderTest w;
        w->CB_priority->setChecked(priority);
        w->CB_lastmod->setChecked(lastmod);
        if (maxUrls > 0) {
            w->SetSitemapLimits({maxUrls, TSitemapLimits().MaxBytes});
            w.dialogs->splitAnswer = TUserDialogs::TSplitAnswer::Split;
        }
        w.Start(server.Url());
        QTRY_COMPARE(w.dialogs->infos, QStringList{kCompleted});
        QCOMPARE(w->JvStringGrid1->RowCount(), 7);
        w.dialogs->savePath = windowDir.filePath(u"sitemap.xml"_qs);
        w->Button2->click();
        QCOMPARE(w.dialogs->infos, (QStringList{kCompleted, kSaved}));
        QCOMPARE(w.dialogs->questions.size(), maxUrls > 0 ? 1 : 0);
        TWindowSettings::Save(TCrawlSettings());
    }

    QTemporaryDir toolDir;
    QProcess tool;
    tool.start(Program(u"lintrove-crawl"_qs),
               toolFlags + QStringList{u"-q"_qs, u"-o"_qs, toolDir.filePath(u"sitemap.xml"_qs), server.Url()});
    QVERIFY(tool.waitForFinished(60000));
    QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
    QVERIFY2(tool.exitCode() == 0, tool.readAllStandardError().constData());

    const QMap<QString, QByteArray> fromWindow = Files(windowDir.path());
    const QMap<QString, QByteArray> fromTool = Files(toolDir.path());
    QCOMPARE(fromWindow.keys(), fromTool.keys());
    QCOMPARE(fromWindow.size(), files);
    for (auto it = fromWindow.begin(); it != fromWindow.end(); ++it)
        QCOMPARE(it.value(), fromTool.value(it.key()));
    // Not only the same dates in both: those of the zone asked for.
    if (const qsizetype zone = toolFlags.indexOf(u"--lastmod-zone"_qs); zone >= 0)
        QVERIFY(fromWindow.first().contains(toolFlags.at(zone + 1).toUtf8() + "</lastmod>"));
}

QTEST_MAIN(TstUiProgram)
#include "tst_ui_program.moc"
