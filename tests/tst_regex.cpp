// The pattern layer: line endings, ASCII classes and case folding, the three kinds of search, empty
// matches, and subjects that are not valid UTF-16. Every case runs through the JIT and through the
// interpreter.
#include "page/TPagePatterns.h"
#include "text/Exception.h"
#include "text/TRegex.h"

#include <QRandomGenerator>
#include <QTest>

namespace {

// A UTF-16 literal taken whole, embedded NULs and lone surrogates included.
template <size_t N> QString S(const char16_t (&s)[N])
{
    // Taking the length from N rather than scanning for a NUL keeps embedded NULs; N − 1 drops
    // only the literal's own terminator.
    return QString(reinterpret_cast<const QChar*>(s), qsizetype(N - 1));
}

// "start-end" per match, with group 1 as "=[text]" or "=unset" when the pattern has one.
QString Describe(const TRegex::TMatch& m)
{
    // HasGroup tells a group that took no part ("unset") from one that matched empty text ("[]").
    QString d = QStringLiteral("%1-%2").arg(m.Start()).arg(m.End());
    if (m.GroupCount() >= 1)
        d += m.HasGroup(1) ? QStringLiteral("=[%1]").arg(m.Captured(1)) : QStringLiteral("=unset");
    return d;
}

QStringList DescribeAll(TRegex& re, const QString& subject)
{
    QStringList all;
    // Returning true from the callback asks for every match in the subject.
    re.ForEachMatch(subject, [&](const TRegex::TMatch& m) {
        all << Describe(m);
        return true;
    });
    return all;
}

const int kEngines[] = {TRegex::NoOption, TRegex::NoJit};

} // namespace

class TestRegex : public QObject {
    Q_OBJECT

private slots:
    void engines();
    void allMatches_data();
    void allMatches();
    void replaceAll_data();
    void replaceAll();
    void firstMatch_data();
    void firstMatch();
    void stopEarly();
    void invalidPatternThrows();
    void runawayBacktrackingEndsSearch();
    void verdict_data();
    void verdict();
    void jitAndInterpreterAgreeOnPages();
};

void TestRegex::engines()
{
    // The JIT is built into this PCRE2; the interpreter is there when asked for.
    QVERIFY(TRegex(QStringLiteral("a")).UsesJit());
    QVERIFY(!TRegex(QStringLiteral("a"), TRegex::NoJit).UsesJit());
}

