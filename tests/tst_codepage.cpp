// Code page 932 as Microsoft publishes it, where ICU's windows-31j reads single bytes otherwise:
// every byte on its own, the differing bytes among other characters and after lead bytes, and the
// table's path against the plain ICU path.
#include "text/TCodePage.h"

#include <QStringList>
#include <QTest>

#include <random>

namespace {

// A lead byte with nothing after it: ICU's substitute for a one-byte sequence, as before.
constexpr char16_t kLead = 0x001A;

// Each byte alone in code page 932, from Microsoft's published table (lead bytes aside).
const char16_t kSingle[256] = {
    0x0000, 0x0001, 0x0002, 0x0003, 0x0004, 0x0005, 0x0006, 0x0007, // 00
    0x0008, 0x0009, 0x000A, 0x000B, 0x000C, 0x000D, 0x000E, 0x000F, // 08
    0x0010, 0x0011, 0x0012, 0x0013, 0x0014, 0x0015, 0x0016, 0x0017, // 10
    0x0018, 0x0019, 0x001A, 0x001B, 0x001C, 0x001D, 0x001E, 0x001F, // 18
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027, // 20
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F, // 28
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, // 30
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F, // 38
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047, // 40
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F, // 48
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057, // 50
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F, // 58
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067, // 60
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F, // 68
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077, // 70
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x007F, // 78
    0x0080, kLead,  kLead,  kLead,  kLead,  kLead,  kLead,  kLead,  // 80
    kLead,  kLead,  kLead,  kLead,  kLead,  kLead,  kLead,  kLead,  // 88
    kLead,  kLead,  kLead,  kLead,  kLead,  kLead,  kLead,  kLead,  // 90
    kLead,  kLead,  kLead,  kLead,  kLead,  kLead,  kLead,  kLead,  // 98
    0xF8F0, 0xFF61, 0xFF62, 0xFF63, 0xFF64, 0xFF65, 0xFF66, 0xFF67, // A0
    0xFF68, 0xFF69, 0xFF6A, 0xFF6B, 0xFF6C, 0xFF6D, 0xFF6E, 0xFF6F, // A8
    0xFF70, 0xFF71, 0xFF72, 0xFF73, 0xFF74, 0xFF75, 0xFF76, 0xFF77, // B0
    0xFF78, 0xFF79, 0xFF7A, 0xFF7B, 0xFF7C, 0xFF7D, 0xFF7E, 0xFF7F, // B8
    0xFF80, 0xFF81, 0xFF82, 0xFF83, 0xFF84, 0xFF85, 0xFF86, 0xFF87, // C0
    0xFF88, 0xFF89, 0xFF8A, 0xFF8B, 0xFF8C, 0xFF8D, 0xFF8E, 0xFF8F, // C8
    0xFF90, 0xFF91, 0xFF92, 0xFF93, 0xFF94, 0xFF95, 0xFF96, 0xFF97, // D0
    0xFF98, 0xFF99, 0xFF9A, 0xFF9B, 0xFF9C, 0xFF9D, 0xFF9E, 0xFF9F, // D8
    kLead,  kLead,  kLead,  kLead,  kLead,  kLead,  kLead,  kLead,  // E0
    kLead,  kLead,  kLead,  kLead,  kLead,  kLead,  kLead,  kLead,  // E8
    kLead,  kLead,  kLead,  kLead,  kLead,  kLead,  kLead,  kLead,  // F0
    kLead,  kLead,  kLead,  kLead,  kLead,  0xF8F1, 0xF8F2, 0xF8F3, // F8
};

// A UTF-16 literal taken whole, embedded NULs included.
template <size_t N> QString S(const char16_t (&s)[N])
{
    return QString(reinterpret_cast<const QChar*>(s), qsizetype(N - 1));
}

QByteArray Hex(const char* hex) { return QByteArray::fromHex(hex); }

// The units of a text in hex, so that a failure shows which unit differs.
QByteArray Units(const QString& text)
{
    QByteArray out;
    for (QChar c : text)
        out += QByteArray::number(c.unicode(), 16).rightJustified(4, '0') + ' ';
    return out.trimmed();
}

// Where two conversions part, and how.
QByteArray FirstDifference(const QString& a, const QString& b)
{
    qsizetype i = 0;
    while (i < a.size() && i < b.size() && a.at(i) == b.at(i))
        ++i;
    return "unit " + QByteArray::number(i) + " of " + QByteArray::number(a.size()) + "/"
           + QByteArray::number(b.size()) + ": " + Units(a.mid(i, 4)) + " vs " + Units(b.mid(i, 4));
}

// Both paths of code page 932 give text for bytes.
void CheckBothPaths(const QByteArray& bytes, const QString& text)
{
    TCodePage cp(932);
    QCOMPARE(Units(cp.ToUnicode(bytes)), Units(text));
    QCOMPARE(Units(cp.ToUnicodeWhole(bytes)), Units(text));
}

} // namespace

