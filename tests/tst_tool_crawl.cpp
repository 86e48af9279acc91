// lintrove-crawl run as a program against loopback servers: exit codes, events, the sitemap file
// (byte for byte what the window writes for the same grid), proxy and Ctrl+C.
#include "app/TCrawlStart.h"
#include "app/TResultRow.h"
#include "app/TSitemapRowStore.h"
#include "app/TSitemapWriter.h"
#include "crawl/TThreadSearchURL.h"
#include "support/CrawlRecorder.h"
#include "support/TestServer.h"
#include "support/ToolOutput.h"
#include "url/PercentEncoding.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <httplib.h>

#include <csignal>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const QString kNoAnswer = QStringLiteral("cannot connect to the start URL: ");

QString toolPath()
{
    return qEnvironmentVariable("LINTROVE_BIN_DIR") + QStringLiteral("/lintrove-crawl");
}

struct ToolResult {
    int exitCode = -1;
    QByteArray out;
    QString err;
};

ToolResult runTool(const QStringList& args, const QList<std::pair<QString, QString>>& environment = {})
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8")); // the English messages
    for (const auto& [name, value] : environment)
        env.insert(name, value);
    p.setProcessEnvironment(env);
    p.start(toolPath(), args);
    ToolResult r;
    if (!p.waitForStarted() || !p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit)
        return r;
    r.exitCode = p.exitCode();
    r.out = p.readAllStandardOutput();
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// A small site with what the events and the file must carry: a title over two lines with quotes
// and a backslash, a Japanese UTF-8 page, a missing page, dates, an "&" in a link.
void buildSite(TestServer& server)
{
    const std::vector<std::pair<std::string, std::string>> date = {
        {"Last-Modified", "Tue, 15 Nov 1994 08:12:31 GMT"}};
    server.Route("/", TestRoute{200, date,
                                "<html><head><title>Top \"quoted\" \\ back\r\nsecond\tline</title></head>"
                                "<body><a href=\"a.html\">a</a> <a href=\"b/c.html\">c</a>"
                                " <a href=\"missing.html\">gone</a> <a href=\"q.html?x=1&y=2\">q</a>"
                                "</body></html>"});
    server.Page("/a.html", "<title>A</title><a href=\"/\">top</a><a href=\"b/c.html\">c</a>");
    server.Route("/b/c.html",
                 TestRoute{200, {{"Last-Modified", "Sun, 06 Nov 1994 08:49:37 GMT"}},
                           "<meta charset=\"utf-8\"><title>"
                           "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE3\x83\x9A\xE3\x83\xBC\xE3\x82\xB8"
                           "</title><a href=\"../a.html\">a</a>"});
    server.Route("/missing.html", TestRoute{404, {}, "no"});
    server.Page("/q.html", "<title>Q</title>");
}