void TestRegex::allMatches_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("dotAll");
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QStringList>("matches");

    // Line endings: "." stops at each of them unless dot-all, ^ and $ work at each, CR LF is one.
    const struct { const char* name; char16_t unit; } kEnds[] = {
        {"CR", u'\r'}, {"LF", u'\n'}, {"VT", 0x0B}, {"FF", 0x0C}, {"NEL", 0x85}, {"LS", 0x2028}, {"PS", 0x2029}};
    for (const auto& end : kEnds) {
        const QString subject = QStringLiteral("ab") + QChar(end.unit) + QStringLiteral("cd");
        QTest::addRow("dot stops at %s", end.name) << "..+" << false << subject << QStringList{"0-2", "3-5"};
        QTest::addRow("dot-all crosses %s", end.name) << "..+" << true << subject << QStringList{"0-5"};
        QTest::addRow("line start after %s", end.name) << "^." << false << subject << QStringList{"0-1", "3-4"};
        QTest::addRow("line end before %s", end.name) << ".$" << false << subject << QStringList{"1-2", "4-5"};
    }
    // "^" matches after the whole CR LF at 3 but not between CR and LF at 2; reversed, LF then CR
    // are two endings, so 2 and 3 both match.
    QTest::newRow("CR LF is one line end") << "^" << false << S(u"a\r\nb") << QStringList{"0-0", "3-3"};
    QTest::newRow("LF CR is two line ends") << "^" << false << S(u"a\n\rb") << QStringList{"0-0", "2-2", "3-3"};
    // Without dot-all, ".*?" cannot pass the LF inside the first tag, so only the second tag,
    // 11-16, matches.
    QTest::newRow("no dot-all keeps a tag on its line")
        << "<a.*?>" << false << S(u"<a\nhref=x> <a b>") << QStringList{"11-16"};
    QTest::newRow("dot-all lets a tag span lines")
        << "<a.*?>" << true << S(u"<a\nhref=x> <a b>") << QStringList{"0-10", "11-16"};

    // \s \d \w are ASCII only.
    QTest::newRow("\\s ASCII white space") << "\\s" << false << S(u"\t\n\x0B\x0C\r ")
                                           << QStringList{"0-1", "1-2", "2-3", "3-4", "4-5", "5-6"};
    QTest::newRow("\\s not NBSP, NEL, ideographic space, LS")
        << "\\s" << false << S(u"\x00A0\x0085\x3000\x2028") << QStringList{};
    // The separate u"4" literal stops the hex escape before it from taking the 4 as a digit of its
    // own.
    QTest::newRow("\\d ASCII digits only") << "\\d+" << false << S(u"12\xFF13\x0663" u"4") << QStringList{"0-2", "4-5"};
    QTest::newRow("\\w ASCII word characters only")
        << "\\w+" << false << S(u"ab_9\x00E9\x3042z") << QStringList{"0-4", "6-7"};

    // Caseless folds ASCII letters and nothing else.
    QTest::newRow("caseless ASCII") << "title" << false << S(u"TITLE Title title") << QStringList{"0-5", "6-11", "12-17"};
    QTest::newRow("caseless leaves Latin-1 apart") << S(u"\x00E4") << false << S(u"\x00C4\x00E4") << QStringList{"1-2"};
    QTest::newRow("caseless leaves Kelvin sign apart") << "k" << false << S(u"\x212Ak") << QStringList{"1-2"};
    QTest::newRow("caseless leaves long s apart") << "s" << false << S(u"\x017Fs") << QStringList{"1-2"};

    // Left to right, resuming where the previous match ended.
    QTest::newRow("no overlap") << "aa" << false << "aaaaa" << QStringList{"0-2", "2-4"};
    // Each lazy match captures its own href value. The third starts at "<abbr" (26) and runs on to
    // the href of the next tag, ending at 44.
    QTest::newRow("lazy group per match") << "<a.*?href=['\"](.*?)['\"].*?>" << true
                                          << S(u"<a href=\"1\"><A HREF='2'>\r\n<abbr><a href=\"3\">")
                                          << QStringList{"0-12=[1]", "12-24=[2]", "26-44=[3]"};
    QTest::newRow("group that took no part") << "(x)|y" << false << "yx" << QStringList{"0-1=unset", "1-2=[x]"};
    QTest::newRow("no match") << "z" << false << "abc" << QStringList{};
    QTest::newRow("empty subject, empty match") << "x*" << false << QString() << QStringList{"0-0"};

    // Empty matches never stall the scan; after one the scan moves on by a unit, over CR LF whole.
    QTest::newRow("empty matches between letters") << "x*" << false << "axb"
                                                   << QStringList{"0-0", "1-2", "2-2", "3-3"};
    // After the empty match at 1, the next try starts at 3, stepping over CR and LF together, so
    // there is no 2-2.
    QTest::newRow("empty match steps over CR LF") << "x*" << false << S(u"a\r\nb")
                                                  << QStringList{"0-0", "1-1", "3-3", "4-4"};
    // After an empty match, the next try at the same position must be non-empty, so "ab" at 0-2
    // follows the empty 0-0.
    QTest::newRow("non-empty match found where an empty one was") << "(?=ab)|ab" << false << "abab"
                                                                  << QStringList{"0-0", "0-2", "2-2", "2-4"};

    // Not valid UTF-16: every unit is a character of its own, nothing fails.
    QTest::newRow("lone high surrogate is a character") << "a.b" << false << S(u"a\xD800" u"b") << QStringList{"0-3"};
    QTest::newRow("lone low surrogate is a character") << "a.b" << false << S(u"a\xDC00" u"b") << QStringList{"0-3"};
    QTest::newRow("reversed pair is two characters") << "^..$" << false << S(u"\xDC00\xD800") << QStringList{"0-2"};
    QTest::newRow("a pair is two units") << "^..$" << false << S(u"\xD83D\xDE00") << QStringList{"0-2"};
    // NUL at 0, the tag from 1, the NUL inside at 9 and the end tag ending at 19; \1 stands for
    // the NUL in the expected text.
    QTest::newRow("NUL is an ordinary character") << "<title>(.*?)</title>" << false
                                                  << S(u"\0<title>x\0y</title>\0") << QStringList{"1-19=[x\1y]"};
    QTest::newRow("NUL in the pattern") << "a\\x00b" << false << S(u"a\0b a b") << QStringList{"0-3"};
    // "\x{d800}+" takes the two high surrogates at 1 and 2. The one at 2 counts alone, not as half
    // of a pair with the low surrogate at 3.
    QTest::newRow("surrogates in the pattern") << "\\x{d800}+" << false << S(u"x\xD800\xD800\xDC00")
                                               << QStringList{"1-3"};
}

