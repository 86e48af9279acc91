// Page text decoding: the page line list, the code page converters, and the choice of decoding
// from the meta declarations, over real Shift_JIS, EUC-JP, ISO-2022-JP and UTF-8 bytes.
#include "page/TPageDecoder.h"
#include "text/Exception.h"
#include "text/TCodePage.h"
#include "text/TPageLineList.h"

#include <QRandomGenerator>
#include <QTest>

namespace {

// A UTF-16 literal taken whole, embedded NULs included.
template <size_t N> QString S(const char16_t (&s)[N])
{
    // N counts the terminating NUL of the literal, so N - 1 drops only that one; giving the length
    // explicitly keeps embedded NULs, so u"a\0b" has N = 4 and yields a string of size 3.
    return QString(reinterpret_cast<const QChar*>(s), qsizetype(N - 1));
}

// Each pair of hex digits becomes one byte, so "93fa967b" gives four bytes.
QByteArray Hex(const char* hex) { return QByteArray::fromHex(hex); }

// "日本" as written in each encoding; the other decodings do not yield it from these bytes.
QByteArray Marker(const QString& encoding)
{
    // Any name other than the three tested here falls through to the UTF-8 bytes, so "utf8" and an
    // unknown name both get them; detection() passes the "written" column here, so each page
    // carries the marker in the encoding that row says it is written in.
    if (encoding == u"cp932")
        return Hex("93fa967b");
    if (encoding == u"euc")
        return Hex("c6fccbdc");
    if (encoding == u"jis")
        return Hex("1b2442467c4b5c1b2842");
    return Hex("e697a5e69cac"); // utf8
}

// The two characters every matching marker must decode to; detection() and
// byteOrderMarkKeptForUtf8() compare decoded lines against it.
const QString kNihon = S(u"\x65e5\x672c");

} // namespace

// Each private slot is a Qt Test function; a slot whose name ends in _data supplies the rows, and
// the slot of the same name without that suffix runs once per row.
class TestPageDecoder : public QObject {
    Q_OBJECT

private slots:
    void lineList_data();
    void lineList();
    void lineListReloadReplaces();

    void codePages_data();
    void codePages();
    void codePageFailures();

    void japaneseTitles_data();
    void japaneseTitles();
    void detection_data();
    void detection();
    void emptyBody();
    void byteOrderMarkKeptForUtf8();
    void undeclaredUtf8ReadAsShiftJis();
    void converterStateDoesNotLeakBetweenPages();
    void randomBodiesDecode();
};

// The rows show the splitting rules: CR LF, a lone CR and a lone LF each make one break; text
// after the last break forms a line only if it is non-empty; and Text() ends every line with CR
// LF.
void TestPageDecoder::lineList_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("joined");

    // A null text gives no lines at all, not one empty line, and Text() is then empty with no CR
    // LF.
    QTest::newRow("empty text, empty list") << QString() << QStringList{} << QString();
    QTest::newRow("one line without break") << "a" << QStringList{"a"} << S(u"a\r\n");
    QTest::newRow("CR LF") << S(u"a\r\nb") << QStringList{"a", "b"} << S(u"a\r\nb\r\n");
    QTest::newRow("lone CR") << S(u"a\rb") << QStringList{"a", "b"} << S(u"a\r\nb\r\n");
    QTest::newRow("lone LF") << S(u"a\nb") << QStringList{"a", "b"} << S(u"a\r\nb\r\n");
    // Only CR followed by LF merges into one break, so LF then CR counts as two breaks with an
    // empty line between them.
    QTest::newRow("LF CR is two breaks") << S(u"a\n\rb") << QStringList{"a", "", "b"} << S(u"a\r\n\r\nb\r\n");
    // The first CR stands alone and the following CR LF is a second break, giving "a", "" and "b".
    QTest::newRow("CR CR LF is two breaks") << S(u"a\r\r\nb") << QStringList{"a", "", "b"}
                                            << S(u"a\r\n\r\nb\r\n");
    QTest::newRow("trailing break adds no line") << S(u"a\r\n") << QStringList{"a"} << S(u"a\r\n");
    QTest::newRow("trailing LF adds no line") << S(u"a\n") << QStringList{"a"} << S(u"a\r\n");
    // The second LF closes an empty line, and the break after it adds nothing, so exactly one
    // empty line follows "a".
    QTest::newRow("two trailing breaks keep one empty line") << S(u"a\n\n") << QStringList{"a", ""}
                                                              << S(u"a\r\n\r\n");
    // A lone break yields one empty line, unlike the empty text, which yields none; Text() then
    // gives back just CR LF.
    QTest::newRow("break alone") << S(u"\r\n") << QStringList{""} << S(u"\r\n");
    QTest::newRow("leading break") << S(u"\nx") << QStringList{"", "x"} << S(u"\r\nx\r\n");
    // S keeps the NULs, so the input is five characters; the "\0" after the last break is
    // non-empty and forms a line of its own.
    QTest::newRow("NUL is ordinary") << S(u"a\0b\n\0") << QStringList{S(u"a\0b"), S(u"\0")}
                                     << S(u"a\0b\r\n\0\r\n");
    // Only CR and LF break lines; vertical tab, form feed, U+0085, U+2028 and U+2029 all stay
    // inside the one line.
    QTest::newRow("VT FF NEL LS PS do not break") << S(u"a\x0B\x0C\x85\x2028\x2029z")
                                                  << QStringList{S(u"a\x0B\x0C\x85\x2028\x2029z")}
                                                  << S(u"a\x0B\x0C\x85\x2028\x2029z\r\n");
}