// A site whose pages differ in size from a few bytes to a few MiB and answer out of order (some
// wait before answering), with what the scope and an indexable crawl decide on: folders deeper
// than a depth limit, a path a pattern excludes and one it gives up on, robots.txt, noindex,
// nofollow (in a header, and in a meta tag for our product token), canonical pages, a redirect,
// an answer that is not HTML, a link too long to list, Japanese text in UTF-8 and Shift_JIS.
void mixedSite(TestServer& server)
{
    const std::string heavy = "/aaaaaaaaaaaaaaaaaaaaaaaa-/blogout"; // (\w+/?)+logout gives up on it
    std::string top = "<html><head><title>Top</title></head><body>\n<!-- <a href=\"/hidden.html\"> -->\n";
    for (int k = 1; k <= 12; ++k)
        top += "<a href=\"p" + std::to_string(k) + ".html\">p" + std::to_string(k) + "</a>\n";
    top += "<a href=\"/old\">old</a><a href=\"c1.html\">c1</a><a href=\"c2.html\">c2</a>"
           "<a href=\"c3.html\">c3</a><a href=\"noindex.html\">n</a><a href=\"nofollow.html\">f</a><a href=\"ours.html\">o</a>"
           "<a href=\"/private/x.html\">x</a><a href=\"data\">d</a><a href=\"" + heavy + "\">h</a>"
           "<a href=\"/long/" + std::string(2100, 'l') + ".html\">long</a></body></html>";
    server.Page("/", top);
    server.Route("/robots.txt", TestRoute{200, {}, "User-agent: *\nDisallow: /private/\n", "text/plain"});
    for (int k = 1; k <= 12; ++k) {
        const std::string name = "p" + std::to_string(k);
        // p4 and p8 are large, the rest small; a third of the pages keep the connection waiting.
        const size_t filler = k == 4 ? 2 * 1024 * 1024 : k == 8 ? 1024 * 1024 : size_t(k * k * 40);
        std::string html = k % 2 ? "<meta charset=\"utf-8\"><title>" + name + " \xE6\x97\xA5\xE6\x9C\xAC</title>\n"
                                 : "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=Shift_JIS\">"
                                   "<title>" + name + " \x93\xFA\x96\x7B</title>\r\n";
        std::string line = "text <!-- a comment --> more text <b>bold</b> " + name + "\n";
        for (size_t n = 0; n < filler; n += line.size())
            html += line;
        html += "<a href=\"/d/" + name + "-a.html\">a</a><a href=\"d/" + name + "-b.html?x=1&amp;y=2\">b</a>"
                "<a href=\"p" + std::to_string(k % 12 + 1) + ".html\">next</a><a href=\"/\">top</a>\n";
        server.Route("/" + name + ".html", TestRoute{200, {}, html, "text/html", k % 3 == 1 ? 60 : 0});
        server.Page("/d/" + name + "-a.html", "<title>" + name + "-a</title><a href=\"e/" + name + ".html\">deeper</a>");
        server.Page("/d/" + name + "-b.html", "<title>" + name + "-b</title>");
        server.Page("/d/e/" + name + ".html", "<title>deep " + name + "</title>");
    }
    server.Route("/old", TestRoute{301, {{"Location", "/new.html"}}, ""});
    server.Page("/new.html", "<title>New</title>");
    server.Page("/c1.html", "<link rel=\"canonical\" href=\"/c2.html\"><title>C1</title>");
    server.Page("/c2.html", "<link rel=\"canonical\" href=\"c1.html\"><title>C2</title>");
    server.Route("/c3.html", TestRoute{200, {{"Link", "<http://other.invalid/c3>; rel=\"canonical\""}}, "<title>C3</title>"});
    server.Page("/noindex.html", "<meta name=\"robots\" content=\"noindex\"><title>N</title><a href=\"/d/p1-a.html\">a</a>");
    server.Route("/nofollow.html", TestRoute{200, {{"X-Robots-Tag", "nofollow"}}, "<title>F</title><a href=\"/unseen.html\">u</a>"});
    server.Route("/data", TestRoute{200, {}, "a,b\n", "text/csv"});
    server.Page(heavy, "<title>heavy</title>");
    server.Page("/private/x.html", "<title>private</title>");
}

// The engine's own events for a crawl, recorded in this process like the window receives them.
QVector<TReadEvent> engineEvents(const QString& url)
{
    CrawlRecorder rec;
    auto worker = StartCrawl(CrawlParams(url), rec);
    if (!QTest::qWaitFor([&] { return rec.Ended(); }, 30000) || !rec.Complete())
        return {};
    return rec.events;
}

// The bytes the window writes for the rows its grid shows.
QByteArray windowBytes(const QList<TResultRow>& shown, bool priority = true, bool lastmod = true)
{
    TSitemapRowStore rows;
    for (const TResultRow& row : shown)
        rows.Append({row.Url, row.Failed, row.Priority, row.LastMod});
    TSitemapWriteOptions options;
    options.Priority = priority;
    options.LastMod = lastmod;
    return SitemapBytes(rows, options);
}

// The window's grid rows for the engine's events.
QList<TResultRow> gridRows(const QVector<TReadEvent>& events)
{
    QList<TResultRow> rows;
    for (const TReadEvent& e : events)
        rows.append(TResultRow::FromEvent(e));
    return rows;
}

} // namespace

