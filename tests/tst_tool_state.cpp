// lintrove-crawl --state run as a program against loopback sites: a crawl killed at any moment
// and resumed gives what an uninterrupted one gives; a second crawl asks only conditionally; a
// state file that cannot be used is refused with a message naming it, and never lost.
#include "support/GatedServer.h"
#include "support/TestServer.h"
#include "support/ToolOutput.h"

#include "state/LinkPacking.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

#include <csignal>
#include <functional>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString toolPath()
{
    return qEnvironmentVariable("LINTROVE_BIN_DIR") + QStringLiteral("/lintrove-crawl");
}

using Environment = QList<std::pair<QString, QString>>;

QProcessEnvironment toolEnvironment(const Environment& extra)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("LINTROVE_TEST_STATE_COMMIT_MS"), QStringLiteral("20")); // many small batches
    for (const auto& [name, value] : extra)
        env.insert(name, value);
    return env;
}

struct ToolResult {
    int exitCode = -1;
    QByteArray out;
    QString err;
};

ToolResult runTool(const QStringList& args, const Environment& extra = {}, const QString& shell = QString())
{
    QProcess p;
    p.setProcessEnvironment(toolEnvironment(extra));
    if (shell.isEmpty())
        p.start(toolPath(), args);
    else // a shell line that ends in exec "$0" "$@"
        p.start(QStringLiteral("/bin/sh"), QStringList{QStringLiteral("-c"), shell, toolPath()} + args);
    ToolResult r;
    if (!p.waitForStarted() || !p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit)
        return r;
    r.exitCode = p.exitCode();
    r.out = p.readAllStandardOutput();
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// A site of tiny pages, each with an ETag and a Last-Modified: the top links to p0, each page to
// the next two and to one further on, so the table grows as the crawl goes.
// more: markup a page adds, by its number.
void buildSite(TestServer& server, int pages, const std::string& lastModified = "Tue, 15 Nov 1994 08:12:31 GMT",
               const std::string& version = "v1", int changed = -1,
               const std::function<std::string(int)>& more = {})
{
    server.Page("/", "<title>Top</title><a href=\"p0.html\">p0</a>");
    for (int k = 0; k < pages; ++k) {
        std::string html = "<title>page " + std::to_string(k) + "</title>";
        for (int next : {k + 1, k + 2, (k * 7) % pages})
            if (next < pages)
                html += "<a href=\"/p" + std::to_string(next) + ".html\">n</a>";
        html += "<a href=\"/\">top</a>";
        if (k == changed)
            html += "<p>news</p>";
        if (more)
            html += more(k);
        server.Route("/p" + std::to_string(k) + ".html",
                     TestRoute{200, {{"ETag", "\"" + version + "-" + std::to_string(k) + "\""}, {"Last-Modified", lastModified}}, html});
    }
}

int gets(const TestServer& server)
{
    int count = 0;
    for (const TestRequest& r : server.Requests())
        count += r.method == "GET";
    return count;
}

// Whether a finished state can find the previous crawl's rows by URL without reading them all.
bool hasUrlIndex(const QString& state)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(state).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "EXPLAIN QUERY PLAN SELECT * FROM page WHERE crawl = 1 AND url = 'x'", -1, &s, nullptr);
    QByteArray plan;
    while (sqlite3_step(s) == SQLITE_ROW)
        plan += reinterpret_cast<const char*>(sqlite3_column_text(s, 3));
    sqlite3_finalize(s);
    sqlite3_close(db);
    return plan.contains("USING INDEX") && plan.contains("url=?");
}

} // namespace

class TestToolState : public QObject {
    Q_OBJECT
private slots:
    void stateLeavesOutputsAsTheyWere();
    void resumeAfterKill_data();
    void resumeAfterKill();
    void secondCrawlAsksConditionally_data();
    void secondCrawlAsksConditionally();
    void extrasOfAnotherCrawl_data();
    void extrasOfAnotherCrawl();
    void lastmodFromContent_data();
    void lastmodFromContent();
    void reportTellsWhatChanged();
    void earlierVersionIsUpgraded();
    void earlierDigestsStayComparable();
    void passwordNeverKept();
    void unusableState_data();
    void unusableState();
    void failedWriteKeepsThePreviousState();
};

