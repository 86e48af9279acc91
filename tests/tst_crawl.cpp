// The crawl worker against a loopback server: probe, loop, hand-off, stop, lifetime, HTTP rules.
#include "crawl/TScanPool.h"
#include "crawl/TThreadSearchURL.h"
#include "support/CrawlRecorder.h"
#include "support/TestServer.h"

#include <QDeadlineTimer>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include <httplib.h>
#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

namespace {

// A site of 60 pages whose answers come after delays that differ from page to page, so that with
// several connections they arrive out of order. Each page links to a few others, titles tell them
// apart, some set a cookie, some are missing or redirected.
void DelayedSite(TestServer& server)
{
    for (int i = 0; i < 60; ++i) {
        const std::string path = i == 0 ? "/" : "/p" + std::to_string(i) + ".html";
        std::string html = "<title>Page " + std::to_string(i) + "</title>";
        // Candidate links are 2i+1, 2i+2, 7i mod 60 and i+30, and those outside 1..59 are dropped.
        // For i=10 that gives p21, p22, p10 (itself) and p40. For i=40 only p40, itself, is left.
        for (int k : {2 * i + 1, 2 * i + 2, (i * 7) % 60, i + 30})
            if (k > 0 && k < 60)
                html += "<a href=\"/p" + std::to_string(k) + ".html\">x</a>";
        // The delay runs from 0 to 22 ms and does not follow page order. Page 1 waits 14 ms and
        // page 2 waits 5 ms, so with two connections page 2 answers first.
        const int delay = (i * 37) % 23;
        // Pages 5, 22, 39 and 56 answer 404. They still carry a body and links, so their rows show
        // a failed fetch in the middle of the table.
        const int status = i % 17 == 5 ? 404 : 200;
        server.Handle(path, [html, delay, status, i](const httplib::Request& req, httplib::Response& res) {
            // Only GET is delayed, so the HEAD probe of the root answers at once and timing
            // differences start with the first real fetch.
            if (req.method == "GET")
                std::this_thread::sleep_for(std::chrono::milliseconds(delay));
            // Pages 3, 14, 25, 36, 47 and 58 each set their own cookie, so cookie handling is part
            // of what must match between runs.
            if (i % 11 == 3)
                res.set_header("Set-Cookie", "p" + std::to_string(i) + "=1; Path=/");
            res.status = status;
            // The seconds run from 10 to 49 by page, so most rows carry a distinct Last-Modified
            // and any mix-up of answers between rows shows in gmt.
            res.set_header("Last-Modified", "Wed, 21 Oct 2015 07:28:" + std::to_string(10 + i % 40) + " GMT");
            res.set_content(html, "text/html");
        });
    }
}

// Wraps StartCrawl with default params for the URL. Only proxyIsUsed passes a proxy host and port;
// every other caller leaves them empty and zero.
std::unique_ptr<TThreadSearchURL> start(const QString& url, CrawlRecorder& rec,
                                        const QString& proxyHost = {}, int proxyPort = 0)
{
    TCrawlParams params = CrawlParams(url);
    params.Proxy.Host = proxyHost;
    params.Proxy.Port = proxyPort;
    return StartCrawl(params, rec);
}

} // namespace

// Each private slot is one test, and QtTest runs every slot ending in _data as the row table for
// the slot of the same name.
class TestCrawl : public QObject {
    Q_OBJECT
private slots:
    void probe_data();
    void probe();
    void rowsInOrder();
    void siteInEveryEncoding();
    void statusThreshold_data();
    void statusThreshold();
    void redirectKeepsListedUrl();
    void cookiesFromProbeReachFirstGet();
    void proxyIsUsed();
    void stopDuringSlowFetch();
    void noHandler();
    void handlerFailureEndsRunWithNotice();
    void terminateAfterEndIsHarmless();
    void impossibleLastModifiedKeepsCrawling();
    void fetchAheadGivesTheSameRows_data();
    void fetchAheadGivesTheSameRows();
    void oneConnectionSendsOneRequestAtATime();
    void stopWithRequestsInFlight();
    void stopWhileRowsWait();
    void failureWithRequestsInFlight();
    void stopDuringParallelScans();
    void scanPoolHoldsItsBudget();
};

