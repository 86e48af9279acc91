// What both front ends do before a crawl: start URL composition, proxy settings, password mask.
#include "app/TCrawlStart.h"
#include "text/Exception.h"
#include "text/Trimming.h"

#include <QTest>

namespace {
const QString kNoProtocol = QStringLiteral("プロトコル フィールドが空です");
const QString kNoHost = QStringLiteral("ホスト フィールドが空です");
}

class TestCrawlStart : public QObject {
    Q_OBJECT
private slots:
    void trimControls_data();
    void trimControls();
    void composeStartURL_data();
    void composeStartURL();
    void composeFailures_data();
    void composeFailures();
    void proxySettings_data();
    void proxySettings();
    void maskPassword_data();
    void maskPassword();
};

// The typed start URL is trimmed by the program's one trimming rule before it is split.
void TestCrawlStart::trimControls_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("trimmed");
    QTest::newRow("spaces both ends") << u"  http://a/  "_qs << u"http://a/"_qs;
    QTest::newRow("tab, CR, LF, NUL, US") << u"\t\r\n"_qs + QChar(0) + QChar(0x1F) + u"x"_qs + QChar(0x1F) + u"\n"_qs << u"x"_qs;
    QTest::newRow("inner blanks stay") << u" a b "_qs << u"a b"_qs;
    QTest::newRow("ideographic space stays") << u"\u3000a\u3000"_qs << u"\u3000a\u3000"_qs;
    QTest::newRow("no-break space stays") << u"\u00A0a"_qs << u"\u00A0a"_qs;
    QTest::newRow("DEL stays") << u"\u007Fa"_qs << u"\u007Fa"_qs;
    QTest::newRow("all blank") << u" \t "_qs << QString();
    QTest::newRow("empty") << QString() << QString();
}

void TestCrawlStart::trimControls()
{
    QFETCH(QString, text);
    QFETCH(QString, trimmed);
    QCOMPARE(Trimmed(text), trimmed);
}

void TestCrawlStart::composeStartURL_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("composed");
    QTest::newRow("plain") << u"http://example.com/a/b.html"_qs << u"http://example.com/a/b.html"_qs;
    QTest::newRow("surrounding blanks") << u" \thttp://example.com/ \r\n"_qs << u"http://example.com/"_qs;
    QTest::newRow("no path gets /") << u"http://example.com"_qs << u"http://example.com/"_qs;
    QTest::newRow("http port 80 dropped") << u"http://example.com:80/x"_qs << u"http://example.com/x"_qs;
    QTest::newRow("HTTP port 80 dropped, case kept") << u"HTTP://example.com:80/x"_qs << u"HTTP://example.com/x"_qs;
    QTest::newRow("https port 443 dropped") << u"https://example.com:443/"_qs << u"https://example.com/"_qs;
    QTest::newRow("https port 80 kept") << u"https://example.com:80/"_qs << u"https://example.com:80/"_qs;
    QTest::newRow("port 8080 kept") << u"http://example.com:8080/"_qs << u"http://example.com:8080/"_qs;
    QTest::newRow("user and password kept") << u"http://user:pw@example.com/"_qs << u"http://user:pw@example.com/"_qs;
    QTest::newRow("bookmark kept") << u"http://example.com/a.html?q=1#top"_qs << u"http://example.com/a.html?q=1#top"_qs;
    QTest::newRow("trailing ideographic space stays") << u"http://example.com/\u3000"_qs << u"http://example.com/\u3000"_qs;
}

void TestCrawlStart::composeStartURL()
{
    QFETCH(QString, typed);
    QFETCH(QString, composed);
    QCOMPARE(TCrawlStart::ComposeStartURL(typed), composed);
}

void TestCrawlStart::composeFailures_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty") << QString() << kNoProtocol;
    QTest::newRow("blanks only") << u" \t\r\n"_qs << kNoProtocol;
    QTest::newRow("no ://") << u"example.com/"_qs << kNoProtocol;
    QTest::newRow("scheme and colon only") << u"http:example.com"_qs << kNoProtocol;
    QTest::newRow("no host") << u"http:///path"_qs << kNoHost;
    QTest::newRow("nothing after ://") << u"http://"_qs << kNoHost;
}