// Reloading Text() must give the same lines; this holds only because a trailing break adds no
// line, since Text() always ends in CR LF.
void TestPageDecoder::lineList()
{
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    QFETCH(QString, joined);
    TPageLineList list;
    list.SetText(text);
    QCOMPARE(list.Lines(), lines);
    QCOMPARE(list.Count(), lines.size());
    QCOMPARE(list.Text(), joined);
    // Loading the joined text again changes nothing.
    list.SetText(joined);
    QCOMPARE(list.Lines(), lines);
    QCOMPARE(list.Text(), joined);
}

// SetText replaces the earlier content rather than appending to it: three lines followed by
// "x\r\n" leave only "x". Both a null text and Clear() leave an empty list whose Text() is empty.
void TestPageDecoder::lineListReloadReplaces()
{
    TPageLineList list;
    list.SetText(QStringLiteral("a\nb\nc"));
    list.SetText(QStringLiteral("x\r\n"));
    QCOMPARE(list.Lines(), QStringList{"x"});
    QCOMPARE(list.Text(), S(u"x\r\n"));
    list.SetText(QString());
    QVERIFY(list.IsEmpty());
    QCOMPARE(list.Text(), QString());
    list.SetText(QStringLiteral("y"));
    list.Clear();
    QVERIFY(list.IsEmpty());
    QCOMPARE(list.Text(), QString());
}

// Characters where Microsoft's tables differ from others, and the extensions they carry.
void TestPageDecoder::codePages_data()
{
    // Each row gives a code page number for TCodePage, the input bytes and the expected text; a
    // null expected text marks the one row that codePages() checks by shape rather than by
    // equality.
    QTest::addColumn<int>("codePage");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");

    QTest::newRow("932 wave dash is fullwidth tilde") << 932 << Hex("8160") << S(u"\xFF5E");
    QTest::newRow("932 NEC row 13 circled one") << 932 << Hex("8740") << S(u"\x2460");
    QTest::newRow("932 NEC-selected IBM extension") << 932 << Hex("ed40") << S(u"\x7E8A");
    // Two different byte pairs map to the same character here, so the expected text holds U+2170
    // twice.
    QTest::newRow("932 IBM extension small roman one") << 932 << Hex("fa40eeef") << S(u"\x2170\x2170");
    QTest::newRow("932 minus sign is fullwidth") << 932 << Hex("817c") << S(u"\xFF0D");
    QTest::newRow("932 backslash stays backslash") << 932 << Hex("5c7e") << S(u"\\~");
    QTest::newRow("932 half-width katakana") << 932 << Hex("b1") << S(u"\xFF71");
    QTest::newRow("932 NUL kept") << 932 << Hex("610062") << S(u"a\0b");
    // QString() is null here, and codePages() takes that as its cue to check this row specially.
    QTest::newRow("932 no byte-order mark skipped") << 932 << Hex("fffe41") << QString(); // see below
    QTest::newRow("20932 wave dash is fullwidth tilde") << 20932 << Hex("a1c1") << S(u"\xFF5E");
    QTest::newRow("20932 half-width katakana") << 20932 << Hex("8eb1") << S(u"\xFF71");
    QTest::newRow("20932 NEC row 13") << 20932 << Hex("ada1") << S(u"\x2460");
    QTest::newRow("20932 JIS X 0212") << 20932 << Hex("8fb0a1") << S(u"\x4E02");
    QTest::newRow("20932 title") << 20932 << Hex("c6fccbdcb8eca4cec2eaccbe")
                                 << S(u"\x65E5\x672C\x8A9E\x306E\x984C\x540D");
    QTest::newRow("50220 wave dash is fullwidth tilde") << 50220 << Hex("1b24422141") << S(u"\xFF5E");
    QTest::newRow("50220 half-width katakana run") << 50220 << Hex("1b2849313233") << S(u"\xFF71\xFF72\xFF73");
    // The literal is split in two because a \x escape takes every hex digit that follows it, and
    // 'a' is a hex digit; written as one literal, the escape would swallow it.
    QTest::newRow("50220 back to ASCII") << 50220 << Hex("1b2442467c1b284261") << S(u"\x65E5" u"a");
}