// An answer counts as reachable whatever its status, even 404 or 500. Refused connections,
// redirect chains of six hops, non-http schemes and URLs that cannot be parsed count as
// unreachable.
void TestCrawl::probe_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("reachable");
    QTest::newRow("404 is reachable") << "404" << true;
    QTest::newRow("500 is reachable") << "500" << true;
    QTest::newRow("302 to a page is reachable") << "redirect" << true;
    QTest::newRow("connection refused") << "refused" << false;
    QTest::newRow("six redirects") << "loop" << false;
    QTest::newRow("non-http scheme") << "ftp" << false;
    QTest::newRow("file scheme") << "file" << false;
    QTest::newRow("redirect to a non-http scheme") << "redirect-ftp" << false;
    QTest::newRow("unusable url") << "garbage" << false;
}

void TestCrawl::probe()
{
    QFETCH(QString, kind);
    QFETCH(bool, reachable);
    TestServer server;
    server.Route("/404", {404, {}, "gone"});
    server.Route("/500", {500, {}, "broken"});
    server.Route("/redirect", {302, {{"Location", "/page"}}, ""});
    server.Route("/redirect-ftp", {302, {{"Location", "ftp://127.0.0.1/x"}}, ""});
    server.Page("/page", "<title>p</title>");
    // These routes chain /loop0 through /loop5 with 301s to /loop6, which is six redirects before
    // a page. The "loop" row expects that to be reported as unreachable.
    for (int i = 0; i < 6; ++i)
        server.Route("/loop" + std::to_string(i), {301, {{"Location", "/loop" + std::to_string(i + 1)}}, ""});
    server.Page("/loop6", "end");

    QString url;
    // Each kind maps to a start URL. "refused" uses a loopback port with no listener, "garbage"
    // has an unclosed IPv6 bracket, and the remaining kinds are paths on the server.
    if (kind == "refused")
        url = QStringLiteral("http://127.0.0.1:%1/").arg(ClosedLoopbackPort());
    else if (kind == "ftp")
        url = QStringLiteral("ftp://127.0.0.1:%1/").arg(server.Port());
    else if (kind == "file")
        url = QStringLiteral("file:///etc/passwd");
    else if (kind == "garbage")
        url = QStringLiteral("http://[::1/");
    else if (kind == "loop")
        url = server.Url("/loop0");
    else
        url = server.Url("/" + kind);

    CrawlRecorder rec;
    auto worker = start(url, rec);
    // QTRY_VERIFY keeps the event loop running until the probe result is delivered, since handlers
    // are called asynchronously.
    QTRY_VERIFY(rec.probe.has_value());
    QCOMPARE(worker->IsUrlOk(), reachable);
    QCOMPARE(rec.probe->Ok, reachable);
    QTRY_VERIFY(rec.Ended());
    // A reachable start gives at least the start page as row 1, with priority 10 and the URL
    // exactly as given. An unreachable one ends with reason Unreachable, no rows and a failure
    // set.
    if (reachable) {
        QVERIFY(rec.Complete());
        QCOMPARE(rec.events.first().c, 1);
        QCOMPARE(rec.events.first().url, url);
        QCOMPARE(rec.events.first().pri, 10);
    } else {
        QCOMPARE(rec.Reason(), TEndReason::Unreachable);
        QVERIFY(rec.events.isEmpty());
        QVERIFY(rec.end->Failure.IsFailure());
    }
    // Both outcomes must deliver exactly one end notice.
    QCOMPARE(rec.ends, 1);
}

