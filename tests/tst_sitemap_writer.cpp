// The streaming sitemap writer: the very bytes of the document in memory (SitemapBytes) for the
// same rows, the schema's length bounds on <loc>, priorities whatever the locale, split sets
// (index and parts: valid, complete, in order, filled to the limits), gzip, file names,
// all-or-nothing on failure, and the compact row store.
#include "app/EFileError.h"
#include "app/TSitemapRowStore.h"
#include "app/TSitemapWriter.h"
#include "support/HeapUse.h"
#include "support/SitemapText.h"

#include <QDir>
#include <QXmlStreamReader>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <malloc.h>
#include <sys/resource.h>
#include <zlib.h>

Q_DECLARE_METATYPE(TSitemapRow)
Q_DECLARE_METATYPE(QList<TSitemapRow>)
Q_DECLARE_METATYPE(TSitemapLimits)

using SitemapText::Options;
using SitemapText::TListSource;

namespace {

const QString kDate = u"2024-03-01T12:00:00+09:00"_qs;
const QByteArray kHead = SitemapText::FileBytes(SitemapText::kHead);
const QByteArray kTail = SitemapText::FileBytes(SitemapText::kTail);

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

void WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// The whole content of a gzip file, or "<not gzip>".
QByteArray Gunzip(const QByteArray& bytes)
{
    if (!bytes.startsWith("\x1F\x8B"))
        return "<not gzip>";
    z_stream z{};
    if (inflateInit2(&z, 15 + 16) != Z_OK)
        return "<not gzip>";
    QByteArray out;
    char buffer[16384];
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData()));
    z.avail_in = uInt(bytes.size());
    int result = Z_OK;
    while (result == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        result = inflate(&z, Z_NO_FLUSH);
        out.append(buffer, qsizetype(sizeof buffer - z.avail_out));
    }
    const bool whole = result == Z_STREAM_END && z.avail_in == 0;
    inflateEnd(&z);
    return whole ? out : QByteArray("<not gzip>");
}

// Every name in the folder, hidden ones too.
QStringList Listing(const QString& dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// The <url> blocks of a sitemap, each with its CR LF.
QByteArrayList Entries(const QByteArray& doc)
{
    QByteArrayList out;
    qsizetype at = doc.indexOf("<url>\r\n");
    while (at >= 0) {
        const qsizetype end = doc.indexOf("</url>\r\n", at) + 8;
        out << doc.mid(at, end - at);
        at = doc.indexOf("<url>\r\n", end);
    }
    return out;
}

// xmllint's complaint, or empty when the file is valid against the schema.
QString SchemaErrors(const QString& xsdName, const QString& file)
{
    const QString xmllint = QStandardPaths::findExecutable(u"xmllint"_qs);
    const QString xsd = qEnvironmentVariable("LINTROVE_SOURCE_DIR") + u"/tests/data/"_qs + xsdName;
    QProcess lint;
    lint.start(xmllint, {u"--noout"_qs, u"--schema"_qs, xsd, file});
    if (!lint.waitForFinished(60000))
        return u"xmllint did not finish"_qs;
    return lint.exitCode() == 0 ? QString() : QString::fromUtf8(lint.readAllStandardError());
}

const QString kTooShort = u"http://a.j/"_qs;

// Rows for the split cases: Japanese URLs of varied lengths, dates out of order, one failed row,
// one too short for the schema, one long enough to exceed 1 KB alone.
QList<TSitemapRow> SplitRows()
{
    QList<TSitemapRow> rows;
    for (int i = 0; i < 16; ++i) {
        const QString url = u"http://example.jp/ページ/"_qs + QString(u"日本語"_qs).repeated(i % 5) + QString::number(i)
                            + (i % 4 == 1 ? u"?a=1&b=<2>"_qs : QString());
        const QString date = i % 3 == 2 ? QString() : u"2024-03-%1T%2:00:00+09:00"_qs.arg(10 + (i * 7) % 19).arg(10 + i % 12);
        rows.append({url, false, 1 + i % 10, date});
        if (i == 5)
            rows.append({u"http://example.jp/failed"_qs, true, 0, QString()});
        if (i == 9)
            rows.append({kTooShort, false, 5, kDate});
        if (i == 12)
            rows.append({u"http://example.jp/long/"_qs + QString(u"長"_qs).repeated(400), false, 3, kDate});
    }
    return rows;
}

// The single document for the split rows, less the row the schema does not allow.
QByteArray SplitRowsDocument(bool lastmod = true)
{
    QList<TSitemapRow> rows = SplitRows();
    rows.removeIf([](const TSitemapRow& row) { return row.Url == kTooShort; });
    return SitemapBytes(TListSource(rows), Options(true, lastmod));
}

} // namespace

class TstSitemapWriter : public QObject {
    Q_OBJECT

private slots:
    void sameBytesAsDocument_data();
    void sameBytesAsDocument();
    void locLengthBounds_data();
    void locLengthBounds();
    void priorityIgnoresLocale_data();
    void priorityIgnoresLocale();
    void splitOnlyOverLimits();
    void split_data();
    void split();
    void indexDateAcrossOffsets_data();
    void indexDateAcrossOffsets();
    void gzipSingleFile();
    void fileNames_data();
    void fileNames();
    void splitFailureTouchesNothing_data();
    void splitFailureTouchesNothing();
    void setsReplaceEachOther_data();
    void setsReplaceEachOther();
    void storeKeepsRows_data();
    void storeKeepsRows();
    void storeIsCompact();
    void storeKeepsExtras();
    void stylesheet_data();
    void stylesheet();
    void stylesheetFile();
};