class TestToolCrawl : public QObject {
    Q_OBJECT
private slots:
    void refusedArguments_data();
    void refusedArguments();
    void help();
    void probeFailureLeavesFileAlone();
    void eventsMatchTheEngine();
    void eventLinesAreStandardJson();
    void outputMatchesTheWindowsBytes_data();
    void outputMatchesTheWindowsBytes();
    void outputToStandardOutput();
    void passwordMaskedInEventsAndLeftOutOfTheFile();
    void onePageOneRowRequestedAndWrittenAsListed();
    void unwritableOutput();
    void proxy_data();
    void proxy();
    void interruptStopsAfterThePageInFlight();
    void secondInterruptAbandonsThePageInFlight();
    void connectionsGiveTheSameOutput_data();
    void connectionsGiveTheSameOutput();
};

void TestToolCrawl::refusedArguments_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    const QString url = QStringLiteral("http://127.0.0.1:%1/").arg(ClosedLoopbackPort());
    QTest::newRow("no start URL") << QStringList() << "no START_URL";
    QTest::newRow("two start URLs") << QStringList{url, url} << "more than one START_URL";
    QTest::newRow("unknown option") << QStringList{"--fast", url} << "fast";
    QTest::newRow("option without its value") << QStringList{url, "--output"} << "output";
    QTest::newRow("--output twice") << QStringList{"--output", "a", "--output", "b", url} << "--output";
    QTest::newRow("events and sitemap both on stdout") << QStringList{"--events", "--output", "-", url} << "--events";
    QTest::newRow("no protocol") << QStringList{"example.com/"} << "the start URL has no scheme";
    QTest::newRow("blank start URL") << QStringList{" \t "} << "the start URL has no scheme";
    QTest::newRow("no host") << QStringList{"http:///a.html"} << "the start URL has no host";
}

void TestToolCrawl::refusedArguments()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    const ToolResult r = runTool(args);
    QCOMPARE(r.exitCode, 2);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    QVERIFY(r.out.isEmpty());
}

void TestToolCrawl::help()
{
    const ToolResult r = runTool({"--help"});
    QCOMPARE(r.exitCode, 0);
    for (const char* part : {"--proxy URL", "--proxy-port N", "--no-priority", "--no-lastmod",
                             "--output FILE", "--events", "Ctrl+C", "Exit status"})
        QVERIFY2(r.out.contains(part), part);
}

void TestToolCrawl::probeFailureLeavesFileAlone()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("sitemap.xml");
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();

    const ToolResult r = runTool({"--output", path, "--events",
                                  QStringLiteral("http://127.0.0.1:%1/").arg(ClosedLoopbackPort())});
    QCOMPARE(r.exitCode, 3);
    QVERIFY2(r.err.contains(kNoAnswer), qPrintable(r.err));
    QVERIFY(r.out.isEmpty());
    QCOMPARE(readFile(path), QByteArray("old"));
}

void TestToolCrawl::eventsMatchTheEngine()
{
    TestServer server;
    buildSite(server);
    const QVector<TReadEvent> expected = engineEvents(server.Url());
    QCOMPARE(expected.size(), 5);

    const ToolResult r = runTool({"--events", server.Url()});
    QCOMPARE(r.exitCode, 0);
    // No terminal: no progress; nothing but the summary.
    QVERIFY2(WithoutSummary(r.err).isEmpty() && !SummaryLines(r.err).isEmpty(), qPrintable(r.err));
    const QList<QJsonObject> events = parseEvents(r.out);
    QCOMPARE(events.size(), expected.size());
    for (int i = 0; i < events.size(); ++i) {
        const QJsonObject& got = events.at(i);
        const TReadEvent& want = expected.at(i);
        QCOMPARE(got.size(), 7);
        QCOMPARE(got.value("c").toInt(), want.c);
        QCOMPARE(got.value("m").toInt(), want.m);
        QCOMPARE(got.value("connectErr").toBool(), want.ConnectErr);
        QCOMPARE(got.value("url").toString(), want.url);
        QCOMPARE(got.value("pri").toString(), FilePriority(want.pri)); // tenths as text: "0.9"
        QCOMPARE(got.value("gmt").toString(), want.ConnectErr ? QString() : want.gmt);
        QCOMPARE(got.value("title").toString(), want.ConnectErr ? QString() : want.title);
    }
    // The fixture reaches what it is there for.
    QCOMPARE(events.first().value("title").toString(), u"Top \"quoted\" \\ back\r\nsecond\tline"_qs);
    QCOMPARE(events.first().value("gmt").toString(), u"1994-11-15T17:12:31+09:00"_qs);
    QVERIFY(std::any_of(events.begin(), events.end(),
                        [](const QJsonObject& e) { return e.value("connectErr").toBool(); }));
    QVERIFY(std::any_of(events.begin(), events.end(), [](const QJsonObject& e) {
        return e.value("title").toString() == u"日本語のページ"_qs;
    }));
}