void TestCrawl::rowsInOrder()
{
    TestServer server;
    server.Route("/", {200, {{"Last-Modified", "Wed, 21 Oct 2015 07:28:00 GMT"}},
                       "<html><title>Top</title><a href=\"a.html\">a</a> <a href=\"b/\">b</a>"
                       "<a href=\"missing.html\">m</a></html>"});
    server.Page("/a.html", "<title>A</title><a href=\"b/\">again</a><a href=\"c.php\">c</a>");
    server.Page("/b/", "<title>B</title>");
    server.Page("/c.php", "<title>C</title>");

    CrawlRecorder rec;
    auto worker = start(server.Url("/"), rec);
    QTRY_VERIFY(rec.Complete());
    QVERIFY(worker->IsUrlOk());
    // Rows follow discovery order: the root, its three links in document order, then c.php found
    // on a.html. The second link to b/ from a.html adds no row.
    const QStringList urls = {server.Url("/"), server.Url("/a.html"), server.Url("/b/"),
                              server.Url("/missing.html"), server.Url("/c.php")};
    QCOMPARE(rec.events.size(), urls.size());
    // m is the number of URLs known when the row is reported. After the root that is 4 (root plus
    // three links), and a.html adds c.php to make 5.
    const int expectedM[] = {4, 5, 5, 5, 5};
    for (int i = 0; i < rec.events.size(); ++i) {
        QCOMPARE(rec.events[i].c, i + 1);
        QCOMPARE(rec.events[i].m, expectedM[i]);
        QCOMPARE(rec.events[i].url, urls[i]);
    }
    // The GMT header is reported in +09:00 time, so 07:28:00 GMT becomes 16:28:00+09:00.
    QCOMPARE(rec.events[0].gmt, QStringLiteral("2015-10-21T16:28:00+09:00"));
    QCOMPARE(rec.events[0].title, QStringLiteral("Top"));
    // Priority drops by one per link level. The root is 10, the pages it links to are 9, and
    // c.php, two links deep, is 8.
    QCOMPARE(rec.events[1].pri, 9);
    QCOMPARE(rec.events[4].pri, 8);
    // missing.html has no route, and its row is expected to carry ConnectErr with neither a date
    // nor a title.
    QVERIFY(rec.events[3].ConnectErr);
    QVERIFY(rec.events[3].gmt.isEmpty() && rec.events[3].title.isEmpty());
    QCOMPARE(rec.events[3].pri, 9);
    QCOMPARE(rec.ends, 1);
    // One HEAD, then one GET per row, in table order.
    QCOMPARE(server.Count("HEAD", "/"), 1);
    QCOMPARE(server.Count("GET", "/b/"), 1);
}

void TestCrawl::siteInEveryEncoding()
{
    TestServer server;
    // The start page is undeclared Shift_JIS: wave dash and a NEC circled digit.
    server.Page("/", "<html><head><title>\x89\xef\x8e\xd0\x81\x60\x87\x40</title></head><body>"
                     "<a href=\"euc/index.html\">1</a> <a href=\"jis.php\">2</a> <a href=\"u8/\">3</a>"
                     "<a href=\"style.css\">css</a><a href=\"mailto:x@y\">m</a>"
                     "<a href=\"http://elsewhere.invalid/x.html\">out</a></body></html>");
    // This charset is declared only through a meta http-equiv Content-Type, while the next two
    // pages use the short meta charset form.
    server.Page("/euc/index.html", "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=EUC-JP\">"
                                   "<title>\xba\xce\xcd\xd1\xa1\xc1\xbe\xf0\xca\xf3</title>"
                                   "<a href=\"../jis.php\">again</a><a href=\"../deep/a.html\">deep</a>");
    server.Page("/jis.php", "<meta charset=\"iso-2022-jp\"><title>\x1b\x24\x42\x31\x68\x33\x57\x1b\x28\x42</title>");
    server.Page("/u8/", "<meta charset='UTF-8'><title>\xe3\x81\x8a\xe5\x95\x8f\xe3\x81\x84\xe5\x90\x88"
                        "\xe3\x82\x8f\xe3\x81\x9b\xf0\x9f\x98\x80</title><a href=\"/DEEP/A.html\">case twin</a>");
    server.Page("/deep/a.html", "<title>Deep</title><a href=\"/\">home</a>");

    CrawlRecorder rec;
    auto worker = start(server.Url("/"), rec);
    QTRY_VERIFY(rec.Complete());
    struct Row { const char* path; int pri; QString title; };
    // The byte titles above must decode to exactly these strings, including a character outside
    // the Basic Multilingual Plane on the UTF-8 page.
    const Row expected[] = {
        {"/", 10, QStringLiteral("会社\uFF5E\u2460")},
        {"/euc/index.html", 9, QStringLiteral("採用\uFF5E情報")},
        {"/jis.php", 9, QStringLiteral("沿革")},
        {"/u8/", 9, QStringLiteral("お問い合わせ\U0001F600")},
        {"/deep/a.html", 8, QStringLiteral("Deep")},
    };
    // Five rows exactly: deep/a.html's link back to / and the duplicate link to jis.php add
    // nothing.
    QCOMPARE(rec.events.size(), int(std::size(expected)));
    for (int i = 0; i < rec.events.size(); ++i) {
        QCOMPARE(rec.events[i].url, server.Url(QString::fromLatin1(expected[i].path)));
        QCOMPARE(rec.events[i].pri, expected[i].pri);
        QCOMPARE(rec.events[i].title, expected[i].title);
        QVERIFY(!rec.events[i].ConnectErr);
    }
}

