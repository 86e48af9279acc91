// Scope and politeness of a crawl: page and depth limits on a calendar that never ends, the start
// URL against include/exclude, the user agent, the pause between requests across connections,
// retries after 503 with Retry-After, and a stop during such a wait.
#include "crawl/TThreadSearchURL.h"
#include "support/CrawlRecorder.h"
#include "support/TestServer.h"

#include <QElapsedTimer>
#include <QtTest>

#include <httplib.h>

#include <atomic>
#include <chrono>

namespace {

// A calendar: every month links to the next one, for ever.
void Calendar(TestServer& server)
{
    server.Handle("*", [](const httplib::Request& req, httplib::Response& res) {
        int month = 0;
        if (req.has_param("m"))
            month = std::atoi(req.get_param_value("m").c_str());
        res.set_content("<title>Month " + std::to_string(month) + "</title><a href=\"/cal.php?m="
                            + std::to_string(month + 1) + "\">next</a>",
                        "text/html");
    });
}

QVector<TReadEvent> Crawl(const TCrawlParams& params, CrawlRecorder& rec, std::unique_ptr<TThreadSearchURL>* keep = nullptr)
{
    auto worker = StartCrawl(params, rec, true);
    if (!QTest::qWaitFor([&] { return rec.Ended(); }, 30000))
        return {};
    if (keep)
        *keep = std::move(worker);
    return rec.events;
}

} // namespace

class TestPoliteness : public QObject {
    Q_OBJECT
private slots:
    void pageLimit_data();
    void pageLimit();
    void depthLimit_data();
    void depthLimit();
    void startUrlIsFetchedWhateverThePatterns();
    void userAgent();
    void delayBetweenRequests_data();
    void delayBetweenRequests();
    void retries_data();
    void retries();
    void stopDuringRetryWait();
};

void TestPoliteness::pageLimit_data()
{
    QTest::addColumn<int>("connections");
    QTest::newRow("one connection") << 1;
    QTest::newRow("four connections") << 4;
}

void TestPoliteness::pageLimit()
{
    QFETCH(int, connections);
    TestServer server;
    Calendar(server);
    TCrawlParams params = CrawlParams(server.Url("/cal.php?m=0"));
    params.Scope.MaxPages = 7;
    params.Http.Connections = connections;
    CrawlRecorder rec;
    std::unique_ptr<TThreadSearchURL> worker;
    const QVector<TReadEvent> events = Crawl(params, rec, &worker);
    QCOMPARE(rec.Reason(), TEndReason::PageLimit);
    QCOMPARE(events.size(), 7);
    QCOMPARE(events.last().title, QStringLiteral("Month 6"));
    QCOMPARE(rec.end->Processed, 7);
    QCOMPARE(rec.end->Found, 8); // month 7 was found and never fetched
    QCOMPARE(worker->Table().URL(7), server.Url("/cal.php?m=7"));
    QCOMPARE(server.Count("GET", "/cal.php?m=7"), 0);
}

void TestPoliteness::depthLimit_data()
{
    QTest::addColumn<int>("maxDepth");
    QTest::addColumn<int>("rows");
    QTest::newRow("depth 0: the start URL alone") << 0 << 1;
    QTest::newRow("depth 3") << 3 << 4;
}

void TestPoliteness::depthLimit()
{
    QFETCH(int, maxDepth);
    QFETCH(int, rows);
    TestServer server;
    Calendar(server);
    TCrawlParams params = CrawlParams(server.Url("/cal.php?m=0"));
    params.Scope.MaxDepth = maxDepth;
    CrawlRecorder rec;
    const QVector<TReadEvent> events = Crawl(params, rec);
    QCOMPARE(rec.Reason(), TEndReason::Completed);
    QCOMPARE(events.size(), rows);
    QCOMPARE(events.last().Depth, maxDepth);
}

void TestPoliteness::startUrlIsFetchedWhateverThePatterns()
{
    TestServer server;
    server.Page("/", "<a href=\"/keep/a.html\"><a href=\"/drop/b.html\">");
    server.Page("/keep/a.html", "a");
    server.Page("/drop/b.html", "b");
    TCrawlParams params = CrawlParams(server.Url("/"));
    params.Scope.Include = {QStringLiteral("/keep/"), QStringLiteral("/drop/")};
    params.Scope.Exclude = {QStringLiteral("/drop/"), QStringLiteral("^http://[^/]+/$")};
    CrawlRecorder rec;
    const QVector<TReadEvent> events = Crawl(params, rec);
    QCOMPARE(events.size(), 2);
    QCOMPARE(events[0].url, server.Url("/"));
    QCOMPARE(events[1].url, server.Url("/keep/a.html"));
}