void TestToolCrawl::eventLinesAreStandardJson()
{
    TestServer server;
    buildSite(server);
    const ToolResult r = runTool({"--events", server.Url()});
    QCOMPARE(r.exitCode, 0);
    const QList<QByteArray> lines = r.out.split('\n');
    QVERIFY(r.out.endsWith('\n'));
    // One object per line, keys in this order, escapes as JSON writes them, UTF-8 as is.
    const QByteArray first = lines.at(0);
    QVERIFY2(first.startsWith("{\"c\":1,\"m\":5,\"connectErr\":false,\"url\":\"http://127.0.0.1:"), first);
    QVERIFY2(first.endsWith(",\"pri\":\"1.0\",\"gmt\":\"1994-11-15T17:12:31+09:00\","
                            "\"title\":\"Top \\\"quoted\\\" \\\\ back\\r\\nsecond\\tline\"}"),
             first);
    QVERIFY(r.out.contains("\"title\":\"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"));
    QVERIFY(r.out.contains("\"connectErr\":true,"));
}

void TestToolCrawl::outputMatchesTheWindowsBytes_data()
{
    QTest::addColumn<QStringList>("flags");
    QTest::addColumn<bool>("priority");
    QTest::addColumn<bool>("lastmod");
    QTest::newRow("both by default") << QStringList() << true << true;
    QTest::newRow("--no-priority") << QStringList{"--no-priority"} << false << true;
    QTest::newRow("--no-lastmod") << QStringList{"--no-lastmod"} << true << false;
    QTest::newRow("neither") << QStringList{"--no-lastmod", "--no-priority"} << false << false;
}

void TestToolCrawl::outputMatchesTheWindowsBytes()
{
    QFETCH(QStringList, flags);
    QFETCH(bool, priority);
    QFETCH(bool, lastmod);
    TestServer server;
    buildSite(server);
    const QVector<TReadEvent> events = engineEvents(server.Url());
    QVERIFY(!events.isEmpty());

    QTemporaryDir dir;
    const QString path = dir.filePath("out.xml");
    const ToolResult r = runTool(flags + QStringList{"--output", path, server.Url()});
    QCOMPARE(r.exitCode, 0);
    QVERIFY(r.out.isEmpty());
    const QByteArray bytes = readFile(path);
    QCOMPARE(bytes, windowBytes(gridRows(events), priority, lastmod));
    QVERIFY(bytes.contains("q.html?x=1&amp;y=2"));
    QCOMPARE(bytes.contains("<priority>"), priority);
    QCOMPARE(bytes.contains("<lastmod>"), lastmod);
    QVERIFY(!bytes.contains("missing.html"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"out.xml"}); // no temporary left
}

void TestToolCrawl::outputToStandardOutput()
{
    TestServer server;
    buildSite(server);
    const QVector<TReadEvent> events = engineEvents(server.Url());
    QVERIFY(!events.isEmpty());
    const ToolResult r = runTool({"--output", "-", server.Url()});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.out, windowBytes(gridRows(events)));
}