void TestRegex::allMatches()
{
    QFETCH(QString, pattern);
    QFETCH(bool, dotAll);
    QFETCH(QString, subject);
    QFETCH(QStringList, matches);
    // Text with embedded NULs cannot go through QStringList's literal column directly.
    for (QString& m : matches)
        m.replace(u'\1', QChar(0));
    for (int engine : kEngines) {
        TRegex re(pattern, engine | (dotAll ? TRegex::DotAll : 0));
        QCOMPARE(DescribeAll(re, subject), matches);
        // The collecting form sees the same matches.
        QStringList collected;
        // FindAll must give the same list as the callback form.
        for (const TRegex::TMatch& m : re.FindAll(subject))
            collected << Describe(m);
        QCOMPARE(collected, matches);
    }
}

void TestRegex::replaceAll_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("dotAll");
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<QString>("result");

    const QString comment = TPagePatterns::Comment;
    QTest::newRow("one-line comments removed") << comment << false << "a<!-- x -->b<!---->c<!--y-->" << QString()
                                               << "abc";
    QTest::newRow("comment across lines stays without dot-all")
        << comment << false << S(u"a<!-- x\r\ny -->b") << QString() << S(u"a<!-- x\r\ny -->b");
    QTest::newRow("comment across lines goes with dot-all")
        << comment << true << S(u"a<!-- x\r\ny -->b") << QString() << "ab";
    QTest::newRow("nearest closing ends a comment") << comment << false << "<!--1-->k<!--2-->" << QString() << "k";
    QTest::newRow("unclosed comment stays") << comment << true << "a<!-- b" << QString() << "a<!-- b";
    QTest::newRow("scan resumes after replaced stretch") << "aa" << false << "aaaaa" << "X" << "XXa";
    QTest::newRow("replacement taken literally") << "b" << false << "abc" << "$1\\0" << "a$1\\0c";
    // The matches are 0-0, 1-2, 2-2 and 3-3, so "axb" becomes "-", "a", "-" for x, "-", "b", "-".
    QTest::newRow("empty matches") << "x*" << false << "axb" << "-" << "-a--b-";
    QTest::newRow("empty matches keep CR LF whole") << "x*" << false << S(u"a\r\nb") << "-" << S(u"-a-\r\n-b-");
    QTest::newRow("no match leaves the text") << "z" << false << "abc" << "-" << "abc";
    QTest::newRow("lone surrogates and NUL survive")
        << comment << false << S(u"\xD800<!--\xDC00-->\0\xDBFF") << QString() << S(u"\xD800\0\xDBFF");
}

