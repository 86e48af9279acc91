// Servers that misbehave: every case fails its own row (or the probe, cleanly) and the crawl
// goes on with the next row; nothing hangs past the time-outs.
#include "crawl/TThreadSearchURL.h"
#include "support/CrawlRecorder.h"
#include "support/TestServer.h"

#include <QtTest>

#include <httplib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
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
    void cleanup() { QTRY_COMPARE(TThread::RunningCount(), 0); }
    void badRowIsFailedAndCrawlGoesOn_data();
    void badRowIsFailedAndCrawlGoesOn();
    void bodyLimit();
    void tlsMismatch_data();
    void tlsMismatch();
    void tlsVerification_data();
    void tlsVerification();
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
    QTest::newRow("random binary body") << "binary" << false;
    QTest::newRow("drips one byte a second") << "drip" << true;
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
        } else if (k == "self") {
            RawServer::Send(fd, "HTTP/1.1 302 Found\r\nLocation: /bad\r\nContent-Length: 0\r\n\r\n");
        } else if (k == "ftp") {
            RawServer::Send(fd, "HTTP/1.1 301 Moved\r\nLocation: ftp://127.0.0.1/x\r\nContent-Length: 0\r\n\r\n");
        } else if (k == "file") {
            RawServer::Send(fd, "HTTP/1.1 301 Moved\r\nLocation: file:///etc/passwd\r\nContent-Length: 0\r\n\r\n");
        }
    });
    CrawlRecorder rec;
    auto worker = TThreadSearchURL::Create(site.Url("/"), rec.Handler(), {}, 0, {}, rec.EndHandler(), quickSettings());
    QVERIFY(worker->IsUrlOk());
    QTRY_VERIFY_WITH_TIMEOUT(rec.Complete(), 20000);
    QCOMPARE(rec.events.size(), 3);
    QCOMPARE(rec.events[1].url, site.Url("/bad"));
    QCOMPARE(rec.events[1].connectErr, failed);
    QCOMPARE(rec.events[2].title, QStringLiteral("ok"));
    QCOMPARE(rec.endedEarly, 0);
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
    auto worker = TThreadSearchURL::Create(server.Url("/"), rec.Handler(), {}, 0, {}, {}, settings);
    QTRY_VERIFY(rec.Complete());
    QCOMPARE(rec.events.size(), 4);
    QVERIFY(rec.events[1].connectErr);
    QVERIFY(rec.events[2].connectErr);
    QCOMPARE(rec.events[3].title, QStringLiteral("ok"));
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
    auto worker = TThreadSearchURL::Create(url, rec.Handler(), {}, 0, {}, {}, quickSettings());
    QVERIFY(!worker->IsUrlOk());
    QTRY_VERIFY(worker->Finished());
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
    auto worker = TThreadSearchURL::Create(url, rec.Handler(), {}, 0, {}, {}, settings);
    QCOMPARE(worker->IsUrlOk(), reachable);
    if (reachable) {
        QTRY_VERIFY(rec.Complete());
        QCOMPARE(rec.events[0].title, QStringLiteral("secure"));
    }
    QTRY_VERIFY(worker->Finished());
}

QTEST_GUILESS_MAIN(TestHostile)
#include "tst_hostile.moc"
