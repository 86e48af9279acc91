// A URL's row text (what is requested, shown and written) and the form in which the URL table
// compares URLs.
#include "app/SitemapDocument.h"
#include "crawl/TUrlTable.h"
#include "url/PercentEncoding.h"
#include "url/TUrlNormal.h"

#include <QTest>

// Each rowText row feeds one URL through TUrlNormal::RowText, each sameURL row goes through
// TUrlTable, and each iriToUri row goes through PercentEncoding::IriToUri; every row's name states
// the rule it checks.
class TestUrlNormal : public QObject {
    Q_OBJECT

private slots:
    void rowText_data();
    void rowText();
    void sameURL_data();
    void sameURL();
    void iriToUri_data();
    void iriToUri();
};

void TestUrlNormal::rowText_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<int>("codePage");
    QTest::addColumn<QString>("expected");
    // Rows default to TUrlNormal::kUtf8; only the code page rows pass a number, and the row name
    // says which page it is.
    auto row = [&](const char* name, const QString& url, const QString& expected, int codePage = TUrlNormal::kUtf8) {
        QTest::newRow(name) << url << codePage << expected;
    };
    row("plain: as it is", u"http://h/a/b.html?x=1&y=/z"_qs, u"http://h/a/b.html?x=1&y=/z"_qs);
    // Dot segments are removed from the path only: a trailing . or .. leaves the path ending in a
    // slash, and .. at the root stays at the root, so /a/b/../../.. gives /.
    row("dots: up and over", u"http://h/x/../b"_qs, u"http://h/b"_qs);
    row("dots: here", u"http://h/./b"_qs, u"http://h/b"_qs);
    row("dots: up at the end", u"http://h/a/.."_qs, u"http://h/"_qs);
    row("dots: never above the root", u"http://h/a/b/../../.."_qs, u"http://h/"_qs);
    row("dots: here at the end", u"http://h/a/./b/."_qs, u"http://h/a/b/"_qs);
    row("dots: a port kept", u"http://h:8080/a/../b.html?q"_qs, u"http://h:8080/b.html?q"_qs);
    // Only whole segments of . or .. count; names such as a..b, .c or ... are kept as they are.
    row("dots: not dot segments", u"http://h/a..b/.c/..d/..."_qs, u"http://h/a..b/.c/..d/..."_qs);
    // Anything after ? or # is left untouched, even when it looks like a path.
    row("dots: the query left alone", u"http://h/p?x=/../y/./z"_qs, u"http://h/p?x=/../y/./z"_qs);
    row("dots: path mended, query left", u"http://h/a/../p?x=/../y"_qs, u"http://h/p?x=/../y"_qs);
    row("dots: the fragment left alone", u"http://h/a/../b#x/../y"_qs, u"http://h/b#x/../y"_qs);
    // An empty path becomes /, also when a port and a query follow the host.
    row("empty path is /", u"http://h"_qs, u"http://h/"_qs);
    row("empty path before a query", u"http://h:81?q"_qs, u"http://h:81/?q"_qs);
    // A percent sign not followed by two hex digits is itself escaped as %25, while a valid escape
    // is kept with its letter case.
    row("percent: no hex digits", u"http://h/r?x=%zz"_qs, u"http://h/r?x=%25zz"_qs);
    row("percent: one hex digit, at the end", u"http://h/a%4/100%"_qs, u"http://h/a%254/100%25"_qs);
    row("percent: escapes kept, case too", u"http://h/%7eu/%E6%97%a5?%2F"_qs, u"http://h/%7eu/%E6%97%a5?%2F"_qs);
    // Non-ASCII characters stay as characters; only a lone surrogate, which has no UTF-8 form,
    // becomes the UTF-8 of U+FFFD, %EF%BF%BD.
    row("non-ASCII kept", u"http://h/日本/ページ?q=語#節"_qs, u"http://h/日本/ページ?q=語#節"_qs);
    row("non-BMP kept", u"http://h/\U0001F600"_qs, u"http://h/\U0001F600"_qs);
    row("lone surrogate", u"http://h/a"_qs + QChar(0xDC00) + u"b"_qs, u"http://h/a%EF%BF%BDb"_qs);
    row("lone high surrogate at the end", u"http://h/?q="_qs + QChar(0xD800), u"http://h/?q=%EF%BF%BD"_qs);
    // ASCII that may not stand in a URL, controls, DEL, C1 controls and noncharacters are escaped
    // with upper-case hex, taking the UTF-8 bytes of a non-ASCII one.
    row("blank, quote, braces", u"http://h/s p\"{x}"_qs, u"http://h/s%20p%22%7Bx%7D"_qs);
    row("the other excluded ASCII", u"http://h/<>\\^`|[1]?a=[b]&c=<d>"_qs,
        u"http://h/%3C%3E%5C%5E%60%7C%5B1%5D?a=%5Bb%5D&c=%3Cd%3E"_qs);
    row("controls, DEL, C1, noncharacters", u"http://h/a\tb\u007Fc\u0085d\uFFFEe"_qs,
        u"http://h/a%09b%7Fc%C2%85d%EF%BF%BEe"_qs);
    // In the fragment a second # is escaped as %23, since only the first one starts the fragment.
    row("fragment: blank and a second hash", u"http://h/a#b c#d"_qs, u"http://h/a#b%20c%23d"_qs);
    // The authority is not touched: the blank in the user part stays, while the path's dots are
    // still removed.
    row("authority left alone", u"http://a b@h/x/../y"_qs, u"http://a b@h/y"_qs);
    // With code page 932 only the query is written in that page's bytes; the path and the fragment
    // keep their characters, and a plain ASCII query stays as it is.
    row("Shift_JIS page: query in its bytes", u"http://h/日本?w=日本&x=1"_qs,
        u"http://h/日本?w=%93%FA%96%7B&x=1"_qs, 932);
    row("Shift_JIS page: half-width katakana", u"http://h/?k=ｱ"_qs, u"http://h/?k=%B1"_qs, 932);
    // A character the page lacks goes in as a numeric character reference, itself escaped: U+1F600
    // is 128512, so &#128512; becomes %26%23128512%3B, and the 本 after it still takes its page
    // bytes.
    row("Shift_JIS page: a character it lacks", u"http://h/?e=\U0001F600本"_qs,
        u"http://h/?e=%26%23128512%3B%96%7B"_qs, 932);
    // A C1 control falls back to its UTF-8 bytes even on this page.
    row("Shift_JIS page: C1 control as UTF-8", u"http://h/?c=\u0085"_qs, u"http://h/?c=%C2%85"_qs, 932);
    row("Shift_JIS page: fragment as written", u"http://h/?w=日#日"_qs, u"http://h/?w=%93%FA#日"_qs, 932);
    row("Shift_JIS page: plain query", u"http://h/日?w=1"_qs, u"http://h/日?w=1"_qs, 932);
    row("EUC-JP page", u"http://h/?w=日本&k=ｱ"_qs, u"http://h/?w=%C6%FC%CB%DC&k=%8E%B1"_qs, 20932);
    // ISO-2022-JP shifts once before the run of two characters and once back after it, not around
    // each character.
    row("ISO-2022-JP page: one shift for the run", u"http://h/?w=日本"_qs,
        u"http://h/?w=%1B%24%42%46%7C%4B%5C%1B%28%42"_qs, 50220);
}

