// The program's own UTF-8 decoder: both stages, the composed conversion, and what it drops.
#include "text/TPageLineList.h"
#include "text/UQuorUnicode.h"

#include <QRandomGenerator>
#include <QTest>

namespace {

// Builds test bytes from hex text, so each row reads as the bytes it holds.
QByteArray Hex(const char* text) { return QByteArray::fromHex(text); }

} // namespace

// Checks three conversions against each other: UTF8ToCodePoints24 writes each code point as three
// big-endian bytes, CodePoints24ToUTF16 turns such triples into UTF-16LE bytes, and
// UTF8ToUTF16Bytes does both at once; UTF8ToUTF16Lines is checked against UTF8ToUTF16Text followed
// by TPageLineList::Join.
class TestUtf8 : public QObject {
    Q_OBJECT

private slots:
    void decode_data();
    void decode();
    void stage2_data();
    void stage2();
    void outputIsReplaced();
    void composedEqualsStages();
    void wellFormedTextMatchesQt();
    void linesEqualTextJoined_data();
    void linesEqualTextJoined();
    void linesOfRandomBytes();
};

// source, code point array (stage 1), UTF-16LE bytes (stage 2 of that array and the composition)
void TestUtf8::decode_data()
{
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QByteArray>("points");
    QTest::addColumn<QByteArray>("utf16");

    QTest::newRow("empty") << QByteArray() << QByteArray() << QByteArray();
    // A is 0x41, so stage 1 gives 00 00 41 and stage 2 gives 41 00, low byte first.
    QTest::newRow("ascii A") << Hex("41") << Hex("000041") << Hex("4100");
    QTest::newRow("NUL is a character") << Hex("410042") << Hex("000041000000000042") << Hex("410000004200");
    QTest::newRow("2-byte e-acute") << Hex("c3a9") << Hex("0000e9") << Hex("e900");
    QTest::newRow("2-byte lowest U+0080") << Hex("c280") << Hex("000080") << Hex("8000");
    QTest::newRow("2-byte highest U+07FF") << Hex("dfbf") << Hex("0007ff") << Hex("ff07");
    QTest::newRow("3-byte hiragana a") << Hex("e38182") << Hex("003042") << Hex("4230");
    QTest::newRow("3-byte lowest U+0800") << Hex("e0a080") << Hex("000800") << Hex("0008");
    QTest::newRow("3-byte U+FFFF") << Hex("efbfbf") << Hex("00ffff") << Hex("ffff");
    QTest::newRow("byte-order mark kept") << Hex("efbbbf41") << Hex("00feff000041") << Hex("fffe4100");
    // An encoded surrogate is not rejected: stage 1 keeps 0xD800 and stage 2 writes it as a single
    // unit.
    QTest::newRow("surrogate form kept as one unit") << Hex("eda080") << Hex("00d800") << Hex("00d8");
    QTest::newRow("low surrogate form") << Hex("edbfbf") << Hex("00dfff") << Hex("ffdf");
    // Above U+FFFF stage 2 writes a surrogate pair, low byte first: U+1F600 less 0x10000 is
    // 0xF600, giving D83D DE00, stored as 3d d8 00 de.
    QTest::newRow("4-byte U+10000") << Hex("f0908080") << Hex("010000") << Hex("00d800dc");
    QTest::newRow("4-byte U+1F600") << Hex("f09f9880") << Hex("01f600") << Hex("3dd800de");
    QTest::newRow("4-byte U+E0100") << Hex("f3a08480") << Hex("0e0100") << Hex("40db00dd");
    QTest::newRow("4-byte U+10FFFF") << Hex("f48fbfbf") << Hex("10ffff") << Hex("ffdbffdf");
    // Leads up to F7 decode planes past 0x10; the expected high surrogate keeps only the low four
    // bits of the plane minus one, so plane 0x11 gives 0 and pairs as plane 1, and plane 0x14
    // gives 3, D8C0, as plane 4.
    QTest::newRow("above U+10FFFF wraps to plane 1") << Hex("f4908080") << Hex("110000") << Hex("00d800dc");
    QTest::newRow("lead F5 plane 0x14 wraps to 4") << Hex("f5808080") << Hex("140000") << Hex("c0d800dc");
    QTest::newRow("lead F7 highest plane 0x1F") << Hex("f7bfbfbf") << Hex("1fffff") << Hex("bfdbffdf");
    QTest::newRow("mixed text") << Hex("61c3a9e282acf09f9880") << Hex("0000610000e90020ac01f600")
                                << Hex("6100e900ac203dd800de");

    // Dropped, never replaced.
    QTest::newRow("over-long C0 80") << Hex("c080") << QByteArray() << QByteArray();
    QTest::newRow("over-long C1 BF") << Hex("c1bf") << QByteArray() << QByteArray();
    QTest::newRow("over-long E0 80 80") << Hex("e08080") << QByteArray() << QByteArray();
    QTest::newRow("over-long E0 9F BF") << Hex("e09fbf") << QByteArray() << QByteArray();
    QTest::newRow("over-long F0 80 80 80") << Hex("f0808080") << QByteArray() << QByteArray();
    QTest::newRow("over-long F0 8F BF BF") << Hex("f08fbfbf") << QByteArray() << QByteArray();
    QTest::newRow("stray continuation") << Hex("80") << QByteArray() << QByteArray();
    QTest::newRow("stray continuations between letters") << Hex("4180bf42") << Hex("000041000042")
                                                        << Hex("41004200");
    QTest::newRow("bytes F8 to FF dropped") << Hex("41f8f9fafbfcfdfeff42") << Hex("000041000042")
                                            << Hex("41004200");
    QTest::newRow("cut off 2-byte at end") << Hex("41c3") << Hex("000041") << Hex("4100");
    QTest::newRow("cut off 3-byte at end") << Hex("e381") << QByteArray() << QByteArray();
    QTest::newRow("cut off 4-byte at end") << Hex("f09f98") << QByteArray() << QByteArray();
    // A broken sequence does not swallow the byte that stopped it: that ASCII or lead byte is
    // decoded afresh, so e3 41 gives A and c3 e3 81 82 gives U+3042.
    QTest::newRow("3-byte lead before ASCII") << Hex("e341") << Hex("000041") << Hex("4100");
    QTest::newRow("2-byte lead before a lead") << Hex("c3e38182") << Hex("003042") << Hex("4230");
    QTest::newRow("broken 3-byte then valid one") << Hex("e381e38182") << Hex("003042") << Hex("4230");
    QTest::newRow("broken 4-byte keeps its ASCII") << Hex("f09f9841") << Hex("000041") << Hex("4100");
    // The overlong E0 80 is dropped along with its one continuation, and the c3 a9 after it still
    // decodes to U+00E9.
    QTest::newRow("over-long lead rescans its tail") << Hex("e080c3a9") << Hex("0000e9") << Hex("e900");
}

