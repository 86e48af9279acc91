// Character references in link values and titles, decoded as inside an attribute value.
#include "text/THtmlCharRefs.h"

#include <QtTest>

#include <cstring>
#include <iterator>

namespace {

// The generated table once more, to check every name against what the decoder makes of it.
struct TEntry {
    // Name as written after the "&", trailing ";" included when the table has one;
    // everyNameOfTheTable compares neighbours with strcmp, so byte order matters here.
    const char* Name;
    char32_t First;
    // Zero when the name stands for a single code point; the expected string is then built from
    // First alone.
    char32_t Second;
};
// Filled from the same generated rows the decoder uses, so this table and NamedCharRefCount must
// agree in size, which everyNameOfTheTable checks first.
constexpr TEntry kTable[] = {
#include "text/THtmlNamedRefs.inc"
};

// Appends each code point through QString::fromUcs4, so a point above 0xFFFF becomes two UTF-16
// units; for example {0x1D504} gives a string of size 2, matching what the decoder must produce
// for "&Afr;".
QString fromUcs4(std::initializer_list<char32_t> points)
{
    QString s;
    for (char32_t cp : points)
        s += QString::fromUcs4(&cp, 1);
    return s;
}

} // namespace

// Each *_data slot adds rows and its partner runs once per row; every row compares DecodeCharRefs
// against the expected string.
class TestHtmlCharRefs : public QObject {
    Q_OBJECT
private slots:
    void named_data();
    void named();
    void numeric_data();
    void numeric();
    void inText_data();
    void inText();
    void sharedWhenNothingDecodes_data();
    void sharedWhenNothingDecodes();
    void everyNameOfTheTable();
};

void TestHtmlCharRefs::named_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("decoded");
    QTest::newRow("with ;") << "&amp;" << "&";
    QTest::newRow("legacy name without ; at the end") << "&copy" << u"©"_qs;
    QTest::newRow("legacy name in upper case") << "&AMP" << "&";
    // "hellip" is in the table only with its ";", so without it no name matches and the text stays
    // as written.
    QTest::newRow("name that exists only with ;") << "&hellip" << "&hellip";
    QTest::newRow("letter case counts") << "&Amp;" << "&Amp;";
    QTest::newRow("unknown name") << "&foo;" << "&foo;";
    QTest::newRow("lone &, & before blank, &;") << "& a &; &" << "& a &; &";
    // The first "&" has no name after it and is copied; the scan then starts again at the second
    // "&", which decodes.
    QTest::newRow("& right before a reference") << "&&amp;" << "&&";
    // Only the name's own ";" is consumed; the next ";" is ordinary text.
    QTest::newRow("; after the name's own ;") << "&amp;;" << "&;";

    // A legacy name without ";" running on into "=" or an alphanumeric is left alone.
    QTest::newRow("without ; then =") << "&copy=2" << "&copy=2";
    QTest::newRow("without ; then a letter") << "&copyx" << "&copyx";
    QTest::newRow("without ; then a digit") << "&copy2" << "&copy2";
    QTest::newRow("without ; then a blank") << "&copy 2" << u"© 2"_qs;
    QTest::newRow("without ; then other characters") << "&copy-&reg/&lt." << u"©-®/<."_qs;
    // Only an ASCII letter or digit after a legacy name blocks it; "é" does not, so "&copy" still
    // decodes.
    QTest::newRow("without ; then a non-ASCII letter") << u"&copyé"_qs << u"©é"_qs;
    QTest::newRow("with ; then = or a letter") << "&copy;=&amp;x" << u"©=&x"_qs;
    // The longest match is "amp" without ";", and the next character "a" is a letter, so the whole
    // reference stays literal rather than falling back to a shorter match.
    QTest::newRow("legacy name running on into itself") << "&ampamp;" << "&ampamp;";

    // The longest name of the table wins, the attribute rule applies to what it matched.
    QTest::newRow("notin;") << "&notin;" << u"∉"_qs;
    // The table has no "notit;", so the longest match is "not" without ";"; the "i" after it is a
    // letter, so nothing decodes.
    QTest::newRow("notit; is not plus letters") << "&notit;" << "&notit;";
    QTest::newRow("not;") << "&not;" << u"¬"_qs;
    QTest::newRow("not then a blank") << "&not it" << u"¬ it"_qs;
    // "notin" exists only with ";", so again only "not" matches, and "in" after it keeps it
    // literal.
    QTest::newRow("notin without ; is not plus letters") << "&notin" << "&notin";
    QTest::newRow("longer name sharing the start") << "&notindot;" << fromUcs4({0x22F5, 0x338});

    QTest::newRow("two code points") << "&NotEqualTilde;" << fromUcs4({0x2242, 0x338});
    QTest::newRow("two code points, short name") << "&nGt;" << fromUcs4({0x226B, 0x20D2});
    QTest::newRow("astral code point") << "&Afr;" << fromUcs4({0x1D504});
}

