// The engine's fast paths give exactly what the plain conversions give: the Shift_JIS table
// against the plain ICU path, the UTF-8 decoder's ASCII runs against its two-stage form, the line
// splitting's wide scan against a plain split, the URL lookup's ASCII key against toUpper(), and
// the site test of a URL that needs no splitting against the split.
#include "crawl/BodyDigest.h"
#include "crawl/THarvester.h"
#include "crawl/TUrlTable.h"
#include "text/AsciiCase.h"
#include "text/TCodePage.h"
#include "text/TPageLineList.h"
#include "text/UQuorUnicode.h"

#include "support/HeapUse.h"
#include <QTest>

#include <malloc.h>

#include <memory>
#include <random>

namespace {

// Code page 932 through ICU over the whole input, never from the table: what the table's path
// must always give.
QString IcuWhole(const QByteArray& bytes)
{
    static TCodePage whole(932);
    return whole.ToUnicodeWhole(bytes);
}

QByteArray Hex(const QByteArray& bytes) { return bytes.left(80).toHex(' '); }

// Random bytes with runs of the kinds the fast paths treat differently.
QByteArray Mixed(std::mt19937& rng, const QByteArray& pool, int maxPieces)
{
    QByteArray out;
    const int pieces = int(rng() % unsigned(maxPieces));
    for (int p = 0; p < pieces; ++p) {
        switch (rng() % 4) {
        case 0: { // printable ASCII, long enough for the sixteen- and thirty-two-at-a-time paths
            const int run = int(rng() % 80);
            for (int i = 0; i < run; ++i)
                out += char(0x20 + rng() % 0x5F);
            break;
        }
        case 1: // any byte
            out += char(rng() % 256);
            break;
        default: // a byte of the interesting ones
            out += pool.at(qsizetype(rng() % unsigned(pool.size())));
            break;
        }
    }
    return out;
}

// The split as the line list defines it, written out plainly.
QStringList PlainLines(const QString& text)
{
    QStringList lines;
    QString line;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\r' || c == u'\n') {
            lines.append(line);
            line.clear();
            if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
        } else {
            line += c;
        }
    }
    if (!line.isEmpty())
        lines.append(line);
    return lines;
}

} // namespace

class TestFastPaths : public QObject {
    Q_OBJECT
private slots:
    void shiftJisEveryPairInContext();
    void shiftJisSamples_data();
    void shiftJisSamples();
    void shiftJisRandom();
    void utf8Random();
    void lineSplitRandom();
    void urlLookupKeys_data();
    void urlLookupKeys();
    void urlListedTwiceFindsTheNewestRow();
    void urlTableOverManyChunks();
    void urlTableIsCompact();
    void siteTestWithoutSplitting_data();
    void siteTestWithoutSplitting();
    void bodyDigest_data();
    void bodyDigest();
};

void TestFastPaths::shiftJisEveryPairInContext()
{
    // Every byte pair, after bytes that leave the converter in different places and before
    // bytes that may or may not be read with it.
    TCodePage cp(932);
    const char before[] = {'x', char(0x81), char(0xE0), char(0xA0)};
    const int after[] = {0x00, 0x0A, 0x1A, 0x3F, 0x40, 0x7F, 0x80, 0x81, 0xA0, 0xE0, 0xFD, 0xFF};
    int mismatches = 0;
    QByteArray first;
    for (int b1 = 0; b1 < 256; ++b1)
        for (int b2 = 0; b2 < 256; ++b2)
            for (char pre : before)
                for (int b3 : after) {
                    QByteArray bytes;
                    bytes += pre;
                    bytes += char(b1);
                    bytes += char(b2);
                    bytes += char(b3);
                    if (cp.ToUnicode(bytes) != IcuWhole(bytes) && mismatches++ == 0)
                        first = bytes;
                }
    QVERIFY2(mismatches == 0, Hex(first));
}