// Statuses up to 399 are not failures, and from 400 they are. A 304 is neither failed nor followed
// for links.
void TestCrawl::statusThreshold_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("failed");
    QTest::newRow("200") << 200 << false;
    QTest::newRow("304 not followed") << 304 << false;
    QTest::newRow("399 is success") << 399 << false;
    QTest::newRow("400 fails") << 400 << true;
    QTest::newRow("404 fails") << 404 << true;
    QTest::newRow("503 fails") << 503 << true;
}

void TestCrawl::statusThreshold()
{
    QFETCH(int, status);
    QFETCH(bool, failed);
    TestServer server;
    server.Page("/", "<a href=\"p.html\">p</a>");
    // The 304 answer gets an empty body; every other status carries a title and a link to q.html.
    server.Route("/p.html", {status, {}, status == 304 ? "" : "<title>T</title><a href=\"q.html\">q</a>"});
    server.Page("/q.html", "q");
    CrawlRecorder rec;
    auto worker = start(server.Url("/"), rec);
    QTRY_VERIFY(rec.Complete());
    QCOMPARE(rec.events[1].ConnectErr, failed);
    // q.html is reached only when p.html's body was read for links, that is on success other than
    // 304. That decides whether there are three rows or two.
    const bool harvested = !failed && status != 304;
    QCOMPARE(rec.events[1].title, harvested ? QStringLiteral("T") : QString());
    QCOMPARE(rec.events.size(), harvested ? 3 : 2);
}

void TestCrawl::redirectKeepsListedUrl()
{
    TestServer server;
    server.Page("/", "<a href=\"old/x.html\">x</a>");
    server.Route("/old/x.html", {301, {{"Location", "/new/y.html"}, {"Last-Modified", "Mon, 01 Jan 2001 00:00:00 GMT"}},
                                 "moved"});
    server.Route("/new/y.html", {200, {{"last-modified", "Tue, 02 Jan 2001 00:00:00 GMT"},
                                       {"Last-Modified", "Sat, 01 Jan 2000 00:00:00 GMT"}},
                                 "<title>Y</title><a href=\"z.html\">z</a>"});
    // z.html is routed under /old/ only, so the third row shows whether the relative link resolved
    // against the listed or the redirected URL.
    server.Page("/old/z.html", "<title>Z</title>");
    CrawlRecorder rec;
    auto worker = start(server.Url("/"), rec);
    QTRY_VERIFY(rec.Complete());
    QCOMPARE(rec.events.size(), 3);
    // The row keeps the URL from the link, not the redirect target, while its title comes from the
    // page the redirect led to.
    QCOMPARE(rec.events[1].url, server.Url("/old/x.html"));
    QCOMPARE(rec.events[1].title, QStringLiteral("Y"));
    // The final response's first Last-Modified header, whatever its letter case.
    QCOMPARE(rec.events[1].gmt, QStringLiteral("2001-01-02T09:00:00+09:00"));
    // Relative links resolve against the URL as listed.
    QCOMPARE(rec.events[2].url, server.Url("/old/z.html"));
}

void TestCrawl::cookiesFromProbeReachFirstGet()
{
    TestServer server;
    // The cookie is set only on HEAD, so the GET can carry it only if the probe's cookies are
    // kept.
    server.Handle("/", [](const httplib::Request& req, httplib::Response& res) {
        if (req.method == "HEAD")
            res.set_header("Set-Cookie", "session=abc123; Path=/");
        res.set_content("<title>c</title>", "text/html");
    });
    CrawlRecorder rec;
    auto worker = start(server.Url("/"), rec);
    QTRY_VERIFY(rec.Complete());
    const auto requests = server.Requests();
    // Exactly two requests, the probe then one GET, and the GET must send the probe's cookie as a
    // single Cookie header.
    QCOMPARE(requests.size(), size_t(2));
    QCOMPARE(requests[1].method, std::string("GET"));
    QCOMPARE(requests[1].headers.count("cookie"), size_t(1));
    QCOMPARE(requests[1].headers.at("cookie"), std::string("session=abc123"));
}