void TestHtmlCharRefs::named()
{
    QFETCH(QString, text);
    QFETCH(QString, decoded);
    QCOMPARE(DecodeCharRefs(text), decoded);
}

void TestHtmlCharRefs::numeric_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("decoded");
    QTest::newRow("decimal") << "&#65;" << "A";
    QTest::newRow("hex") << "&#x4a;" << "J";
    QTest::newRow("hex, upper X and digits") << "&#X4A;" << "J";
    // Leading zeros must not count toward any length or overflow limit; the value is still 65.
    QTest::newRow("leading zeros") << "&#0000000000000000000065;" << "A";
    QTest::newRow("without ;, at the end") << "&#65" << "A";
    // Unlike legacy names, a numeric reference without ";" decodes even before a letter; in
    // "&#x41g" the digits end at "g", which is not a hex digit.
    QTest::newRow("without ;, then a letter") << "&#65x&#x41g" << "AxAg";
    QTest::newRow("without ;, then =") << "&#65=1" << "A=1";

    QTest::newRow("no digits") << "&#;" << "&#;";
    QTest::newRow("no digits at the end") << "&#" << "&#";
    QTest::newRow("x without hex digits") << "&#x;&#xg&#X" << "&#x;&#xg&#X";
    // Without "x", only decimal digits count, so "a" leaves the reference with no digits and it
    // stays literal.
    QTest::newRow("hex digit after decimal #") << "&#a1;" << "&#a1;";

    QTest::newRow("zero") << "&#0;&#x0" << u"\uFFFD\uFFFD"_qs;
    QTest::newRow("surrogates") << "&#xD800;&#xDFFF;" << u"\uFFFD\uFFFD"_qs;
    // Each reference is decoded alone, so the two halves are never joined into one astral
    // character; each becomes U+FFFD.
    QTest::newRow("surrogate pair as two references") << "&#55357;&#56832;" << u"\uFFFD\uFFFD"_qs;
    QTest::newRow("last code point") << "&#x10FFFF;" << fromUcs4({0x10FFFF});
    QTest::newRow("above the last code point") << "&#x110000;&#1114112;" << u"\uFFFD\uFFFD"_qs;
    // 4294967361 mod 2^32 is 65, so a 32-bit accumulator would yield "A"; the decoder has to
    // notice the value passed 0x10FFFF.
    QTest::newRow("2^32 + 65 does not wrap to A") << "&#4294967361;" << u"\uFFFD"_qs;
    QTest::newRow("2^48 + 0x41 does not wrap to A") << "&#x1000000000041;" << u"\uFFFD"_qs;
    // 5000 digits overflow every integer type, so the value must be capped while the digits are
    // still consumed to the ";".
    QTest::newRow("huge run of digits") << "&#" + QString(5000, u'9') + ";" << u"\uFFFD"_qs;

    // Values 0x80 to 0x9F are mapped through the Windows-1252 table, e.g. 0x8A to U+0160 and 0x99
    // to U+2122.
    QTest::newRow("0x80 is the euro sign") << "&#x80;&#128;" << u"€€"_qs;
    QTest::newRow("0x9F") << "&#x9F;" << fromUcs4({0x178});
    QTest::newRow("0x8A, 0x99") << "&#138;&#x99;" << fromUcs4({0x160, 0x2122});
    // These five slots have no Windows-1252 character, so they pass through as the C1 code points
    // themselves.
    QTest::newRow("holes of Windows-1252 stay")
        << "&#x81;&#x8D;&#x8F;&#x90;&#x9D;" << fromUcs4({0x81, 0x8D, 0x8F, 0x90, 0x9D});
    QTest::newRow("around the remapped range") << "&#x7F;&#xA0;" << fromUcs4({0x7F, 0xA0});
    // Only zero, surrogates and values past 0x10FFFF become U+FFFD; other controls and
    // noncharacters are kept.
    QTest::newRow("controls and noncharacters as they are")
        << "&#1;&#x0D;&#xFFFE;&#xFDD0;" << fromUcs4({0x1, 0xD, 0xFFFE, 0xFDD0});

    QTest::newRow("astral as a surrogate pair") << "&#x1F600;&#128512" << u"\U0001F600\U0001F600"_qs;
}

void TestHtmlCharRefs::numeric()
{
    QFETCH(QString, text);
    QFETCH(QString, decoded);
    QCOMPARE(DecodeCharRefs(text), decoded);
}