void TestFastPaths::shiftJisSamples_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("plain ASCII page") << QByteArray("<html><head><title>Plain page title</title></head><body>text</body></html>\r\n");
    QTest::newRow("swapped controls inside long ASCII runs")
        << QByteArray("0123456789abcdef\x1a" "0123456789abcdef\x1c" "0123456789abcdef\x7f" "0123456789abcdef\x1a\x1c\x7f tail");
    QTest::newRow("Shift_JIS text") << QByteArray::fromHex("93fa967b8cea82cc91e896bc3c2f613e82b182ea82cd8e8e8cb1").repeated(5);
    QTest::newRow("UTF-8 text read as Shift_JIS")
        << QByteArray("<p>\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE3\x83\x9A\xE3\x83\xBC\xE3\x82\xB8</p>\n").repeated(4);
    QTest::newRow("lead byte at the very end") << QByteArray("abcdefghijklmnopqrstuvwxyz\x81");
    QTest::newRow("lead byte before line feed") << QByteArray("abc\x81\ndef\xE0\r\n");
    QTest::newRow("lead byte before a byte above the trails") << QByteArray("a\x81\xFD\x82\xFE\x83\xFF" "b");
    QTest::newRow("half-width katakana and user area") << QByteArray::fromHex("b1b2b3f040f9fc8740ed40fa40");
    QTest::newRow("NUL bytes") << QByteArray("a\0b\0\x81\0c", 7);
}

void TestFastPaths::shiftJisSamples()
{
    QFETCH(QByteArray, bytes);
    TCodePage cp(932);
    QCOMPARE(cp.ToUnicode(bytes), IcuWhole(bytes));
}

void TestFastPaths::shiftJisRandom()
{
    TCodePage cp(932);
    std::mt19937 rng(1);
    const QByteArray pool = QByteArray::fromHex("000a0d1a1c7f40417e8081829fa0a1dfe0e3effcfdfe ff5c");
    for (int k = 0; k < 30000; ++k) {
        const QByteArray bytes = Mixed(rng, pool, 40);
        QVERIFY2(cp.ToUnicode(bytes) == IcuWhole(bytes), Hex(bytes));
    }
}

void TestFastPaths::utf8Random()
{
    // The two-stage form never takes the ASCII path.
    std::mt19937 rng(2);
    const QByteArray pool = QByteArray::fromHex("000a417f808fbfc0c1c2dfe0e3edeff0f4f5f7f8ffa09f");
    for (int k = 0; k < 30000; ++k) {
        const QByteArray bytes = Mixed(rng, pool, 40);
        QByteArray direct, points, staged;
        UTF8ToUTF16Bytes(bytes, direct);
        UTF8ToCodePoints24(bytes, points);
        CodePoints24ToUTF16(points, staged);
        QVERIFY2(direct == staged, Hex(bytes));
        // The text form reads the same units, low byte first.
        QString units(direct.size() / 2, Qt::Uninitialized);
        for (qsizetype i = 0; i < units.size(); ++i)
            units[i] = QChar(char16_t(uchar(direct[2 * i]) | uchar(direct[2 * i + 1]) << 8));
        QVERIFY2(UTF8ToUTF16Text(bytes) == units, Hex(bytes));
    }
}

void TestFastPaths::lineSplitRandom()
{
    std::mt19937 rng(3);
    const char16_t units[] = {u'a', u'\r', u'\n', u' ', u'\0', 0x3042, 0x0D0A, 0x0A0D, 0x2028, 0x0085};
    TPageLineList list;
    for (int k = 0; k < 20001; ++k) {
        QString text;
        // The last text is long: breaks are counted in rounds of thousands of units.
        const int len = k < 20000 ? int(rng() % 60) : 200000;
        for (int i = 0; i < len; ++i)
            text += QChar(rng() % 3 == 0 ? units[rng() % 10] : char16_t(u'a' + rng() % 26));
        list.SetText(text);
        const QStringList expected = PlainLines(text);
        QVERIFY2(list.Lines() == expected, qPrintable(text.toUtf8().toHex(' ')));
        QString joined;
        for (const QString& line : expected)
            joined += line + u"\r\n"_qs;
        QCOMPARE(list.Text(), joined);
        // Joined in place in a buffer with room, and in a new one without.
        QString roomy;
        roomy.reserve(2 * text.size() + 2);
        roomy.append(text);
        const QChar* buffer = roomy.constData();
        TPageLineList::Join(roomy);
        QCOMPARE(roomy, joined);
        QVERIFY(text.isEmpty() || roomy.constData() == buffer);
        QString tight = text;
        tight.squeeze();
        TPageLineList::Join(tight);
        QCOMPARE(tight, joined);
    }
}