void TstSitemapWriter::sameBytesAsDocument_data()
{
    QTest::addColumn<QList<TSitemapRow>>("rows");
    QTest::addColumn<bool>("priority");
    QTest::addColumn<bool>("lastmod");
    QTest::addColumn<int>("urls");

    const QList<TSitemapRow> rows = {
        {u"http://example.jp/"_qs, false, 10, kDate},
        {u"http://example.jp/a.html"_qs, false, 9, QString()},
        {u"http://example.jp/x, \"y\" z"_qs, true, 0, QString()},
        {QString(), false, 0, QString()},
        {u" \t"_qs, false, 5, kDate},
        {u"https://user:****@example.jp/secret/"_qs, false, 1, QString()},
        {u"http://example.jp/list.php?a=1&b=2&c=<3>"_qs, false, 2, u" 2024-03-01 "_qs},
        {u"http://example.jp/quotes/\"double\"/'single'"_qs, false, 3, u"<&>"_qs},
        {u"http://example.jp/日本語/ページ.html?検索=値#見出し"_qs, false, 4, kDate},
        {u"http://example.jp/ctl\u0001\u001F\u007F\u0085"_qs, false, 5, QString()},
        {u"http://example.jp/lone"_qs + QChar(0xD800) + u"x"_qs, false, 6, QString()},
        {u"http://example.jp/😀"_qs, false, 7, u"a\u0001b"_qs + QChar(0xDFFF) + u"c\r\nd"_qs},
        {u"http://example.jp/100%/a%20b%zz"_qs, false, 8, u" \t"_qs},
        {u"http://[::1]:8080/a[1].html?ids[]=2"_qs, false, 9, kDate},
        {u"http://example.jp/a#b#c"_qs, false, 0, kDate},
        {u"http://example.jp/gone"_qs, true, 5, kDate},
    };
    // Two failed rows and two blank ones write nothing.
    QTest::newRow("every kind of row, both options") << rows << true << true << 12;
    QTest::newRow("priority only") << rows << true << false << 12;
    QTest::newRow("lastmod only") << rows << false << true << 12;
    QTest::newRow("neither") << rows << false << false << 12;
    QTest::newRow("no rows") << QList<TSitemapRow>{} << true << true << 0;
    QTest::newRow("nothing but failed and blank rows")
        << QList<TSitemapRow>{{u"http://example.jp/"_qs, true, 0, QString()}, {QString(), false, 3, kDate}} << true
        << true << 0;
}

void TstSitemapWriter::sameBytesAsDocument()
{
    QFETCH(QList<TSitemapRow>, rows);
    QFETCH(bool, priority);
    QFETCH(bool, lastmod);
    QFETCH(int, urls);
    const QByteArray expected = SitemapBytes(TListSource(rows), Options(priority, lastmod));
    QCOMPARE(Entries(expected).size(), urls);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"sitemap.xml"_qs);
    const TSitemapWriteOptions options = Options(priority, lastmod);
    const TSitemapWriteResult result = WriteSitemap(path, TListSource(rows), options);
    QCOMPARE(ReadAll(path), expected);
    QCOMPARE(result.Files, QStringList{path});
    QCOMPARE(Listing(dir.path()), QStringList{u"sitemap.xml"_qs});
    QCOMPARE(result.Measure.Urls, qint64(Entries(expected).size()));
    QCOMPARE(result.Measure.Bytes, qint64(expected.size()));
    QCOMPARE(result.Measure.LeftOut, 0);
    QVERIFY(!result.Measure.OverLimits);

    const TSitemapMeasure measure = MeasureSitemap(TListSource(rows), options);
    QCOMPARE(measure.Urls, result.Measure.Urls);
    QCOMPARE(measure.Bytes, result.Measure.Bytes);

    // The tool's store gives the rows back as they came.
    TSitemapRowStore store;
    for (const TSitemapRow& row : rows)
        store.Append(row);
    WriteSitemap(path, store, options);
    QCOMPARE(ReadAll(path), expected);
}

void TstSitemapWriter::locLengthBounds_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("written");

    const QString base = u"http://example.jp/"_qs; // 18 characters
    QTest::newRow("11 characters") << u"http://a.j/"_qs << false;
    QTest::newRow("12 characters") << u"http://a.jp/"_qs << true;
    QTest::newRow("2,048 characters") << base + QString(2030, u'a') << true;
    QTest::newRow("2,049 characters") << base + QString(2031, u'a') << false;
    QTest::newRow("2,048 code points in 4,078 UTF-16 units") << base + u"😀"_qs.repeated(2030) << true;
    QTest::newRow("2,049 code points") << base + u"😀"_qs.repeated(2031) << false;
    QTest::newRow("entity references do not count") << base + QString(2030, u'&') << true;
    QTest::newRow("percent-encoding counts") << base + QString(2028, u'a') + u"\u0001"_qs << false;
    QTest::newRow("user information does not count") << u"http://user:pass@a.jp/"_qs << true;
    QTest::newRow("too short once user information is gone") << u"http://u:p@a.j/"_qs << false;
}

void TstSitemapWriter::locLengthBounds()
{
    QFETCH(QString, url);
    QFETCH(bool, written);
    // Failed and blank rows are no "left out" rows, however short.
    const QList<TSitemapRow> rows = {{u"http://example.jp/first"_qs, false, 5, QString()},
                                     {url, false, 5, QString()},
                                     {u"http://a/"_qs, true, 0, QString()},
                                     {u" "_qs, false, 0, QString()},
                                     {u"http://example.jp/last"_qs, false, 5, QString()}};
    const TSitemapMeasure measure = MeasureSitemap(TListSource(rows), Options());
    QCOMPARE(measure.Urls, written ? 3 : 2);
    QCOMPARE(measure.LeftOut, written ? 0 : 1);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"sitemap.xml"_qs);
    const TSitemapWriteResult result = WriteSitemap(path, TListSource(rows), Options());
    QCOMPARE(result.Measure.LeftOut, measure.LeftOut);
    QList<TSitemapRow> expectedRows = {rows.first(), rows.last()};
    if (written)
        expectedRows.insert(1, rows.at(1));
    QCOMPARE(ReadAll(path), SitemapBytes(TListSource(expectedRows), Options()));
    QCOMPARE(result.Measure.Bytes, QFileInfo(path).size());
}