void TestToolCrawl::passwordMaskedInEventsAndLeftOutOfTheFile()
{
    TestServer server;
    server.Page("/", "<title>T</title><a href=\"p.html\">p</a>");
    server.Page("/p.html", "<title>P</title>");
    const QString url = QStringLiteral("http://user:secret@127.0.0.1:%1/").arg(server.Port());
    QTemporaryDir dir;
    const QString path = dir.filePath("out.xml");
    const ToolResult r = runTool({"--events", "--output", path, url});
    QCOMPARE(r.exitCode, 0);
    const QList<QJsonObject> events = parseEvents(r.out);
    QCOMPARE(events.size(), 2);
    QCOMPARE(events.at(0).value("url").toString(),
             QStringLiteral("http://user:****@127.0.0.1:%1/").arg(server.Port()));
    QVERIFY(!r.out.contains("secret"));
    const QByteArray bytes = readFile(path);
    QVERIFY(bytes.contains(QStringLiteral("<loc>http://127.0.0.1:%1/</loc>").arg(server.Port()).toUtf8()));
    QVERIFY(!bytes.contains("user"));
    // The crawl itself used the credentials.
    bool sent = false;
    for (const TestRequest& req : server.Requests())
        sent = sent || req.headers.count("authorization") > 0;
    QVERIFY(sent);
}

void TestToolCrawl::onePageOneRowRequestedAndWrittenAsListed()
{
    TestServer server;
    // Spellings of one page each, as a page links them; a Shift_JIS page's link sends its query in
    // Shift_JIS bytes (日本: 93 FA 96 7B) and its path as UTF-8.
    server.Page("/", "<meta charset=\"utf-8\"><title>top</title>"
                     "<a href=\"/x/../b\">1</a><a href=\"/./b\">2</a><a href=\"/b\">3</a>"
                     "<a href=\"/\xE6\x97\xA5\xE6\x9C\xAC\">4</a><a href=\"/%E6%97%A5%E6%9C%AC\">5</a>"
                     "<a href=\"/~u\">6</a><a href=\"/%7Eu\">7</a><a href=\"/r?x=%zz\">8</a>"
                     "<a href=\"/s p\">9</a><a href=\"/sjis.html\">10</a>");
    server.Page("/sjis.html", "<meta charset=\"Shift_JIS\"><title>sjis</title>"
                              "<a href=\"/find?w=\x93\xFA\x96\x7B\">q</a><a href=\"/\x93\xFA/p\">p</a>");
    server.Handle("*", [](const httplib::Request& req, httplib::Response& res) {
        res.set_content("<title>" + req.path + "</title>", "text/html");
    });
    const QString site = server.Url(QString());
    QTemporaryDir dir;
    const QString path = dir.filePath("out.xml");
    // The start URL is made a row's text too, and probed as that.
    const ToolResult r = runTool({"--events", "--output", path, server.Url("/top/../")});
    QCOMPARE(r.exitCode, 0);

    const QStringList rows = {u"/"_qs, u"/b"_qs, u"/日本"_qs, u"/~u"_qs, u"/r?x=%25zz"_qs, u"/s%20p"_qs,
                              u"/sjis.html"_qs, u"/find?w=%93%FA%96%7B"_qs, u"/日/p"_qs};
    const QStringList requested = {u"/"_qs, u"/b"_qs, u"/%E6%97%A5%E6%9C%AC"_qs, u"/~u"_qs,
                                   u"/r?x=%25zz"_qs, u"/s%20p"_qs, u"/sjis.html"_qs,
                                   u"/find?w=%93%FA%96%7B"_qs, u"/%E6%97%A5/p"_qs};
    QStringList listed;
    for (const QJsonObject& e : parseEvents(r.out))
        listed.append(e.value("url").toString().mid(site.size()));
    QCOMPARE(listed, rows);

    QStringList gets;
    QStringList heads;
    for (const TestRequest& req : server.Requests())
        (req.method == "HEAD" ? heads : gets).append(QString::fromStdString(req.path));
    QCOMPARE(heads, QStringList{u"/"_qs});
    QCOMPARE(gets, requested);

    // What is written is what was listed, and as a URI what was requested.
    QStringList locs;
    const QRegularExpression loc(u"<loc>([^<]*)</loc>"_qs);
    for (auto m = loc.globalMatch(QString::fromUtf8(readFile(path))); m.hasNext();)
        locs.append(m.next().captured(1).replace(u"&amp;"_qs, u"&"_qs));
    QCOMPARE(locs.size(), rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        QCOMPARE(locs.at(i), site + rows.at(i));
        QCOMPARE(QString::fromLatin1(PercentEncoding::IriToUri(locs.at(i))), site + requested.at(i));
    }
}