void TestFastPaths::urlLookupKeys_data()
{
    QTest::addColumn<QString>("listed");
    QTest::addColumn<QString>("probe");
    QTest::addColumn<bool>("found");
    QTest::newRow("ASCII letters fold") << u"http://h/Abc?q=x"_qs << u"HTTP://H/aBC?Q=X"_qs << true;
    QTest::newRow("ASCII punctuation does not fold") << u"http://h/{a}"_qs << u"http://h/[a]"_qs << false;
    QTest::newRow("@ and ` are not letters") << u"http://h/@`"_qs << u"http://h/`@"_qs << false;
    QTest::newRow("non-ASCII folds over Unicode") << u"http://h/été"_qs << u"HTTP://H/ÉTÉ"_qs << true;
    QTest::newRow("sharp s folds to SS") << u"http://h/straße"_qs << u"http://h/STRASSE"_qs << true;
    QTest::newRow("micro sign and Greek mu") << u"http://h/\u00B5"_qs << u"http://h/\u039C"_qs << true;
    QTest::newRow("fullwidth letters fold") << u"http://h/\uFF41"_qs << u"http://h/\uFF21"_qs << true;
    QTest::newRow("trailing slash differs") << u"http://h/a"_qs << u"http://h/a/"_qs << false;
    QTest::newRow("long URLs fold") << u"http://www.example.com/docs/Index.html?page=12&lang=ja"_qs
                                    << u"HTTP://WWW.EXAMPLE.COM/DOCS/INDEX.HTML?PAGE=12&LANG=JA"_qs << true;
    QTest::newRow("long URLs differ in the last unit")
        << u"http://www.example.com/docs/index.html?page=12"_qs << u"http://www.example.com/docs/index.html?page=13"_qs << false;
    QTest::newRow("long URLs differ in the middle")
        << u"http://www.example.com/docs/one/index.html"_qs << u"http://www.example.com/docs/two/index.html"_qs << false;
    QTest::newRow("long URLs differ only past eight units in punctuation")
        << u"http://www.example.com/a[b]/and/more/of/the/path"_qs << u"http://www.example.com/a{b}/and/more/of/the/path"_qs << false;
    QTest::newRow("non-ASCII past eight units") << u"http://www.example.com/été"_qs
                                                << u"HTTP://WWW.EXAMPLE.COM/ÉTÉ"_qs << true;
}

void TestFastPaths::urlLookupKeys()
{
    QFETCH(QString, listed);
    QFETCH(QString, probe);
    QFETCH(bool, found);
    TUrlTable table;
    table.Append(u"http://h/other"_qs, 10);
    table.Append(listed, 9);
    QCOMPARE(table.IndexOf(probe), found ? qsizetype(1) : qsizetype(-1));
    // With the key made beforehand (on the thread that read the page), and a row added with one.
    QCOMPARE(table.IndexOf(probe, TUrlTable::LookupKey(probe)), found ? qsizetype(1) : qsizetype(-1));
    TUrlTable keyed;
    keyed.Append(u"http://h/other"_qs, 10);
    keyed.Append(listed, TUrlTable::LookupKey(listed), 9, 1, 0);
    QCOMPARE(keyed.IndexOf(probe), found ? qsizetype(1) : qsizetype(-1));
    // The comparison alone (a lookup reaches it only when the hashes agree).
    QCOMPARE(TUrlTable::SameURL(listed, probe), found);
    QCOMPARE(TUrlTable::SameURL(probe, listed), found);
    QCOMPARE(TUrlTable::SameURL(listed, listed), true);
    QCOMPARE(table.IndexOf(listed), qsizetype(1));
    // Every ASCII character alone: only a to z fold.
    for (char16_t c = 1; c < 0x80; ++c) {
        TUrlTable one;
        one.Append(u"http://h/"_qs + QChar(c), 10);
        const QChar upper = QChar(c).toUpper();
        QCOMPARE(one.IndexOf(u"HTTP://H/"_qs + upper), qsizetype(0));
    }
}