void TstSitemapWriter::priorityIgnoresLocale_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::newRow("German: decimal comma") << QLocale(QLocale::German, QLocale::Germany);
    QTest::newRow("Arabic: Arabic-Indic digits") << QLocale(QLocale::Arabic, QLocale::Egypt);
    QTest::newRow("Japanese") << QLocale(QLocale::Japanese, QLocale::Japan);
}

void TstSitemapWriter::priorityIgnoresLocale()
{
    QFETCH(QLocale, locale);
    const QList<TSitemapRow> rows = {{u"http://example.jp/1"_qs, false, 1, QString()},
                                     {u"http://example.jp/9"_qs, false, 9, QString()},
                                     {u"http://example.jp/10"_qs, false, 10, QString()},
                                     {u"http://example.jp/11"_qs, false, 11, QString()}};
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"sitemap.xml"_qs);
    const QLocale saved;
    QLocale::setDefault(locale);
    WriteSitemap(path, TListSource(rows), Options());
    QLocale::setDefault(saved);
    const QByteArray bytes = ReadAll(path);
    QCOMPARE(bytes.count("<priority>"), 4);
    QVERIFY(bytes.contains("/1</loc>\r\n  <priority>0.1</priority>\r\n"));
    QVERIFY(bytes.contains("/9</loc>\r\n  <priority>0.9</priority>\r\n"));
    QVERIFY(bytes.contains("/10</loc>\r\n  <priority>1.0</priority>\r\n"));
    QVERIFY(bytes.contains("/11</loc>\r\n  <priority>1.0</priority>\r\n"));
}

void TstSitemapWriter::splitOnlyOverLimits()
{
    const QList<TSitemapRow> rows = SplitRows();
    const QByteArray single = SplitRowsDocument();
    const qint64 urls = Entries(single).size();
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"sitemap.xml"_qs);

    // At the limits exactly, still one file, byte for byte the file written without Split.
    TSitemapWriteOptions options = Options();
    options.Split = true;
    options.BaseUrl = u"http://example.jp/"_qs;
    options.Limits = {urls, single.size()};
    TSitemapWriteResult result = WriteSitemap(path, TListSource(rows), options);
    QCOMPARE(ReadAll(path), single);
    QCOMPARE(result.Files, QStringList{path});
    QVERIFY(!result.Measure.OverLimits);
    QCOMPARE(Listing(dir.path()), QStringList{u"sitemap.xml"_qs});

    // One byte or one URL fewer allowed: a split set; without Split, the same single file.
    for (const TSitemapLimits limits : {TSitemapLimits{urls, single.size() - 1}, TSitemapLimits{urls - 1, single.size()}}) {
        options.Limits = limits;
        options.Split = true;
        result = WriteSitemap(path, TListSource(rows), options);
        QVERIFY(result.Measure.OverLimits);
        QCOMPARE(result.Files.size(), 3);
        QVERIFY(ReadAll(path).contains("<sitemapindex "));
        options.Split = false;
        result = WriteSitemap(path, TListSource(rows), options);
        QVERIFY(result.Measure.OverLimits);
        QCOMPARE(result.Files, QStringList{path});
        QCOMPARE(ReadAll(path), single);
    }
}

void TstSitemapWriter::split_data()
{
    QTest::addColumn<TSitemapLimits>("limits");
    QTest::addColumn<bool>("gzip");
    QTest::addColumn<bool>("lastmod");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("firstLoc"); // the index's <loc> of the first numbered file, as written

    const QByteArrayList entries = Entries(SplitRowsDocument());
    const qint64 exactThree = kHead.size() + entries.at(0).size() + entries.at(1).size() + entries.at(2).size() + kTail.size();

    QTest::newRow("3 URLs a file") << TSitemapLimits{3, 52428800} << false << true << u"sitemap.xml"_qs
                                   << u"https://example.jp/maps/sitemap-1.xml"_qs;
    QTest::newRow("1 KB a file, multi-byte URLs") << TSitemapLimits{50000, 1024} << false << true << u"sitemap.xml"_qs
                                                  << u"https://example.jp/maps/sitemap-1.xml"_qs;
    QTest::newRow("byte limit met to the byte") << TSitemapLimits{50000, exactThree} << false << true
                                                << u"sitemap.xml"_qs << u"https://example.jp/maps/sitemap-1.xml"_qs;
    QTest::newRow("lastmod off: none in the index either") << TSitemapLimits{3, 52428800} << false << false
                                                           << u"sitemap.xml"_qs << u"https://example.jp/maps/sitemap-1.xml"_qs;
    QTest::newRow("gzip") << TSitemapLimits{50000, 1024} << true << true << u"sitemap.xml"_qs
                          << u"https://example.jp/maps/sitemap-1.xml.gz"_qs;
    QTest::newRow("gzip, name given with .gz") << TSitemapLimits{3, 52428800} << true << true << u"sitemap.xml.gz"_qs
                                               << u"https://example.jp/maps/sitemap-1.xml.gz"_qs;
    QTest::newRow("no extension") << TSitemapLimits{3, 52428800} << false << true << u"sitemap"_qs
                                  << u"https://example.jp/maps/sitemap-1"_qs;
    QTest::newRow("a name a URL cannot carry as it is")
        << TSitemapLimits{3, 52428800} << false << true << u"サイト マップ#1&.xml"_qs
        << u"https://example.jp/maps/%E3%82%B5%E3%82%A4%E3%83%88%20%E3%83%9E%E3%83%83%E3%83%97%231&amp;-1.xml"_qs;
}