// A new converter is made for each row, so no state carries over from one row to the next.
void TestPageDecoder::codePages()
{
    QFETCH(int, codePage);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    TCodePage converter(codePage);
    const QString result = converter.ToUnicode(bytes);
    if (text.isNull()) {
        // FF FE is no byte-order mark here: both bytes are read as characters of their own.
        QCOMPARE(result.size(), 3);
        // A third character of 'A' shows that each of the two leading bytes became exactly one
        // character.
        QCOMPARE(result.at(2), u'A');
        QVERIFY(result.at(0) != QChar(0xFEFF));
        return;
    }
    QCOMPARE(result, text);
}

void TestPageDecoder::codePageFailures()
{
    // Code pages the constructor does not accept, such as 1252 and 0, throw Exception rather than
    // giving a converter.
    QCOMPARE(TCodePage::kAnsiCodePage, 932);
    QVERIFY_THROWS_EXCEPTION(Exception, TCodePage(1252));
    QVERIFY_THROWS_EXCEPTION(Exception, TCodePage(0));

    TCodePage jis(50220);
    // Escape sequences alone yield no characters: a failure, not an empty text.
    QVERIFY_THROWS_EXCEPTION(Exception, jis.ToUnicode(Hex("1b2442")));
    // Empty input is not a failure: it yields an empty string, unlike input made only of escape
    // sequences.
    QCOMPARE(jis.ToUnicode(QByteArray()), QString());

    // Bytes without a mapping become substitutes; the conversion goes on after them.
    TCodePage sjis(932);
    // The unmapped pair may become one or two substitutes and the cut-off lead byte at the end one
    // or none, so the length is 1 + (1 or 2) + 1 + (0 or 1), between 3 and 5.
    const QString text = sjis.ToUnicode(QByteArray("a") + Hex("ef40") + "b" + Hex("82"));
    // contains rather than endsWith for 'b', because the trailing lead byte may add a substitute
    // after it.
    QVERIFY2(text.startsWith(u'a') && text.contains(u'b'), qPrintable(text));
    QVERIFY(text.size() >= 3 && text.size() <= 5);
    TCodePage euc(20932);
    // In code page 20932 the lone FF becomes exactly one substitute, so the result is three
    // characters ending in 'b'.
    const QString eucText = euc.ToUnicode(QByteArray("a") + Hex("ff") + "b");
    QVERIFY2(eucText.startsWith(u'a') && eucText.endsWith(u'b') && eucText.size() == 3, qPrintable(eucText));
}