void TestUtf8::decode()
{
    QFETCH(QByteArray, source);
    QFETCH(QByteArray, points);
    QFETCH(QByteArray, utf16);

    // Each output starts with stale content, so the rows show that a conversion replaces its
    // output rather than appending to it.
    QByteArray stage1("stale");
    UTF8ToCodePoints24(source, stage1);
    QCOMPARE(stage1.toHex(' '), points.toHex(' '));

    QByteArray stage2("stale");
    // Stage 2 is fed the expected points, not stage 1's result, so each stage is checked on its
    // own.
    CodePoints24ToUTF16(points, stage2);
    QCOMPARE(stage2.toHex(' '), utf16.toHex(' '));

    QByteArray whole("stale");
    UTF8ToUTF16Bytes(source, whole);
    QCOMPARE(whole.toHex(' '), utf16.toHex(' '));
}

// Code point arrays that stage 1 never makes but stage 2 must still take.
void TestUtf8::stage2_data()
{
    QTest::addColumn<QByteArray>("points");
    QTest::addColumn<QByteArray>("utf16");

    // Stage 2 reads whole three-byte entries only: 00 00 41 00 00 gives A, and the two bytes left
    // over are ignored.
    QTest::newRow("incomplete trailing entry ignored") << Hex("0000410000") << Hex("4100");
    QTest::newRow("one or two stray bytes only") << Hex("0000") << QByteArray();
    // The same plane rule as in decode: 0x20 minus one is 0x1F, whose low four bits are 15, so it
    // pairs as plane 16, while 0x21 gives 0 and pairs as plane 1.
    QTest::newRow("plane 0x20 wraps to 16") << Hex("200000") << Hex("c0db00dc");
    QTest::newRow("plane 0xFF wraps to 15") << Hex("ffffff") << Hex("bfdbffdf");
    QTest::newRow("plane 0x21 wraps to 1") << Hex("210000") << Hex("00d800dc");
}

