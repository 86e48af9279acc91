// Bounded searches: the pattern layer trying only the starts that a window allows, the windows
// that TPatternStarts works out for the page patterns, and matches too long for a fixed match
// limit; the scans of TPageSearch against their patterns. (That bounded, scanned and plain
// searches agree on any text is the fuzz target fuzz_patterns, whose corpus ctest replays.)
#include "page/TPagePatterns.h"
#include "page/TPageSearch.h"
#include "page/TPatternStarts.h"
#include "text/TRegex.h"

#include <QTest>

namespace {

// Both entries are option flags for TRegex: the first leaves the JIT on where it is built, the
// second forces the interpreter. Each loop over this array therefore checks one expectation
// against both engines.
const int kEngines[] = {TRegex::NoOption, TRegex::NoJit};

// Lists the "start-end" span of every match that the bounded search reports, in the order found,
// so rows can compare whole lists.
QStringList Starts(TRegex& re, const QString& subject, const TRegex::TBounds& bounds)
{
    QStringList all;
    re.ForEachMatch(subject, bounds, [&](const TRegex::TMatch& m) {
        all << QStringLiteral("%1-%2").arg(m.Start()).arg(m.End());
        // Returning true asks the search for the next match; returning false would end it after
        // this one, as stopEarly in tst_regex shows.
        return true;
    });
    return all;
}

// The windows a bounds function hands out, asked from offset 0 and then from each Last + 1.
QStringList Windows(const TRegex::TBounds& bounds, qsizetype size)
{
    QStringList all;
    qsizetype from = 0;
    // Offsets are asked up to and including the subject's size, so a window that allows only a
    // start at the very end is still listed.
    while (from <= size) {
        const TRegex::TWindow w = bounds(from);
        // A negative First is the answer for "no more windows"; nothing past it is asked for.
        if (w.First < 0)
            break;
        all << QStringLiteral("%1-%2").arg(w.First).arg(w.Last);
        // The next offset is one past the later of First and Last. An empty window such as 3-1
        // still moves the walk on (to 4) instead of asking the same offset again.
        from = std::max(w.First, w.Last) + 1;
    }
    return all;
}

} // namespace

// QTest runs each _data slot first to build named rows, then runs the matching test slot once per
// row.
class TestPatternStarts : public QObject {
    Q_OBJECT

private slots:
    void windowsLimitStarts_data();
    void windowsLimitStarts();
    void windows_data();
    void windows();
    void longMatchesAreFound_data();
    void longMatchesAreFound();
    void scansFindThePatternsMatches_data();
    void scansFindThePatternsMatches();
};

void TestPatternStarts::windowsLimitStarts_data()
{
    QTest::addColumn<QList<qsizetype>>("windows"); // First, Last pairs in order
    QTest::addColumn<QStringList>("matches");

    // Subject "ab ab ab ab" (starts 0, 3, 6, 9), pattern "ab".
    QTest::newRow("no bounds on the subject") << QList<qsizetype>{0, 100} << QStringList{"0-2", "3-5", "6-8", "9-11"};
    // Last bounds where a match may start: start 3 is inside 0-5 and is tried, start 6 is not, so
    // only two matches come back.
    QTest::newRow("last start limits") << QList<qsizetype>{0, 5} << QStringList{"0-2", "3-5"};
    // First 4 passes over the start at 3; the first start tried is 6.
    QTest::newRow("first start skips") << QList<qsizetype>{4, 100} << QStringList{"6-8", "9-11"};
    // With no pairs, bounds answers TWindow{} at once, so the search makes no attempt at all.
    QTest::newRow("no window at all") << QList<qsizetype>{} << QStringList{};
    // The window 1-2 holds no start of "ab". The search must ask again from beyond 2, where the
    // lambda passes over 1-2 (its Last is behind the offset) and hands out 7-100, whose first
    // start is 9.
    QTest::newRow("asked again after a window without a match")
        << QList<qsizetype>{1, 2, 7, 100} << QStringList{"9-11"};
    // 3-1 has First after Last and so allows no start. The search must not stop there: asking
    // again yields 6-6, which allows a start at exactly 6.
    QTest::newRow("empty window goes on") << QList<qsizetype>{3, 1, 6, 6} << QStringList{"6-8"};
}