void TestFastPaths::urlListedTwiceFindsTheNewestRow()
{
    // Harvesting never lists a URL twice; the table itself lets the newest entry of a key win.
    TUrlTable table;
    table.Append(u"http://h/A"_qs, 10);
    table.Append(u"http://h/b"_qs, 9);
    table.Append(u"http://h/a"_qs, 9);
    table.Append(u"http://h/\u00E9"_qs, 9);
    table.Append(u"HTTP://H/\u00C9"_qs, 9);
    QCOMPARE(table.IndexOf(u"http://H/A"_qs), qsizetype(2));
    QCOMPARE(table.IndexOf(u"http://h/B"_qs), qsizetype(1));
    QCOMPARE(table.IndexOf(u"http://h/\u00E9"_qs), qsizetype(4));
    QCOMPARE(table.IndexOf(u"http://h/c"_qs), qsizetype(-1));
}

void TestFastPaths::urlTableOverManyChunks()
{
    // Enough URLs, some non-ASCII and some far longer than a link may be, to fill several chunks
    // of the arena: each keeps its text and is found.
    TUrlTable table;
    // Rows keep their scheme://host:port/ apart, once for all its rows: hosts alternate, differ
    // only in case, carry escapes, or have no such part at all.
    static const QString kHosts[] = {u"http://h/"_qs, u"https://H:8443/"_qs, u"http://h:80/"_qs,
                                     u"HTTP://h/"_qs, u"http://h"_qs, u"mailto:"_qs, u""_qs,
                                     u"http://%41/"_qs, u"http:///"_qs, u"http:/"_qs};
    auto url = [](int i) {
        QString u = kHosts[i % 10] + QStringLiteral("folder%1/page%2.html").arg(i % 97).arg(i);
        if (i % 7 == 0)
            u += QStringLiteral("?q=\u00E9%1").arg(i);
        if (i % 5000 == 1)
            u += QString(600000, QChar(0xE9)); // more than a chunk by itself
        return u;
    };
    constexpr int kRows = 40000;
    for (int i = 0; i < kRows; ++i)
        QCOMPARE(table.Append(url(i), 9, 1, 0), qsizetype(i));
    for (int i = 0; i < kRows; ++i) {
        QCOMPARE(table.URL(i), url(i));
        QCOMPARE(table.IndexOf(url(i).toUpper()), qsizetype(i));
    }
    // More hosts than the table names: the later ones keep their whole URL.
    TUrlTable hosts;
    constexpr int kHostRows = 70000;
    for (int i = 0; i < kHostRows; ++i)
        hosts.Append(u"http://h%1/p"_qs.arg(i), 9, 1, 0);
    for (int i = 0; i < kHostRows; ++i) {
        QCOMPARE(hosts.URL(i), u"http://h%1/p"_qs.arg(i));
        QCOMPARE(hosts.IndexOf(u"HTTP://H%1/P"_qs.arg(i)), qsizetype(i));
    }
}

void TestFastPaths::urlTableIsCompact()
{
    // A large crawl's table: 16 bytes a row, its URLs without their shared site.
    constexpr int kRows = 100000;
    const QString base = u"https://www.example.jp/catalogue/items/"_qs;
    const auto heap = HeapUse::Bytes;
    if (!HeapUse::Visible())
        QSKIP("the heap figures do not see this allocator (sanitizer build)");
    const qint64 start = heap();
    TUrlTable table;
    for (int i = 0; i < kRows; ++i)
        table.Append(base + u"%1/index.html"_qs.arg(i, 8, 10, QChar(u'0')), 1 + i % 10, i % 30, i - 1); // 60 characters
    const qint64 used = heap() - start;
    QVERIFY2(used < 8500000, qPrintable(u"%1 bytes for %2 rows"_qs.arg(used).arg(kRows)));
    QCOMPARE(table.URL(12345), base + u"00012345/index.html"_qs);
    QCOMPARE(table.Priority(12345), 1 + 12345 % 10);
    QCOMPARE(table.Depth(12345), 12345 % 30);
    QCOMPARE(table.Referrer(12345), qsizetype(12344));
    QCOMPARE(table.IndexOf(base.toUpper() + u"00012345/INDEX.HTML"_qs), qsizetype(12345));
}