void TestUrlNormal::rowText()
{
    QFETCH(QString, url);
    QFETCH(int, codePage);
    QFETCH(QString, expected);
    TUrlNormal normal;
    // The instance call takes the code page; for UTF-8 the static one-argument form must agree
    // with it.
    const QString text = normal.RowText(url, codePage);
    QCOMPARE(text, expected);
    if (codePage == TUrlNormal::kUtf8)
        QCOMPARE(TUrlNormal::RowText(url), expected);
    // A row's text is its own row text: nothing changes it twice.
    QCOMPARE(normal.RowText(text, codePage), text);
    QCOMPARE(TUrlNormal::RowText(text), text);
    // The sitemap writes it as it is, user information apart.
    QCOMPARE(SitemapDocument::LocValue(text), SitemapDocument::StripUserInfo(text));
}

void TestUrlNormal::sameURL_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("same");
    auto row = [](const char* name, const QString& a, const QString& b, bool same) {
        QTest::newRow(name) << a << b << same;
    };
    // Escapes of well-formed UTF-8 compare equal to the characters they encode, whatever their hex
    // case.
    row("UTF-8 escapes are the characters", u"http://h/%E6%97%A5%E6%9C%AC"_qs, u"http://h/日本"_qs, true);
    row("lower-case UTF-8 escapes too", u"http://h/%e6%97%a5?q=%e6%9c%ac"_qs, u"http://h/日?q=本"_qs, true);
    // Escaped unreserved ASCII (letters, digits, -, ., _ and ~) equals the plain character.
    row("tilde", u"http://h/%7Eu"_qs, u"http://h/~u"_qs, true);
    row("tilde, lower-case hex", u"http://h/%7eu"_qs, u"http://h/~u"_qs, true);
    row("letters and digits", u"http://h/%41%62%31-%2D%2E%5F"_qs, u"http://h/ab1--._"_qs, true);
    // Reserved characters stay significant when escaped: %2F is not /, %25 is a literal percent
    // and %20 is not +, though the hex case of such escapes is ignored.
    row("reserved stays escaped", u"http://h/a%2Fb"_qs, u"http://h/a/b"_qs, false);
    row("reserved escapes, hex case ignored", u"http://h/a%2fb%3f"_qs, u"http://h/a%2Fb%3F"_qs, true);
    row("escaped percent is no escape", u"http://h/%2541"_qs, u"http://h/%41"_qs, false);
    row("blank escape is not a plus", u"http://h/a%20b"_qs, u"http://h/a+b"_qs, false);
    // Escapes that form no valid UTF-8 (cut off, surrogate, overlong, or page bytes such as
    // Shift_JIS) stay escaped and compare only against the same bytes, so they never match a
    // character.
    row("incomplete UTF-8 stays escaped", u"http://h/%E6%97"_qs, u"http://h/%e6%97"_qs, true);
    row("incomplete UTF-8 is no character", u"http://h/%E6%97"_qs, u"http://h/日"_qs, false);
    row("escaped surrogate stays escaped", u"http://h/%ED%A0%80"_qs, u"http://h/%ed%a0%80"_qs, true);
    row("overlong form stays escaped", u"http://h/%C0%AF"_qs, u"http://h/%c0%af"_qs, true);
    row("Shift_JIS bytes stay escaped", u"http://h/?w=%93%FA"_qs, u"http://h/?w=%93%fa"_qs, true);
    // Letter case is ignored across host, path and query, and the next row expects it ignored for
    // a decoded é against É as well.
    row("letter case ignored", u"http://h/ABC?X=Y"_qs, u"http://H/abc?x=y"_qs, true);
    row("letter case ignored after decoding", u"http://h/%C3%A9"_qs, u"http://h/É"_qs, true);
    row("different pages", u"http://h/a"_qs, u"http://h/b"_qs, false);
}