void TestPageDecoder::japaneseTitles_data()
{
    // Each body is the same four-line page; charset is the name LastCharset() should report, in
    // lower case, and title is the decoded title text.
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("charset");
    QTest::addColumn<QString>("title");

    const QString daimei = S(u"\x65E5\x672C\x8A9E\x306E\x984C\x540D"); // 日本語の題名
    const QByteArray head = "<html><head>\r\n";
    const QByteArray tail = "</title>\r\n</head><body></body></html>\r\n";

    // The added bytes repeat the code page 932 rows of codePages_data, so the decoder must reach
    // the same mappings, as the expected tail U+FF5E, U+2460, U+7E8A, U+2170 and backslash shows.
    QTest::newRow("Shift_JIS")
        << head + "<meta charset=\"Shift_JIS\">\r\n<title>" + Hex("93fa967b8cea82cc91e896bc") + Hex("81608740ed40fa405c")
               + tail
        << "shift_jis" << daimei + S(u"\xFF5E\x2460\x7E8A\x2170\\");
    // Declared through http-equiv and Content-Type rather than through charset; the name is
    // reported in lower case.
    QTest::newRow("EUC-JP")
        << head + "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=EUC-JP\">\r\n<title>"
               + Hex("c6fccbdcb8eca4cec2eaccbe") + Hex("a1c18eb1ada18fb0a1") + tail
        << "euc-jp" << daimei + S(u"\xFF5E\xFF71\x2460\x4E02");
    // The title switches sets and then returns to ASCII before the tail, so "</title>" and the
    // rest read as plain text.
    QTest::newRow("ISO-2022-JP")
        << head + "<meta charset=\"ISO-2022-JP\">\r\n<title>"
               + Hex("1b2442467c4b5c386c244e426a4c3e2141") + Hex("1b284931") + Hex("1b2842") + tail
        << "iso-2022-jp" << daimei + S(u"\xFF5E\xFF71");
    // The last character of the title lies beyond U+FFFF, so it appears as the surrogate pair D83D
    // DE00.
    QTest::newRow("UTF-8")
        << head + "<meta charset=\"utf-8\">\r\n<title>" + Hex("e697a5e69cace8aa9ee381aee9a18ce5908d")
               + Hex("e3809cefbd9ef09f9880") + tail
        << "utf-8" << daimei + S(u"\x301C\xFF5E\xD83D\xDE00");
    // A null charset means LastCharset() reports nothing, yet the title still decodes through code
    // page 932.
    QTest::newRow("undeclared Shift_JIS")
        << head + "<meta name=\"author\" content=\"x\">\r\n<title>" + Hex("93fa967b8cea82cc91e896bc") + tail
        << QString() << daimei;
}

// No row here may report a fallback, not even the undeclared one.
void TestPageDecoder::japaneseTitles()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, charset);
    QFETCH(QString, title);
    TPageDecoder decoder;
    TPageLineList lines;
    decoder.Decode(body, lines);
    QCOMPARE(decoder.LastCharset(), charset);
    QVERIFY(!decoder.LastFellBack());
    QCOMPARE(lines.Count(), 4);
    QCOMPARE(lines.Line(0), QStringLiteral("<html><head>"));
    QCOMPARE(lines.Line(2), QStringLiteral("<title>") + title + QStringLiteral("</title>"));
    QCOMPARE(lines.Line(3), QStringLiteral("</head><body></body></html>"));
}