void TestRegex::replaceAll()
{
    QFETCH(QString, pattern);
    QFETCH(bool, dotAll);
    QFETCH(QString, subject);
    QFETCH(QString, replacement);
    QFETCH(QString, result);
    for (int engine : kEngines) {
        TRegex re(pattern, engine | (dotAll ? TRegex::DotAll : 0));
        QCOMPARE(re.ReplaceAll(subject, replacement), result);
        // Only removal, that is an empty replacement, has an in-place form to check.
        if (!replacement.isEmpty())
            continue;
        // In place, in the subject's own buffer when nothing shares it, else in a copy.
        QString own;
        // Reserving and then appending gives own a buffer nothing else shares, so the in-place
        // path can be seen keeping its data pointer.
        own.reserve(subject.size());
        own.append(subject);
        const QChar* buffer = own.constData();
        // RemoveAll returns whether it changed anything, which happens exactly when the result
        // differs from the subject.
        QCOMPARE(re.RemoveAll(own, {}), result != subject);
        QCOMPARE(own, result);
        QVERIFY(own.constData() == buffer);
        // shared starts as a copy sharing subject's data; the removal must give the same result on
        // it.
        QString shared = subject;
        re.RemoveAll(shared, {});
        QCOMPARE(shared, result);
    }
}

void TestRegex::firstMatch_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("match"); // Describe() of the first match; empty for none

    const QString charset = TPagePatterns::MetaCharset;
    QTest::newRow("leftmost of several") << charset << "<meta charset='a'><meta charset='b'>" << "0-18=[a]";
    // The apostrophe after x ends the value, so group 1 holds only "x".
    QTest::newRow("group stops at the first usable quote")
        << charset << "<meta charset=\"x'y\" >" << "0-21=[x]";
    // Without dot-all, the ">" on the next line cannot end the tag, so there is no match.
    QTest::newRow("closing > on a later line") << charset << S(u"<meta charset=\"utf-8\"\r\n>") << QString();
    QTest::newRow("group not taking part") << "(a)?b" << "xb" << "1-2=unset";
    QTest::newRow("empty group takes part") << "a()b" << "ab" << "0-2=[]";
    QTest::newRow("none") << "q" << "abc" << QString();
}

void TestRegex::firstMatch()
{
    QFETCH(QString, pattern);
    QFETCH(QString, subject);
    QFETCH(QString, match);
    for (int engine : kEngines) {
        TRegex re(pattern, engine);
        TRegex::TMatch m;
        const bool found = re.FindFirst(subject, m);
        // An empty expected string means no match is expected; otherwise the first match must
        // describe as given.
        QCOMPARE(found, !match.isEmpty());
        if (found)
            QCOMPARE(Describe(m), match);
        else
            QCOMPARE(m.Start(), -1);
    }
}

void TestRegex::stopEarly()
{
    TRegex re(QStringLiteral("\\d"));
    QStringList seen;
    re.ForEachMatch(QStringLiteral("1a2b3"), [&](const TRegex::TMatch& m) {
        seen << m.Captured();
        // False after the second match ends the search, so the "3" is never reported.
        return seen.size() < 2;
    });
    QCOMPARE(seen, (QStringList{"1", "2"}));
}

void TestRegex::invalidPatternThrows()
{
    // An unbalanced parenthesis and a reversed repeat range must both be refused at construction.
    QVERIFY_THROWS_EXCEPTION(Exception, TRegex(QStringLiteral("(a")));
    QVERIFY_THROWS_EXCEPTION(Exception, TRegex(QStringLiteral("a{2,1}")));
}

void TestRegex::runawayBacktrackingEndsSearch()
{
    // Nested repeats against a subject that almost matches exhaust the match limit; the search
    // reports no further match instead of failing, and what was replaced before stays replaced.
    const QString subject = QStringLiteral("x") + QString(40, u'a') + QStringLiteral("b");
    for (int engine : kEngines) {
        TRegex re(QStringLiteral("x|(a+)+$"), engine);
        // Only the leading "x" is replaced. The search for a later match runs into the limit and
        // ends, and the rest of the subject is kept as it was.
        QCOMPARE(re.ReplaceAll(subject, QStringLiteral("-")), QStringLiteral("-") + subject.mid(1));
        QCOMPARE(re.FindAll(subject).size(), 1);
        TRegex bare(QStringLiteral("(a+)+$"), engine);
        TRegex::TMatch m;
        // On its own, the nested repeat finds nothing within the limit, and FindFirst reports no
        // match.
        QVERIFY(!bare.FindFirst(subject, m));
    }
}