void TestPoliteness::userAgent()
{
    TestServer server;
    server.Page("/", "<a href=\"a.html\">");
    server.Page("/a.html", "a");
    TCrawlParams params = CrawlParams(server.Url("/"));
    params.Http.UserAgent = QStringLiteral("SiteBot/2.0 (+https://example.com/bot)");
    CrawlRecorder rec;
    Crawl(params, rec);
    QVERIFY(rec.Complete());
    const auto requests = server.Requests();
    QCOMPARE(requests.size(), size_t(3)); // HEAD, GET /, GET /a.html
    for (const TestRequest& r : requests)
        QCOMPARE(r.headers.at("user-agent"), std::string("SiteBot/2.0 (+https://example.com/bot)"));
}

void TestPoliteness::delayBetweenRequests_data()
{
    QTest::addColumn<int>("connections");
    QTest::newRow("one connection") << 1;
    QTest::newRow("across four connections") << 4;
}

void TestPoliteness::delayBetweenRequests()
{
    QFETCH(int, connections);
    TestServer server;
    std::string links;
    for (int i = 0; i < 8; ++i)
        links += "<a href=\"p" + std::to_string(i) + ".html\">";
    server.Page("/", links);
    for (int i = 0; i < 8; ++i)
        server.Page("/p" + std::to_string(i) + ".html", "p");
    TCrawlParams params = CrawlParams(server.Url("/"));
    params.Http.DelayMs = 100;
    params.Http.Connections = connections;
    CrawlRecorder rec;
    Crawl(params, rec);
    QVERIFY(rec.Complete());
    const auto requests = server.Requests();
    QCOMPARE(requests.size(), size_t(10)); // the probe included
    using namespace std::chrono;
    for (size_t i = 1; i < requests.size(); ++i) {
        const auto gap = duration_cast<milliseconds>(requests[i].received - requests[i - 1].received).count();
        // The server notes a request when it has read it, and may read one late (more so under a
        // sanitizer): some slack, far less than the delay.
        QVERIFY2(gap >= 80, qPrintable(QStringLiteral("gap %1 ms before request %2").arg(gap).arg(i)));
    }
}

void TestPoliteness::retries_data()
{
    QTest::addColumn<int>("retries");
    QTest::addColumn<bool>("listed");
    QTest::addColumn<int>("status");
    QTest::newRow("no retries: failed at the first 503") << 0 << false << 503;
    QTest::newRow("one retry is not enough") << 1 << false << 503;
    QTest::newRow("two retries get through") << 2 << true << 200;
}

void TestPoliteness::retries()
{
    QFETCH(int, retries);
    QFETCH(bool, listed);
    QFETCH(int, status);
    TestServer server;
    server.Page("/", "<a href=\"busy.html\">");
    std::atomic<int> answered{0};
    server.Handle("/busy.html", [&](const httplib::Request&, httplib::Response& res) {
        if (++answered <= 2) {
            res.status = 503;
            res.set_header("Retry-After", "1");
            res.set_content("busy", "text/html");
            return;
        }
        res.set_content("<title>ready</title>", "text/html");
    });
    TCrawlParams params = CrawlParams(server.Url("/"));
    params.Http.Retries = retries;
    CrawlRecorder rec;
    const QVector<TReadEvent> events = Crawl(params, rec);
    QVERIFY(rec.Complete());
    QCOMPARE(events.size(), 2);
    QCOMPARE(events[1].Listed, listed);
    QCOMPARE(events[1].Status, status);
    QCOMPARE(answered.load(), retries + 1);
}

void TestPoliteness::stopDuringRetryWait()
{
    TestServer server;
    server.Page("/", "<a href=\"busy.html\"><a href=\"later.html\">");
    server.Route("/busy.html", TestRoute{503, {{"Retry-After", "100"}}, "busy"});
    server.Page("/later.html", "later");
    TCrawlParams params = CrawlParams(server.Url("/"));
    params.Http.Retries = 3;
    CrawlRecorder rec;
    auto worker = StartCrawl(params, rec);
    QTRY_COMPARE(server.Count("GET", "/busy.html"), 1); // now waiting up to 100 s to try again
    QElapsedTimer clock;
    clock.start();
    worker->Terminate();
    QTRY_VERIFY(rec.Ended());
    QVERIFY(clock.elapsed() < 5000);
    QCOMPARE(rec.Reason(), TEndReason::Stopped);
    QCOMPARE(rec.events.size(), 2); // the row in its wait is reported with its last answer
    QCOMPARE(rec.events[1].Status, 503);
    QVERIFY(rec.events[1].ConnectErr);
}

QTEST_GUILESS_MAIN(TestPoliteness)
#include "tst_politeness.moc"