void TestPatternStarts::windowsLimitStarts()
{
    QFETCH(QList<qsizetype>, windows);
    QFETCH(QStringList, matches);
    const QString subject = QStringLiteral("ab ab ab ab");
    // Each row runs under both engines with the same windows.
    for (int engine : kEngines) {
        // The first listed window that has not ended before the offset asked from.
        const TRegex::TBounds bounds = [&](qsizetype offset) {
            // Walks the flat list pair by pair; an odd trailing entry is never read. First is
            // raised to the offset asked from, so a window never reaches back: from offset 3, {1,
            // 2, 7, 100} gives 7-100.
            for (qsizetype i = 0; i + 1 < windows.size(); i += 2) {
                if (windows[i + 1] >= offset)
                    return TRegex::TWindow{std::max(windows[i], offset), windows[i + 1]};
            }
            return TRegex::TWindow{};
        };
        TRegex re(QStringLiteral("ab"), engine);
        QCOMPARE(Starts(re, subject, bounds), matches);
    }
}

void TestPatternStarts::windows_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("windows");

    // The only closer starts at 7. Offset 3 is the last from which the four-unit opener still ends
    // before it, so starts 0 to 3 are allowed; the unclosed opener at 11 adds nothing.
    QTest::newRow("comment: up to the last closer") << "comment" << "<!-- a --> <!-- b" << QStringList{"0-3"};
    QTest::newRow("comment: never closed") << "comment" << "<!--<!--<!--" << QStringList{};
    QTest::newRow("comment: closer overlapping the opener") << "comment" << "<!-->" << QStringList{};
    // The end tag is found in any case; with it at 8 and a seven-unit start tag, the last allowed
    // start is 1.
    QTest::newRow("title: up to the last end tag") << "title" << "<title>x</TITLE><title>" << QStringList{"0-1"};
    QTest::newRow("link: no quote before the last >") << "link" << "<a name=y> <a href=\"x\"" << QStringList{};
    QTest::newRow("link: up to the last href that closes")
        << "link" << "<a name=\"n\"><a HREF='x'> <a href=\"y" << QStringList{"0-13"};
    // The first line has openers but no closer, and the opener at 24 has its closer only on the
    // next line. Line two alone counts: starts from 14 up to 17, four before its closer at 21.
    QTest::newRow("line comment: lines without a closer passed over")
        << "line comment" << "<!--<!--<!--\r\n<!-- x --><!--\n-->" << QStringList{"14-17"};
    // LS and VT each end a line, so only the third comment lies on one line; its window ends at
    // 19, four before its closer at 23.
    QTest::newRow("line comment: every line ending ends a line")
        << "line comment" << QString::fromUtf16(u"<!--\u2028--> <!--\x0b--> <!-- -->") << QStringList{"18-19"};
    // Here the window is a single offset: the one start where the pattern matches.
    QTest::newRow("meta charset: exactly where it matches")
        << "meta charset" << "<meta charset=\"x<meta charset=\"y\n>\n<META\tCharset = 'utf-8'>"
        << QStringList{"35-35"};
    QTest::newRow("meta charset: value must hold a unit")
        << "meta charset" << "<meta charset=\"\">\n<meta charset=\"\"\">" << QStringList{"18-18"};
    QTest::newRow("content-type: blanks before the value may cross lines")
        << "content-type"
        << "<meta http-equiv=\"content-type\" content=\"charset=\r\n \"utf-8\">" << QStringList{"0-0"};
    QTest::newRow("content-type: no quote and > on the value's line")
        << "content-type" << "<meta http-equiv='content-type' content='text/html; charset=x\n'>" << QStringList{};
}