void TestToolState::stateLeavesOutputsAsTheyWere()
{
    TestServer server;
    buildSite(server, 40);
    QTemporaryDir dir;
    const QString state = dir.filePath(QStringLiteral("s.db"));
    const ToolResult plain = runTool({QStringLiteral("-q"), QStringLiteral("--events"), QStringLiteral("-o"),
                                      dir.filePath(QStringLiteral("a.xml")), server.Url()});
    const ToolResult kept = runTool({QStringLiteral("-q"), QStringLiteral("--events"), QStringLiteral("--state"), state,
                                     QStringLiteral("-o"), dir.filePath(QStringLiteral("b.xml")), server.Url()});
    QCOMPARE(plain.exitCode, 0);
    QCOMPARE(kept.exitCode, 0);
    QCOMPARE(kept.out, plain.out);
    QCOMPARE(readFile(dir.filePath(QStringLiteral("b.xml"))), readFile(dir.filePath(QStringLiteral("a.xml"))));
    QVERIFY(QFileInfo(state).size() > 0);
}

void TestToolState::resumeAfterKill_data()
{
    QTest::addColumn<QString>("moment");
    QTest::newRow("during a fetch") << "fetch";
    QTest::newRow("during a commit") << "commit";
    QTest::newRow("while the sitemap is written") << "sitemap";
}

void TestToolState::resumeAfterKill()
{
    QFETCH(QString, moment);
    constexpr int kPages = 300;
    GatedServer gated;
    TestServer& server = gated.server;
    buildSite(server, kPages);
    gated.Hang("/p150.html"); // "<title>Slow</title>", once the gate opens
    if (moment != u"fetch")
        gated.gate.Open();
    QTemporaryDir dir;
    const QString state = dir.filePath(QStringLiteral("s.db"));
    const QString report = dir.filePath(QStringLiteral("r.csv"));
    const QString sitemap = dir.filePath(QStringLiteral("out.xml"));
    const QString fifo = dir.filePath(QStringLiteral("fifo"));
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    // Killed at the moment, with the sitemap on a FIFO whose small buffer holds it up half-way.
    const int reader = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
    QVERIFY(reader >= 0);
    ::fcntl(reader, F_SETPIPE_SZ, 4096);
    {
        QProcess p;
        Environment extra;
        if (moment == u"commit") // the second batch, while the first is kept: hundreds of rows take longer
            extra += {{QStringLiteral("LINTROVE_TEST_STATE_HOLD_BATCH"), QStringLiteral("2")},
                      {QStringLiteral("LINTROVE_TEST_STATE_COMMIT_MS"), QStringLiteral("5")}};
        p.setProcessEnvironment(toolEnvironment(extra));
        p.start(toolPath(), {QStringLiteral("-q"), QStringLiteral("--state"), state, QStringLiteral("--report"), report,
                             QStringLiteral("-o"), fifo, server.Url()});
        QVERIFY(p.waitForStarted());
        QByteArray err;
        char buffer[1024];
        const auto reached = [&] {
            if (moment == u"fetch")
                return server.Count("GET", "/p150.html") > 0;
            if (moment == u"commit") {
                p.waitForReadyRead(10);
                err += p.readAllStandardError();
                return err.contains("holding a commit");
            }
            return ::read(reader, buffer, sizeof buffer) > 0;
        };
        QTRY_VERIFY_WITH_TIMEOUT(reached(), 30000);
        ::kill(pid_t(p.processId()), SIGKILL);
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitStatus(), QProcess::CrashExit);
    }
    ::close(reader);
    gated.gate.Open();
    const int before = gets(server);

    const QStringList outputs{QStringLiteral("-q"), QStringLiteral("--events"), QStringLiteral("--report"), report,
                              QStringLiteral("-o"), sitemap};
    const ToolResult resumed = runTool(outputs + QStringList{QStringLiteral("--state"), state,
                                                             QStringLiteral("--resume"), server.Url()});
    QCOMPARE(resumed.exitCode, 0);
    const int resumedGets = gets(server) - before;
    const QByteArray resumedReport = readFile(report);
    const QByteArray resumedSitemap = readFile(sitemap);

    const ToolResult whole = runTool(outputs + QStringList{QStringLiteral("--state"),
                                                           dir.filePath(QStringLiteral("whole.db")), server.Url()});
    QCOMPARE(whole.exitCode, 0);
    const int wholeGets = gets(server) - before - resumedGets;
    QCOMPARE(parseEvents(resumed.out).size(), parseEvents(whole.out).size());
    QCOMPARE(resumed.out, whole.out);
    QCOMPARE(resumedSitemap, readFile(sitemap));
    QCOMPARE(resumedReport, readFile(report));
    QVERIFY2(resumedGets < wholeGets, qPrintable(QStringLiteral("%1 of %2").arg(resumedGets).arg(wholeGets)));
    // A first crawl builds the URL index when it finishes, resumed or not: the next one looks
    // every row up by it.
    QVERIFY(hasUrlIndex(state));
    QVERIFY(hasUrlIndex(dir.filePath(QStringLiteral("whole.db"))));
}