void TestCrawl::proxyIsUsed()
{
    // A proxy receives the absolute URL in the request line and answers for the site.
    RawServer proxy([](int fd, const std::string&) {
        RawServer::Send(fd, "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 15\r\n"
                            "Connection: close\r\n\r\n<title>P</title>");
    });
    // The site URL points at a closed loopback port, so rows can complete only if every request
    // goes through the proxy.
    const QString url = QStringLiteral("http://127.0.0.1:%1/site/").arg(ClosedLoopbackPort());
    CrawlRecorder rec;
    auto worker = start(url, rec, QStringLiteral("127.0.0.1"), proxy.Port());
    QTRY_VERIFY(rec.Complete());
    const auto heads = proxy.Heads();
    QCOMPARE(heads.size(), size_t(2));
    // rfind with position 0 tests that the request line starts with the method and the absolute
    // URL.
    QVERIFY2(heads[0].rfind("HEAD " + url.toStdString() + " HTTP/1.1", 0) == 0, heads[0].c_str());
    QVERIFY2(heads[1].rfind("GET " + url.toStdString() + " HTTP/1.1", 0) == 0, heads[1].c_str());
}

void TestCrawl::stopDuringSlowFetch()
{
    TestServer server;
    server.Page("/", "<a href=\"slow.html\">s</a><a href=\"next.html\">n</a>");
    // slow.html is routed with an extra value of 600, and the 150 ms stop below counts on that
    // page still being fetched.
    server.Route("/slow.html", {200, {}, "<title>slow</title>", "text/html", 600});
    server.Page("/next.html", "n");
    CrawlRecorder rec;
    std::unique_ptr<TThreadSearchURL> worker;
    rec.onEvent = [&](const TReadEvent& e) {
        // The stop is scheduled from row 1's event, which comes before slow.html's row.
        if (e.c == 1)
            QTimer::singleShot(150, [&] { worker->Terminate(); }); // while /slow.html is in flight
    };
    worker = start(server.Url("/"), rec);
    QTRY_VERIFY(rec.Ended());
    QCOMPARE(rec.Reason(), TEndReason::Stopped);
    QCOMPARE(rec.events.size(), 2); // the row in flight is still reported, and no other
    QCOMPARE(rec.events[1].title, QStringLiteral("slow"));
    // next.html is never requested after the stop, so the stop also cancels fetches not yet
    // started.
    QCOMPARE(server.Count("GET", "/next.html"), 0);
}

void TestCrawl::noHandler()
{
    TestServer server;
    server.Page("/", "<a href=\"a.html\">a</a>");
    server.Page("/a.html", "a");
    // The handlers are default-constructed, so nothing receives rows or the end, and the test can
    // only poll Finished.
    auto worker = TThreadSearchURL::Create(CrawlParams(server.Url("/")), TCrawlHandlers());
    QTRY_VERIFY(worker->Finished());
    QVERIFY(worker->IsUrlOk());
    QCOMPARE(server.Count("GET", "/a.html"), 1); // the loop went on without a handler
}

void TestCrawl::handlerFailureEndsRunWithNotice()
{
    TestServer server;
    server.Page("/", "<a href=\"a.html\">a</a>");
    server.Page("/a.html", "a");
    CrawlRecorder rec;
    // Throwing from the first row's event must end the run with reason Failed and the exception
    // text as the message.
    rec.onEvent = [](const TReadEvent&) { throw std::runtime_error("handler failed"); };
    auto worker = start(server.Url("/"), rec);
    QTRY_VERIFY(rec.Ended());
    QCOMPARE(rec.Reason(), TEndReason::Failed);
    QCOMPARE(rec.end->Message, QStringLiteral("handler failed"));
    QVERIFY(worker->Finished());
    QCOMPARE(rec.events.size(), 1);
    // a.html may have been requested ahead of time, but its row is never delivered.
    QVERIFY(server.Count("GET", "/a.html") <= 1); // perhaps fetched ahead, never processed
    // A window that withdrew its handlers hears nothing more, not even the end.
    CrawlRecorder quiet;
    std::unique_ptr<TThreadSearchURL> second;
    quiet.onEvent = [&](const TReadEvent&) {
        // The handlers are detached inside the event before it throws, so the Failed end that
        // would follow has nowhere to go.
        second->DetachHandlers();
        throw std::runtime_error("handler failed");
    };
    second = start(server.Url("/"), quiet);
    QTRY_VERIFY(second->Finished());
    // Posted events are flushed so any late end notice would arrive before the checks below.
    QCoreApplication::sendPostedEvents();
    QCOMPARE(quiet.events.size(), 1);
    QVERIFY(!quiet.Ended());
}

void TestCrawl::terminateAfterEndIsHarmless()
{
    TestServer server;
    server.Page("/", "x");
    CrawlRecorder rec;
    auto worker = start(server.Url("/"), rec);
    QTRY_VERIFY(rec.Complete());
    QVERIFY(worker->Finished());
    // Terminate and DetachHandlers are called after the run has finished, and must leave the
    // result and rows as they were.
    worker->Terminate();
    worker->DetachHandlers();
    QVERIFY(worker->IsUrlOk());
    QCOMPARE(rec.events.size(), 1);
}