void TestCrawlStart::composeFailures()
{
    QFETCH(QString, typed);
    QFETCH(QString, message);
    try {
        const QString url = TCrawlStart::ComposeStartURL(typed);
        QFAIL(qPrintable(u"composed: "_qs + url));
    } catch (const EIdURIException& e) {
        QCOMPARE(e.Message(), message);
    }
}

void TestCrawlStart::proxySettings_data()
{
    QTest::addColumn<bool>("checked");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("expectedPort");
    QTest::addColumn<QString>("scheme");
    QTest::newRow("unchecked ignores both boxes") << false << u"http://10.0.0.1/"_qs << u"3128"_qs << QString() << 0 << QString();
    QTest::newRow("address and port") << true << u"http://10.0.0.1/"_qs << u"3128"_qs << u"10.0.0.1"_qs << 3128 << u"http"_qs;
    QTest::newRow("port in the address is not used") << true << u"http://proxy.local:9999"_qs << u"3128"_qs << u"proxy.local"_qs << 3128 << u"http"_qs;
    QTest::newRow("credentials and path are not used") << true << u"https://u:p@proxy.local/x/y"_qs << u"1"_qs << u"proxy.local"_qs << 1 << u"https"_qs;
    QTest::newRow("no scheme: no host") << true << u"10.0.0.1"_qs << u"3128"_qs << QString() << 3128 << QString();
    QTest::newRow("empty address") << true << QString() << u"3128"_qs << QString() << 3128 << QString();
    QTest::newRow("empty port: 8080") << true << u"http://p/"_qs << QString() << u"p"_qs << 8080 << u"http"_qs;
    QTest::newRow("port not a number: 8080") << true << u"http://p/"_qs << u"31a"_qs << u"p"_qs << 8080 << u"http"_qs;
    QTest::newRow("port beyond int: 8080") << true << u"http://p/"_qs << u"99999999999"_qs << u"p"_qs << 8080 << u"http"_qs;
    QTest::newRow("port 0 is a number") << true << u"http://p/"_qs << u"0"_qs << u"p"_qs << 0 << u"http"_qs;
}

void TestCrawlStart::proxySettings()
{
    QFETCH(bool, checked);
    QFETCH(QString, address);
    QFETCH(QString, port);
    QFETCH(QString, host);
    QFETCH(int, expectedPort);
    QFETCH(QString, scheme);
    const TProxySetting proxy = TCrawlStart::ProxySettings(checked, address, port);
    QCOMPARE(proxy.Host, host);
    QCOMPARE(proxy.Port, expectedPort);
    QCOMPARE(proxy.Scheme, scheme);
}

void TestCrawlStart::maskPassword_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("shown");
    QTest::newRow("password masked") << u"http://user:secret@host/a"_qs << u"http://user:****@host/a"_qs;
    QTest::newRow("password with @, last @ ends it") << u"http://u:a@b@host/"_qs << u"http://u:****@host/"_qs;
    QTest::newRow("no path") << u"http://u:p@host"_qs << u"http://u:****@host"_qs;
    QTest::newRow("port kept") << u"http://u:p@host:8080/"_qs << u"http://u:****@host:8080/"_qs;
    QTest::newRow("user only") << u"http://user@host/"_qs << u"http://user@host/"_qs;
    QTest::newRow("user and port, no password") << u"http://user@host:8080/"_qs << u"http://user@host:8080/"_qs;
    QTest::newRow("empty password") << u"http://user:@host/"_qs << u"http://user:@host/"_qs;
    QTest::newRow("@ in the path only") << u"http://host/a:b@c"_qs << u"http://host/a:b@c"_qs;
    QTest::newRow("@ in the query only") << u"http://host?a:b@c"_qs << u"http://host?a:b@c"_qs;
    QTest::newRow("no user information") << u"http://host/"_qs << u"http://host/"_qs;
    QTest::newRow("no ://") << u"mailto:a:b@c"_qs << u"mailto:a:b@c"_qs;
}

void TestCrawlStart::maskPassword()
{
    QFETCH(QString, url);
    QFETCH(QString, shown);
    QCOMPARE(TCrawlStart::MaskPassword(url), shown);
}

QTEST_APPLESS_MAIN(TestCrawlStart)
#include "tst_crawlstart.moc"