void TestPatternStarts::windows()
{
    QFETCH(QString, kind);
    QFETCH(QString, text);
    QFETCH(QStringList, windows);
    // Each TPatternStarts function takes the whole text and returns a bounds function over it; the
    // row's kind picks which.
    const QHash<QString, TRegex::TBounds (*)(const QString&)> kinds = {
        {"comment", &TPatternStarts::Comment},
        {"title", &TPatternStarts::Title},
        {"link", &TPatternStarts::Link},
        {"line comment", &TPatternStarts::LineComment},
        {"meta charset", &TPatternStarts::MetaCharset},
        {"content-type", &TPatternStarts::MetaContentType},
    };
    // The walk is bounded by the text's size, so windows past the end are never asked for.
    QCOMPARE(Windows(kinds.value(kind)(text), text.size()), windows);
}

void TestPatternStarts::longMatchesAreFound_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("group");

    // Each match passes more than ten million units in a lazy repeat.
    QTest::newRow("comment") << TPagePatterns::Comment << "<!--" << "-->" << 0;
    QTest::newRow("title") << TPagePatterns::Title << "<title>" << "</title>" << 1;
    QTest::newRow("link, far href") << TPagePatterns::Link << "<a " << " href='x'>" << 0;
    QTest::newRow("link, long value") << TPagePatterns::Link << "<a href='" << "'>" << 1;
}

void TestPatternStarts::longMatchesAreFound()
{
    QFETCH(QString, pattern);
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(int, group);
    // DotAll lets the lazy repeat run over any unit, so the filler needs no line structure.
    TRegex re(pattern, TRegex::DotAll);
    if (!re.UsesJit())
        QSKIP("the interpreter keeps a frame per step of a lazy repeat: huge matches are for the JIT");
    const QString filler(11'000'000, u'x');
    // The "<p>" on each side puts the expected match at 3 and its end 3 before the subject's end,
    // so the checks show that exactly the stretch between them matched.
    const QString subject = QStringLiteral("<p>") + before + filler + after + QStringLiteral("<p>");
    TRegex::TMatch m;
    QVERIFY(re.FindFirst(subject, m));
    QCOMPARE(m.Start(), 3);
    QCOMPARE(m.End(), subject.size() - 3);
    // The capture must span at least the whole filler, so the long repeat really ran through the
    // group and not around it.
    QVERIFY(m.CapturedEnd(group) - m.CapturedStart(group) >= filler.size());
    // ReplaceAll with no replacement removes every match, leaving only the two "<p>" markers.
    QCOMPARE(re.ReplaceAll(subject), QStringLiteral("<p><p>"));
}

void TestPatternStarts::scansFindThePatternsMatches_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("matches");

    QTest::newRow("comments") << "comment" << "a<!-- x -->b<!--\r\ny-->c<!---->" << 3;
    // Each "-->" that overlaps an opener ("<!-->" and "<!--->") cannot close it, so only one
    // comment is found, closed by the final "-->".
    QTest::newRow("comment: closer overlapping the opener") << "comment" << "<!--> <!---> x -->" << 1;
    // "<!" and "<!-" are not openers, and the last opener has no closer, so a single comment
    // remains.
    QTest::newRow("comment: the last one unclosed") << "comment" << "<!<!--x--><!- <!-- y" << 1;
    QTest::newRow("titles, either case") << "title" << "<TITLE>a</title><title></TiTlE><title>b" << 2;
    QTest::newRow("title: the first end tag closes") << "title" << "<title><title>x</title></title>" << 1;
    // "<titlex>" and "<title >" are not start tags, so nothing matches at all.
    QTest::newRow("title: not a start tag") << "title" << "<titlex>a</title></title><title >b</title>" << 0;
    QTest::newRow("links of every quoting")
        << "link" << "<a href=\"x\"><A HREF='y'><a href=\"z'>\r\n<ahref=\"\">" << 4;
    // "<abbr" also begins with "<a", so each such match runs on to the href of the following link
    // tag: two matches, not four.
    QTest::newRow("link: a tag of another name runs to the next href")
        << "link" << "<abbr title=\"t\">x</abbr><link href=\"s.css\"><abbr>y</abbr><link href=\"p.html\">" << 2;
    QTest::newRow("link: the first href= counts, also inside another name")
        << "link" << "<a data-href=\"q\" href=\"r\"><a href = 'x'><a href='y'>" << 2;
    QTest::newRow("link: unquoted, then one with no > after its quote")
        << "link" << "<a href=u.html><a name=\"n\"> <a href=\"v\"" << 0;
    QTest::newRow("link: a > inside the value") << "link" << "<a href=\"a>b\" x>" << 1;
    QTest::newRow("link: no closing quote") << "link" << "<a href='x> <a href=\"y>" << 1;
    QTest::newRow("link: opener at the end") << "link" << "<a href='x'><a" << 1;
    QTest::newRow("meta tags") << "meta" << "<meta charset=x><META\tname=robots\r\ncontent=none><meta><metax y>" << 2;
    QTest::newRow("meta tag: no > after it") << "meta" << "<meta name='a'> <meta name='b'" << 1;
    QTest::newRow("link tags") << "link tag" << "<link\nrel=canonical href=x><linked a><LINK rel=a>" << 2;
}