void TestCrawl::impossibleLastModifiedKeepsCrawling()
{
    TestServer server;
    // 31 June does not exist, so the date must be dropped without marking the row failed or
    // stopping the crawl before a.html.
    server.Route("/", {200, {{"Last-Modified", "Sat, 31 Jun 2015 07:28:00 GMT"}}, "<a href=\"a.html\">a</a>"});
    server.Page("/a.html", "a");
    CrawlRecorder rec;
    auto worker = start(server.Url("/"), rec);
    QTRY_VERIFY(rec.Complete());
    QCOMPARE(rec.events.size(), 2);
    QVERIFY(!rec.events[0].ConnectErr);
    QVERIFY(rec.events[0].gmt.isEmpty());
}

void TestCrawl::fetchAheadGivesTheSameRows_data()
{
    // The same comparison is run with rows delivered on the main thread and on the worker's own
    // thread.
    QTest::addColumn<bool>("onWorkerThread");
    QTest::newRow("rows handed to the main thread") << false;
    QTest::newRow("rows on the worker's thread") << true;
}

void TestCrawl::fetchAheadGivesTheSameRows()
{
    QFETCH(bool, onWorkerThread);
    TestServer server;
    DelayedSite(server);
    // Each run uses a fresh recorder. On a 30 s timeout it returns an empty vector, which the size
    // check then rejects.
    auto crawl = [&](int connections) {
        CrawlRecorder rec;
        THttpSettings http = quickSettings();
        http.Connections = connections;
        auto worker = StartCrawl(CrawlParams(server.Url("/"), http), rec, onWorkerThread);
        if (!QTest::qWaitFor([&] { return rec.Ended(); }, 30000))
            return QVector<TReadEvent>();
        return rec.events;
    };
    // One connection gives the reference order. Four connections get answers out of order from the
    // page delays, yet must report identical rows field by field.
    const QVector<TReadEvent> one = crawl(1);
    const QVector<TReadEvent> four = crawl(4);
    QCOMPARE(one.size(), 60);
    QCOMPARE(four.size(), one.size());
    for (int i = 0; i < one.size(); ++i) {
        QCOMPARE(four[i].c, one[i].c);
        QCOMPARE(four[i].m, one[i].m);
        QCOMPARE(four[i].url, one[i].url);
        QCOMPARE(four[i].ConnectErr, one[i].ConnectErr);
        QCOMPARE(four[i].pri, one[i].pri);
        QCOMPARE(four[i].gmt, one[i].gmt);
        QCOMPARE(four[i].title, one[i].title);
        QCOMPARE(four[i].Referrer, one[i].Referrer);
        QCOMPARE(four[i].Depth, one[i].Depth);
    }
}

void TestCrawl::oneConnectionSendsOneRequestAtATime()
{
    TestServer server;
    std::atomic<int> inFlight{0};
    std::atomic<int> most{0};
    std::mutex mutex;
    std::vector<std::string> cookies; // the Cookie header of each page's GET, in order
    for (int i = 0; i < 12; ++i) {
        const std::string path = i == 0 ? "/" : "/p" + std::to_string(i) + ".html";
        std::string html = "<a href=\"/p" + std::to_string(i + 1) + ".html\">next</a>";
        server.Handle(path, [&, html, i](const httplib::Request& req, httplib::Response& res) {
            // Every request, HEAD included, raises inFlight on entry. The compare-exchange loop
            // lifts most to the highest count seen, retrying whenever another thread changed most
            // in between.
            const int now = ++inFlight;
            int seen = most.load();
            while (now > seen && !most.compare_exchange_weak(seen, now)) {
            }
            // The 5 ms sleep widens the window in which a second concurrent request would be
            // caught.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            if (req.method == "GET") {
                std::lock_guard lock(mutex);
                cookies.push_back(req.get_header_value("Cookie"));
            }
            // Every answer sets the same cookie name, so each one replaces the previous value in
            // the jar.
            res.set_header("Set-Cookie", "last=" + std::to_string(i) + "; Path=/");
            res.set_content(html, "text/html");
            --inFlight;
        });
    }
    CrawlRecorder rec;
    auto worker = start(server.Url("/"), rec);
    QTRY_VERIFY(rec.Complete());
    // Thirteen rows: the root, p1 to p11, and p12, which has no handler.
    QCOMPARE(rec.events.size(), 13);
    // A peak of 1 means no two requests, probe included, ever overlapped on the single connection.
    QCOMPARE(most.load(), 1);
    // The cookie set by each page's answer goes with the next page's request.
    QCOMPARE(cookies.size(), size_t(12)); // p12.html is missing
    // Index 0, the root's GET, is not checked; from p1 on each GET must carry the value set by the
    // page before it.
    for (size_t k = 1; k < 12; ++k)
        QCOMPARE(cookies[k], "last=" + std::to_string(k - 1));
}