void TestUtf8::stage2()
{
    QFETCH(QByteArray, points);
    QFETCH(QByteArray, utf16);
    QByteArray out;
    CodePoints24ToUTF16(points, out);
    QCOMPARE(out.toHex(' '), utf16.toHex(' '));
}

void TestUtf8::outputIsReplaced()
{
    // The same array as input and output: the result is the conversion of what it held.
    QByteArray buffer = Hex("e38182");
    UTF8ToCodePoints24(buffer, buffer);
    QCOMPARE(buffer, Hex("003042"));
    CodePoints24ToUTF16(buffer, buffer);
    QCOMPARE(buffer, Hex("4230"));
    // The composed conversion must also read its source before overwriting it, shown here with a
    // four-byte character.
    buffer = Hex("f09f9880");
    UTF8ToUTF16Bytes(buffer, buffer);
    QCOMPARE(buffer, Hex("3dd800de"));
}

void TestUtf8::composedEqualsStages()
{
    // The composed conversion runs both stages in one pass; over every two-byte input and a mass
    // of random bytes rich in lead and continuation bytes it must agree with the stages.
    auto check = [](const QByteArray& source) {
        QByteArray points, staged, composed;
        UTF8ToCodePoints24(source, points);
        CodePoints24ToUTF16(points, staged);
        UTF8ToUTF16Bytes(source, composed);
        if (staged != composed)
            qWarning() << "source" << source.toHex(' ');
        return staged == composed;
    };
    // All 65536 two-byte inputs are tried, so every lead byte meets every possible next byte.
    QByteArray pair(2, '\0');
    for (int a = 0; a < 256; ++a) {
        for (int b = 0; b < 256; ++b) {
            pair[0] = char(a);
            pair[1] = char(b);
            QVERIFY(check(pair));
        }
    }
    // A fixed seed makes each run draw the same inputs, so a failure repeats.
    QRandomGenerator random(20240611);
    static const uchar kPool[] = {0x00, 0x41, 0x7f, 0x80, 0x8f, 0x90, 0x9f, 0xa0, 0xbf, 0xc0, 0xc1,
                                  0xc2, 0xdf, 0xe0, 0xe3, 0xed, 0xef, 0xf0, 0xf4, 0xf5, 0xf7, 0xf8, 0xff};
    for (int round = 0; round < 2000; ++round) {
        // Sources are 1 to 23 bytes long; a third of the bytes are drawn uniformly and the rest
        // from kPool.
        QByteArray source(int(random.bounded(1, 24)), '\0');
        for (char& c : source)
            c = random.bounded(3) == 0 ? char(random.bounded(256)) : char(kPool[random.bounded(int(sizeof kPool))]);
        QVERIFY(check(source));
    }
}

// The decoder that joins the lines as it goes gives what decoding and then joining gives.
void TestUtf8::linesEqualTextJoined_data()
{
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty") << QByteArray() << QString();
    // Joining ends every line, the last one too, with CR LF; CR, LF and CR LF each count as one
    // break, while LF then CR counts as two.
    QTest::newRow("no break at the end") << QByteArray("a") << u"a\r\n"_qs;
    QTest::newRow("each kind of break") << QByteArray("a\rb\nc\r\nd\n\re") << u"a\r\nb\r\nc\r\nd\r\n\r\ne\r\n"_qs;
    QTest::newRow("a break alone") << QByteArray("\n") << u"\r\n"_qs;
    QTest::newRow("CR last") << QByteArray("a\r") << u"a\r\n"_qs;
    // Bytes that are dropped leave the CR and LF side by side: one break.
    QTest::newRow("dropped bytes inside a CR LF") << Hex("0dff800a41") << u"\r\nA\r\n"_qs;
    QTest::newRow("a character between CR and LF") << Hex("0dc3a90a") << u"\r\n\u00e9\r\n"_qs;
    // Input that decodes to nothing yields an empty string with no break added.
    QTest::newRow("only dropped bytes") << Hex("ff80") << QString();
    QTest::newRow("dropped after the last break") << Hex("410aff") << u"A\r\n"_qs;
    // Past sixteen bytes the ASCII runs go sixteen at a time: breaks and characters on both sides
    // of a block's edge, and a four-byte character (a surrogate pair).
    QTest::newRow("breaks at block edges") << QByteArray("0123456789abcde\r\n0123456789abcd\n\r")
                                           << u"0123456789abcde\r\n0123456789abcd\r\n\r\n"_qs;
    // The 15 x bytes put the three-byte character across the edge at byte 16, and the 14 y bytes
    // make the four-byte one start at byte 32.
    QTest::newRow("characters at block edges") << (QByteArray(15, 'x') + Hex("e38182") + QByteArray(14, 'y') + Hex("f09f9880") + "\n")
                                               << QString(15, u'x') + u"\u3042"_qs + QString(14, u'y') + u"\U0001F600\r\n"_qs;
}

