// The sitemap document: exact lines and bytes for each combination of the two options, the rows
// that write nothing, priorities, escaping of awkward URLs, and validity against the Sitemaps 0.9
// schema.
#include "app/SitemapDocument.h"
#include "app/TSitemapWriter.h"
#include "support/SitemapText.h"

#include <QLocale>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using SitemapText::Doc;
using SitemapText::FileLines;
using SitemapText::kHead;
using SitemapText::Options;
using SitemapText::TListSource;

Q_DECLARE_METATYPE(QList<TSitemapRow>)
Q_DECLARE_METATYPE(TSitemapWriteOptions)

namespace {

// The lines of the document for rows.
QStringList Lines(const QList<TSitemapRow>& rows, const TSitemapWriteOptions& options)
{
    return FileLines(SitemapBytes(TListSource(rows), options));
}

const QString kDate = u"2024-03-01T12:00:00+09:00"_qs;

} // namespace

class TstSitemapDocument : public QObject {
    Q_OBJECT

private slots:
    void lines_data();
    void lines();
    void bytes();
    void locText_data();
    void locText();
    void otherTexts_data();
    void otherTexts();
    void priorityUsesPointInEveryLocale_data();
    void priorityUsesPointInEveryLocale();
    void validatesAgainstSchema_data();
    void validatesAgainstSchema();
};

void TstSitemapDocument::lines_data()
{
    QTest::addColumn<QList<TSitemapRow>>("rows");
    QTest::addColumn<TSitemapWriteOptions>("options");
    QTest::addColumn<QStringList>("expected");

    const QList<TSitemapRow> two = {{u"http://example.jp/"_qs, false, 10, kDate},
                                    {u"http://example.jp/a.html"_qs, false, 9, QString()}};

    QTest::newRow("both options: lastmod before priority, empty date gives no lastmod")
        << two << Options(true, true)
        << Doc({u"<url>"_qs, u"  <loc>http://example.jp/</loc>"_qs,
                u"  <lastmod>2024-03-01T12:00:00+09:00</lastmod>"_qs,
                u"  <priority>1.0</priority>"_qs, u"</url>"_qs,
                u"<url>"_qs, u"  <loc>http://example.jp/a.html</loc>"_qs,
                u"  <priority>0.9</priority>"_qs, u"</url>"_qs});
    QTest::newRow("priority only")
        << two << Options(true, false)
        << Doc({u"<url>"_qs, u"  <loc>http://example.jp/</loc>"_qs, u"  <priority>1.0</priority>"_qs,
                u"</url>"_qs, u"<url>"_qs, u"  <loc>http://example.jp/a.html</loc>"_qs,
                u"  <priority>0.9</priority>"_qs, u"</url>"_qs});
    QTest::newRow("lastmod only")
        << two << Options(false, true)
        << Doc({u"<url>"_qs, u"  <loc>http://example.jp/</loc>"_qs,
                u"  <lastmod>2024-03-01T12:00:00+09:00</lastmod>"_qs, u"</url>"_qs, u"<url>"_qs,
                u"  <loc>http://example.jp/a.html</loc>"_qs, u"</url>"_qs});
    QTest::newRow("neither: three lines per entry")
        << two << Options(false, false)
        << Doc({u"<url>"_qs, u"  <loc>http://example.jp/</loc>"_qs, u"</url>"_qs, u"<url>"_qs,
                u"  <loc>http://example.jp/a.html</loc>"_qs, u"</url>"_qs});
    QTest::newRow("failed rows write nothing")
        << QList<TSitemapRow>{{u"http://example.jp/x, \"y\" z"_qs, true, 0, QString()},
                              {u"http://example.jp/"_qs, false, 10, QString()},
                              {u"http://example.jp/gone"_qs, true, 0, QString()}}
        << Options(true, true)
        << Doc({u"<url>"_qs, u"  <loc>http://example.jp/</loc>"_qs, u"  <priority>1.0</priority>"_qs,
                u"</url>"_qs});
    QTest::newRow("only failed rows: the seven fixed lines")
        << QList<TSitemapRow>{{u"http://example.jp/"_qs, true, 0, QString()}} << Options(true, true) << Doc({});
    QTest::newRow("the grid's initial empty row writes nothing")
        << QList<TSitemapRow>{{QString(), false, 0, QString()}} << Options(true, true) << Doc({});
    QTest::newRow("a failed row writes nothing whatever its other cells hold")
        << QList<TSitemapRow>{{u"http://example.jp/"_qs, true, 10, kDate},
                              {u"http://example.jp/a.html"_qs, true, 5, u"err"_qs}}
        << Options(true, true) << Doc({});
    QTest::newRow("blank cells give no line, other cells are written untrimmed")
        << QList<TSitemapRow>{{u"http://example.jp/"_qs, false, 0, u" 2024-03-01 "_qs},
                              {u"http://example.jp/a.html"_qs, false, 3, u" \t"_qs}}
        << Options(true, true)
        << Doc({u"<url>"_qs, u"  <loc>http://example.jp/</loc>"_qs, u"  <lastmod> 2024-03-01 </lastmod>"_qs,
                u"</url>"_qs, u"<url>"_qs, u"  <loc>http://example.jp/a.html</loc>"_qs,
                u"  <priority>0.3</priority>"_qs, u"</url>"_qs});
    QTest::newRow("priority above 10 writes 1.0, below 1 nothing")
        << QList<TSitemapRow>{{u"http://example.jp/11"_qs, false, 11, QString()},
                              {u"http://example.jp/99"_qs, false, 99, QString()},
                              {u"http://example.jp/150"_qs, false, 150, QString()},
                              {u"http://example.jp/-3"_qs, false, -3, QString()}}
        << Options(true, false)
        << Doc({u"<url>"_qs, u"  <loc>http://example.jp/11</loc>"_qs, u"  <priority>1.0</priority>"_qs,
                u"</url>"_qs, u"<url>"_qs, u"  <loc>http://example.jp/99</loc>"_qs,
                u"  <priority>1.0</priority>"_qs, u"</url>"_qs, u"<url>"_qs,
                u"  <loc>http://example.jp/150</loc>"_qs, u"  <priority>1.0</priority>"_qs, u"</url>"_qs,
                u"<url>"_qs, u"  <loc>http://example.jp/-3</loc>"_qs, u"</url>"_qs});
    QTest::newRow("user information never reaches the file")
        << QList<TSitemapRow>{{u"https://user:****@example.jp/"_qs, false, 10, QString()}}
        << Options(false, false)
        << Doc({u"<url>"_qs, u"  <loc>https://example.jp/</loc>"_qs, u"</url>"_qs});
}