void TestToolState::secondCrawlAsksConditionally_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("markup"); // what every page adds ("N": its number)
    QTest::addColumn<QByteArray>("sitemapHas");
    QTest::addColumn<QByteArray>("sitemapLacks");
    QTest::newRow("plain") << QStringList() << QString() << QByteArray("/p59.html<") << QByteArray();
    // A page that is not modified keeps what it declared: the sitemap is the same.
    QTest::newRow("--hreflang, --images")
        << QStringList{"--hreflang", "--images"}
        << "<link rel=\"alternate\" hreflang=\"en\" href=\"/en/pN.html\"><img src=\"/img/N.png\">"
        << QByteArray("/img/59.png<") << QByteArray();
    QTest::newRow("--images only") << QStringList{"--images"} << "<img src=\"/img/N.png\">"
                                   << QByteArray("/img/59.png<") << QByteArray("hreflang");
    // ... and still sends on to where it said.
    QTest::newRow("--indexable, a meta refresh")
        << QStringList{"--indexable"} << "<meta http-equiv=\"refresh\" content=\"0; url=/p1.html\">"
        << QByteArray("/p1.html<") << QByteArray("/p5.html<");
    QTest::newRow("--no-list") << QStringList{"--no-list", "p1\\.html"} << QString() << QByteArray("/p2.html<")
                               << QByteArray("/p1.html<");
    // The sitemap's URLs enter after the top page's links again; a 304's kept row gives the same harvest.
    QTest::newRow("--from-sitemaps") << QStringList{"--from-sitemaps"} << QString() << QByteArray("/orphan.html<")
                                     << QByteArray();
    // Extra headers go with the validators.
    QTest::newRow("--header") << QStringList{"--header", "X-Token: t1"} << QString() << QByteArray("/p59.html<")
                              << QByteArray();
}

void TestToolState::secondCrawlAsksConditionally()
{
    QFETCH(QStringList, options);
    QFETCH(QString, markup);
    QFETCH(QByteArray, sitemapHas);
    QFETCH(QByteArray, sitemapLacks);
    TestServer server;
    buildSite(server, 60, "Tue, 15 Nov 1994 08:12:31 GMT", "v1", -1, [&](int k) {
        // The refresh only on p5, to a page listed anyway.
        if (markup.contains(u"refresh") && k != 5)
            return std::string();
        return QString(markup).replace(u'N', QString::number(k)).toStdString();
    });
    const bool fromSitemaps = options.contains(QStringLiteral("--from-sitemaps"));
    if (fromSitemaps) {
        // A page no link reaches, and one the links reach too.
        server.Route("/orphan.html", TestRoute{200, {{"ETag", "\"v1-o\""}, {"Last-Modified", "Tue, 15 Nov 1994 08:12:31 GMT"}},
                                               "<title>Orphan</title><a href=\"/p3.html\">p3</a>"});
        server.Page("/sitemap.xml", "<?xml version=\"1.0\"?><urlset xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">"
                                    "<url><loc>" + server.Url().toStdString() + "p40.html</loc></url>"
                                    "<url><loc>" + server.Url().toStdString() + "orphan.html</loc></url></urlset>");
    }
    server.AnswerConditionals(true);
    QTemporaryDir dir;
    const QStringList args = QStringList{QStringLiteral("-q"), QStringLiteral("--events"), QStringLiteral("--state"),
                                         dir.filePath(QStringLiteral("s.db")), QStringLiteral("-o"),
                                         dir.filePath(QStringLiteral("s.xml"))}
        + options;
    const ToolResult first = runTool(args + QStringList{server.Url()});
    QCOMPARE(first.exitCode, 0);
    const QByteArray firstSitemap = readFile(dir.filePath(QStringLiteral("s.xml")));
    QVERIFY2(firstSitemap.contains(sitemapHas), firstSitemap.constData());
    QVERIFY(sitemapLacks.isEmpty() || !firstSitemap.contains(sitemapLacks));
    const size_t firstRequests = server.Requests().size();
    const ToolResult second = runTool(args + QStringList{server.Url()});
    QCOMPARE(second.exitCode, 0);
    QCOMPARE(second.out, first.out);
    QCOMPARE(readFile(dir.filePath(QStringLiteral("s.xml"))), firstSitemap);

    const std::vector<TestRequest> requests = server.Requests();
    const bool header = options.contains(QStringLiteral("--header"));
    int conditional = 0;
    for (size_t i = firstRequests; i < requests.size(); ++i) {
        const TestRequest& r = requests[i];
        QCOMPARE(r.headers.count("x-token") ? r.headers.at("x-token") : std::string(), header ? "t1" : "");
        if (r.method != "GET" || r.path == "/" || r.path == "/robots.txt" || r.path == "/sitemap.xml")
            continue; // the start URL's check, and the top page, which has no validators, nor the sitemap
        QVERIFY2(r.headers.count("if-none-match"), r.path.c_str());
        QVERIFY(r.headers.count("if-modified-since"));
        ++conditional;
    }
    QCOMPARE(conditional, fromSitemaps ? 61 : 60);
}