void TestUtf8::linesEqualTextJoined()
{
    QFETCH(QByteArray, source);
    QFETCH(QString, expected);
    QString joined = UTF8ToUTF16Text(source);
    TPageLineList::Join(joined);
    QCOMPARE(joined, expected); // the table itself says what joining gives
    // Starting the output with left-over text shows that the line decoder replaces it.
    QString lines = u"left over from the previous page"_qs;
    UTF8ToUTF16Lines(source, lines);
    QCOMPARE(lines, expected);
}

void TestUtf8::linesOfRandomBytes()
{
    QRandomGenerator random(20261218);
    static const uchar kPool[] = {'\r', '\n', '\r', '\n', 'a', ' ', 0x80, 0xbf, 0xc3, 0xa9, 0xe3, 0x81, 0x82, 0xf0, 0x9f, 0xff};
    QString lines; // one buffer throughout, as a scanner keeps it
    for (int round = 0; round < 3000; ++round) {
        // Every tenth source is long and mostly plain text, so that the ASCII runs go through
        // the wide loops and the breaks are counted over many blocks.
        const bool prose = round % 10 == 0;
        // Prose sources run up to 8999 bytes, 39 in 40 of them printable ASCII; the others run up
        // to 79 bytes, a quarter drawn uniformly and the rest from kPool, where CR and LF appear
        // twice each.
        QByteArray source(int(prose ? random.bounded(0, 9000) : random.bounded(0, 80)), '\0');
        for (char& c : source) {
            if (prose && random.bounded(40) != 0)
                c = char(random.bounded(0x20, 0x7f));
            else
                c = random.bounded(4) == 0 ? char(random.bounded(256)) : char(kPool[random.bounded(int(sizeof kPool))]);
        }
        QString joined = UTF8ToUTF16Text(source);
        TPageLineList::Join(joined);
        UTF8ToUTF16Lines(source, lines);
        // Logs the source on a mismatch, so the failing bytes can be replayed.
        if (lines != joined)
            qWarning() << "source" << source.toHex(' ');
        QCOMPARE(lines, joined);
    }
}

void TestUtf8::wellFormedTextMatchesQt()
{
    // Well-formed UTF-8 of any scalar value decodes exactly as Qt decodes it.
    QRandomGenerator random(7);
    QString text;
    for (int k = 0; k < 20000; ++k) {
        char32_t c;
        // Each draw picks one of the four UTF-8 lengths with equal odds and then a value of that
        // length; surrogates are skipped because they are no scalar values, so the text stays well
        // formed.
        switch (random.bounded(4)) {
        case 0: c = random.bounded(0x80); break;
        case 1: c = random.bounded(0x80, 0x800); break;
        case 2: c = random.bounded(0x800, 0x10000); break;
        default: c = random.bounded(0x10000, 0x110000); break;
        }
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        text.append(QString::fromUcs4(&c, 1));
    }
    QByteArray out;
    UTF8ToUTF16Bytes(text.toUtf8(), out);
    // Two output bytes per UTF-16 unit of the text show that nothing was dropped or added.
    QCOMPARE(out.size(), text.size() * 2);
    QCOMPARE(QString(reinterpret_cast<const QChar*>(out.constData()), out.size() / 2), text);
}

// QTEST_GUILESS_MAIN creates a QCoreApplication before running the slots.
QTEST_GUILESS_MAIN(TestUtf8)
#include "tst_utf8.moc"