void TestRegex::verdict_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("subject");
    QTest::addColumn<int>("verdict");
    const QString runaway = QStringLiteral("x") + QString(40, u'a') + QStringLiteral("b");
    QTest::newRow("match") << "b$" << runaway << int(TRegex::TVerdict::Match);
    QTest::newRow("no match") << "c" << runaway << int(TRegex::TVerdict::NoMatch);
    // A URL scope pattern: the link that "(\w+/?)+" cannot finish with before the limit.
    const QString logout = QStringLiteral("(\\w+/?)+logout");
    // With 24 letters then "-", "(\w+/?)+" runs into the limit before it can settle, giving
    // Undecided, which differs from NoMatch. With four letters it finishes and matches.
    QTest::newRow("scope pattern gives up") << logout << "http://h/aaaaaaaaaaaaaaaaaaaaaaaa-/blogout"
                                            << int(TRegex::TVerdict::Undecided);
    QTest::newRow("scope pattern, short") << logout << "http://h/aaaa-/blogout" << int(TRegex::TVerdict::Match);
}

void TestRegex::verdict()
{
    QFETCH(QString, pattern);
    QFETCH(QString, subject);
    QFETCH(int, verdict);
    for (int engine : kEngines) {
        TRegex re(pattern, engine | TRegex::Plain);
        QCOMPARE(int(re.Test(subject)), verdict);
    }
}

void TestRegex::jitAndInterpreterAgreeOnPages()
{
    // Random page-like text built from the pieces these patterns care about, lone surrogates and
    // NUL among them: both engines find the same matches, and nothing fails.
    static const char16_t* const kPieces[] = {
        u"<a", u"<A ", u"href=", u"HREF=", u"'", u"\"", u">", u"<!--", u"-->", u"<title>", u"</TITLE>",
        u"<meta ", u"charset=", u"http-equiv=", u"content-type", u" ", u"\r\n", u"\n", u"\r", u"\x2028",
        u"x", u"\x65E5", u"\xD800", u"\xDC00", u"\0", u"\t"};
    const QString patterns[] = {
        TPagePatterns::Comment,
        TPagePatterns::Title,
        TPagePatterns::Link,
        TPagePatterns::MetaCharset,
    };
    // A fixed seed makes every run build the same subjects, so a failure can be repeated.
    QRandomGenerator random(4711);
    for (const QString& pattern : patterns) {
        for (int dotAll : {0, int(TRegex::DotAll)}) {
            TRegex jit(pattern, dotAll);
            TRegex interpreter(pattern, dotAll | TRegex::NoJit);
            for (int round = 0; round < 300; ++round) {
                QString subject;
                // bounded(1, 60) excludes 60, so each subject has 1 to 59 pieces.
                const int pieces = int(random.bounded(1, 60));
                for (int k = 0; k < pieces; ++k) {
                    const char16_t* piece = kPieces[random.bounded(int(std::size(kPieces)))];
                    // Read with length −1 the NUL piece would stop at once and add nothing, so it
                    // is added as one QChar(0).
                    subject += piece[0] == 0 ? QString(QChar(0)) : QString(reinterpret_cast<const QChar*>(piece), -1);
                }
                QCOMPARE(DescribeAll(jit, subject), DescribeAll(interpreter, subject));
                QCOMPARE(jit.ReplaceAll(subject), interpreter.ReplaceAll(subject));
                QString removed = subject;
                // detach gives removed its own buffer, so RemoveAll edits in place and subject
                // stays intact for the interpreter's ReplaceAll below.
                removed.detach();
                jit.RemoveAll(removed, {});
                QCOMPARE(removed, interpreter.ReplaceAll(subject));
            }
        }
    }
}

QTEST_GUILESS_MAIN(TestRegex)
#include "tst_regex.moc"