void TstSitemapWriter::split()
{
    QFETCH(TSitemapLimits, limits);
    QFETCH(bool, gzip);
    QFETCH(bool, lastmod);
    QFETCH(QString, name);
    QFETCH(QString, firstLoc);
    if (QStandardPaths::findExecutable(u"xmllint"_qs).isEmpty())
        QSKIP("xmllint is not installed");

    const QList<TSitemapRow> rows = SplitRows();
    const QByteArray single = SplitRowsDocument(lastmod);
    const QByteArrayList expectedEntries = Entries(single);

    QTemporaryDir dir;
    QTemporaryDir plainDir; // the same set uncompressed, for the schema checks
    QVERIFY(dir.isValid() && plainDir.isValid());
    TSitemapWriteOptions options = Options(true, lastmod);
    options.Split = true;
    options.Gzip = gzip;
    options.Limits = limits;
    options.BaseUrl = u"https://example.jp/maps/"_qs;
    const TSitemapWriteResult result = WriteSitemap(dir.filePath(name), TListSource(rows), options);

    QVERIFY(result.Measure.OverLimits);
    QCOMPARE(result.Measure.Urls, qint64(expectedEntries.size()));
    QCOMPARE(result.Measure.Bytes, qint64(single.size()));
    QCOMPARE(result.Measure.LeftOut, 1);
    QVERIFY(result.Files.size() >= 3);
    // The files reported are exactly what the folder holds: no temporary, no backup.
    QStringList names;
    for (const QString& file : result.Files) {
        QCOMPARE(QFileInfo(file).absolutePath(), QFileInfo(dir.path()).absoluteFilePath());
        names << QFileInfo(file).fileName();
    }
    QCOMPARE(names.first(), SitemapFilePath(name, gzip));
    for (qsizetype k = 1; k < names.size(); ++k)
        QCOMPARE(names.at(k), SitemapNumberedPath(name, k, gzip));
    QStringList sorted = names;
    sorted.sort();
    QCOMPARE(Listing(dir.path()), sorted);

    QByteArrayList contents;
    for (const QString& file : result.Files) {
        QByteArray bytes = ReadAll(file);
        if (gzip)
            bytes = Gunzip(bytes);
        contents << bytes;
        const QString plain = plainDir.filePath(QFileInfo(file).fileName());
        WriteAll(plain, bytes);
        const QString errors = SchemaErrors(contents.size() == 1 ? u"siteindex.xsd"_qs : u"sitemap.xsd"_qs, plain);
        QVERIFY2(errors.isEmpty(), qPrintable(errors));
    }

    // The numbered files: every URL once, in order; each full up to whichever limit comes first.
    QByteArrayList allEntries;
    QStringList partLastMods;
    for (qsizetype k = 1; k < contents.size(); ++k) {
        const QByteArray& part = contents.at(k);
        const QByteArrayList entries = Entries(part);
        QVERIFY(!entries.isEmpty());
        QCOMPARE(part, kHead + entries.join() + kTail);
        QVERIFY(entries.size() <= limits.MaxUrls);
        QVERIFY2(part.size() <= limits.MaxBytes || entries.size() == 1, qPrintable(u"file %1"_qs.arg(k)));
        if (k + 1 < contents.size()) {
            const QByteArray next = Entries(contents.at(k + 1)).value(0);
            QVERIFY2(entries.size() == limits.MaxUrls || part.size() + next.size() > limits.MaxBytes,
                     qPrintable(u"file %1 could have taken one more URL"_qs.arg(k)));
        }
        allEntries << entries;
        QString latest;
        static const QRegularExpression kLastMod(u"<lastmod>([^<]*)</lastmod>"_qs);
        for (const QRegularExpressionMatch& m : kLastMod.globalMatch(QString::fromUtf8(part)))
            latest = std::max(latest, m.captured(1));
        partLastMods << latest;
    }
    QCOMPARE(allEntries, expectedEntries);

    // The index: one entry per part, named from BaseUrl, dated by its part's latest date.
    QByteArray index = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                       "<sitemapindex xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\" "
                       "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\r\n\r\n"
                       "<!-- Created By Lintrove -->\r\n\r\n";
    for (qsizetype k = 1; k < contents.size(); ++k) {
        QString loc = firstLoc;
        loc.replace(loc.lastIndexOf(u"-1"_qs), 2, u"-"_qs + QString::number(k));
        index += "<sitemap>\r\n  <loc>" + loc.toUtf8() + "</loc>\r\n";
        if (!partLastMods.at(k - 1).isEmpty())
            index += "  <lastmod>" + partLastMods.at(k - 1).toUtf8() + "</lastmod>\r\n";
        index += "</sitemap>\r\n";
    }
    index += "\r\n</sitemapindex>\r\n";
    QCOMPARE(contents.first(), index);
    QCOMPARE(index.contains("<lastmod>"), lastmod);

    // Compressed files hold exactly the bytes of the same set written without gzip.
    if (gzip) {
        QTemporaryDir again;
        QVERIFY(again.isValid());
        options.Gzip = false;
        QString plainName = name;
        if (plainName.endsWith(u".gz"_qs))
            plainName.chop(3);
        const TSitemapWriteResult plain = WriteSitemap(again.filePath(plainName), TListSource(rows), options);
        QCOMPARE(plain.Files.size(), contents.size());
        for (qsizetype k = 1; k < contents.size(); ++k)
            QCOMPARE(contents.at(k), ReadAll(plain.Files.at(k)));
        QByteArray plainIndex = ReadAll(plain.Files.first());
        QCOMPARE(contents.first(), plainIndex.replace(".xml<", ".xml.gz<"));
    }
}

// The index dates each part by its latest date: by the text within one offset, by the instant
// across the two offsets of a crawl in a zone with summer time.
void TstSitemapWriter::indexDateAcrossOffsets_data()
{
    QTest::addColumn<QStringList>("dates"); // of the first part's two rows
    QTest::addColumn<QString>("latest");
    QTest::newRow("one offset") << QStringList{u"2015-10-25T02:59:59+09:00"_qs, u"2015-10-25T02:00:00+09:00"_qs}
                                << u"2015-10-25T02:59:59+09:00"_qs;
    QTest::newRow("the hour summer time ends, in order")
        << QStringList{u"2015-10-25T02:59:59+02:00"_qs, u"2015-10-25T02:00:00+01:00"_qs} << u"2015-10-25T02:00:00+01:00"_qs;
    QTest::newRow("the hour summer time ends, reversed")
        << QStringList{u"2015-10-25T02:00:00+01:00"_qs, u"2015-10-25T02:59:59+02:00"_qs} << u"2015-10-25T02:00:00+01:00"_qs;
    QTest::newRow("summer after winter") << QStringList{u"2015-12-01T10:00:00+01:00"_qs, u"2015-07-01T10:00:00+02:00"_qs}
                                         << u"2015-12-01T10:00:00+01:00"_qs;
}