void TestToolCrawl::unwritableOutput()
{
    TestServer server;
    server.Page("/", "<title>T</title>");
    QTemporaryDir dir;
    const QString path = dir.filePath("no/such/folder/out.xml");
    const ToolResult r = runTool({"--events", "--output", path, server.Url()});
    // Found out before the crawl: an argument error, and not a single request.
    QCOMPARE(r.exitCode, 2);
    QCOMPARE(parseEvents(r.out).size(), 0);
    QVERIFY2(r.err.contains(u"cannot create file"_qs), qPrintable(r.err));
    QVERIFY2(r.err.contains(path), qPrintable(r.err));
    QVERIFY(server.Requests().empty());
}

void TestToolCrawl::proxy_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("viaProxy");
    QTest::newRow("http proxy") << "http://127.0.0.1" << true;
    QTest::newRow("proxy address with a path") << "http://127.0.0.1/ignored" << true;
    // Stricter than the window, which takes these as "no proxy": an argument error.
    QTest::newRow("address without scheme: refused") << "127.0.0.1" << false;
    QTest::newRow("empty address: refused") << "" << false;
}

void TestToolCrawl::proxy()
{
    QFETCH(QString, address);
    QFETCH(bool, viaProxy);
    // The site itself does not answer; only the proxy can.
    RawServer proxyServer([](int fd, const std::string&) {
        RawServer::Send(fd, "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 16\r\n"
                            "Connection: close\r\n\r\n<title>P</title>");
    });
    const QString url = QStringLiteral("http://127.0.0.1:%1/site/").arg(ClosedLoopbackPort());
    const ToolResult r = runTool({"--events", "--proxy", address, "--proxy-port",
                                  QString::number(proxyServer.Port()), url});
    if (!viaProxy) {
        QCOMPARE(r.exitCode, 2);
        QVERIFY2(r.err.contains(u"--proxy needs a scheme and a host"_qs), qPrintable(r.err));
        QVERIFY(proxyServer.Heads().empty());
        return;
    }
    QCOMPARE(r.exitCode, 0);
    const QList<QJsonObject> events = parseEvents(r.out);
    QCOMPARE(events.size(), 1);
    QCOMPARE(events.at(0).value("title").toString(), u"P"_qs);
    QVERIFY(!proxyServer.Heads().empty());
    QVERIFY(QByteArray::fromStdString(proxyServer.Heads().front()).contains(url.toUtf8()));
}

void TestToolCrawl::interruptStopsAfterThePageInFlight()
{
    TestServer server;
    server.Page("/", "<title>T</title><a href=\"slow.html\">s</a><a href=\"later.html\">l</a>");
    server.Route("/slow.html", TestRoute{200, {}, "<title>Slow</title>", "text/html", 2000});
    server.Page("/later.html", "<title>Later</title>");
    QTemporaryDir dir;
    const QString path = dir.filePath("out.xml");

    QProcess p;
    p.start(toolPath(), {"--events", "--output", path, server.Url()});
    QByteArray out;
    QTRY_VERIFY_WITH_TIMEOUT((out += p.readAllStandardOutput()).contains('\n'), 30000);
    // The first page is reported; slow.html is being fetched now.
    QCOMPARE(parseEvents(out).size(), 1);
    ::kill(pid_t(p.processId()), SIGINT);
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 130);
    out += p.readAllStandardOutput();

    const QList<QJsonObject> events = parseEvents(out);
    QCOMPARE(events.size(), 2); // the page in flight still arrives, then nothing more
    QCOMPARE(events.at(1).value("title").toString(), u"Slow"_qs);
    QCOMPARE(events.at(1).value("c").toInt(), 2);
    QCOMPARE(events.at(1).value("m").toInt(), 3);
    QCOMPARE(server.Count("GET", "/later.html"), 0);

    // The rows the window would show for the events the tool reported ("pri" in tenths: "0.9").
    QList<TResultRow> shown;
    for (const QJsonObject& e : events)
        shown.append(TResultRow::FromEvent(e.value("connectErr").toBool(), e.value("url").toString(),
                                           qRound(e.value("pri").toString().toDouble() * 10),
                                           e.value("gmt").toString(), e.value("title").toString()));
    QCOMPARE(readFile(path), windowBytes(shown));
}