void TstSitemapDocument::lines()
{
    QFETCH(QList<TSitemapRow>, rows);
    QFETCH(TSitemapWriteOptions, options);
    QFETCH(QStringList, expected);
    const QByteArray bytes = SitemapBytes(TListSource(rows), options);
    QCOMPARE(FileLines(bytes), expected); // shows the line that differs
    QCOMPARE(bytes, SitemapText::FileBytes(expected));
}

void TstSitemapDocument::bytes()
{
    const QList<TSitemapRow> rows = {{u"http://example.jp/日本語/ページ.html"_qs, false, 10, QString()}};
    const QByteArray bytes = SitemapBytes(TListSource(rows), Options(true, true));
    QVERIFY(!bytes.startsWith("\xEF\xBB\xBF"));
    QVERIFY(bytes.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<urlset "));
    QVERIFY(bytes.endsWith("\r\n\r\n</urlset>\r\n"));
    QVERIFY(bytes.contains("  <loc>http://example.jp/\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E/"
                           "\xE3\x83\x9A\xE3\x83\xBC\xE3\x82\xB8.html</loc>\r\n"));
    // Every line ends with CR LF and no bare LF or CR is left.
    QCOMPARE(bytes.count("\r\n"), kHead.size() + 4 + SitemapText::kTail.size()); // url, loc, priority, /url
    QCOMPARE(bytes.count('\n'), bytes.count("\r\n"));
    QCOMPARE(bytes.count('\r'), bytes.count("\r\n"));
}

void TstSitemapDocument::locText_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("loc");

    QTest::newRow("plain") << u"http://example.jp/a/b.html"_qs << u"http://example.jp/a/b.html"_qs;
    QTest::newRow("query with &") << u"http://example.jp/list.php?a=1&b=2"_qs
                                  << u"http://example.jp/list.php?a=1&amp;b=2"_qs;
    QTest::newRow("< > \" ' as entities") << u"http://example.jp/<a>\"b\"'c'"_qs
                                          << u"http://example.jp/&lt;a&gt;&quot;b&quot;&apos;c&apos;"_qs;
    QTest::newRow("already escaped text is escaped again")
        << u"http://example.jp/?q=&amp;"_qs << u"http://example.jp/?q=&amp;amp;"_qs;
    QTest::newRow("Japanese path stays as it is") << u"http://example.jp/日本語/"_qs
                                                  << u"http://example.jp/日本語/"_qs;
    QTest::newRow("C0 controls percent-encoded")
        << u"http://example.jp/a\u0001b\tc\r\nd"_qs << u"http://example.jp/a%01b%09c%0D%0Ad"_qs;
    QTest::newRow("DEL and C1 controls percent-encoded")
        << u"http://example.jp/a\u007Fb\u0085"_qs << u"http://example.jp/a%7Fb%C2%85"_qs;
    QTest::newRow("lone high surrogate")
        << u"http://example.jp/a"_qs + QChar(0xD800) + u"b"_qs
        << u"http://example.jp/a%EF%BF%BDb"_qs;
    QTest::newRow("lone low surrogate at the end")
        << u"http://example.jp/a"_qs + QChar(0xDC00) << u"http://example.jp/a%EF%BF%BD"_qs;
    QTest::newRow("surrogate pair kept") << u"http://example.jp/😀"_qs << u"http://example.jp/😀"_qs;
    QTest::newRow("noncharacters U+FFFE U+FFFF")
        << u"http://example.jp/"_qs + QChar(0xFFFE) + QChar(0xFFFF)
        << u"http://example.jp/%EF%BF%BE%EF%BF%BF"_qs;
    QTest::newRow("stray % encoded, escapes kept")
        << u"http://example.jp/100%/a%20b%zz%4"_qs << u"http://example.jp/100%25/a%20b%25zz%254"_qs;
    QTest::newRow("brackets outside the authority encoded")
        << u"http://[::1]:8080/a[1].html?ids[]=2"_qs << u"http://[::1]:8080/a%5B1%5D.html?ids%5B%5D=2"_qs;
    QTest::newRow("second # encoded") << u"http://example.jp/a#b#c"_qs << u"http://example.jp/a#b%23c"_qs;
    QTest::newRow("user and password stripped")
        << u"http://user:secret@example.jp/p"_qs << u"http://example.jp/p"_qs;
    QTest::newRow("user stripped up to the last @ of the authority")
        << u"http://a@b:c@example.jp:8080/"_qs << u"http://example.jp:8080/"_qs;
    QTest::newRow("@ after the authority stays")
        << u"http://example.jp/mail@x?to=a@b#c@d"_qs << u"http://example.jp/mail@x?to=a@b#c@d"_qs;
    QTest::newRow("@ in a query right after the host stays")
        << u"http://example.jp?to=a@b"_qs << u"http://example.jp?to=a@b"_qs;
    QTest::newRow("no scheme") << u"a@b/c d"_qs << u"a@b/c d"_qs;
}