void TestPageDecoder::detection_data()
{
    // The decoding column compares int(LastDecoding()) with code page numbers, so the test expects
    // the Shift_JIS, EUC-JP and ISO-2022-JP decodings to convert to 932, 20932 and 50220.
    QTest::addColumn<QByteArray>("head");     // the declarations, ASCII
    QTest::addColumn<QString>("written");     // the encoding the page is written in
    QTest::addColumn<QString>("charset");     // the declared name as recorded
    QTest::addColumn<int>("decoding");

    const int utf8 = int(TDecoding::OwnUtf8);
    QTest::newRow("charset utf-8 double quotes") << QByteArray("<meta charset=\"utf-8\">") << "utf8" << "utf-8" << utf8;
    QTest::newRow("charset UTF-8 single quotes") << QByteArray("<meta charset='UTF-8'>") << "utf8" << "utf-8" << utf8;
    QTest::newRow("tag and name in mixed case") << QByteArray("<META CharSet = \"Utf-8\" />") << "utf8" << "utf-8"
                                                << utf8;
    QTest::newRow("attribute on the next line") << QByteArray("<meta\r\ncharset=\"utf-8\">") << "utf8" << "utf-8"
                                                << utf8;
    // An unquoted value is not recognised: no charset is recorded, and the page reads as code page
    // 932.
    QTest::newRow("charset unquoted") << QByteArray("<meta charset=utf-8>") << "cp932" << QString() << 932;
    QTest::newRow("charset euc-jp") << QByteArray("<meta charset=\"euc-jp\">") << "euc" << "euc-jp" << 20932;
    QTest::newRow("charset iso-2022-jp") << QByteArray("<meta charset=\"iso-2022-jp\">") << "jis" << "iso-2022-jp"
                                         << 50220;
    QTest::newRow("charset shift_jis") << QByteArray("<meta charset=\"shift_jis\">") << "cp932" << "shift_jis" << 932;
    QTest::newRow("content-type EUC-JP")
        << QByteArray("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=EUC-JP\">") << "euc" << "euc-jp"
        << 20932;
    QTest::newRow("content-type single quotes, upper case")
        << QByteArray("<META HTTP-EQUIV='CONTENT-TYPE' CONTENT='text/html;charset=UTF-8'>") << "utf8" << "utf-8" << utf8;
    // The value is recorded up to the closing quote, so "utf-8; x" is kept whole and, being no
    // known name, leaves the page on code page 932.
    QTest::newRow("content-type value not cleaned")
        << QByteArray("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8; x\">") << "cp932"
        << "utf-8; x" << 932;

    // Only the first attribute counts, and content must follow http-equiv directly.
    QTest::newRow("charset not first attribute") << QByteArray("<meta name=\"x\" charset=\"utf-8\">") << "cp932"
                                                 << QString() << 932;
    // Content standing before http-equiv is not recognised, even though both attributes are
    // present.
    QTest::newRow("content before http-equiv")
        << QByteArray("<meta content=\"text/html; charset=utf-8\" http-equiv=\"Content-Type\">") << "cp932"
        << QString() << 932;
    QTest::newRow("attribute between http-equiv and content")
        << QByteArray("<meta http-equiv=\"Content-Type\" name=\"x\" content=\"text/html; charset=utf-8\">") << "cp932"
        << QString() << 932;

    // Content-type beats charset, wherever the two stand; the first of a kind counts.
    QTest::newRow("content-type after charset")
        << QByteArray("<meta charset=\"utf-8\">\r\n<meta http-equiv=\"content-type\" content=\"text/html; charset=euc-jp\">")
        << "euc" << "euc-jp" << 20932;
    // Content-type wins over charset wherever it stands in the page.
    QTest::newRow("content-type before charset")
        << QByteArray("<meta http-equiv=\"content-type\" content=\"text/html; charset=euc-jp\">\r\n<meta charset=\"utf-8\">")
        << "euc" << "euc-jp" << 20932;
    // Only the first charset declaration counts; the second is ignored.
    QTest::newRow("first of two charsets") << QByteArray("<meta charset=\"euc-jp\"><meta charset=\"utf-8\">") << "euc"
                                           << "euc-jp" << 20932;
    QTest::newRow("first of two content-types")
        << QByteArray("<meta http-equiv=\"content-type\" content=\"text/html; charset=iso-2022-jp\">\r\n"
                      "<meta http-equiv=\"content-type\" content=\"text/html; charset=utf-8\">")
        << "jis" << "iso-2022-jp" << 50220;

    // Comments: only those that open and close on one line hide a declaration.
    QTest::newRow("declaration in one-line comment ignored")
        << QByteArray("<!-- <meta charset=\"utf-8\"> -->") << "cp932" << QString() << 932;
    // The comment hides only the first declaration, so the second one, outside it, counts.
    QTest::newRow("one-line comment hides first, second counts")
        << QByteArray("<!--<meta charset=\"utf-8\">--><meta charset=\"euc-jp\">") << "euc" << "euc-jp" << 20932;
    // A comment spanning lines does not hide what is inside it.
    QTest::newRow("declaration in multi-line comment counts")
        << QByteArray("<!--\r\n<meta charset=\"utf-8\">\r\n-->") << "utf8" << "utf-8" << utf8;
    // When the closing > sits on a later line the declaration is not recognised, though a break
    // between <meta and its attribute is accepted, as row 244 shows.
    QTest::newRow("closing > on a later line") << QByteArray("<meta charset=\"utf-8\"\r\n>") << "cp932" << QString()
                                               << 932;

    // Names outside the table.
    QTest::newRow("utf8 without hyphen") << QByteArray("<meta charset=\"utf8\">") << "cp932" << "utf8" << 932;
    // Names are not trimmed: the blank stays in the recorded name, which then matches nothing and
    // leaves the page on code page 932.
    QTest::newRow("blank inside the quotes") << QByteArray("<meta charset=\" utf-8\">") << "cp932" << " utf-8" << 932;
    QTest::newRow("blank after the name") << QByteArray("<meta charset=\"utf-8 \">") << "cp932" << "utf-8 " << 932;
    QTest::newRow("x-sjis") << QByteArray("<meta charset=\"x-sjis\">") << "cp932" << "x-sjis" << 932;
    // The name is recorded, but the page falls back to 932 without failing, even though
    // TCodePage(1252) throws.
    QTest::newRow("windows-1252") << QByteArray("<meta charset=\"windows-1252\">") << "cp932" << "windows-1252" << 932;
    QTest::newRow("no declaration") << QByteArray("<meta name=\"viewport\" content=\"x\">") << "cp932" << QString()
                                    << 932;
}