void TestToolCrawl::secondInterruptAbandonsThePageInFlight()
{
    TestServer server;
    server.Page("/", "<title>T</title><a href=\"slow.html\">s</a>");
    server.Route("/slow.html", TestRoute{200, {}, "<title>Slow</title>", "text/html", 4000});
    QTemporaryDir dir;
    const QString path = dir.filePath("out.xml");

    QProcess p;
    p.start(toolPath(), {"--events", "--output", path, server.Url()});
    QByteArray out;
    QTRY_VERIFY_WITH_TIMEOUT((out += p.readAllStandardOutput()).contains('\n'), 30000);
    // Signals sent at once may merge into one: interrupt again and again until it gives up.
    const pid_t pid = pid_t(p.processId());
    QTRY_VERIFY_WITH_TIMEOUT((::kill(pid, SIGINT), p.state() == QProcess::NotRunning), 30000);
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 130);
    out += p.readAllStandardOutput();
    const QList<QJsonObject> events = parseEvents(out);
    QCOMPARE(events.size(), 1);
    const QByteArray bytes = readFile(path);
    QVERIFY(bytes.contains(QStringLiteral("<loc>%1</loc>").arg(server.Url()).toUtf8()));
    QVERIFY(!bytes.contains("slow.html"));
}

void TestToolCrawl::connectionsGiveTheSameOutput_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("shown"); // in the report or the warnings: the site did its part
    QTest::newRow("listing") << QStringList() << "blogout";
    QTest::newRow("indexable") << QStringList{"--indexable"} << ",canonical,";
    QTest::newRow("depth and patterns")
        << QStringList{"--indexable", "--max-depth", "2", "--include", "\\.html|/$|old$|data$|logout$",
                       "--exclude", "(\\w+/?)+logout", "--exclude", "-b\\.html"}
        << "(\\w+/?)+logout";
}

void TestToolCrawl::connectionsGiveTheSameOutput()
{
    // Pages read on several threads at once still enter the table in table order: every output,
    // the warnings included, is byte for byte the one-connection crawl's, whose pages the worker
    // reads itself (also with one connection and scan threads).
    QFETCH(QStringList, options);
    QFETCH(QString, shown);
    TestServer server;
    mixedSite(server);
    QTemporaryDir dir;
    struct TOutput {
        ToolResult run;
        QByteArray sitemap;
        QByteArray report;
    };
    auto crawl = [&](const QString& connections, const QString& scanThreads = QString()) {
        const QString sitemap = dir.filePath("s" + connections + scanThreads + ".xml");
        const QString report = dir.filePath("r" + connections + scanThreads + ".csv");
        QList<std::pair<QString, QString>> environment;
        if (!scanThreads.isEmpty())
            environment.append({QStringLiteral("LINTROVE_TEST_SCAN_THREADS"), scanThreads});
        TOutput out;
        out.run = runTool(QStringList{"--quiet", "--events", "--output", sitemap, "--report", report,
                                      "--connections", connections}
                              + options + QStringList{server.Url()},
                          environment);
        out.sitemap = readFile(sitemap);
        out.report = readFile(report);
        return out;
    };
    const TOutput one = crawl("1", "0");
    QCOMPARE(one.run.exitCode, 0);
    QVERIFY(parseEvents(one.run.out).size() > 20);
    QVERIFY2((QString::fromUtf8(one.report) + one.run.err).contains(shown), qPrintable(one.run.err));
    for (const TOutput& other : {crawl("1", "2"), crawl("4")}) {
        QCOMPARE(other.run.exitCode, one.run.exitCode);
        QCOMPARE(other.run.out, one.run.out);
        QCOMPARE(other.run.err, one.run.err);
        QCOMPARE(other.sitemap, one.sitemap);
        QCOMPARE(other.report, one.report);
    }
}

QTEST_GUILESS_MAIN(TestToolCrawl)
#include "tst_tool_crawl.moc"