void TstSitemapDocument::locText()
{
    QFETCH(QString, url);
    QFETCH(QString, loc);
    QCOMPARE(SitemapDocument::LocText(url), loc);
}

void TstSitemapDocument::otherTexts_data()
{
    QTest::addColumn<QString>("gmt");
    QTest::addColumn<QString>("line");

    QTest::newRow("date unchanged") << kDate << u"  <lastmod>2024-03-01T12:00:00+09:00</lastmod>"_qs;
    QTest::newRow("markup escaped") << u"<&>"_qs << u"  <lastmod>&lt;&amp;&gt;</lastmod>"_qs;
    QTest::newRow("forbidden characters replaced")
        << u"a\u0001b"_qs + QChar(0xDFFF) + u"c\r\nd"_qs << u"  <lastmod>a\uFFFDb\uFFFDc\uFFFD\uFFFDd</lastmod>"_qs;
}

void TstSitemapDocument::otherTexts()
{
    QFETCH(QString, gmt);
    QFETCH(QString, line);
    const QStringList lines = Lines({{u"http://example.jp/"_qs, false, 0, gmt}}, Options(true, true));
    QCOMPARE(lines.at(kHead.size() + 2), line);
}

void TstSitemapDocument::priorityUsesPointInEveryLocale_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::newRow("C") << QLocale::c();
    QTest::newRow("Japanese") << QLocale(QLocale::Japanese, QLocale::Japan);
    QTest::newRow("German: decimal comma") << QLocale(QLocale::German, QLocale::Germany);
    QTest::newRow("Arabic: Arabic-Indic digits") << QLocale(QLocale::Arabic, QLocale::Egypt);
}