void TstSitemapWriter::indexDateAcrossOffsets()
{
    QFETCH(QStringList, dates);
    QFETCH(QString, latest);
    const QList<TSitemapRow> rows{{u"http://example.jp/a.html"_qs, false, 5, dates.at(0)},
                                  {u"http://example.jp/b.html"_qs, false, 5, dates.at(1)},
                                  {u"http://example.jp/c.html"_qs, false, 5, kDate}};
    QTemporaryDir dir;
    TSitemapWriteOptions options = Options();
    options.Split = true;
    options.Limits = TSitemapLimits{2, TSitemapLimits::kMaxBytes};
    const TSitemapWriteResult result = WriteSitemap(dir.filePath(u"sitemap.xml"_qs), TListSource(rows), options);
    QCOMPARE(result.Files.size(), 3);
    QStringList indexed;
    static const QRegularExpression kLastMod(u"<lastmod>([^<]*)</lastmod>"_qs);
    for (const QRegularExpressionMatch& m : kLastMod.globalMatch(QString::fromUtf8(ReadAll(result.Files.first()))))
        indexed << m.captured(1);
    QCOMPARE(indexed, (QStringList{latest, kDate}));
}

void TstSitemapWriter::gzipSingleFile()
{
    // Large enough for many rounds of the compressor's output buffer.
    QList<TSitemapRow> rows;
    for (int i = 0; i < 4000; ++i)
        rows.append({u"http://example.jp/page/%1/日本語"_qs.arg(i * 7919), false, 1 + i % 10, i % 2 ? kDate : QString()});
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    TSitemapWriteOptions options = Options();
    options.Gzip = true;
    const TSitemapWriteResult result = WriteSitemap(dir.filePath(u"sitemap.xml"_qs), TListSource(rows), options);
    const QString path = dir.filePath(u"sitemap.xml.gz"_qs);
    QCOMPARE(result.Files, QStringList{path});
    QCOMPARE(Listing(dir.path()), QStringList{u"sitemap.xml.gz"_qs});
    const QByteArray compressed = ReadAll(path);
    const QByteArray expected = SitemapBytes(TListSource(rows), Options());
    QVERIFY(compressed.size() < expected.size() / 4);
    QCOMPARE(Gunzip(compressed), expected);
    QCOMPARE(result.Measure.Bytes, qint64(expected.size()));
}

void TstSitemapWriter::fileNames_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("gzip");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("part2");

    QTest::newRow(".xml") << u"out/sitemap.xml"_qs << false << u"out/sitemap.xml"_qs << u"out/sitemap-2.xml"_qs;
    QTest::newRow(".xml, gzip") << u"out/sitemap.xml"_qs << true << u"out/sitemap.xml.gz"_qs << u"out/sitemap-2.xml.gz"_qs;
    QTest::newRow(".xml.gz, gzip") << u"out/sitemap.xml.gz"_qs << true << u"out/sitemap.xml.gz"_qs
                                   << u"out/sitemap-2.xml.gz"_qs;
    QTest::newRow(".XML.GZ, gzip") << u"sitemap.XML.GZ"_qs << true << u"sitemap.XML.GZ"_qs << u"sitemap-2.XML.GZ"_qs;
    QTest::newRow(".gz without gzip is just an extension")
        << u"sitemap.xml.gz"_qs << false << u"sitemap.xml.gz"_qs << u"sitemap.xml-2.gz"_qs;
    QTest::newRow("no extension") << u"out/sitemap"_qs << false << u"out/sitemap"_qs << u"out/sitemap-2"_qs;
    QTest::newRow("no extension, gzip") << u"out/sitemap"_qs << true << u"out/sitemap.gz"_qs << u"out/sitemap-2.gz"_qs;
    QTest::newRow("dot in a folder name") << u"www.example.jp/sitemap"_qs << false << u"www.example.jp/sitemap"_qs
                                          << u"www.example.jp/sitemap-2"_qs;
    QTest::newRow("leading dot") << u".sitemap"_qs << false << u".sitemap"_qs << u".sitemap-2"_qs;
    QTest::newRow("two dots") << u"site.map.xml"_qs << false << u"site.map.xml"_qs << u"site.map-2.xml"_qs;
    QTest::newRow("standard output keeps its name") << u"-"_qs << true << u"-"_qs << QString();
    QTest::newRow("a device keeps its name") << u"/dev/null"_qs << true << u"/dev/null"_qs << QString();
}

void TstSitemapWriter::fileNames()
{
    QFETCH(QString, path);
    QFETCH(bool, gzip);
    QFETCH(QString, file);
    QFETCH(QString, part2);
    QCOMPARE(SitemapFilePath(path, gzip), file);
    if (!part2.isEmpty()) // never split
        QCOMPARE(SitemapNumberedPath(path, 2, gzip), part2);
}

void TstSitemapWriter::splitFailureTouchesNothing_data()
{
    QTest::addColumn<bool>("sizeLimit");
    QTest::newRow("a folder where the third numbered file goes") << false;
    QTest::newRow("file-size limit reached while writing") << true;
}