void TestToolState::extrasOfAnotherCrawl_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("now");
    QTest::addColumn<int>("conditional");
    // Pages read without images are fetched again for them; pages read with more than a crawl
    // wants are reused for what it wants.
    QTest::newRow("images wanted now") << QStringList() << QStringList{"--images"} << 0;
    QTest::newRow("alternates no more") << QStringList{"--hreflang", "--images"} << QStringList{"--images"} << 20;
    QTest::newRow("none no more") << QStringList{"--hreflang", "--images"} << QStringList() << 20;
}

void TestToolState::extrasOfAnotherCrawl()
{
    QFETCH(QStringList, before);
    QFETCH(QStringList, now);
    QFETCH(int, conditional);
    TestServer server;
    buildSite(server, 20, "Tue, 15 Nov 1994 08:12:31 GMT", "v1", -1, [](int k) {
        const std::string n = std::to_string(k);
        return "<link rel=\"alternate\" hreflang=\"en\" href=\"/en/p" + n + ".html\"><img src=\"/img/" + n + ".png\">";
    });
    server.AnswerConditionals(true);
    QTemporaryDir dir;
    const QString sitemap = dir.filePath(QStringLiteral("s.xml"));
    const QStringList state{QStringLiteral("--state"), dir.filePath(QStringLiteral("s.db"))};
    const QStringList outputs{QStringLiteral("-q"), QStringLiteral("--events"), QStringLiteral("-o"), sitemap};
    QCOMPARE(runTool(outputs + state + before + QStringList{server.Url()}).exitCode, 0);
    const size_t firstRequests = server.Requests().size();
    const ToolResult second = runTool(outputs + state + now + QStringList{server.Url()});
    QCOMPARE(second.exitCode, 0);
    const QByteArray secondSitemap = readFile(sitemap);
    const std::vector<TestRequest> requests = server.Requests();
    int asked = 0;
    for (size_t i = firstRequests; i < requests.size(); ++i)
        asked += requests[i].headers.count("if-none-match") > 0;
    QCOMPARE(asked, conditional);

    const ToolResult fresh = runTool(outputs + now + QStringList{server.Url()});
    QCOMPARE(fresh.exitCode, 0);
    QCOMPARE(second.out, fresh.out);
    QCOMPARE(secondSitemap, readFile(sitemap));
}

void TestToolState::lastmodFromContent_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<int>("moved"); // pages whose date moves when a deploy touches every page and changes one
    QTest::newRow("content") << "content" << 1;
    QTest::newRow("header") << "header" << 20;
}

void TestToolState::lastmodFromContent()
{
    QFETCH(QString, from);
    QFETCH(int, moved);
    TestServer server;
    buildSite(server, 20);
    QTemporaryDir dir;
    const QStringList args{QStringLiteral("-q"), QStringLiteral("--events"), QStringLiteral("--lastmod-from"), from,
                           QStringLiteral("--state"), dir.filePath(QStringLiteral("s.db")), server.Url()};
    const auto dates = [](const ToolResult& r) {
        QMap<QString, QString> byUrl;
        for (const QJsonObject& e : parseEvents(r.out))
            byUrl.insert(e.value(QStringLiteral("url")).toString(), e.value(QStringLiteral("gmt")).toString());
        return byUrl;
    };
    const ToolResult first = runTool(args);
    QCOMPARE(first.exitCode, 0);
    const QMap<QString, QString> before = dates(first);
    QCOMPARE(before.size(), 21);
    QVERIFY(!before.value(server.Url(QStringLiteral("/p7.html"))).isEmpty()); // the first crawl: Last-Modified

    // Every file touched (a new Last-Modified and ETag), one of them changed.
    buildSite(server, 20, "Thu, 01 Jan 2026 00:00:00 GMT", "v2", 7);
    const QMap<QString, QString> after = dates(runTool(args));
    QCOMPARE(after.size(), 21);
    QStringList movedUrls;
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        if (after.value(it.key()) != it.value())
            movedUrls << it.key();
    QCOMPARE(movedUrls.size(), moved);
    QVERIFY(movedUrls.contains(server.Url(QStringLiteral("/p7.html"))));
    QVERIFY(!after.value(server.Url(QStringLiteral("/p7.html"))).isEmpty());
}