// Each page ends with the marker in the encoding its row says it is written in; since the other
// decodings do not yield kNihon from those bytes, the last line proves which decoding was actually
// used.
void TestPageDecoder::detection()
{
    QFETCH(QByteArray, head);
    QFETCH(QString, written);
    QFETCH(QString, charset);
    QFETCH(int, decoding);
    // The body ends in CR LF, so the "<p>" line is the last one in the list.
    const QByteArray body = "<html><head>\r\n" + head + "\r\n</head><body>\r\n<p>" + Marker(written) + "</p>\r\n";
    TPageDecoder decoder;
    TPageLineList lines;
    decoder.Decode(body, lines);
    QCOMPARE(decoder.LastCharset(), charset);
    QCOMPARE(int(decoder.LastDecoding()), decoding);
    QCOMPARE(lines.Line(lines.Count() - 1), QStringLiteral("<p>") + kNihon + QStringLiteral("</p>"));
}

// Decoding an empty body still replaces the list's earlier content and leaves LastCharset() empty.
void TestPageDecoder::emptyBody()
{
    TPageDecoder decoder;
    TPageLineList lines;
    lines.SetText(QStringLiteral("left over"));
    decoder.Decode(QByteArray(), lines);
    QVERIFY(lines.IsEmpty());
    QCOMPARE(lines.Text(), QString());
    QCOMPARE(decoder.LastCharset(), QString());
}

// With a UTF-8 declaration, the leading EF BB BF is kept as U+FEFF at the start of the first line.
void TestPageDecoder::byteOrderMarkKeptForUtf8()
{
    TPageDecoder decoder;
    TPageLineList lines;
    decoder.Decode(Hex("efbbbf") + "<meta charset=\"utf-8\">\r\n" + Marker("utf8"), lines);
    QCOMPARE(decoder.LastCharset(), QStringLiteral("utf-8"));
    // The extra parentheses are needed because QCOMPARE is a macro, and the comma inside the
    // braces would otherwise split its arguments.
    QCOMPARE(lines.Lines(), (QStringList{S(u"\xFEFF<meta charset=\"utf-8\">"), kNihon}));

    // Without a declaration the mark means nothing: the page is read as code page 932.
    decoder.Decode(Hex("efbbbf") + Marker("utf8"), lines);
    QCOMPARE(decoder.LastDecoding(), TDecoding::ShiftJis);
    // Read as code page 932, the three mark bytes become ordinary characters, not U+FEFF.
    QVERIFY(!lines.Text().contains(QChar(0xFEFF)));
}

void TestPageDecoder::undeclaredUtf8ReadAsShiftJis()
{
    TPageDecoder decoder;
    TPageLineList lines;
    // With no declaration, the six UTF-8 bytes become four code page 932 characters, as the
    // expected line shows.
    decoder.Decode("<title>" + Marker("utf8") + "</title>", lines);
    QCOMPARE(decoder.LastDecoding(), TDecoding::ShiftJis);
    QCOMPARE(lines.Lines(), QStringList{S(u"<title>\x8B4C\xFF65\x8B5B\xFF6C</title>")}); // 譌･譛ｬ
}