void TstSitemapWriter::splitFailureTouchesNothing()
{
    QFETCH(bool, sizeLimit);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QMap<QString, QByteArray> old = {{u"sitemap.xml"_qs, "old index\r\n"},
                                           {u"sitemap-1.xml"_qs, "old sitemap-1\r\n"},
                                           {u"sitemap-2.xml"_qs, "old sitemap-2\r\n"},
                                           {u"sitemap-4.xml"_qs, "old sitemap-4\r\n"}};
    for (auto it = old.cbegin(); it != old.cend(); ++it)
        WriteAll(dir.filePath(it.key()), it.value());
    if (!sizeLimit) // not empty, so that no rename could replace it either
        QVERIFY(QDir(dir.path()).mkpath(u"sitemap-3.xml/inside"_qs));
    const QStringList before = Listing(dir.path());

    QList<TSitemapRow> rows;
    for (int i = 0; i < 12; ++i)
        rows.append({u"http://example.jp/page%1.html"_qs.arg(i), false, 5, kDate});
    TSitemapWriteOptions options = Options();
    options.Split = true;
    options.Limits.MaxUrls = 3;
    options.BaseUrl = u"http://example.jp/"_qs;

    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
    if (sizeLimit) {
        rlimit small = saved;
        small.rlim_cur = 200; // less than one file of the set: the first flush falls short
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    }
    bool thrown = false;
    try {
        WriteSitemap(dir.filePath(u"sitemap.xml"_qs), TListSource(rows), options);
    } catch (const EFileError& e) {
        thrown = true;
        setrlimit(RLIMIT_FSIZE, &saved);
        if (sizeLimit) {
            QCOMPARE(e.Kind(), EFileError::TKind::Write);
            QCOMPARE(e.Error(), EFBIG);
        } else {
            QCOMPARE(e.Kind(), EFileError::TKind::Create);
            QCOMPARE(e.Path(), QDir::toNativeSeparators(QFileInfo(dir.filePath(u"sitemap-3.xml"_qs)).absoluteFilePath()));
        }
        QVERIFY(!e.Cause().isEmpty());
    }
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    QVERIFY(thrown);

    QCOMPARE(Listing(dir.path()), before);
    for (auto it = old.cbegin(); it != old.cend(); ++it)
        QCOMPARE(ReadAll(dir.filePath(it.key())), it.value());
}

// Sets written one over another: the new parts never take the names the index in place names;
// once the new index is in place, the old set, an earlier larger set and what a killed run left
// are gone, and nothing else is touched.
void TstSitemapWriter::setsReplaceEachOther_data()
{
    QTest::addColumn<bool>("gzip");
    QTest::newRow("plain") << false;
    QTest::newRow("gzip") << true;
}

void TstSitemapWriter::setsReplaceEachOther()
{
    QFETCH(bool, gzip);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString gz = gzip ? u".gz"_qs : QString();
    const QString index = u"sitemap.xml"_qs + gz;
    QList<TSitemapRow> rows;
    for (int i = 0; i < 8; ++i)
        rows.append({u"http://example.jp/page%1.html"_qs.arg(i), false, 5, kDate});
    TSitemapWriteOptions options = Options();
    options.Split = true;
    options.Gzip = gzip;
    options.BaseUrl = u"http://example.jp/maps/"_qs;
    // The part names the index names, each checked to be there and to hold its share, in order.
    auto indexed = [&] {
        QStringList names;
        QStringList all;
        const auto text = [&](const QString& name) {
            const QByteArray bytes = ReadAll(dir.filePath(name));
            return QString::fromUtf8(gzip ? Gunzip(bytes) : bytes);
        };
        static const QRegularExpression kLoc(u"<loc>([^<]*)</loc>"_qs);
        for (const QRegularExpressionMatch& m : kLoc.globalMatch(text(index))) {
            names << m.captured(1).mid(m.captured(1).lastIndexOf(u'/') + 1);
            for (const QRegularExpressionMatch& u : kLoc.globalMatch(text(names.constLast())))
                all << u.captured(1);
        }
        QStringList want;
        for (const TSitemapRow& row : rows)
            want << row.Url;
        return all == want ? names : QStringList{u"<incomplete>"_qs};
    };
    auto listing = [&](QStringList names) {
        names << index << u"notes-1.xml"_qs << u"sitemap-2024.xml"_qs << u"lintrove-tmp.AbCdEf.report.csv"_qs;
        names.sort();
        return names;
    };
    auto parts = [&](const char* form, int count) {
        QStringList names;
        for (int k = 1; k <= count; ++k)
            names << QString::fromLatin1(form).arg(k) + gz;
        return names;
    };
    // Files that are not the set's: never removed.
    for (const char* other : {"notes-1.xml", "sitemap-2024.xml", "lintrove-tmp.AbCdEf.report.csv"})
        WriteAll(dir.filePath(QString::fromLatin1(other)), "not ours\n");

    options.Limits.MaxUrls = 2; // four parts, the first set of names
    WriteSitemap(dir.filePath(u"sitemap.xml"_qs), TListSource(rows), options);
    QCOMPARE(indexed(), parts("sitemap-%1.xml", 4));
    QCOMPARE(Listing(dir.path()), listing(parts("sitemap-%1.xml", 4)));

    // What a killed run leaves: its temporaries and links, a part it had renamed.
    for (const QString& left : {u"lintrove-tmp.Ab12Cd.sitemap-b3.xml"_qs + gz, u"lintrove-old.Xy34Zw.sitemap-b1.xml"_qs + gz,
                                u"lintrove-tmp.Qr56St."_qs + index, u"sitemap-b3.xml"_qs + gz})
        WriteAll(dir.filePath(left), "left\n");
    options.Limits.MaxUrls = 4; // two parts: the second set, the first removed
    WriteSitemap(dir.filePath(u"sitemap.xml"_qs), TListSource(rows), options);
    QCOMPARE(indexed(), parts("sitemap-b%1.xml", 2));
    QCOMPARE(Listing(dir.path()), listing(parts("sitemap-b%1.xml", 2)));

    options.Limits.MaxUrls = 3; // three parts: the first set again
    WriteSitemap(dir.filePath(u"sitemap.xml"_qs), TListSource(rows), options);
    QCOMPARE(indexed(), parts("sitemap-%1.xml", 3));
    QCOMPARE(Listing(dir.path()), listing(parts("sitemap-%1.xml", 3)));

    options.Limits.MaxUrls = 50000; // one file: no part left
    const TSitemapWriteResult single = WriteSitemap(dir.filePath(u"sitemap.xml"_qs), TListSource(rows), options);
    QCOMPARE(single.Files.size(), 1);
    QCOMPARE(Listing(dir.path()), listing({}));
}