void TestToolState::reportTellsWhatChanged()
{
    TestServer server;
    server.Page("/", "<title>Top</title><a href=\"a.html\">a</a><a href=\"b.html\">b</a><a href=\"c.html\">c</a>");
    server.Page("/a.html", "<title>A</title>");
    server.Page("/b.html", "<title>B</title>");
    server.Page("/c.html", "<title>C</title>");
    server.Page("/d.html", "<title>D</title>");
    QTemporaryDir dir;
    const QString report = dir.filePath(QStringLiteral("r.csv"));
    const QStringList args{QStringLiteral("-q"), QStringLiteral("--report"), report, QStringLiteral("--state"),
                           dir.filePath(QStringLiteral("s.db")), server.Url()};
    const auto changes = [&] {
        QStringList column;
        const QList<QByteArray> lines = readFile(report).split('\n');
        for (const QByteArray& line : lines)
            if (!line.isEmpty())
                column << QString::fromUtf8(line.trimmed().split(',').last()) + u' '
                              + QString::fromUtf8(line.split(',').first()).section(u'/', -1);
        return column;
    };
    QCOMPARE(runTool(args).exitCode, 0);
    QCOMPARE(changes(), QStringList({"change url", "new ", "new a.html", "new b.html", "new c.html"}));

    // c.html is no longer linked, d.html is; b.html says something else.
    server.Page("/", "<title>Top</title><a href=\"a.html\">a</a><a href=\"b.html\">b</a><a href=\"d.html\">d</a>");
    server.Page("/b.html", "<title>B</title><p>more</p>");
    QCOMPARE(runTool(args).exitCode, 0);
    QCOMPARE(changes(), QStringList({"change url", "changed ", "unchanged a.html", "changed b.html", "new d.html",
                                     "gone c.html"}));

    // With the sitemaps too, the source comes before the change, and the report written at the
    // end still tells the change.
    server.Page("/sitemap.xml", "<?xml version=\"1.0\"?><urlset xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">"
                                "<url><loc>" + server.Url().toStdString() + "c.html</loc></url></urlset>");
    QCOMPARE(runTool(args + QStringList{QStringLiteral("--from-sitemaps")}).exitCode, 0);
    QVERIFY(readFile(report).startsWith("url,status,error,final_url,referrer,depth,listed,reason,title,source,change\r\n"));
    QCOMPARE(changes(), QStringList({"change url", "unchanged ", "unchanged a.html", "unchanged b.html",
                                     "unchanged d.html", "new c.html"}));
    QVERIFY2(readFile(report).contains(",link,unchanged\r\n"), readFile(report).constData());
    QVERIFY(readFile(report).contains(",sitemap,new\r\n"));

    // Without a state the report has no such column.
    QCOMPARE(runTool({QStringLiteral("-q"), QStringLiteral("--report"), report, server.Url()}).exitCode, 0);
    QVERIFY(readFile(report).startsWith("url,status,error,final_url,referrer,depth,listed,reason,title\r\n"));
}