void TestHtmlCharRefs::inText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("decoded");
    QTest::newRow("several references") << "a&lt;b&gt;c&amp;&#38;&#x26;d" << "a<b>c&&&d";
    // The output is not scanned again: "&amp;" becomes "&" and the following "amp;" stays plain
    // text.
    QTest::newRow("decoded & does not start another reference") << "&amp;amp;&#38;lt;" << "&amp;&lt;";
    QTest::newRow("japanese title") << u"会社概要 &amp; 沿革"_qs << u"会社概要 & 沿革"_qs;
    QTest::newRow("link with &amp;") << "list.php?a=1&amp;b=2" << "list.php?a=1&b=2";
    // "&copy=2" and "&reg=3" run on into "=", and "&region" matches "reg" followed by a letter, so
    // every parameter survives.
    QTest::newRow("query parameter named like a reference") << "?a=1&copy=2&reg=3&region=x"
                                                            << "?a=1&copy=2&reg=3&region=x";
    // "&lt=2" stays because of the "=", while "&amp;" ends with its ";" and decodes, leaving
    // "not=3" as plain text.
    QTest::newRow("query parameter, then a reference")
        << "?lt=1&lt=2&amp;not=3" << "?lt=1&lt=2&not=3";
    QString odd = QStringLiteral("x&amp;y");
    // The string becomes U+D800, "x", NUL, "&amp;y", U+DC00; the expected string has the same
    // layout around "&".
    odd.insert(0, QChar(0xD800)).insert(2, QChar(0)).append(QChar(0xDC00));
    QString oddDecoded = QStringLiteral("x&y");
    oddDecoded.insert(0, QChar(0xD800)).insert(2, QChar(0)).append(QChar(0xDC00));
    // The unpaired surrogates and the NUL are copied as they are and do not affect the reference
    // beside them.
    QTest::newRow("lone surrogates and NUL are ordinary characters") << odd << oddDecoded;
}

void TestHtmlCharRefs::inText()
{
    QFETCH(QString, text);
    QFETCH(QString, decoded);
    QCOMPARE(DecodeCharRefs(text), decoded);
}

void TestHtmlCharRefs::sharedWhenNothingDecodes_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("no &") << u"会社概要～沿革"_qs;
    QTest::newRow("link without &") << "list.php?a=1";
    // "&b" names nothing, "&copy=3" is blocked by "=" and "&#;" has no digits, so the output
    // equals the input.
    QTest::newRow("& that decodes nothing") << "?a=1&b=2&copy=3&#;";
}

void TestHtmlCharRefs::sharedWhenNothingDecodes()
{
    QFETCH(QString, text);
    // Copying from the raw pointer gives a data block shared with nothing else, so the
    // isSharedWith check below can only pass if DecodeCharRefs returned its argument without
    // copying.
    const QString copy = QString(text.constData(), text.size()); // a heap copy of its own
    const QString result = DecodeCharRefs(copy);
    QCOMPARE(result, text);
    QVERIFY(result.isSharedWith(copy));
    QCOMPARE(result.constData(), copy.constData());
}

void TestHtmlCharRefs::everyNameOfTheTable()
{
    // A fixed count, so adding or dropping a row from the generated table fails here until this
    // number is changed.
    QCOMPARE(NamedCharRefCount(), 2231);
    QCOMPARE(qsizetype(std::size(kTable)), qsizetype(NamedCharRefCount()));
    for (qsizetype i = 0; i < qsizetype(std::size(kTable)); ++i) {
        const TEntry& e = kTable[i];
        // The lookup relies on the order by bytes, with no name twice.
        if (i > 0)
            QVERIFY2(std::strcmp(kTable[i - 1].Name, e.Name) < 0, e.Name);
        const QString name = QString::fromLatin1(e.Name);
        const QString expected = e.Second ? fromUcs4({e.First, e.Second}) : fromUcs4({e.First});
        // At the end of input, every name, with or without ";", must decode.
        QVERIFY2(DecodeCharRefs(u'&' + name) == expected, e.Name);
        // "." is neither "=" nor alphanumeric, so names without ";" decode before it too.
        QVERIFY2(DecodeCharRefs(u'&' + name + u'.') == expected + u'.', e.Name);
        // Names that end in ";" are already closed; only the legacy ones without it must stay
        // literal before "=".
        if (!name.endsWith(u';'))
            QVERIFY2(DecodeCharRefs(u'&' + name + u'=') == u'&' + name + u'=', e.Name);
    }
}

QTEST_GUILESS_MAIN(TestHtmlCharRefs)
#include "tst_htmlcharrefs.moc"