void TstSitemapDocument::priorityUsesPointInEveryLocale()
{
    QFETCH(QLocale, locale);
    const QLocale saved;
    QLocale::setDefault(locale);
    const QStringList lines = Lines({{u"http://example.jp/"_qs, false, 9, QString()}}, Options(true, false));
    QLocale::setDefault(saved);
    QCOMPARE(lines.at(kHead.size() + 2), u"  <priority>0.9</priority>"_qs);
}

void TstSitemapDocument::validatesAgainstSchema_data()
{
    QTest::addColumn<TSitemapWriteOptions>("options");
    QTest::newRow("priority and lastmod") << Options(true, true);
    QTest::newRow("priority only") << Options(true, false);
    QTest::newRow("lastmod only") << Options(false, true);
    QTest::newRow("neither") << Options(false, false);
}

void TstSitemapDocument::validatesAgainstSchema()
{
    QFETCH(TSitemapWriteOptions, options);
    const QString xmllint = QStandardPaths::findExecutable(u"xmllint"_qs);
    if (xmllint.isEmpty())
        QSKIP("xmllint is not installed");
    const QString xsd = qEnvironmentVariable("LINTROVE_SOURCE_DIR") + u"/tests/data/sitemap.xsd"_qs;
    QVERIFY2(QFile::exists(xsd), qPrintable(xsd));

    const QString hi = QString(QChar(0xD83D));
    const QList<TSitemapRow> rows = {
        {QString(), false, 0, QString()},
        {u"http://example.jp/"_qs, false, 10, u"2024-03-01T12:00:00+09:00"_qs},
        {u"http://user:pass@example.jp/secret/"_qs, false, 9, QString()},
        {u"http://example.jp/list.php?a=1&b=2&c=<3>"_qs, false, 9, u"2001-02-03T04:05:06+09:00"_qs},
        {u"http://example.jp/quotes/\"double\"/'single'"_qs, false, 8, QString()},
        {u"http://example.jp/日本語/ページ.html?検索=値#見出し"_qs, false, 8, QString()},
        {u"http://example.jp/space in path/tab\there"_qs, false, 7, QString()},
        {u"http://example.jp/ctl\u0001\u001F\u007F"_qs, false, 7, QString()},
        {u"http://example.jp/lone"_qs + hi + u"surrogate"_qs, false, 6, QString()},
        {u"http://example.jp/100%.html?p=50%&q=%E3%81%82"_qs, false, 5, QString()},
        {u"http://example.jp/a[1].php?ids[]=2"_qs, false, 4, QString()},
        {u"http://example.jp/a#b#c"_qs, false, 3, QString()},
        {u"http://example.jp/{curly}|pipe|\\back^caret`tick"_qs, false, 2, QString()},
        {u"http://example.jp/failed"_qs, true, 0, QString()},
        {u"http://[::1]:8080/v6"_qs, false, 1, QString()},
    };
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile file(dir.filePath(u"sitemap.xml"_qs));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(SitemapBytes(TListSource(rows), options));
    file.close();

    QProcess lint;
    lint.start(xmllint, {u"--noout"_qs, u"--schema"_qs, xsd, file.fileName()});
    QVERIFY(lint.waitForFinished(60000));
    QVERIFY2(lint.exitCode() == 0, lint.readAllStandardError().constData());
}

QTEST_GUILESS_MAIN(TstSitemapDocument)
#include "tst_sitemap_document.moc"