void TestFastPaths::siteTestWithoutSplitting_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("url");
    const QStringList starts = {u"http://h/"_qs, u"http://h:8080/a/"_qs, u"https://Ex.Example/"_qs, u"HTTP://h:80/"_qs};
    const QStringList tails = {
        u"/x.html"_qs, u":80/x"_qs, u":8080/x"_qs, u":8080"_qs, u"/"_qs, u""_qs, u"@h/x"_qs, u"h/x"_qs, u"./x"_qs,
        u"?q/x"_qs, u"#f/x"_qs, u"\\x/y"_qs, u":/x"_qs, u":443/x"_qs, u"/a?b#c"_qs, u"/%2F"_qs,
    };
    const QStringList hosts = {u"h"_qs, u"H"_qs, u"ex.example"_qs, u"EX.example"_qs, u"hh"_qs, u"x"_qs};
    const QStringList schemes = {u"http://"_qs, u"https://"_qs, u"HTTP://"_qs, u"http:/"_qs};
    for (const QString& start : starts)
        for (const QString& scheme : schemes)
            for (const QString& host : hosts)
                for (const QString& tail : tails)
                    QTest::addRow("%s %s", qPrintable(start), qPrintable(scheme + host + tail)) << start << scheme + host + tail;
}

void TestFastPaths::siteTestWithoutSplitting()
{
    QFETCH(QString, start);
    QFETCH(QString, url);
    const TIdURI base(start);
    const THarvester harvester(base);
    // The plain test: split, align the scheme, compare host (ASCII case ignored) and port.
    auto effectivePort = [](const TIdURI& u) { return u.Port == TIdURI::DefaultPort(u.Protocol) ? QString() : u.Port; };
    TIdURI split(url);
    QString expected;
    const bool aligned = split.Protocol != base.Protocol;
    split.Protocol = base.Protocol;
    if (EqualsAsciiCaseless(split.Host, base.Host) && effectivePort(split) == effectivePort(base))
        expected = aligned ? split.URI() : url;
    QCOMPARE(harvester.OnSite(url), expected);
}

void TestFastPaths::bodyDigest_data()
{
    // XXH3-128 as xxHash's scalar code gives it, of bytes (i * 131 + 7) % 251: every size class
    // of the algorithm (short inputs, up to 240 bytes, then the striped loop, which AVX2 widens).
    QTest::addColumn<int>("size");
    QTest::addColumn<QByteArray>("digest");
    const std::pair<int, const char*> known[] = {
        {0, "99aa06d3014798d86001c324468d497f"},       {3, "de0de73b78221781d079cb72d5dc8fe3"},
        {16, "2ea9b26e0de3c1293ad9b09b55ff159d"},      {200, "592ca9c74c860cb03a7fd159a0426850"},
        {241, "b4125661642a66f9246c5fe4ed1436a3"},     {1024, "4b8b4d51d1b23ed30b662daec235d4ca"},
        {4101, "32e2d451e24e30ccb98eab6afc0bda4e"},    {100000, "0af6b8609f8d1f2ed61c58ce093c4ea0"},
        {1048593, "51418436df63acfa39ecf8b7e94b2e41"},
    };
    for (const auto& [size, digest] : known)
        QTest::addRow("%d bytes", size) << size << QByteArray::fromHex(digest);
}

void TestFastPaths::bodyDigest()
{
    QFETCH(int, size);
    QFETCH(QByteArray, digest);
    QByteArray body(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        body[i] = char((qint64(i) * 131 + 7) % 251);
    QCOMPARE(BodyDigest(body, TBodyDigest::Xxh3).toHex(), digest.toHex());
}

QTEST_APPLESS_MAIN(TestFastPaths)
#include "tst_fastpaths.moc"