class TestCodePage : public QObject {
    Q_OBJECT
private slots:
    void everySingleByte();
    void amongOtherCharacters_data();
    void amongOtherCharacters();
    void afterLeadBytes_data();
    void afterLeadBytes();
    void randomBytesBothPaths();
    void otherCodePagesKeepIcu_data();
    void otherCodePagesKeepIcu();
};

void TestCodePage::everySingleByte()
{
    TCodePage cp(932);
    QStringList wrong;
    for (int b = 0; b < 256; ++b) {
        const QByteArray bytes(1, char(b));
        const QString expected(QChar(kSingle[b]));
        const QString fast = cp.ToUnicode(bytes);
        const QString whole = cp.ToUnicodeWhole(bytes);
        if (fast != expected || whole != expected)
            wrong += QStringLiteral("%1: %2 / %3, not %4")
                         .arg(b, 2, 16, QChar(u'0'))
                         .arg(QString::fromLatin1(Units(fast)), QString::fromLatin1(Units(whole)),
                              QString::fromLatin1(Units(expected)));
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));
}

void TestCodePage::amongOtherCharacters_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");

    QTest::newRow("controls between letters") << QByteArray("a\x1A" "b\x1C" "c\x7F" "d")
                                              << S(u"a\x001A" "b\x001C" "c\x007F" "d");
    QTest::newRow("high bytes between letters") << QByteArray("a\x80" "b\xA0" "c\xFD" "d\xFE" "e\xFF" "f")
                                                << S(u"a\x0080" "b\xF8F0" "c\xF8F1" "d\xF8F2" "e\xF8F3" "f");
    QTest::newRow("all eight in a row") << Hex("1a1c7f80a0fdfeff")
                                        << S(u"\x001A\x001C\x007F\x0080\xF8F0\xF8F1\xF8F2\xF8F3");
    QTest::newRow("inside long ASCII runs")
        << QByteArray("0123456789abcdefghij\x1A" "0123456789abcdefghij\x7F" "0123456789abcdefghij\x1C" "z")
        << S(u"0123456789abcdefghij\x001A" "0123456789abcdefghij\x007F" "0123456789abcdefghij\x001C" "z");
    QTest::newRow("between double-byte characters") << Hex("82a0fd82a07f82a0a082a01a82a0")
                                                    << S(u"\x3042\xF8F1\x3042\x007F\x3042\xF8F0\x3042\x001A\x3042");
    QTest::newRow("after pairs whose trail is the same byte") << Hex("81808081a0a0")
                                                              << S(u"\x00F7\x0080\x25A1\xF8F0");
    QTest::newRow("after a pair ending in a high trail") << Hex("81fcff88fcfe") << S(u"\x25EF\xF8F3\x852D\xF8F2");
    QTest::newRow("next to half-width katakana") << Hex("b1a0b2fdb380") << S(u"\xFF71\xF8F0\xFF72\xF8F1\xFF73\x0080");
    QTest::newRow("first and last") << Hex("ff4180") << S(u"\xF8F3" "A\x0080");
    QTest::newRow("NUL and line breaks around") << Hex("00fe0d0a7f0a") << S(u"\0\xF8F2\r\n\x007F\n");
}

void TestCodePage::amongOtherCharacters()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    CheckBothPaths(bytes, text);
}

