// Reading one sitemap file as the crawl takes it (TSitemapSources::Read): the namespace decides,
// gzip is recognised by its bytes, the limits cut a file, a fault or a DTD ends it; and the
// Sitemap lines of a robots.txt.
#include "crawl/TSitemapSources.h"

#include <QtTest>

#include <zlib.h>

namespace {

QByteArray gzipped(const QByteArray& text)
{
    z_stream z{};
    deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
    QByteArray out(qsizetype(deflateBound(&z, uLong(text.size())) + 32), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = uInt(text.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(qsizetype(z.total_out));
    deflateEnd(&z);
    return out;
}

const QByteArray kOpen = "<urlset xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\" "
                         "xmlns:image=\"http://www.google.com/schemas/sitemap-image/1.1\">";

QByteArray urlset(int count)
{
    QByteArray xml = kOpen;
    for (int k = 1; k <= count; ++k)
        xml += "<url><loc>http://h/" + QByteArray::number(k) + "</loc></url>";
    return xml + "</urlset>";
}

} // namespace

class TstSitemapSources : public QObject {
    Q_OBJECT
private slots:
    void read_data();
    void read();
    void robotsLines();
};

void TstSitemapSources::read_data()
{
    using TKind = TSitemapSources::TFile::TKind;
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<qsizetype>("maxUrls");
    QTest::addColumn<qint64>("maxBytes");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("locs");
    QTest::addColumn<bool>("error");
    QTest::addColumn<bool>("cutUrls");
    QTest::addColumn<bool>("cutBytes");
    const QStringList three{"http://h/1", "http://h/2", "http://h/3"};
    QTest::newRow("urlset") << urlset(3) << qsizetype(10) << qint64(1 << 20) << int(TKind::UrlSet) << three
                            << false << false << false;
    QTest::newRow("gzip without a header saying so")
        << gzipped(urlset(3)) << qsizetype(10) << qint64(1 << 20) << int(TKind::UrlSet) << three << false << false << false;
    QTest::newRow("more URLs than a file may hold: cut")
        << urlset(5) << qsizetype(3) << qint64(1 << 20) << int(TKind::UrlSet) << three << false << true << false;
    const QByteArray five = urlset(5);
    const qint64 upToThird = five.indexOf("<url><loc>http://h/4");
    QTest::newRow("more bytes than a file may hold: cut, no fault")
        << five << qsizetype(10) << upToThird << int(TKind::UrlSet) << three << false << false << true;
    QTest::newRow("gzip inflating past the bytes: cut")
        << gzipped(five) << qsizetype(10) << upToThird << int(TKind::UrlSet) << three << false << false << true;
    QTest::newRow("gzip data that breaks off: what came before")
        << gzipped(five).left(gzipped(five).size() - 12) << qsizetype(10) << qint64(1 << 20) << int(TKind::UrlSet)
        << QStringList{"http://h/1", "http://h/2", "http://h/3", "http://h/4", "http://h/5"} << true << false << false;
    QTest::newRow("index")
        << QByteArray("<sitemapindex xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\"><sitemap><loc>http://h/a.xml"
                      "</loc><lastmod>2026-01-01</lastmod></sitemap></sitemapindex>")
        << qsizetype(10) << qint64(1 << 20) << int(TKind::Index) << QStringList{"http://h/a.xml"} << false << false << false;
    QTest::newRow("another namespace's loc is no URL")
        << kOpen + "<url><loc>http://h/1</loc><image:image><image:loc>http://h/i.png</image:loc></image:image></url>"
                   "<image:loc>http://h/j.png</image:loc></urlset>"
        << qsizetype(10) << qint64(1 << 20) << int(TKind::UrlSet) << QStringList{"http://h/1"} << false << false << false;
    QTest::newRow("no namespace: not a sitemap")
        << QByteArray("<urlset><url><loc>http://h/1</loc></url></urlset>") << qsizetype(10) << qint64(1 << 20)
        << int(TKind::Other) << QStringList() << false << false << false;
    QTest::newRow("a DTD ends it")
        << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE urlset [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>")
               + kOpen + "<url><loc>&e;</loc></url></urlset>"
        << qsizetype(10) << qint64(1 << 20) << int(TKind::Other) << QStringList() << true << false << false;
    QTest::newRow("a fault: the URLs before it")
        << kOpen + "<url><loc>http://h/1</loc></url><url><loc>http://h/2</url></urlset>" << qsizetype(10)
        << qint64(1 << 20) << int(TKind::UrlSet) << QStringList{"http://h/1"} << true << false << false;
}

void TstSitemapSources::read()
{
    QFETCH(QByteArray, body);
    QFETCH(qsizetype, maxUrls);
    QFETCH(qint64, maxBytes);
    QFETCH(int, kind);
    QFETCH(QStringList, locs);
    QFETCH(bool, error);
    QFETCH(bool, cutUrls);
    QFETCH(bool, cutBytes);
    TSitemapSources::TLimits limits;
    limits.MaxUrls = maxUrls;
    limits.MaxBytes = maxBytes;
    const TSitemapSources::TFile file = TSitemapSources::Read(body, limits);
    QCOMPARE(int(file.Kind), kind);
    QCOMPARE(file.Locs, locs);
    QVERIFY2(file.Error.isEmpty() != error, qPrintable(file.Error));
    QCOMPARE(file.CutUrls, cutUrls);
    QCOMPARE(file.CutBytes, cutBytes);
}

void TstSitemapSources::robotsLines()
{
    const QByteArray robots = "User-agent: *\r\nDisallow: /x # Sitemap: http://h/no.xml\r\n"
                              "SITEMAP:http://h/a.xml\n  sitemap :  http://h/b.xml.gz  # gz\nSitemap:\n"
                              "Sitemaps: http://h/c.xml\n";
    QCOMPARE(TSitemapSources::RobotsSitemaps(robots), (QStringList{"http://h/a.xml", "http://h/b.xml.gz"}));
}

QTEST_GUILESS_MAIN(TstSitemapSources)
#include "tst_sitemap_sources.moc"