void TstSitemapWriter::storeKeepsRows_data()
{
    QTest::addColumn<TSitemapRow>("row");
    QTest::addColumn<int>("priority"); // as given back

    QTest::newRow("ASCII, packed date") << TSitemapRow{u"http://example.jp/"_qs, false, 10, kDate} << 10;
    QTest::newRow("Latin-1, negative offset") << TSitemapRow{u"http://example.jp/café"_qs, false, 1, u"1999-12-31T23:59:59-05:30"_qs} << 1;
    QTest::newRow("Japanese, year 0") << TSitemapRow{u"http://example.jp/日本語"_qs, false, 5, u"0000-01-01T00:00:00+00:00"_qs} << 5;
    QTest::newRow("Japanese text, shorter in UTF-16") << TSitemapRow{u"サイトマップの日本語のページ"_qs, false, 6, kDate} << 6;
    QTest::newRow("emoji, date only") << TSitemapRow{u"http://example.jp/😀"_qs, false, 0, u"2024-03-01"_qs} << 0;
    QTest::newRow("lone surrogate") << TSitemapRow{u"http://example.jp/"_qs + QChar(0xD800) + u"日"_qs, false, 3,
                                                   u"x"_qs + QChar(0xDC00)} << 3;
    QTest::newRow("failed, Z date") << TSitemapRow{u"http://example.jp/x"_qs, true, 0, u"2024-03-01T12:00:00Z"_qs} << 0;
    QTest::newRow("untrimmed date") << TSitemapRow{u"http://example.jp/"_qs, false, 4, u" "_qs + kDate} << 4;
    QTest::newRow("odd but packable date") << TSitemapRow{u"http://example.jp/"_qs, false, 4, u"9999-15-31T31:63:63-31:63"_qs} << 4;
    QTest::newRow("date fields too large to pack") << TSitemapRow{u"http://example.jp/"_qs, false, 4, u"2024-99-99T99:99:99+99:99"_qs} << 4;
    QTest::newRow("blank cells") << TSitemapRow{QString(), false, 0, QString()} << 0;
    QTest::newRow("priority above 10") << TSitemapRow{u"http://example.jp/"_qs, false, 11, QString()} << 10;
    QTest::newRow("negative priority") << TSitemapRow{u"http://example.jp/"_qs, false, -3, QString()} << 0;
    QTest::newRow("URL longer than an arena block")
        << TSitemapRow{u"http://example.jp/"_qs + QString(1500000, u'x'), false, 2, kDate} << 2;
}

void TstSitemapWriter::storeKeepsRows()
{
    QFETCH(TSitemapRow, row);
    QFETCH(int, priority);
    // Amid other rows, so that offsets and blocks are exercised.
    TSitemapRowStore store;
    for (int i = 0; i < 3000; ++i)
        store.Append({u"http://example.jp/before/%1"_qs.arg(i), i % 7 == 0, i % 11, i % 2 ? kDate : QString()});
    store.Append(row);
    store.Append({u"http://example.jp/after"_qs, false, 7, kDate});
    QCOMPARE(store.Count(), 3002);
    const TSitemapRow back = store.Row(3000);
    QCOMPARE(back.Url, row.Url);
    QCOMPARE(back.Failed, row.Failed);
    QCOMPARE(back.Priority, priority);
    QCOMPARE(back.LastMod, row.LastMod);
    for (int i = 0; i < 3000; ++i) // each URL rebuilt from the ones before it
        QCOMPARE(store.Row(i).Url, u"http://example.jp/before/%1"_qs.arg(i));
    const TSitemapRow before = store.Row(2999);
    QCOMPARE(before.Url, u"http://example.jp/before/2999"_qs);
    QCOMPARE(before.LastMod, kDate);
    QCOMPARE(before.Priority, 2999 % 11);
    const TSitemapRow after = store.Row(3001);
    QCOMPARE(after.Url, u"http://example.jp/after"_qs);
    QCOMPARE(after.Priority, 7);
    store.Clear();
    QCOMPARE(store.Count(), 0);
    store.Append(row);
    QCOMPARE(store.Row(0).Url, row.Url);
}

void TstSitemapWriter::storeIsCompact()
{
    constexpr int kRows = 100000;
    const QString base = u"https://www.example.jp/catalogue/items/"_qs; // 39 characters
    // Small blocks come from the heap, large ones are mapped: count both.
    const auto heap = HeapUse::Bytes;
    const qint64 start = heap();
    TSitemapRowStore store;
    for (int i = 0; i < kRows; ++i) {
        const QString url = base + u"%1/index.html"_qs.arg(i, 8, 10, QChar(u'0')); // 60 characters
        store.Append({url, false, 1 + i % 10, u"2024-03-%1T12:%2:00+09:00"_qs.arg(1 + i % 28, 2, 10, QChar(u'0')).arg(i % 60, 2, 10, QChar(u'0'))});
    }
    const qint64 used = heap() - start;
    if (!HeapUse::Visible())
        QSKIP("the heap figures do not see this allocator (sanitizer build)");
    // Each row keeps what its URL does not share with the row before it.
    QVERIFY2(used < 4000000, qPrintable(u"%1 bytes for %2 rows"_qs.arg(used).arg(kRows)));
    QCOMPARE(store.Row(12345).Url, base + u"00012345/index.html"_qs);
    QCOMPARE(store.Row(12345).LastMod, u"2024-03-26T12:45:00+09:00"_qs);
    store.Clear();
    QVERIFY(heap() - start < 100000);
}


void TstSitemapWriter::stylesheet_data()
{
    QTest::addColumn<bool>("gzip");
    QTest::addColumn<bool>("split");
    QTest::newRow("one file") << false << false;
    QTest::newRow("one file, gzip") << true << false;
    QTest::newRow("index and parts") << false << true;
    QTest::newRow("index and parts, gzip") << true << true;
}