void TestUrlNormal::sameURL()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, same);
    // SameURL must give the same answer in both orders.
    QCOMPARE(TUrlTable::SameURL(a, b), same);
    QCOMPARE(TUrlTable::SameURL(b, a), same);
    // The table's lookup, whichever spelling is stored: plain, escaped and non-ASCII rows take
    // different ways through it.
    for (const auto& [stored, looked] : {std::pair(a, b), std::pair(b, a)}) {
        // A fresh table for each order holds an unrelated URL first, so a match must come back as
        // index 1 and a miss as -1, and the stored spelling must always find itself.
        TUrlTable table;
        table.Append(u"http://h/other"_qs, 10);
        table.Append(stored, 9);
        QCOMPARE(table.IndexOf(looked), same ? qsizetype(1) : qsizetype(-1));
        QCOMPARE(table.IndexOf(stored), qsizetype(1));
    }
}

void TestUrlNormal::iriToUri_data()
{
    QTest::addColumn<QString>("iri");
    QTest::addColumn<QByteArray>("uri");
    // Unlike RowText, IriToUri leaves a malformed %zz as it is and returns bytes, escaping
    // non-ASCII as upper-case UTF-8 hex.
    QTest::newRow("plain") << u"http://h/a?b=%zz#c"_qs << QByteArray("http://h/a?b=%zz#c");
    QTest::newRow("non-ASCII as UTF-8") << u"http://h/日本?q=é"_qs << QByteArray("http://h/%E6%97%A5%E6%9C%AC?q=%C3%A9");
    QTest::newRow("non-BMP") << u"http://h/\U0001F600"_qs << QByteArray("http://h/%F0%9F%98%80");
    QTest::newRow("blank and controls") << u"http://h/a b\t\u007F"_qs << QByteArray("http://h/a%20b%09%7F");
    // A lone surrogate becomes the UTF-8 of U+FFFD.
    QTest::newRow("lone surrogate") << u"http://h/"_qs + QChar(0xD800) << QByteArray("http://h/%EF%BF%BD");
}

void TestUrlNormal::iriToUri()
{
    QFETCH(QString, iri);
    QFETCH(QByteArray, uri);
    QCOMPARE(PercentEncoding::IriToUri(iri), uri);
}

// QTEST_APPLESS_MAIN runs the slots without creating any application object.
QTEST_APPLESS_MAIN(TestUrlNormal)
#include "tst_urlnormal.moc"
