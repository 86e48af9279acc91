// lintrove-crawl under a lowered address-space limit on a site whose every page adds tens of
// thousands of new links: it runs out of memory, says so with the number of pages crawled, and
// exits 1 instead of dying silently.
#include "support/TestServer.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <httplib.h>

#include <sys/resource.h>

class TestMemoryBound : public QObject {
    Q_OBJECT
private slots:
    void linkFloodRunsOutOfMemoryOrderly();
};

void TestMemoryBound::linkFloodRunsOutOfMemoryOrderly()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    QSKIP("a sanitizer's shadow memory does not fit under an address-space limit");
#endif
    TestServer server;
    server.Handle("*", [](const httplib::Request& req, httplib::Response& res) {
        const size_t page = std::hash<std::string>()(req.path) % 1000000000;
        std::string html;
        html.reserve(50000 * 30);
        for (int k = 0; k < 50000; ++k)
            html += "<a href=\"/p" + std::to_string(page) + "_" + std::to_string(k) + ".html\">x</a>";
        res.set_content(html, "text/html");
    });
    QTemporaryDir dir;
    QProcess tool;
    // About twice what a small crawl maps (Qt, ICU's data, curl): the flood reaches the limit in
    // seconds rather than minutes.
    tool.setChildProcessModifier([] {
        const rlimit limit{300ULL << 20, 300ULL << 20};
        ::setrlimit(RLIMIT_AS, &limit);
    });
    tool.start(qEnvironmentVariable("LINTROVE_BIN_DIR") + QStringLiteral("/lintrove-crawl"),
               {QStringLiteral("-o"), dir.filePath(QStringLiteral("sitemap.xml")), server.Url("/")});
    QVERIFY(tool.waitForFinished(240000));
    const QString err = QString::fromUtf8(tool.readAllStandardError());
    QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
    QCOMPARE(tool.exitCode(), 1);
    static const QRegularExpression said(QStringLiteral("out of memory after (\\d+) pages"));
    const QRegularExpressionMatch match = said.match(err);
    QVERIFY2(match.hasMatch(), qPrintable(err));
    QVERIFY(match.captured(1).toInt() > 0);
}

QTEST_GUILESS_MAIN(TestMemoryBound)
#include "tst_memory_bound.moc"