void TestCrawl::stopWithRequestsInFlight()
{
    TestServer server;
    DelayedSite(server);
    CrawlRecorder rec;
    THttpSettings http = quickSettings();
    http.Connections = 4;
    std::unique_ptr<TThreadSearchURL> worker;
    rec.onEvent = [&](const TReadEvent& e) {
        // Row 5's event calls Terminate while the four connections still have later pages in
        // flight.
        if (e.c == 5)
            worker->Terminate(); // while the next rows are being fetched
    };
    worker = StartCrawl(CrawlParams(server.Url("/"), http), rec);
    QTRY_VERIFY(rec.Ended());
    QCOMPARE(rec.Reason(), TEndReason::Stopped);
    // The stop came inside row 5's own event, while row 6 was in progress: exactly that one
    // more row, and nothing after it.
    QCOMPARE(rec.events.size(), 6);
    // Flushing posted events shows that no further row or end was queued behind the stop.
    QCoreApplication::sendPostedEvents();
    QCOMPARE(rec.events.size(), 6);
    QCOMPARE(rec.ends, 1);
}

void TestCrawl::stopWhileRowsWait()
{
    // The main thread is held inside row 1's event until the worker has handed off rows 2 to 6;
    // a stop in row 2's event then shows row 3 and nothing after it.
    TestServer server;
    DelayedSite(server);
    CrawlRecorder rec;
    THttpSettings http = quickSettings();
    http.Connections = 8;
    std::unique_ptr<TThreadSearchURL> worker;
    bool piledUp = false;
    rec.onEvent = [&](const TReadEvent& e) {
        if (e.c == 1) {
            // The main thread spins for up to 10 s inside row 1's event, so handed-off rows pile
            // up undelivered.
            QDeadlineTimer deadline(10000);
            while (worker->Progress().Processed < 6 && !deadline.hasExpired())
                QThread::msleep(2);
            // piledUp records whether six rows were processed before the wait ended. Otherwise the
            // test would not show a stop with rows waiting.
            piledUp = worker->Progress().Processed >= 6;
        }
        if (e.c == 2)
            worker->Terminate();
    };
    worker = StartCrawl(CrawlParams(server.Url("/"), http), rec);
    QTRY_VERIFY(rec.Ended());
    QVERIFY(piledUp);
    QCOMPARE(rec.Reason(), TEndReason::Stopped);
    QCOMPARE(rec.events.size(), 3);
    QCoreApplication::sendPostedEvents();
    QCOMPARE(rec.events.size(), 3);
    // The root links p1, p2 and p30 in that order, so the third and last row is p2.html.
    QCOMPARE(rec.events.last().url, server.Url("/p2.html"));
    QCOMPARE(rec.ends, 1);
}

void TestCrawl::failureWithRequestsInFlight()
{
    TestServer server;
    DelayedSite(server);
    CrawlRecorder rec;
    THttpSettings http = quickSettings();
    http.Connections = 8;
    rec.onEvent = [](const TReadEvent& e) {
        if (e.c == 3)
            throw std::runtime_error("handler failed");
    };
    auto worker = StartCrawl(CrawlParams(server.Url("/"), http), rec);
    QTRY_VERIFY(rec.Ended());
    QCOMPARE(rec.Reason(), TEndReason::Failed);
    QCOMPARE(rec.events.size(), 3);
    QVERIFY(worker->Finished());
    // Resetting the pointer destroys the worker right after the failure, with connections that
    // were open during it.
    worker.reset(); // nothing left running or referring to the worker
}