// A state of the file's first version, which kept each page's links as a QDataStream of strings:
// read as it was (the re-crawl's 304s give the first crawl's table, events and sitemap) and
// written as this version writes it.
void TestToolState::earlierVersionIsUpgraded()
{
    TestServer server;
    buildSite(server, 60);
    server.AnswerConditionals(true);
    QTemporaryDir dir;
    const QString state = dir.filePath(QStringLiteral("s.db"));
    const QStringList args{QStringLiteral("-q"), QStringLiteral("--events"), QStringLiteral("--state"), state,
                           QStringLiteral("-o"), dir.filePath(QStringLiteral("s.xml")), server.Url()};
    const ToolResult first = runTool(args);
    QCOMPARE(first.exitCode, 0);
    const QByteArray firstSitemap = readFile(dir.filePath(QStringLiteral("s.xml")));

    sqlite3* db = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(state).constData(), &db), SQLITE_OK);
    auto links = [&] {
        QMap<qint64, QStringList> byRow;
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db, "SELECT rowid, links FROM page", -1, &s, nullptr);
        while (sqlite3_step(s) == SQLITE_ROW)
            byRow[sqlite3_column_int64(s, 0)] = UnpackLinks(QByteArray(
                static_cast<const char*>(sqlite3_column_blob(s, 1)), sqlite3_column_bytes(s, 1)));
        sqlite3_finalize(s);
        return byRow;
    };
    const QMap<qint64, QStringList> kept = links();
    QCOMPARE(kept.size(), 61);
    sqlite3_stmt* write = nullptr;
    QCOMPARE(sqlite3_prepare_v2(db, "UPDATE page SET links = ? WHERE rowid = ?", -1, &write, nullptr), SQLITE_OK);
    for (auto it = kept.begin(); it != kept.end(); ++it) {
        QByteArray streamed;
        QDataStream out(&streamed, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_6_4);
        out << it.value();
        sqlite3_reset(write);
        sqlite3_bind_blob(write, 1, streamed.constData(), int(streamed.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(write, 2, it.key());
        QCOMPARE(sqlite3_step(write), SQLITE_DONE);
    }
    sqlite3_finalize(write);
    QCOMPARE(sqlite3_exec(db, "UPDATE meta SET value = '1' WHERE key = 'schema'", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);

    const size_t firstRequests = server.Requests().size();
    const ToolResult second = runTool(args);
    QCOMPARE(second.exitCode, 0);
    QCOMPARE(second.out, first.out);
    QCOMPARE(readFile(dir.filePath(QStringLiteral("s.xml"))), firstSitemap);
    int conditional = 0;
    const std::vector<TestRequest> requests = server.Requests();
    for (size_t i = firstRequests; i < requests.size(); ++i)
        conditional += requests[i].method == "GET" && requests[i].headers.count("if-none-match");
    QCOMPARE(conditional, 60);

    QCOMPARE(sqlite3_open(QFile::encodeName(state).constData(), &db), SQLITE_OK);
    sqlite3_stmt* schema = nullptr;
    sqlite3_prepare_v2(db, "SELECT value FROM meta WHERE key = 'schema'", -1, &schema, nullptr);
    QCOMPARE(sqlite3_step(schema), SQLITE_ROW);
    const QByteArray version(reinterpret_cast<const char*>(sqlite3_column_text(schema, 0)));
    sqlite3_finalize(schema);
    const QMap<qint64, QStringList> rewritten = links();
    sqlite3_close(db);
    QCOMPARE(version, QByteArray("3"));
    // The second crawl's rows, in the packing of this version (the first crawl's went once it finished).
    QCOMPARE(rewritten.size(), 61);
    QCOMPARE(QList<QStringList>(rewritten.begin(), rewritten.end()), QList<QStringList>(kept.begin(), kept.end()));
}

// A state of version 2 digested its bodies with SHA-256, a new one with XXH3: an unchanged page
// of an upgraded state is still found unchanged (its body digested as the state's rows were),
// and a changed one changed.
void TestToolState::earlierDigestsStayComparable()
{
    TestServer server; // answers every request in full, so each body is digested again
    const std::map<std::string, std::string> bodies{{"/", "<title>Top</title><a href=\"a.html\">a</a><a href=\"b.html\">b</a>"},
                                                    {"/a.html", "<title>A</title>"},
                                                    {"/b.html", "<title>B</title>"}};
    for (const auto& [path, body] : bodies)
        server.Page(path, body);
    QTemporaryDir dir;
    const QString state = dir.filePath(QStringLiteral("s.db"));
    const QString report = dir.filePath(QStringLiteral("r.csv"));
    const QStringList args{QStringLiteral("-q"), QStringLiteral("--report"), report, QStringLiteral("--state"), state,
                           server.Url()};
    QCOMPARE(runTool(args).exitCode, 0);

    sqlite3* db = nullptr;
    const auto meta = [&](const char* key) {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db, "SELECT value FROM meta WHERE key = ?", -1, &s, nullptr);
        sqlite3_bind_text(s, 1, key, -1, SQLITE_STATIC);
        const QByteArray value = sqlite3_step(s) == SQLITE_ROW
            ? QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(s, 0))) : QByteArray();
        sqlite3_finalize(s);
        return value;
    };
    const auto digestSizes = [&] {
        QSet<int> sizes;
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db, "SELECT length(body_hash) FROM page", -1, &s, nullptr);
        while (sqlite3_step(s) == SQLITE_ROW)
            sizes << sqlite3_column_int(s, 0);
        sqlite3_finalize(s);
        return sizes;
    };
    QCOMPARE(sqlite3_open(QFile::encodeName(state).constData(), &db), SQLITE_OK);
    QCOMPARE(meta("body_digest"), QByteArray("xxh3-128"));
    QCOMPARE(digestSizes(), QSet<int>{16});
    // The file as version 2 left it.
    sqlite3_stmt* write = nullptr;
    QCOMPARE(sqlite3_prepare_v2(db, "UPDATE page SET body_hash = ? WHERE url = ?", -1, &write, nullptr), SQLITE_OK);
    for (const auto& [path, body] : bodies) {
        const QByteArray sha = QCryptographicHash::hash(QByteArray::fromStdString(body), QCryptographicHash::Sha256);
        const QByteArray url = (server.Url() + QString::fromStdString(path).mid(1)).toUtf8();
        sqlite3_reset(write);
        sqlite3_bind_blob(write, 1, sha.constData(), int(sha.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(write, 2, url.constData(), int(url.size()), SQLITE_TRANSIENT);
        QCOMPARE(sqlite3_step(write), SQLITE_DONE);
        QCOMPARE(sqlite3_changes(db), 1);
    }
    sqlite3_finalize(write);
    QCOMPARE(sqlite3_exec(db, "DELETE FROM meta WHERE key = 'body_digest'; UPDATE meta SET value = '2' WHERE key = 'schema'",
                          nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);

    server.Page("/b.html", "<title>B</title><p>more</p>");
    QCOMPARE(runTool(args).exitCode, 0);
    const QByteArray written = readFile(report);
    QStringList changes;
    for (const QByteArray& line : written.split('\n'))
        if (!line.trimmed().isEmpty())
            changes << QString::fromUtf8(line.trimmed().split(',').last());
    QCOMPARE(changes, QStringList({"change", "unchanged", "unchanged", "changed"}));

    QCOMPARE(sqlite3_open(QFile::encodeName(state).constData(), &db), SQLITE_OK);
    QCOMPARE(meta("schema"), QByteArray("3"));
    QCOMPARE(meta("body_digest"), QByteArray("sha-256"));
    QCOMPARE(digestSizes(), QSet<int>{32});
    sqlite3_close(db);
}

// A password in the start URL is sent but never written to the state, which only its owner may
// read (it keeps the site's cookies); the next crawl still finds every row, the start row
// included, unchanged.
void TestToolState::passwordNeverKept()
{
    TestServer server;
    buildSite(server, 20);
    QTemporaryDir dir;
    const QString state = dir.filePath(QStringLiteral("s.db"));
    const QString report = dir.filePath(QStringLiteral("r.csv"));
    const QString url = server.Url().replace(QStringLiteral("://"), QStringLiteral("://user:s3cret@"));
    const QByteArray wide(reinterpret_cast<const char*>(u"s3cret"), 12);
    for (int crawl = 0; crawl < 2; ++crawl) {
        const ToolResult r = runTool({QStringLiteral("-q"), QStringLiteral("--state"), state, QStringLiteral("--report"),
                                      report, QStringLiteral("-o"), dir.filePath(QStringLiteral("out.xml")), url});
        QCOMPARE(r.exitCode, 0);
        const QStringList files = QDir(dir.path()).entryList({QStringLiteral("s.db*")}, QDir::Files);
        QVERIFY(!files.isEmpty());
        for (const QString& file : files) {
            const QByteArray bytes = readFile(dir.filePath(file));
            QVERIFY2(!bytes.contains("s3cret") && !bytes.contains(wide), qPrintable(file));
        }
        QCOMPARE(QFileInfo(state).permissions() & ~(QFile::ReadUser | QFile::WriteUser),
                 QFile::ReadOwner | QFile::WriteOwner);
    }
    QVERIFY(server.Requests().front().headers.count("authorization"));
    const QList<QByteArray> lines = readFile(report).trimmed().split('\n');
    // The header, the start row, 20 pages and the top again (linked without the user): none gone.
    QCOMPARE(lines.size(), 23);
    for (qsizetype k = 1; k < lines.size(); ++k)
        QVERIFY2(lines[k].endsWith(",unchanged\r") || lines[k].endsWith(",unchanged"), lines[k].constData());
}

void TestToolState::unusableState_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("japanese");
    const QStringList none;
    QTest::newRow("not a database") << "garbage" << none << 2 << "is damaged or not a database" << "壊れている";
    QTest::newRow("another program's database") << "foreign" << none << 2 << "is not a crawl state" << "探索の状態ではありません";
    QTest::newRow("a newer version") << "newer" << none << 2 << "newer lintrove-crawl" << "新しい";
    QTest::newRow("in use by another crawl") << "locked" << none << 2 << "in use by another crawl" << "別の探索が使用中";
    QTest::newRow("another start URL") << "kept" << QStringList{"--other-start"} << 2 << "belongs to a crawl of" << "の探索のものです";
    QTest::newRow("another scope") << "kept" << QStringList{"--max-depth", "2"} << 2 << "other values of --max-depth" << "--max-depth";
    // The rows kept were read without images: resumed with them, the sitemap would lack some.
    QTest::newRow("resumed with other extras") << "kept" << QStringList{"--resume", "--images"} << 2
                                               << "other values of --images" << "--images";
    // Kept with the sitemaps' rows, which are not kept: resumed without them, the table would differ
    // (and with them, the arguments are refused).
    QTest::newRow("resumed without --from-sitemaps") << "kept from sitemaps" << QStringList{"--resume"} << 2
                                                     << "other values of --from-sitemaps" << "--from-sitemaps";
    QTest::newRow("nothing to resume") << "missing" << QStringList{"--resume"} << 2 << "holds no crawl to resume" << "再開する探索";
}

void TestToolState::unusableState()
{
    QFETCH(QString, kind);
    QFETCH(QStringList, extra);
    QFETCH(int, exitCode);
    QFETCH(QString, english);
    QFETCH(QString, japanese);
    TestServer server;
    buildSite(server, 5);
    QTemporaryDir dir;
    const QString state = dir.filePath(QStringLiteral("s.db"));
    QString url = server.Url();
    if (extra.contains(QStringLiteral("--other-start"))) {
        extra.removeAll(QStringLiteral("--other-start"));
        url = server.Url(QStringLiteral("/p1.html"));
    }
    if (kind == u"garbage") {
        QFile file(state);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(8192, 'x'));
    }
    sqlite3* db = nullptr;
    if (kind != u"garbage" && kind != u"missing") {
        if (kind == u"kept" || kind == u"newer" || kind == u"locked")
            QCOMPARE(runTool({QStringLiteral("-q"), QStringLiteral("--state"), state, server.Url()}).exitCode, 0);
        if (kind == u"kept from sitemaps")
            QCOMPARE(runTool({QStringLiteral("-q"), QStringLiteral("--from-sitemaps"), QStringLiteral("--state"), state,
                              server.Url()})
                         .exitCode,
                     0);
        QCOMPARE(sqlite3_open(QFile::encodeName(state).constData(), &db), SQLITE_OK);
        const char* sql = kind == u"foreign" ? "CREATE TABLE notes(text TEXT)"
                        : kind == u"newer"   ? "UPDATE meta SET value = '99' WHERE key = 'schema'"
                        : kind == u"locked"  ? "PRAGMA locking_mode=EXCLUSIVE; BEGIN IMMEDIATE; UPDATE meta SET value = value"
                                             : "SELECT 1";
        QCOMPARE(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
        if (kind != u"locked") {
            sqlite3_close(db);
            db = nullptr;
        }
    }
    // Not read while locked: closing any descriptor of the file would drop this process's lock.
    const QByteArray before = kind == u"locked" ? QByteArray() : readFile(state);
    const QStringList args = QStringList{QStringLiteral("-q"), QStringLiteral("--state"), state} + extra + QStringList{url};
    const ToolResult en = runTool(args);
    const ToolResult ja = runTool(args, {{QStringLiteral("LC_ALL"), QStringLiteral("ja_JP.UTF-8")}});
    sqlite3_close(db);
    QCOMPARE(en.exitCode, exitCode);
    QVERIFY2(en.err.contains(english) && en.err.contains(state), qPrintable(en.err));
    QCOMPARE(ja.exitCode, exitCode);
    QVERIFY2(ja.err.contains(japanese) && ja.err.contains(state) && !ja.err.contains(english), qPrintable(ja.err));
    if (kind != u"locked")
        QCOMPARE(readFile(state), before); // refused before anything was written
    QCOMPARE(server.Count("GET", "/p0.html"), kind.startsWith(u"kept") || kind == u"newer" || kind == u"locked" ? 1 : 0);
}

void TestToolState::failedWriteKeepsThePreviousState()
{
    // A crawl whose state cannot grow (a full disk: writes past a size fail) ends with exit 1
    // and a message naming the file; the finished crawl kept before is still there, and the
    // next crawl asks for its pages conditionally.
    TestServer server;
    buildSite(server, 200);
    server.AnswerConditionals(true);
    QTemporaryDir dir;
    const QString state = dir.filePath(QStringLiteral("s.db"));
    const QStringList args{QStringLiteral("-q"), QStringLiteral("--state"), state, QStringLiteral("-o"),
                           dir.filePath(QStringLiteral("s.xml")), server.Url()};
    QCOMPARE(runTool(args).exitCode, 0);
    const qint64 size = QFileInfo(state).size() + QFileInfo(state + QStringLiteral("-wal")).size();
    // The limit (in blocks of 512 bytes) lets the state open and its first rows go in: a new
    // crawl's rows take about as much as the previous crawl's, which is what the file holds.
    const QString limited = QStringLiteral("trap '' XFSZ; ulimit -f %1; exec \"$0\" \"$@\"").arg(size / 2 / 512);
    const ToolResult full = runTool(args, {}, limited);
    QCOMPARE(full.exitCode, 1);
    QVERIFY2(full.err.contains(QStringLiteral("cannot write the crawl state \"%1\"").arg(state)), qPrintable(full.err));

    const size_t before = server.Requests().size();
    QCOMPARE(runTool(args).exitCode, 0);
    const std::vector<TestRequest> requests = server.Requests();
    int conditional = 0;
    for (size_t i = before; i < requests.size(); ++i)
        conditional += requests[i].headers.count("if-none-match") > 0;
    QCOMPARE(conditional, 200);
}

QTEST_GUILESS_MAIN(TestToolState)
#include "tst_tool_state.moc"