// A byte that cannot follow a lead byte is read again as a character of its own, and then comes
// out as the published table has it; the lead alone stays ICU's substitute. As a trail the byte
// belongs to its pair, a substitute included.
void TestCodePage::afterLeadBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");

    QTest::newRow("81 80 is a pair") << Hex("8180") << S(u"\x00F7");
    QTest::newRow("81 A0 is a pair") << Hex("81a0") << S(u"\x25A1");
    QTest::newRow("unmapped pair with trail 80") << Hex("8580") << S(u"\xFFFD");
    QTest::newRow("unmapped pair with trail A0") << Hex("85a0") << S(u"\xFFFD");
    QTest::newRow("81 7F") << Hex("817f") << S(u"\x001A\x007F");
    QTest::newRow("81 1A") << Hex("811a") << S(u"\x001A\x001A");
    QTest::newRow("81 1C") << Hex("811c") << S(u"\x001A\x001C");
    QTest::newRow("81 FD") << Hex("81fd") << S(u"\x001A\xF8F1");
    QTest::newRow("9F FE") << Hex("9ffe") << S(u"\x001A\xF8F2");
    QTest::newRow("E0 FF") << Hex("e0ff") << S(u"\x001A\xF8F3");
    QTest::newRow("FC 7F") << Hex("fc7f") << S(u"\x001A\x007F");
    QTest::newRow("FC FD FD") << Hex("fcfdfd") << S(u"\x001A\xF8F1\xF8F1");
    QTest::newRow("pair 81 81 then FD") << Hex("8181fd") << S(u"\xFF1D\xF8F1");
    QTest::newRow("81 before line feed") << Hex("810a") << S(u"\x001A\n");
    QTest::newRow("lead byte at the very end") << QByteArray("ab\x81") << S(u"ab\x001A");
    QTest::newRow("lead byte at the end after a pair") << Hex("82a0e0") << S(u"\x3042\x001A");
    QTest::newRow("lead byte at the end after 7F") << Hex("7f81") << S(u"\x007F\x001A");
}

void TestCodePage::afterLeadBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    CheckBothPaths(bytes, text);
}

void TestCodePage::randomBytesBothPaths()
{
    // Any bytes at all, and bytes drawn mostly from the special ones, lead bytes and ASCII.
    std::mt19937 rng(932);
    const QByteArray pool = Hex("1a1c7f80a0fdfeff81829fe0eafc4041617e0a00");
    QByteArray any, drawn;
    for (int i = 0; i < 1 << 18; ++i) {
        any += char(rng() & 0xFF);
        drawn += rng() % 4 == 0 ? char(rng() & 0xFF) : pool.at(qsizetype(rng() % unsigned(pool.size())));
    }
    TCodePage cp(932);
    for (const QByteArray& bytes : {any, drawn}) {
        const QString fast = cp.ToUnicode(bytes);
        const QString whole = cp.ToUnicodeWhole(bytes);
        QVERIFY2(fast == whole, FirstDifference(fast, whole));
    }
}

// The same bytes in EUC-JP and ISO-2022-JP come out as ICU has them.
void TestCodePage::otherCodePagesKeepIcu_data()
{
    QTest::addColumn<int>("codePage");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");

    QTest::newRow("20932") << 20932 << Hex("611a621c637f6480") << S(u"a\x001A" "b\x001C" "c\x007F" "d\x0080");
    QTest::newRow("20932 unmapped") << 20932 << Hex("a061fd61fe61ff") << S(u"\x001A" "a\x001A" "a\x001A" "a\x001A");
    QTest::newRow("50220") << 50220 << Hex("611a621c637f") << S(u"a\x001A" "b\x001C" "c\x007F");
    QTest::newRow("50220 high bytes") << 50220 << Hex("8061a061fd61fe61ff")
                                      << S(u"\xFFFD" "a\xFFFD" "a\xFFFD" "a\xFFFD" "a\xFFFD");
}

void TestCodePage::otherCodePagesKeepIcu()
{
    QFETCH(int, codePage);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    TCodePage cp(codePage);
    QCOMPARE(Units(cp.ToUnicode(bytes)), Units(text));
}

QTEST_GUILESS_MAIN(TestCodePage)
#include "tst_codepage.moc"
