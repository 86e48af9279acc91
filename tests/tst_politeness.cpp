// Scope and politeness of a crawl: page and depth limits on a calendar that never ends, the start
// URL against include/exclude, the user agent, the pause between requests across connections,
// a stop during the pause and a site's Crawl-delay, retries after 503 or 429 with Retry-After
// (seconds or a date), the waits between tries, and a stop during such a wait.
#include "crawl/TRobotsTxt.h"
#include "crawl/TThreadSearchURL.h"
#include "net/RetryWait.h"
#include "support/CrawlRecorder.h"
#include "support/TestServer.h"

#include <QElapsedTimer>
#include <QtTest>

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <ctime>

namespace {

// A calendar: every month links to the next one, for ever.
void Calendar(TestServer& server)
{
    // The pattern "*" serves every path. atoi gives 0 when m is absent or not a number. Each page
    // links to the next month, so only a page or depth limit can end the crawl.
    server.Handle("*", [](const httplib::Request& req, httplib::Response& res) {
        int month = 0;
        if (req.has_param("m"))
            month = std::atoi(req.get_param_value("m").c_str());
        res.set_content("<title>Month " + std::to_string(month) + "</title><a href=\"/cal.php?m="
                            + std::to_string(month + 1) + "\">next</a>",
                        "text/html");
    });
}

// Waits at most 30 s for the crawl to end. On a timeout it returns no events, so the size checks
// fail instead of the test hanging.
QVector<TReadEvent> Crawl(const TCrawlParams& params, CrawlRecorder& rec, std::unique_ptr<TThreadSearchURL>* keep = nullptr)
{
    auto worker = StartCrawl(params, rec, true);
    if (!QTest::qWaitFor([&] { return rec.Ended(); }, 30000))
        return {};
    // Handing the worker out keeps it alive after the crawl, so its table can still be read;
    // otherwise it is destroyed when this function returns.
    if (keep)
        *keep = std::move(worker);
    return rec.events;
}

// An HTTP date (IMF-fixdate) of a moment of the system clock.
std::string HttpDate(std::chrono::system_clock::time_point when)
{
    // gmtime_r (POSIX) gives the time in UTC, as the GMT suffix requires. %a and %b give English
    // names under the C locale, which a program uses until it calls setlocale.
    const std::time_t t = std::chrono::system_clock::to_time_t(when);
    std::tm tm {};
    gmtime_r(&t, &tm);
    char text[64];
    std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &tm);
    return text;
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
    void stopEndsThePause_data();
    void stopEndsThePause();
    void retries_data();
    void retries();
    void retryAfterDate_data();
    void retryAfterDate();
    void retryAfterValues_data();
    void retryAfterValues();
    void retryBackoff_data();
    void retryBackoff();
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
    // Seven pages means months 0 to 6. With four connections the limit must still hold exactly: no
    // extra requests may be sent in parallel.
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
    // Table rows follow the order URLs were found, from 0, so row 7 is the eighth URL, month 7.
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
    // Depth counts links from the start URL, so depth d reaches months 0 to d, which is d + 1
    // rows.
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
    // Include lists both folders, and Exclude drops /drop/ and also matches the start URL itself,
    // which is the server's root. The root is fetched anyway, while b.html stays excluded.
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
    // The header must hold the configured agent on every request, the HEAD probe included.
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
    // Eight links give eight pauses' worth of requests after the start page.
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
    // One HEAD, the start URL's GET and the eight pages make ten.
    QCOMPARE(requests.size(), size_t(10)); // the probe included
    QCOMPARE(requests[0].method, std::string("HEAD"));
    using namespace std::chrono;
    // The start URL's GET follows its check at once (stopEndsThePause shows it); the pause
    // begins there.
    for (size_t i = 2; i < requests.size(); ++i) {
        const auto gap = duration_cast<milliseconds>(requests[i].received - requests[i - 1].received).count();
        // The server notes a request when it has read it, and may read one late (more so under a
        // sanitizer): some slack, far less than the delay.
        QVERIFY2(gap >= 80, qPrintable(QStringLiteral("gap %1 ms before request %2").arg(gap).arg(i)));
    }
}

