// Servers that misbehave: every case fails its own row (or the probe, cleanly) and the crawl
// goes on with the next row; nothing hangs past the time-outs. Huge pages fetched ahead on many
// connections stay within the fetch-ahead budget and give the rows of a one-connection crawl.
#include "crawl/TThreadSearchURL.h"
#include "net/THttpFetcher.h"
#include "support/CrawlRecorder.h"
#include "support/Gzipped.h"
#include "support/TestServer.h"

#include <QtTest>

#include <httplib.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <QElapsedTimer>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <random>
#include <thread>

namespace {

std::string okPage(const std::string& html)
{
    return "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\nContent-Length: "
        + std::to_string(html.size()) + "\r\n\r\n" + html;
}

std::string requestPath(const std::string& head)
{
    const size_t sp = head.find(' ');
    const size_t sp2 = head.find(' ', sp + 1);
    return sp == std::string::npos || sp2 == std::string::npos ? std::string() : head.substr(sp + 1, sp2 - sp - 1);
}

// Closes with a reset instead of an orderly shutdown.
void reset(int fd)
{
    linger l{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
}

std::string gzipHello()
{
    // "<title>gz</title>" compressed with gzip.
    static const unsigned char bytes[] = {0x1f, 0x8b, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0xb3, 0x29,
                                          0xc9, 0x2c, 0xc9, 0x49, 0xb5, 0x4b, 0xaf, 0xb2, 0xd1, 0x87, 0x30,
                                          0x00, 0xd6, 0x8e, 0x6c, 0x0c, 0x11, 0x00, 0x00, 0x00};
    return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

} // namespace

class TestHostile : public QObject {
    Q_OBJECT
private slots:
    void badRowIsFailedAndCrawlGoesOn_data();
    void badRowIsFailedAndCrawlGoesOn();
    void keptConnectionsClosedByTheServer();
    void bodyLimit();
    void compressedAnswers_data();
    void compressedAnswers();
    void compressedBodyPastTheLimit_data();
    void compressedBodyPastTheLimit();
    void tlsMismatch_data();
    void tlsMismatch();
    void tlsVerification_data();
    void tlsVerification();
    void announcedLengthsDoNotFail_data();
    void announcedLengthsDoNotFail();
    void dripHitsTheRequestLimit();
    void linkThatGrowsOnEveryPage();
    void cookieFloodStaysBounded();
    void fetchAheadBudgetCountsBodiesInFlight_data();
    void fetchAheadBudgetCountsBodiesInFlight();
    void fetchAheadBudgetHoldsForCompressedBodies();
    void fetchAheadUnderALowBudgetGivesTheSameRows_data();
    void fetchAheadUnderALowBudgetGivesTheSameRows();
};

void TestHostile::badRowIsFailedAndCrawlGoesOn_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("failed");
    QTest::newRow("garbage status line") << "garbage" << true;
    QTest::newRow("HTTP/0.9 answer") << "http09" << true;
    QTest::newRow("closed before any byte") << "empty" << true;
    QTest::newRow("reset mid-body") << "reset" << true;
    QTest::newRow("header block of 4 MB") << "hugeheader" << true;
    QTest::newRow("Content-Length longer than the body") << "shortbody" << true;
    QTest::newRow("Content-Length shorter than the body") << "longbody" << false;
    QTest::newRow("broken chunked encoding") << "badchunk" << true;
    QTest::newRow("compressed though nobody asked") << "gzip" << false;
    QTest::newRow("garbage under Content-Encoding: gzip") << "badgzip" << true;
    QTest::newRow("random binary body") << "binary" << false;
    QTest::newRow("drips one byte a second") << "drip" << true;
    QTest::newRow("drips twenty bytes a second") << "drip20" << true;
    QTest::newRow("redirect to itself") << "self" << true;
    QTest::newRow("redirect to a non-http scheme") << "ftp" << true;
    QTest::newRow("redirect to a file") << "file" << true;
}

void TestHostile::badRowIsFailedAndCrawlGoesOn()
{
    QFETCH(QString, kind);
    QFETCH(bool, failed);
    const std::string k = kind.toStdString();
    RawServer site([k](int fd, const std::string& head) {
        const std::string path = requestPath(head);
        if (path == "/ok.html") {
            RawServer::Send(fd, okPage("<title>ok</title>"));
        } else if (path != "/bad") {
            RawServer::Send(fd, okPage("<a href=\"bad\">bad</a><a href=\"ok.html\">ok</a>"));
        } else if (k == "garbage") {
            RawServer::Send(fd, "HTTQ/9 banana\r\n\r\n");
        } else if (k == "http09") {
            RawServer::Send(fd, "<html><title>old</title></html>");
        } else if (k == "reset") {
            RawServer::Send(fd, "HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\n" + std::string(1000, 'x'));
            reset(fd);
        } else if (k == "hugeheader") {
            std::string h = "HTTP/1.1 200 OK\r\n";
            for (int i = 0; i < 4096; ++i)
                h += "X-Filler-" + std::to_string(i) + ": " + std::string(1000, 'f') + "\r\n";
            RawServer::Send(fd, h + "Content-Length: 2\r\n\r\nok");
        } else if (k == "shortbody") {
            RawServer::Send(fd, "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nshort");
        } else if (k == "longbody") {
            RawServer::Send(fd, "HTTP/1.1 200 OK\r\nContent-Length: 17\r\n\r\n<title>L</title>  and more bytes");
        } else if (k == "badchunk") {
            RawServer::Send(fd, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nxx\r\n");
        } else if (k == "gzip") {
            const std::string gz = gzipHello();
            RawServer::Send(fd, "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: "
                                    + std::to_string(gz.size()) + "\r\n\r\n" + gz);
        } else if (k == "badgzip") {
            RawServer::Send(fd, "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: 20\r\n\r\n"
                                "<title>plain</title>");
        } else if (k == "binary") {
            std::mt19937 rng(7);
            std::string body(200000, '\0');
            for (char& ch : body)
                ch = char(rng());
            RawServer::Send(fd, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
        } else if (k == "drip") {
            RawServer::Send(fd, "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n");
            for (int i = 0; i < 30; ++i) { // bounded: the client gives up long before
                if (::send(fd, "x", 1, MSG_NOSIGNAL) != 1)
                    break;
                std::this_thread::sleep_for(std::chrono::seconds(1));
            }
        } else if (k == "drip20") {
            // Fast enough for the no-progress check; only the limit on a whole request ends it.
            RawServer::Send(fd, "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n");
            for (int i = 0; i < 200; ++i) { // bounded: the client gives up long before
                if (::send(fd, "xxxx", 4, MSG_NOSIGNAL) != 4)
                    break;
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            }
        } else if (k == "self") {
            RawServer::Send(fd, "HTTP/1.1 302 Found\r\nLocation: /bad\r\nContent-Length: 0\r\n\r\n");
        } else if (k == "ftp") {
            RawServer::Send(fd, "HTTP/1.1 301 Moved\r\nLocation: ftp://127.0.0.1/x\r\nContent-Length: 0\r\n\r\n");
        } else if (k == "file") {
            RawServer::Send(fd, "HTTP/1.1 301 Moved\r\nLocation: file:///etc/passwd\r\nContent-Length: 0\r\n\r\n");
        }
    });
    CrawlRecorder rec;
    THttpSettings http = quickSettings();
    http.RequestLimitMs = 4000; // the drip at twenty bytes a second meets it
    http.Compression = k != "gzip"; // that row's server compresses unasked (its gzip is broken, too)
    auto worker = StartCrawl(CrawlParams(site.Url("/"), http), rec);
    QTRY_VERIFY_WITH_TIMEOUT(rec.Ended(), 20000);
    QCOMPARE(rec.Reason(), TEndReason::Completed);
    QCOMPARE(rec.events.size(), 3);
    QCOMPARE(rec.events[1].url, site.Url("/bad"));
    QCOMPARE(rec.events[1].ConnectErr, failed);
    QVERIFY2(!rec.events[2].ConnectErr, qPrintable(rec.events[2].Failure.Text()));
    QCOMPARE(rec.events[2].title, QStringLiteral("ok"));
}

void TestHostile::keptConnectionsClosedByTheServer()
{
    // Every answer leaves the connection open as HTTP/1.1 allows, then the server closes it a
    // moment later without reading the next request: each request sent on a kept connection
    // dies and must be sent again on a new one, however many times that happens in a crawl.
    RawServer site([](int fd, const std::string& head) {
        const std::string path = requestPath(head);
        std::string html = "<title>" + path + "</title>";
        if (path == "/")
            for (int i = 1; i <= 9; ++i)
                html += "<a href=\"p" + std::to_string(i) + ".html\">p</a>";
        RawServer::Send(fd, "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: "
                                + std::to_string(html.size()) + "\r\n\r\n" + html);
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
    });
    CrawlRecorder rec;
    auto worker = StartCrawl(CrawlParams(site.Url("/"), quickSettings()), rec);
    QTRY_VERIFY_WITH_TIMEOUT(rec.Ended(), 20000);
    QCOMPARE(rec.Reason(), TEndReason::Completed);
    QCOMPARE(rec.events.size(), 10);
    for (const TReadEvent& e : rec.events) {
        QVERIFY2(!e.ConnectErr, qPrintable(e.url + QStringLiteral(": ") + e.Failure.Text()));
        QCOMPARE(e.title, e.c == 1 ? QStringLiteral("/") : QStringLiteral("/p%1.html").arg(e.c - 1));
    }
}

void TestHostile::bodyLimit()
{
    TestServer server;
    server.Page("/", "<a href=\"big.html\">b</a><a href=\"chunked.html\">c</a><a href=\"ok.html\">o</a>");
    server.Page("/big.html", std::string(300000, 'b'));
    // No Content-Length: the limit must hold while the body streams in.
    server.Handle("/chunked.html", [](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("text/html", [](size_t offset, httplib::DataSink& sink) {
            if (offset > 4000000)
                return false;
            const std::string block(65536, 'c');
            sink.write(block.data(), block.size());
            return true;
        });
    });
    server.Page("/ok.html", "<title>ok</title>");
    THttpSettings settings = quickSettings();
    settings.MaxBodyBytes = 200000;
    CrawlRecorder rec;
    auto worker = StartCrawl(CrawlParams(server.Url("/"), settings), rec);
    QTRY_VERIFY(rec.Complete());
    QCOMPARE(rec.events.size(), 4);
    QVERIFY(rec.events[1].ConnectErr);
    QCOMPARE(rec.events[1].Failure.Kind, TFailureKind::TooLarge);
    QVERIFY(rec.events[2].ConnectErr);
    QCOMPARE(rec.events[2].Failure.Kind, TFailureKind::TooLarge);
    QCOMPARE(rec.events[3].title, QStringLiteral("ok"));
}

void TestHostile::compressedAnswers_data()
{
    QTest::addColumn<QString>("encoding");
    QTest::newRow("br, as the server picks") << "br";
    QTest::newRow("gzip") << "gzip";
}

// The probe, robots.txt and the pages ask for compressed answers, which decode to the very rows
// of a crawl that asks for none; without compression no request carries Accept-Encoding.
void TestHostile::compressedAnswers()
{
    QFETCH(QString, encoding);
    const bool gzip = encoding == u"gzip";
    TestServer server;
    struct Page {
        std::string path, body, type;
    };
    const std::string filler(20000, ' '); // worth compressing
    const std::vector<Page> pages = {
        {"/", "<title>Top</title><a href=\"a.html\">a</a><a href=\"secret.html\">s</a>" + filler, "text/html"},
        {"/a.html", "<meta charset=\"utf-8\"><title>A \xe3\x81\x82</title><a href=\"b.html\">b</a>" + filler, "text/html; charset=utf-8"},
        {"/b.html", "<title>B</title>" + filler, "text/html"},
        {"/secret.html", "<title>Secret</title>", "text/html"},
        {"/robots.txt", "User-agent: *\nDisallow: /secret\n" + filler, "text/plain"},
    };
    std::atomic<bool> compress{false};
    for (const Page& page : pages) {
        server.Handle(page.path, [&compress, gzip, page](const httplib::Request& req, httplib::Response& res) {
            // gzip by hand; br by cpp-httplib (TestServer::Compress), which prefers it.
            if (gzip && compress && req.get_header_value("Accept-Encoding").find("gzip") != std::string::npos) {
                res.set_header("Content-Encoding", "gzip");
                res.set_content(gzipped(page.body), page.type.c_str());
            } else {
                res.set_content(page.body, page.type.c_str());
            }
        });
    }
    const auto crawl = [&](bool compression) {
        compress = compression;
        server.Compress(compression && !gzip);
        THttpSettings http = quickSettings();
        http.Compression = compression;
        TCrawlParams params = CrawlParams(server.Url("/"), http);
        params.Indexable = true;
        CrawlRecorder rec;
        auto worker = StartCrawl(params, rec);
        if (!QTest::qWaitFor([&] { return rec.Ended(); }, 20000))
            return QVector<TReadEvent>();
        return rec.Complete() && rec.probe && rec.probe->Robots == TProbeResult::TRobots::Parsed ? rec.events
                                                                                                  : QVector<TReadEvent>();
    };
    const QVector<TReadEvent> plain = crawl(false);
    const size_t plainRequests = server.Requests().size();
    for (const TestRequest& r : server.Requests())
        QVERIFY2(!r.headers.count("accept-encoding"), r.path.c_str());
    const QVector<TReadEvent> compressed = crawl(true);
    QCOMPARE(plain.size(), 4); // the secret page is a row, never fetched
    QCOMPARE(plain[1].title, QStringLiteral("A \u3042"));
    QCOMPARE(compressed.size(), plain.size());
    for (int i = 0; i < plain.size(); ++i) {
        QCOMPARE(compressed[i].url, plain[i].url);
        QCOMPARE(compressed[i].title, plain[i].title);
        QCOMPARE(compressed[i].ConnectErr, plain[i].ConnectErr);
        QCOMPARE(compressed[i].Listed, plain[i].Listed);
    }
    QCOMPARE(server.Count("GET", "/secret.html"), 0); // robots.txt was read, decoded
    const std::vector<TestRequest> all = server.Requests();
    QCOMPARE(all.size(), 2 * plainRequests);
    for (size_t i = plainRequests; i < all.size(); ++i) {
        const auto it = all[i].headers.find("accept-encoding");
        QVERIFY2(it != all[i].headers.end(), all[i].path.c_str());
        for (const char* name : {"gzip", "deflate", "br", "zstd"})
            QVERIFY2(it->second.find(name) != std::string::npos, it->second.c_str());
    }
    QCOMPARE(all[plainRequests].method, std::string("HEAD")); // the probe asks too
}

void TestHostile::compressedBodyPastTheLimit_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("encoding");
    QTest::newRow("a page, gzip") << "/big.html" << "gzip";
    QTest::newRow("a page, br") << "/big.html" << "br";
    QTest::newRow("robots.txt, gzip") << "/robots.txt" << "gzip";
}

// A small compressed answer that decodes past the body limit fails its own row (or robots.txt)
// with the size failure, and nothing else: the crawl goes on.
void TestHostile::compressedBodyPastTheLimit()
{
    QFETCH(QString, path);
    QFETCH(QString, encoding);
    const std::string bomb(4 * 1024 * 1024, 'a'); // about 4 KiB as gzip, less as br
    const std::string bombGz = gzipped(bomb);
    TestServer server;
    server.Compress(encoding == u"br");
    server.Page("/", "<title>Top</title><a href=\"big.html\">b</a><a href=\"ok.html\">o</a>");
    server.Page("/ok.html", "<title>ok</title>");
    server.Route("/robots.txt", TestRoute{200, {}, "User-agent: *\nDisallow:\n", "text/plain"});
    server.Page("/big.html", "<title>big</title>");
    const std::string target = path.toStdString();
    if (encoding == u"gzip")
        server.Route(target, TestRoute{200, {{"Content-Encoding", "gzip"}}, bombGz, "text/plain"});
    else
        server.Route(target, TestRoute{200, {}, bomb, "text/html"});
    THttpSettings http = quickSettings();
    http.MaxBodyBytes = 200000;
    TCrawlParams params = CrawlParams(server.Url("/"), http);
    params.Indexable = target == "/robots.txt";
    CrawlRecorder rec;
    auto worker = StartCrawl(params, rec);
    QTRY_VERIFY(rec.Ended());
    QVERIFY(rec.Complete());
    QVERIFY(rec.probe);
    if (target == "/robots.txt") {
        QCOMPARE(rec.probe->Robots, TProbeResult::TRobots::Unavailable);
        QCOMPARE(rec.probe->RobotsFailure.Kind, TFailureKind::TooLarge);
        QCOMPARE(rec.events.size(), 1); // the start URL alone, as whenever robots.txt cannot be read
        return;
    }
    QCOMPARE(rec.events.size(), 3);
    QCOMPARE(rec.events[0].title, QStringLiteral("Top"));
    QVERIFY(rec.events[1].ConnectErr);
    QCOMPARE(rec.events[1].Failure.Kind, TFailureKind::TooLarge);
    QVERIFY2(!rec.events[2].ConnectErr, qPrintable(rec.events[2].Failure.Text()));
    QCOMPARE(rec.events[2].title, QStringLiteral("ok"));
}

void TestHostile::tlsMismatch_data()
{
    QTest::addColumn<bool>("httpsToPlain");
    QTest::newRow("https URL on a plain port") << true;
    QTest::newRow("http URL on a TLS port") << false;
}

void TestHostile::tlsMismatch()
{
    QFETCH(bool, httpsToPlain);
    // A TLS server that is sent plain HTTP answers with a TLS alert record and closes.
    RawServer tls([](int fd, const std::string&) { RawServer::Send(fd, std::string("\x15\x03\x03\x00\x02\x02\x46", 7)); });
    TestServer plain;
    plain.Page("/", "<title>plain</title>");
    const QString url = httpsToPlain ? QStringLiteral("https://127.0.0.1:%1/").arg(plain.Port()) : tls.Url("/");
    CrawlRecorder rec;
    auto worker = StartCrawl(url, rec);
    QTRY_VERIFY(rec.Ended());
    QCOMPARE(rec.Reason(), TEndReason::Unreachable);
    QVERIFY(!worker->IsUrlOk());
    QVERIFY(rec.events.isEmpty());
}

void TestHostile::tlsVerification_data()
{
    QTest::addColumn<bool>("trusted");
    QTest::addColumn<bool>("byName");
    QTest::addColumn<bool>("reachable");
    QTest::newRow("trusted certificate, matching name") << true << true << true;
    QTest::newRow("self-signed, not trusted") << false << true << false;
    QTest::newRow("trusted certificate, other host name") << true << false << false;
}

void TestHostile::tlsVerification()
{
    QFETCH(bool, trusted);
    QFETCH(bool, byName);
    QFETCH(bool, reachable);
    QTemporaryDir dir;
    const auto [cert, key] = TestServer::MakeCertificate(dir.path());
    TestServer server(cert, key);
    server.Page("/", "<title>secure</title>");
    THttpSettings settings = quickSettings();
    if (trusted)
        settings.CaFile = QString::fromStdString(cert);
    const QString url = byName ? server.Url("/") : QStringLiteral("https://127.0.0.1:%1/").arg(server.Port());
    CrawlRecorder rec;
    auto worker = StartCrawl(CrawlParams(url, settings), rec);
    QTRY_VERIFY(rec.Ended());
    QCOMPARE(worker->IsUrlOk(), reachable);
    if (reachable) {
        QVERIFY(rec.Complete());
        QCOMPARE(rec.events[0].title, QStringLiteral("secure"));
    } else {
        QCOMPARE(rec.end->Failure.Kind, TFailureKind::Certificate);
        QVERIFY2(!rec.end->Failure.Detail.isEmpty(), "the certificate's complaint is kept");
    }
}

void TestHostile::announcedLengthsDoNotFail_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("HEAD announces a body over the limit") << "head";
    QTest::newRow("a redirect hop announces one") << "hop";
}

void TestHostile::announcedLengthsDoNotFail()
{
    QFETCH(QString, kind);
    // The body limit counts bytes received: what a HEAD answer or a redirect hop announces is
    // never sent, and must not fail the request.
    const std::string k = kind.toStdString();
    RawServer site([k](int fd, const std::string& head) {
        const std::string path = requestPath(head);
        const bool isHead = head.rfind("HEAD ", 0) == 0;
        if (isHead && k == "head") {
            RawServer::Send(fd, "HTTP/1.1 200 OK\r\nContent-Length: 100000000000\r\nConnection: close\r\n\r\n");
        } else if (path == "/" && k == "hop") {
            RawServer::Send(fd, "HTTP/1.1 301 Moved\r\nLocation: /home.html\r\nContent-Length: 100000000000\r\n"
                                "Connection: close\r\n\r\n");
        } else {
            RawServer::Send(fd, okPage("<title>fine</title>"));
        }
    });
    THttpSettings http = quickSettings();
    http.MaxBodyBytes = 1000;
    CrawlRecorder rec;
    auto worker = StartCrawl(CrawlParams(site.Url("/"), http), rec);
    QTRY_VERIFY(rec.Ended());
    QVERIFY(rec.Complete());
    QCOMPARE(rec.events.size(), 1);
    QVERIFY2(!rec.events[0].ConnectErr, qPrintable(rec.events[0].Failure.Text()));
    QCOMPARE(rec.events[0].title, QStringLiteral("fine"));
}

void TestHostile::dripHitsTheRequestLimit()
{
    // Twenty bytes a second passes the no-progress check for ever; one request's overall limit
    // ends it, and a stop during it is still answered by that limit, not by the server.
    RawServer site([](int fd, const std::string& head) {
        if (requestPath(head) != "/slow") {
            RawServer::Send(fd, okPage("<a href=\"slow\">s</a>"));
            return;
        }
        RawServer::Send(fd, "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n");
        for (int i = 0; i < 100; ++i) {
            if (::send(fd, "xxxx", 4, MSG_NOSIGNAL) != 4)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    });
    THttpSettings http = quickSettings();
    http.RequestLimitMs = 1500;
    CrawlRecorder rec;
    QElapsedTimer clock;
    clock.start();
    auto worker = StartCrawl(CrawlParams(site.Url("/"), http), rec);
    QTRY_VERIFY_WITH_TIMEOUT(rec.Ended(), 15000);
    QVERIFY(clock.elapsed() < 10000); // the server would drip for twenty seconds
    QCOMPARE(rec.events.size(), 2);
    QVERIFY(rec.events[1].ConnectErr);
    QCOMPARE(rec.events[1].Failure.Kind, TFailureKind::Timeout);
}

void TestHostile::linkThatGrowsOnEveryPage()
{
    // Every page links to "a/" beneath itself: the URLs grow without end. They stop at the
    // protocol's 2,048 characters, the crawl completes, and the link over the limit is reported.
    TestServer server;
    server.Handle("*", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("<a href=\"a/\">deeper</a><a href=\"a/\">again</a>", "text/html");
    });
    CrawlRecorder rec;
    auto worker = StartCrawl(CrawlParams(server.Url("/")), rec, true); // a thousand rows: no hand-off
    QTRY_VERIFY_WITH_TIMEOUT(rec.Ended(), 60000);
    QCOMPARE(rec.Reason(), TEndReason::Completed);
    const int prefix = int(server.Url("/").size());
    QCOMPARE(rec.events.size(), (2048 - prefix) / 2 + 1);
    QVERIFY(rec.events.last().url.size() <= 2048);
    QCOMPARE(rec.skipped.size(), 1);
    QCOMPARE(rec.skipped[0].Length, rec.events.last().url.size() + 2);
    QCOMPARE(rec.skipped[0].URL.size(), 2049); // cut, and marked
}

void TestHostile::cookieFloodStaysBounded()
{
    // Each page sets 100 new cookies: the jar keeps at most 50 for the site, so no request
    // carries more, however many pages were crawled.
    constexpr int kPages = 300;
    TestServer server;
    std::mutex mutex;
    std::vector<size_t> sent; // cookies carried by each request
    server.Handle("*", [&](const httplib::Request& req, httplib::Response& res) {
        const std::string cookie = req.get_header_value("Cookie");
        {
            std::lock_guard lock(mutex);
            sent.push_back(cookie.empty() ? 0 : size_t(std::count(cookie.begin(), cookie.end(), ';') + 1));
        }
        int page = 0;
        if (req.path.size() > 2)
            page = std::atoi(req.path.c_str() + 2);
        for (int k = 0; k < 100; ++k)
            res.headers.emplace("Set-Cookie", "c" + std::to_string(page) + "_" + std::to_string(k) + "=v; Path=/");
        const std::string next = page + 1 < kPages ? "<a href=\"/p" + std::to_string(page + 1) + "\">n</a>" : "";
        res.set_content(next, "text/html");
    });
    CrawlRecorder rec;
    QElapsedTimer clock;
    clock.start();
    qint64 lastBlock = 0;
    QList<qint64> perHundred; // shown, not judged: pace is the benchmark's business
    rec.onEvent = [&](const TReadEvent& e) {
        if (e.c % 100 == 0) {
            perHundred << clock.elapsed() - lastBlock;
            lastBlock = clock.elapsed();
        }
    };
    auto worker = StartCrawl(CrawlParams(server.Url("/")), rec, true);
    QTRY_VERIFY_WITH_TIMEOUT(rec.Ended(), 60000);
    QVERIFY(rec.Complete());
    QCOMPARE(rec.events.size(), kPages);
    qInfo() << "milliseconds per 100 pages:" << perHundred;
    std::lock_guard lock(mutex);
    QVERIFY(!sent.empty());
    QCOMPARE(*std::max_element(sent.begin(), sent.end()), size_t(50));
    QCOMPARE(sent.back(), size_t(50));
}

void TestHostile::fetchAheadBudgetCountsBodiesInFlight_data()
{
    QTest::addColumn<qint64>("requestLimitMs");
    QTest::newRow("waiting within the request limit") << qint64(20000);
    // A transfer that waited for room past its limit was not the server's fault: it is sent
    // again, not failed.
    QTest::newRow("waiting past the request limit") << qint64(1000);
}

void TestHostile::fetchAheadBudgetCountsBodiesInFlight()
{
    QFETCH(qint64, requestLimitMs);
    constexpr int kPages = 16;
    const std::string page(100 * 1024, 'x');
    TestServer server;
    for (int i = 0; i < kPages; ++i)
        server.Route("/" + std::to_string(i), TestRoute{200, {}, page});
    THttpSettings settings = quickSettings();
    settings.Connections = 4; // fewer than the test server's threads, which kept connections hold
    settings.MaxPendingBytes = 250 * 1024;
    settings.RequestLimitMs = requestLimitMs;
    THttpFetcher fetcher(settings, TProxySetting());
    for (int i = 0; i < kPages; ++i)
        fetcher.Submit(i, server.Url(QStringLiteral("/%1").arg(i)), false);

    // The first page is not taken yet (the worker is busy, say): every transfer under way
    // finishes or waits for room.
    QDeadlineTimer deadline(20000);
    const auto settled = [&] {
        int done = 0;
        for (int i = 0; i < settings.Connections; ++i)
            done += fetcher.Poll(i, 0);
        for (int i = settings.Connections; i < kPages; ++i)
            done += fetcher.Poll(i, 0);
        const int sent = int(server.Requests().size());
        return sent >= settings.Connections && done + fetcher.WaitingForRoom() == sent;
    };
    while (!settled() && !deadline.hasExpired())
        fetcher.Poll(kPages - 1, 20);
    QVERIFY(settled());
    int first = 0; // the first page not taken yet
    if (requestLimitMs < 10000) {
        // Its own time: under a sanitizer, settling may take most of the first deadline.
        const QDeadlineTimer again(20000);
        const size_t sent = server.Requests().size();
        while (server.Requests().size() == sent && fetcher.WaitingForRoom() > 0 && !again.hasExpired())
            fetcher.Poll(kPages - 1, 20);
        if (server.Requests().size() == sent) {
            // The waiting transfers went back to the queue, but the first page (which never
            // waits) may have filled the budget meanwhile: they start over once it is taken.
            QVERIFY(fetcher.Poll(0, 0));
            QCOMPARE(fetcher.Take(0).Body.size(), qsizetype(page.size()));
            first = 1;
            while (server.Requests().size() == sent && !again.hasExpired())
                fetcher.Poll(kPages - 1, 20);
        }
        QVERIFY2(server.Requests().size() > sent, "a waiting transfer was never sent again");
    }
    const QDeadlineTimer taken(20000);
    for (int i = first; i < kPages; ++i) {
        while (!fetcher.Poll(i, 100) && !taken.hasExpired()) {
        }
        const THttpAnswer answer = fetcher.Take(i);
        QVERIFY2(!answer.Failure.IsFailure(), qPrintable(QStringLiteral("%1: %2").arg(i).arg(answer.Failure.Text())));
        QCOMPARE(answer.Status, 200);
        QCOMPARE(answer.Body.size(), qsizetype(page.size()));
    }
    // Bodies waiting to be taken and bodies still coming count alike; only the awaited page may
    // pass the budget.
    QVERIFY2(fetcher.PeakPendingBytes() <= settings.MaxPendingBytes + qint64(page.size()),
             qPrintable(QString::number(fetcher.PeakPendingBytes())));
}

// A compressed body cannot pause safely (curl would go on decoding into its own buffer): a
// transfer fetched ahead gives its request up when the budget is full and is sent again once
// there is room, and the decoded bodies still stay within the budget.
void TestHostile::fetchAheadBudgetHoldsForCompressedBodies()
{
    constexpr int kPages = 12;
    const std::string page(100 * 1024, 'x');
    TestServer server;
    server.Compress(true);
    for (int i = 0; i < kPages; ++i)
        server.Route("/" + std::to_string(i), TestRoute{200, {}, page});
    THttpSettings settings = quickSettings();
    settings.Connections = 4;
    settings.MaxPendingBytes = 250 * 1024;
    THttpFetcher fetcher(settings, TProxySetting());
    for (int i = 0; i < kPages; ++i)
        fetcher.Submit(i, server.Url(QStringLiteral("/%1").arg(i)), false);
    // The first page is not taken yet: the pages after it fill the budget, then one gives way.
    QDeadlineTimer deadline(20000);
    while (fetcher.WaitingForRoom() == 0 && !deadline.hasExpired())
        fetcher.Poll(kPages - 1, 20);
    QVERIFY(fetcher.WaitingForRoom() > 0);
    const QDeadlineTimer taken(20000);
    for (int i = 0; i < kPages; ++i) {
        while (!fetcher.Poll(i, 100) && !taken.hasExpired()) {
        }
        const THttpAnswer answer = fetcher.Take(i);
        QVERIFY2(!answer.Failure.IsFailure(), qPrintable(QStringLiteral("%1: %2").arg(i).arg(answer.Failure.Text())));
        QCOMPARE(answer.Status, 200);
        QVERIFY(answer.Body == QByteArray::fromStdString(page));
    }
    QVERIFY2(server.Requests().size() > size_t(kPages), "no transfer gave way and was sent again");
    QVERIFY2(fetcher.PeakPendingBytes() <= settings.MaxPendingBytes + qint64(page.size()),
             qPrintable(QString::number(fetcher.PeakPendingBytes())));
}

void TestHostile::fetchAheadUnderALowBudgetGivesTheSameRows_data()
{
    QTest::addColumn<qint64>("budget");
    QTest::addColumn<bool>("busy");
    QTest::newRow("a few pages fit the budget") << qint64(300 * 1024) << false;
    // Every connection holds a page that waits for room while the awaited page waits to be tried
    // again: it must get a connection all the same.
    QTest::newRow("no page fits, the awaited one tried again") << qint64(64 * 1024) << true;
}

void TestHostile::fetchAheadUnderALowBudgetGivesTheSameRows()
{
    QFETCH(qint64, budget);
    QFETCH(bool, busy);
    constexpr int kPages = 24;
    TestServer server;
    std::string links;
    for (int i = 1; i <= kPages; ++i)
        links += "<a href=\"p" + std::to_string(i) + ".html\">p</a>";
    server.Page("/", "<title>Top</title>" + links);
    std::atomic<int> busyAnswers{0};
    for (int i = 1; i <= kPages; ++i) {
        // About 100 KiB each, with a link found only on that page.
        const std::string html = "<title>Page " + std::to_string(i) + "</title><a href=\"deep" + std::to_string(i)
            + ".html\">d</a>" + std::string(100 * 1024, ' ');
        server.Handle("/p" + std::to_string(i) + ".html", [&, html, i](const httplib::Request&, httplib::Response& res) {
            if (busy && i == 2 && busyAnswers++ == 0) {
                res.status = 503;
                res.set_content("busy", "text/html");
                return;
            }
            res.set_content(html, "text/html");
        });
    }
    const auto crawl = [&](int connections, qint64 maxPending) {
        busyAnswers = 0;
        THttpSettings http = PatientSettings(); // nothing gives up: a hold-up would show
        http.Connections = connections;
        http.MaxPendingBytes = maxPending;
        http.Retries = 1;
        http.RetryBaseMs = 300;
        CrawlRecorder rec;
        auto worker = StartCrawl(CrawlParams(server.Url("/"), http), rec, true);
        if (!QTest::qWaitFor([&] { return rec.Ended(); }, 20000))
            return QVector<TReadEvent>();
        return rec.Complete() ? rec.events : QVector<TReadEvent>();
    };
    const QVector<TReadEvent> one = crawl(1, THttpSettings().MaxPendingBytes);
    const QVector<TReadEvent> eight = crawl(8, budget);
    QCOMPARE(one.size(), 1 + 2 * kPages);
    QCOMPARE(eight.size(), one.size());
    for (int i = 0; i < one.size(); ++i) {
        QCOMPARE(eight[i].c, one[i].c);
        QCOMPARE(eight[i].m, one[i].m);
        QCOMPARE(eight[i].url, one[i].url);
        QCOMPARE(eight[i].ConnectErr, one[i].ConnectErr);
        QCOMPARE(eight[i].Status, one[i].Status);
        QCOMPARE(eight[i].title, one[i].title);
        QCOMPARE(eight[i].Referrer, one[i].Referrer);
        QCOMPARE(eight[i].Listed, one[i].Listed);
    }
    QCOMPARE(one[2].title, QStringLiteral("Page 2"));
}

QTEST_GUILESS_MAIN(TestHostile)
#include "tst_hostile.moc"