void TestCrawl::stopDuringParallelScans()
{
    // Pages full of links keep the pool's threads reading while rows are reported; a stop in
    // row 3's event shows row 4 and nothing after it.
    TestServer server;
    for (int i = 0; i < 30; ++i) {
        std::string html = "<title>Page " + std::to_string(i) + "</title>";
        // Each page carries 4000 links to the next page made distinct by a query, so reading the
        // page keeps a pool thread busy.
        for (int k = 0; k < 4000; ++k)
            html += "<a href=\"/p" + std::to_string(i + 1) + ".html?k=" + std::to_string(k) + "\">x</a>\n";
        html += "<a href=\"/p" + std::to_string(i + 1) + ".html\">next</a>";
        server.Page(i == 0 ? "/" : "/p" + std::to_string(i) + ".html", html);
    }
    CrawlRecorder rec;
    THttpSettings http = quickSettings();
    http.Connections = 4;
    std::unique_ptr<TThreadSearchURL> worker;
    rec.onEvent = [&](const TReadEvent& e) {
        if (e.c == 3)
            worker->Terminate();
    };
    worker = StartCrawl(CrawlParams(server.Url("/"), http), rec);
    // The timeout is raised to 30 s because pages this large take longer to read.
    QTRY_VERIFY_WITH_TIMEOUT(rec.Ended(), 30000);
    QCOMPARE(rec.Reason(), TEndReason::Stopped);
    QCOMPARE(rec.events.size(), 4);
    QCoreApplication::sendPostedEvents();
    QCOMPARE(rec.events.size(), 4);
    QCOMPARE(rec.events.last().c, 4);
    QCOMPARE(rec.events.last().title, u"Page 1"_qs); // every row after the first is one of its links
    QCOMPARE(rec.ends, 1);
    // Destroying the worker right after the stop must also end the pool's threads.
    worker.reset(); // the pool's threads end with the worker
}

void TestCrawl::scanPoolHoldsItsBudget()
{
    // Pages of many sizes, some over the budget, added as a worker adds them: each comes back in
    // turn with what it says, the pool never deadlocks on a large one, and it holds no more than
    // the budget and one page (and what pages read add).
    constexpr qint64 kBudget = 64 * 1024;
    constexpr int kPages = 40;
    TScanPool pool(2, kBudget,
                   [] { return std::make_unique<TPageScanner>(TIdURI(u"http://h/"_qs), u"Lintrove"_qs, false); },
                   {});
    auto makePage = [](int row) {
        auto page = std::make_unique<TPageScan>();
        page->Row = row;
        page->URL = QStringLiteral("http://h/p%1.html").arg(row);
        page->Answer.Status = 200;
        // Rows 5, 18 and 31 get 200 KiB of padding, above the 64 KiB budget. The others get
        // (row*997) mod 9000 bytes, so row 3 gets 2991.
        page->Answer.Body = QStringLiteral("<title>T%1</title><a href=\"x%1.html\">").arg(row).toUtf8()
                            + QByteArray(row % 13 == 5 ? 200 * 1024 : (row * 997) % 9000, ' ');
        page->Answer.Body.squeeze(); // a page counts its buffer: no room to spare in it here
        return page;
    };
    qint64 largest = 0;
    int added = 0;
    for (int row = 0; row < kPages; ++row) {
        std::unique_ptr<TPageScan> page;
        QDeadlineTimer deadline(10000);
        while (!page && !deadline.hasExpired()) {
            // The generation is read before adding and taking, so a scan that finishes after Take
            // fails still wakes WaitForScan.
            const quint64 generation = pool.Generation();
            // Pages are added while the pool has room, but the awaited row is always added even
            // without room. That is what keeps an over-budget page from stalling the loop.
            while (added < kPages && (added == row || pool.HasRoom())) {
                auto next = makePage(added++);
                largest = std::max(largest, qint64(next->Answer.Body.size()));
                pool.Add(std::move(next));
            }
            // Take asks for this exact row, so results must come back in row order even though two
            // threads scan them.
            page = pool.Take(row);
            if (!page)
                pool.WaitForScan(generation, 100);
        }
        QVERIFY2(page, qPrintable(QString::number(row)));
        QCOMPARE(page->Page.Title, QStringLiteral("T%1").arg(row));
        QCOMPARE(page->Page.Links.size(), size_t(1));
        QCOMPARE(page->Page.Links[0].Url, QStringLiteral("http://h/x%1.html").arg(row));
    }
    QVERIFY(pool.PeakScanning() >= 1 && pool.PeakScanning() <= 2);
    // Peak bytes may exceed the budget by at most the largest single page plus 16 KiB of slack for
    // what scanning adds.
    QVERIFY2(pool.PeakBytes() <= kBudget + largest + 16 * 1024, qPrintable(QString::number(pool.PeakBytes())));
}

QTEST_GUILESS_MAIN(TestCrawl)
#include "tst_crawl.moc"