void TestPoliteness::stopEndsThePause_data()
{
    QTest::addColumn<qint64>("delayMs");
    QTest::addColumn<QByteArray>("robots");
    QTest::addColumn<int>("connections");
    QTest::addColumn<qint64>("crawlDelayMs"); // as applied, with the probe's result
    // A pause of ten minutes, or of 24 days asked for by the site and cut to a minute: either
    // way the first page comes at once, and a stop does not wait for the second.
    QTest::newRow("delay, one connection") << qint64(600000) << QByteArray() << 1 << qint64(-1);
    QTest::newRow("delay, four connections") << qint64(600000) << QByteArray() << 4 << qint64(-1);
    // 99999999 seconds is the site's Crawl-delay. Its row expects kMaxCrawlDelayMs as the applied
    // value, and the rows without robots.txt expect -1.
    QTest::newRow("Crawl-delay of 24 days")
        << qint64(-1) << QByteArray("User-agent: *\nCrawl-delay: 99999999\n") << 1 << TRobotsTxt::kMaxCrawlDelayMs;
}

void TestPoliteness::stopEndsThePause()
{
    QFETCH(qint64, delayMs);
    QFETCH(QByteArray, robots);
    QFETCH(int, connections);
    TestServer server;
    server.Page("/", "<title>Top</title><a href=\"a.html\">a</a><a href=\"b.html\">b</a>");
    server.Page("/a.html", "a");
    server.Page("/b.html", "b");
    if (!robots.isEmpty())
        server.Route("/robots.txt", TestRoute{200, {}, robots.toStdString(), "text/plain"});
    TCrawlParams params = CrawlParams(server.Url("/"));
    params.Http.DelayMs = delayMs;
    params.Http.Connections = connections;
    params.Indexable = !robots.isEmpty();
    CrawlRecorder rec;
    auto worker = StartCrawl(params, rec);
    QTRY_COMPARE(rec.events.size(), 1); // no pause after the start URL's check
    QCOMPARE(rec.events[0].title, QStringLiteral("Top"));
    QVERIFY(rec.probe.has_value());
    QFETCH(qint64, crawlDelayMs);
    QCOMPARE(rec.probe->CrawlDelayMs, crawlDelayMs);
    // The capped flag is expected only where the site's value was cut, which here means only the
    // Crawl-delay row.
    QCOMPARE(rec.probe->CrawlDelayCapped, crawlDelayMs > 0);
    worker->Terminate(); // while a.html waits for the pause
    QTRY_VERIFY(rec.Ended());
    QCOMPARE(rec.Reason(), TEndReason::Stopped);
    QCOMPARE(rec.events.size(), 1); // the request that waited was never sent, nor shown
    QCOMPARE(rec.end->Processed, 1);
    // Neither linked page reaches the server, so the stop came before either waiting request was
    // sent.
    QCOMPARE(server.Count("GET", "/a.html"), 0);
    QCOMPARE(server.Count("GET", "/b.html"), 0);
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
    // The handler runs on the server's threads while the test thread reads the count at the end,
    // so the counter is atomic.
    std::atomic<int> answered{0};
    server.Handle("/busy.html", [&](const httplib::Request&, httplib::Response& res) {
        // The first two tries get 503 and the third gets the page. With 0 retries there is one try
        // and with 1 there are two, both 503; with 2 the third try gets 200.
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
    // In every row the server sees exactly one try more than the retries allowed: none is skipped
    // and none is added.
    QCOMPARE(answered.load(), retries + 1);
}

void TestPoliteness::retryAfterDate_data()
{
    QTest::addColumn<int>("status");
    QTest::newRow("503") << 503;
    QTest::newRow("429") << 429;
}

void TestPoliteness::retryAfterDate()
{
    QFETCH(int, status);
    using namespace std::chrono;
    TestServer server;
    server.Page("/", "<a href=\"busy.html\">");
    // The handler writes asked and retryAt on a server thread; the lock makes the test's later
    // reads see them whole.
    std::mutex mutex;
    std::vector<system_clock::time_point> asked; // when each try came
    system_clock::time_point retryAt;
    server.Handle("/busy.html", [&](const httplib::Request&, httplib::Response& res) {
        std::lock_guard lock(mutex);
        const auto now = system_clock::now();
        asked.push_back(now);
        if (asked.size() == 1) {
            // A whole second at least half a second ahead: a wait of half a second to one and a half.
            retryAt = ceil<seconds>(now + milliseconds(500));
            res.status = status;
            res.set_header("Retry-After", HttpDate(retryAt));
            res.set_content("busy", "text/html");
            return;
        }
        res.set_content("<title>ready</title>", "text/html");
    });
    TCrawlParams params = CrawlParams(server.Url("/"));
    params.Http.Retries = 1;
    params.Http.RetryBaseMs = 100000; // what an unread Retry-After would cost
    CrawlRecorder rec;
    const QVector<TReadEvent> events = Crawl(params, rec);
    QVERIFY(rec.Complete());
    QCOMPARE(events.size(), 2);
    QCOMPARE(events[1].Status, 200);
    std::lock_guard lock(mutex);
    QCOMPARE(asked.size(), size_t(2));
    // Both the handler and this check use system_clock, the same clock the HTTP date was made
    // from.
    QVERIFY2(asked[1] >= retryAt, "tried again before the date the server gave");
}

void TestPoliteness::retryAfterValues_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<qint64>("nowMs");
    QTest::addColumn<qint64>("waitMs");
    const qint64 date = 784111777000; // Sun, 06 Nov 1994 08:49:37 GMT
    // now is set 7 s before the date, so each form of that same date must give a 7000 ms wait.
    const qint64 before = date - 7000;
    QTest::newRow("IMF-fixdate") << QByteArray("Sun, 06 Nov 1994 08:49:37 GMT") << before << qint64(7000);
    QTest::newRow("RFC 850") << QByteArray("Sunday, 06-Nov-94 08:49:37 GMT") << before << qint64(7000);
    QTest::newRow("asctime") << QByteArray("Sun Nov  6 08:49:37 1994") << before << qint64(7000);
    // Day 16 is ten days after day 6, so the wait grows by ten days of milliseconds.
    QTest::newRow("asctime, two-digit day") << QByteArray("Sun Nov 16 08:49:37 1994") << before
                                            << qint64(7000 + 10 * 86400000LL);
    QTest::newRow("blanks around") << QByteArray(" \tSun, 06 Nov 1994 08:49:37 GMT ") << before << qint64(7000);
    QTest::newRow("names in any case") << QByteArray("SUN, 06 nov 1994 08:49:37 gmt") << before << qint64(7000);
    // Second 60 is taken as 23 s past second 37, that is the next minute's first second: 7000 +
    // 23000 = 30000.
    QTest::newRow("leap second") << QByteArray("Sun, 06 Nov 1994 08:49:60 GMT") << before << qint64(30000);
    QTest::newRow("leap day") << QByteArray("Thu, 29 Feb 1996 00:00:00 GMT") << date << qint64(825552000000 - date);
    // A date already past gives a wait of 0, not a negative one.
    QTest::newRow("a date gone by") << QByteArray("Sun, 06 Nov 1994 08:49:37 GMT") << date + 5000 << qint64(0);
    // Two digits name the latest year with them at most 50 years ahead: from 2026, 76 is 2076
    // and 77 is 1977.
    const qint64 in2026 = 1767225600000; // 2026-01-01 00:00:00 UTC
    QTest::newRow("RFC 850, 50 years ahead")
        << QByteArray("Wednesday, 01-Jan-76 00:00:00 GMT") << in2026 << qint64(3345062400000 - in2026);
    QTest::newRow("RFC 850, 51 years ahead is past") << QByteArray("Saturday, 01-Jan-77 00:00:00 GMT") << in2026 << qint64(0);
    QTest::newRow("seconds") << QByteArray("120") << before << qint64(120000);
    QTest::newRow("zero seconds") << QByteArray("0") << before << qint64(0);
    // A count too large for any integer type does not fail; the expected wait is a fixed ceiling
    // of LLONG_MAX / 10000 whole seconds, in milliseconds.
    QTest::newRow("seconds beyond any clock") << QByteArray("99999999999999999999999") << before
                                              << qint64(LLONG_MAX / 10000 * 1000);
    // -1 is the expected answer for a value that cannot be used at all, as distinct from 0, which
    // means try at once.
    const auto unusable = [&](const char* name, const char* value) {
        QTest::newRow(name) << QByteArray(value) << before << qint64(-1);
    };
    unusable("absent", "");
    unusable("blank", "  ");
    // Only unsigned digits count as seconds: a sign or a fraction makes the value unusable.
    unusable("negative seconds", "-5");
    unusable("signed seconds", "+5");
    unusable("fraction", "1.5");
    // Dates must end in the literal GMT; a numeric zone or no zone at all is refused.
    unusable("numeric zone", "Sun, 06 Nov 1994 08:49:37 +0000");
    unusable("no zone", "Sun, 06 Nov 1994 08:49:37");
    // Calendar validity is checked: 31 November, 29 February 1900 and hour 24 are refused.
    unusable("no such day", "Thu, 31 Nov 1994 08:49:37 GMT");
    unusable("not a leap year", "Thu, 29 Feb 1900 00:00:00 GMT");
    unusable("hour 24", "Sun, 06 Nov 1994 24:00:00 GMT");
    // Each format's exact shape is required: a two-digit day, a weekday, RFC 850's full weekday
    // name, and nothing after the date.
    unusable("one-digit day", "Sun, 6 Nov 1994 08:49:37 GMT");
    unusable("no weekday", "06 Nov 1994 08:49:37 GMT");
    unusable("short weekday in RFC 850", "Sun, 06-Nov-94 08:49:37 GMT");
    unusable("unknown month", "Sun, 06 Nou 1994 08:49:37 GMT");
    unusable("trailing text", "Sun, 06 Nov 1994 08:49:37 GMT x");
}

void TestPoliteness::retryAfterValues()
{
    QFETCH(QByteArray, value);
    QFETCH(qint64, nowMs);
    // QTEST fetches the waitMs column itself and compares it with the computed wait.
    QTEST(RetryAfterMs(value, nowMs), "waitMs");
}

void TestPoliteness::retryBackoff_data()
{
    QTest::addColumn<qint64>("baseMs");
    QTest::addColumn<int>("failedTries");
    QTest::addColumn<qint64>("waitMs");
    // The wait doubles with each failed try, base × 2^(tries − 1): the seventh is 1000 × 64 =
    // 64000.
    QTest::newRow("first") << qint64(1000) << 1 << qint64(1000);
    QTest::newRow("doubled") << qint64(1000) << 2 << qint64(2000);
    QTest::newRow("seventh: 64 s") << qint64(1000) << 7 << qint64(64000);
    // The eighth would be 128000, which is expected to be cut to kMaxRetryWaitMs.
    QTest::newRow("eighth: capped") << qint64(1000) << 8 << kMaxRetryWaitMs;
    // A try count far past the cap must still give the capped wait, not an overflowed one.
    QTest::newRow("the 100th: two minutes") << qint64(1000) << 100 << qint64(120000);
    QTest::newRow("a small base") << qint64(1) << 1 << qint64(1);
    QTest::newRow("a base over the cap") << qint64(500000) << 1 << kMaxRetryWaitMs;
    // Doubling LLONG_MAX / 2 even once would overflow, and the result must still be the cap.
    QTest::newRow("a huge base") << LLONG_MAX / 2 << 30 << kMaxRetryWaitMs;
}

void TestPoliteness::retryBackoff()
{
    QFETCH(qint64, baseMs);
    QFETCH(int, failedTries);
    QTEST(RetryBackoffMs(baseMs, failedTries), "waitMs");
}

void TestPoliteness::stopDuringRetryWait()
{
    TestServer server;
    server.Page("/", "<a href=\"busy.html\"><a href=\"later.html\">");
    // Retry-After asks for 100 s, and Retries 3 allows further tries, so after the first answer
    // the row waits.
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
    // Ending within 5 s of the stop shows the 100 s wait is cut short rather than slept out.
    QVERIFY(clock.elapsed() < 5000);
    QCOMPARE(rec.Reason(), TEndReason::Stopped);
    QCOMPARE(rec.events.size(), 2); // the row in its wait is reported with its last answer
    QCOMPARE(rec.events[1].Status, 503);
    // The row stopped in its wait carries ConnectErr alongside the last status it received.
    QVERIFY(rec.events[1].ConnectErr);
}

QTEST_GUILESS_MAIN(TestPoliteness)
#include "tst_politeness.moc"