// Every file written names the stylesheet on the line after its declaration, escaped; the rest of
// each file is what it is without the option.
void TstSitemapWriter::stylesheet()
{
    QFETCH(bool, gzip);
    QFETCH(bool, split);
    QTemporaryDir with;
    QTemporaryDir without;
    TSitemapWriteOptions options = Options();
    options.Gzip = gzip;
    options.Split = split;
    options.Limits.MaxUrls = 5;
    const TSitemapWriteResult plain = WriteSitemap(without.filePath(u"sitemap.xml"_qs), TListSource(SplitRows()), options);
    options.Stylesheet = u"/sitemap.xsl?a=1&b=\"2\"<>"_qs;
    const TSitemapWriteResult styled = WriteSitemap(with.filePath(u"sitemap.xml"_qs), TListSource(SplitRows()), options);
    QCOMPARE(styled.Files.size(), split ? 5 : 1);
    QCOMPARE(Listing(with.path()), Listing(without.path()));
    const QByteArray declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
    const QByteArray instruction = "<?xml-stylesheet type=\"text/xsl\" href=\"/sitemap.xsl?a=1&amp;b=&quot;2&quot;&lt;&gt;\"?>\r\n";
    for (qsizetype k = 0; k < styled.Files.size(); ++k) {
        QByteArray bytes = ReadAll(styled.Files.at(k));
        QByteArray before = ReadAll(plain.Files.at(k));
        if (gzip) {
            bytes = Gunzip(bytes);
            before = Gunzip(before);
        }
        QVERIFY2(bytes.startsWith(declaration + instruction), bytes.left(200).constData());
        QCOMPARE(bytes.sliced(declaration.size() + instruction.size()), before.sliced(declaration.size()));
        QXmlStreamReader reader(bytes);
        QString target;
        QString data;
        while (!reader.atEnd()) {
            if (reader.readNext() == QXmlStreamReader::ProcessingInstruction && target.isEmpty()) {
                target = reader.processingInstructionTarget().toString();
                data = reader.processingInstructionData().toString();
            }
        }
        QVERIFY2(!reader.hasError(), qPrintable(reader.errorString()));
        QCOMPARE(target, u"xml-stylesheet"_qs);
        QCOMPARE(data, u"type=\"text/xsl\" href=\"/sitemap.xsl?a=1&amp;b=&quot;2&quot;&lt;&gt;\""_qs);
    }
    if (!split)
        QCOMPARE(styled.Measure.Bytes, plain.Measure.Bytes + instruction.size());
}

// The stylesheet kept in the tree is XSLT 1.0 for both kinds of file; with xsltproc at hand, it
// shows a sitemap's URLs and an index's sitemaps.
void TstSitemapWriter::stylesheetFile()
{
    const QString xsl = qEnvironmentVariable("LINTROVE_SOURCE_DIR") + u"/data/sitemap.xsl"_qs;
    QXmlStreamReader reader(ReadAll(xsl));
    QStringList matches;
    QString version;
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement
            || reader.namespaceUri() != u"http://www.w3.org/1999/XSL/Transform")
            continue;
        if (reader.name() == u"stylesheet")
            version = reader.attributes().value(u"version"_qs).toString();
        if (reader.name() == u"template")
            matches << reader.attributes().value(u"match"_qs).toString();
    }
    QVERIFY2(!reader.hasError(), qPrintable(reader.errorString()));
    QCOMPARE(version, u"1.0"_qs);
    QCOMPARE(matches, (QStringList{u"/"_qs, u"s:sitemapindex"_qs, u"s:urlset"_qs}));

    const QString xsltproc = QStandardPaths::findExecutable(u"xsltproc"_qs);
    if (xsltproc.isEmpty())
        QSKIP("xsltproc is not installed: the stylesheet was checked for well-formedness only");
    QTemporaryDir dir;
    TSitemapWriteOptions options = Options();
    options.Split = true;
    options.Limits.MaxUrls = 5;
    options.BaseUrl = u"https://example.jp/maps/"_qs;
    const TSitemapWriteResult result = WriteSitemap(dir.filePath(u"sitemap.xml"_qs), TListSource(SplitRows()), options);
    for (qsizetype k = 0; k < 2; ++k) {
        QProcess run;
        run.start(xsltproc, {xsl, result.Files.at(k)});
        QVERIFY(run.waitForFinished(30000));
        QCOMPARE(run.exitCode(), 0);
        const QString html = QString::fromUtf8(run.readAllStandardOutput());
        QVERIFY2(html.contains(k == 0 ? u"https://example.jp/maps/sitemap-1.xml"_qs : u"http://example.jp/"_qs),
                 qPrintable(html));
    }
}

// Alternates and images come back as they went in, beside the rows' own cells; rows without them
// have none, whatever their neighbours and dates hold.
void TstSitemapWriter::storeKeepsExtras()
{
    TSitemapRowStore store;
    QList<TSitemapExtras> kept;
    for (int i = 0; i < 40; ++i) {
        TSitemapExtras extras;
        if (i % 3 == 0)
            extras.Alternates = {{u"ja"_qs, u"http://example.jp/ja/%1"_qs.arg(i)}, {u"x-default"_qs, u"https://例え.jp/"_qs}};
        if (i % 4 == 0)
            extras.Images = {u"http://example.jp/img/%1.png"_qs.arg(i), u"http://example.jp/画像.jpg"_qs};
        store.Append({u"http://example.jp/p/%1"_qs.arg(i), false, i % 11, i % 2 ? kDate : u"2024-03-01 text"_qs}, extras);
        kept << extras;
    }
    for (int i = 0; i < 40; ++i) {
        const TSitemapRow row = store.Row(i);
        QCOMPARE(row.Url, u"http://example.jp/p/%1"_qs.arg(i));
        QCOMPARE(row.LastMod, i % 2 ? kDate : u"2024-03-01 text"_qs);
        const TSitemapExtras extras = store.Extras(i);
        QVERIFY(extras.Alternates == kept.at(i).Alternates);
        QCOMPARE(extras.Images, kept.at(i).Images);
    }
}

QTEST_GUILESS_MAIN(TstSitemapWriter)
#include "tst_sitemap_writer.moc"