void TestPageDecoder::converterStateDoesNotLeakBetweenPages()
{
    // The first page ends in the two-byte set without switching back; the next page, read by the
    // same decoder, starts in ASCII again.
    TPageDecoder decoder;
    TPageLineList lines;
    // This page ends after one two-byte character without an escape back to ASCII, and its last
    // line is that one character.
    decoder.Decode("<meta charset=\"iso-2022-jp\">\n" + Hex("1b2442467c"), lines);
    QCOMPARE(lines.Line(lines.Count() - 1), S(u"\x65E5"));
    // Had the two-byte mode carried over into this page, "ab" would be read as one two-byte pair
    // rather than two letters.
    decoder.Decode("<meta charset=\"iso-2022-jp\">\nab", lines);
    QCOMPARE(lines.Line(lines.Count() - 1), QStringLiteral("ab"));
    QCOMPARE(decoder.LastDecoding(), TDecoding::Iso2022Jp);
}

void TestPageDecoder::randomBodiesDecode()
{
    // Garbage after every kind of declaration decodes without a failure, and the line list stays
    // consistent: its text is its lines, each followed by CR LF. The decoder and the list keep
    // their buffers from page to page, and each page reads as it does alone.
    static const char* const kHeads[] = {"", "<meta charset=\"utf-8\">", "<meta charset=\"euc-jp\">",
                                         "<meta charset=\"iso-2022-jp\">", "<meta charset=\"shift_jis\">",
                                         "<!-- x --><meta charset=\"utf-8\"><!---->",
                                         "<!-- <meta charset=\"utf-8\"> -->", "<!--\n<meta charset=\"euc-jp\">-->"};
    // Eight heads; round % kHeadCount cycles through them, so every head is used in turn.
    constexpr int kHeadCount = int(sizeof kHeads / sizeof kHeads[0]);
    // A second decoder that writes into a plain QString, giving a reference for each page that the
    // reused decoder and list must match.
    TPageDecoder alone;
    static const uchar kBytes[] = {0x0a, 0x0d, 0x00, 0x1b, 0x24, 0x28, 0x42, 0x49, 0x41, 0x3c, 0x3e, 0x22,
                                   0x80, 0x81, 0x8e, 0x8f, 0x9f, 0xa1, 0xc3, 0xe3, 0xef, 0xf0, 0xfc, 0xff};
    // A fixed seed makes every run build the same 500 bodies, so a failing round can be repeated.
    QRandomGenerator random(99);
    TPageDecoder decoder;
    TPageLineList lines;
    for (int round = 0; round < 500; ++round) {
        QByteArray body = kHeads[round % kHeadCount];
        // Rounds 0, 7, 14 and so on draw up to 2999 bytes, the others up to 199; bounded's upper
        // limit is exclusive.
        const int n = int(random.bounded(0, round % 7 == 0 ? 3000 : 200));
        for (int k = 0; k < n; ++k)
            body += char(random.bounded(2) ? kBytes[random.bounded(int(sizeof kBytes))] : random.bounded(256));
        decoder.Decode(body, lines);
        QString joined;
        for (const QString& line : lines.Lines()) {
            // No line may keep a CR or LF, or Text() could not be rebuilt from the lines.
            QVERIFY(!line.contains(u'\r') && !line.contains(u'\n'));
            joined += line + QStringLiteral("\r\n");
        }
        QCOMPARE(lines.Text(), joined);
        QString text; // a buffer of its own
        // The QString overload of Decode must give the same text as the line list, each line
        // ending in CR LF.
        alone.Decode(body, text);
        QCOMPARE(text, joined);
        // The charset name and the fallback flag must also match, so reusing the decoder changes
        // none of its results.
        QCOMPARE(alone.LastCharset(), decoder.LastCharset());
        QCOMPARE(alone.LastFellBack(), decoder.LastFellBack());
    }
}

// Expands to a main that runs every test slot of this class without a GUI application object.
QTEST_GUILESS_MAIN(TestPageDecoder)
#include "tst_pagedecoder.moc"