void TestPatternStarts::scansFindThePatternsMatches()
{
    QFETCH(QString, kind);
    QFETCH(QString, text);
    QFETCH(int, matches);
    // Ties a kind to its pattern text, the options that pattern is compiled with, and the
    // TPageSearch scan that must find the same matches.
    struct TKind {
        const QString* pattern;
        int options;
        void (*scan)(QStringView, const TPageSearch::TVisit&);
    };
    const QHash<QString, TKind> kinds = {
        {"comment", {&TPagePatterns::Comment, TRegex::DotAll, &TPageSearch::Comments}},
        {"title", {&TPagePatterns::Title, TRegex::DotAll, &TPageSearch::Titles}},
        {"link", {&TPagePatterns::Link, TRegex::DotAll, &TPageSearch::Links}},
        {"meta", {&TPagePatterns::MetaTag, TRegex::NoOption, &TPageSearch::MetaTags}},
        {"link tag", {&TPagePatterns::LinkTag, TRegex::NoOption, &TPageSearch::LinkTags}},
    };
    const TKind k = kinds.value(kind);
    QStringList scanned;
    // The scan reports each find as Start, End, GroupStart and GroupEnd. They are written in the
    // same format the plain loop below uses, so the two lists compare directly.
    k.scan(text, [&](const TPageSearch::TFound& m) {
        scanned << QStringLiteral("%1-%2 %3-%4").arg(m.Start).arg(m.End).arg(m.GroupStart).arg(m.GroupEnd);
        return true;
    });
    // Checking the count first shows the expected number, so a scan and a pattern that agreed on
    // finding nothing would still fail.
    QCOMPARE(scanned.size(), matches);
    for (const int engine : kEngines) {
        // The kind's own options are combined with the engine flag, so the scan is checked against
        // both engines.
        TRegex re(*k.pattern, k.options | engine);
        QStringList plain;
        re.ForEachMatch(text, [&](const TRegex::TMatch& m) {
            plain << QStringLiteral("%1-%2 %3-%4").arg(m.Start()).arg(m.End()).arg(m.CapturedStart(1)).arg(m.CapturedEnd(1));
            return true;
        });
        QCOMPARE(scanned, plain);
    }
    if (kind == "comment") {
        QString removed = text;
        // RemoveComments edits the string in place and returns true only when something was
        // removed. That is expected exactly when the scan found a comment, and its result must
        // equal removing every match with the dot-all pattern.
        QCOMPARE(TPageSearch::RemoveComments(removed), matches > 0);
        QCOMPARE(removed, TRegex(*k.pattern, k.options).ReplaceAll(text));
    }
}

QTEST_GUILESS_MAIN(TestPatternStarts)
#include "tst_patternstarts.moc"
