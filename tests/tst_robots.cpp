// robots.txt: group choice, rule matching, parsing leniency, the size cut and Crawl-delay.
#include "crawl/TRobotsTxt.h"

#include <QRandomGenerator>
#include <QTest>

#include <climits>

namespace {

// The commented example file of the robots.txt RFC, its end marker line included.
const QByteArray kSimple = "User-Agent: *\n"
                           "Disallow: *.gif$\n"
                           "Disallow: /example/\n"
                           "Allow: /publications/\n"
                           "\n"
                           "User-Agent: foobot\n"
                           "Disallow:/\n"
                           "Allow:/example/page.html\n"
                           "Allow:/example/allowed.gif\n"
                           "\n"
                           "User-Agent: barbot\n"
                           "User-Agent: bazbot\n"
                           "Disallow: /example/page.html\n"
                           "\n"
                           "User-Agent: quxbot\n"
                           "\n"
                           "EOF\n";

// Allow covers a directory and Disallow covers one file inside it; the longer matching pattern
// decides, so only that file is shut.
const QByteArray kLongest = "User-Agent: foobot\n"
                            "Allow: /example/page/\n"
                            "Disallow: /example/page/disallowed.gif\n";

// One group for every crawler with the given rule lines.
QByteArray Everyone(const QByteArray& rules)
{
    return "User-agent: *\n" + rules;
}

// Crawler token used by most rows; the parser is given this token directly, not a whole User-agent
// header.
const QString kToken = QStringLiteral("Lintrove");

// A file whose line `line` starts at octet `lineStart`, with rules before and after it.
QByteArray PlacedLine(qsizetype lineStart, const QByteArray& line)
{
    // The padding is a comment line: '#', then lineStart - head.size() - 2 filler octets, then
    // '\n', so `line` begins exactly at lineStart. With the 32-octet head and lineStart 100 that
    // is 66 x's, and 32 + 1 + 66 + 1 = 100. lineStart must be at least head.size() + 2.
    const QByteArray head = "User-agent: *\nDisallow: /before\n";
    QByteArray body = head + '#' + QByteArray(lineStart - head.size() - 2, 'x') + '\n';
    body += line + "\nDisallow: /after\n";
    return body;
}

// The plain reading of a "*" group's rules, each tried in turn by backtracking: the longest
// normalised pattern that matches wins, Allow wins a tie, no match allows.
class TRuleByRule {
public:
    void Add(bool allow, const QByteArray& pattern)
    {
        TRule rule{allow, pattern.endsWith('$'), {}, 0};
        const QByteArray body = rule.Anchored ? pattern.chopped(1) : pattern;
        for (const QByteArray& piece : body.split('*'))
            rule.Pieces.push_back(TRobotsTxt::NormalizePath(piece));
        for (const QByteArray& piece : rule.Pieces)
            rule.Length += piece.size();
        // split always returns at least one piece, so the piece count minus one is the number of
        // stars; "*" gives two empty pieces and length 1.
        rule.Length += qsizetype(rule.Pieces.size()) - 1 + (rule.Anchored ? 1 : 0);
        fRules.push_back(rule);
    }

    bool IsAllowed(const QString& pathAndQuery) const
    {
        // The path goes through the same normalisation as the pieces, so raw and percent-encoded
        // forms compare equal on either side.
        const QByteArray path = TRobotsTxt::NormalizePath(pathAndQuery.toUtf8());
        // best starts below zero so that even a zero-length match, such as the bare pattern "*",
        // replaces the default answer of allowed.
        qsizetype best = -1;
        bool allowed = true;
        for (const TRule& rule : fRules) {
            if (!Match(rule, path, 0, 0))
                continue;
            // A longer match always wins and an equal one wins only if it is Allow, so the order
            // of rules in the file never changes the answer.
            if (rule.Length > best || (rule.Length == best && rule.Allow)) {
                best = rule.Length;
                allowed = rule.Allow;
            }
        }
        return allowed;
    }

private:
    // Pieces are the normalised literals between stars; Length is the precedence length worked out
    // in Add.
    struct TRule {
        bool Allow;
        bool Anchored;
        std::vector<QByteArray> Pieces;
        qsizetype Length;
    };

    // Backtracking over the pieces: each call places piece `piece` at some offset from `at` and
    // recurses for the rest. With all pieces placed, an anchored rule needs the end of the path,
    // while an unanchored one accepts any remainder, which makes patterns prefixes. The cost can
    // grow quickly with the number of stars; the short random patterns in agreesWithRuleByRule
    // keep it small.
    static bool Match(const TRule& rule, const QByteArray& path, size_t piece, qsizetype at)
    {
        if (piece == rule.Pieces.size())
            return !rule.Anchored || at == path.size();
        const QByteArray& literal = rule.Pieces[piece];
        // An empty piece, as left by a leading, trailing or doubled star, fits at `at` itself,
        // including at the path's end.
        for (qsizetype from = at; from + literal.size() <= path.size(); ++from) {
            if (path.mid(from).startsWith(literal) && Match(rule, path, piece + 1, from + literal.size()))
                return true;
            if (piece == 0)
                break; // the first piece starts the path
        }
        return false;
    }

    std::vector<TRule> fRules;
};

} // namespace

class TstRobots : public QObject {
    Q_OBJECT

private:
    // Row columns follow the order declared in isAllowed_data: body, token, path, then the
    // expected answer.
    static void Add(const char* name, const QByteArray& body, const QString& token,
                    const QString& path, bool allowed)
    {
        QTest::newRow(name) << body << token << path << allowed;
    }

private slots:
    void isAllowed_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("allowed");

        // The RFC's example file: each crawler gets its own group, others the "*" group.
        Add("example: foobot allowed page", kSimple, "foobot", "/example/page.html", true);
        Add("example: foobot allowed gif", kSimple, "foobot", "/example/allowed.gif", true);
        Add("example: foobot everything else shut", kSimple, "foobot", "/example/other.html",
            false);
        Add("example: foobot root shut", kSimple, "foobot", "/", false);
        // The crawler's own group replaces the star group entirely, so the star group's Allow for
        // /publications/ does not apply and Disallow:/ shuts it.
        Add("example: foobot ignores the star group", kSimple, "foobot", "/publications/a", false);
        Add("example: barbot page shut", kSimple, "barbot", "/example/page.html", false);
        Add("example: barbot other page open", kSimple, "barbot", "/example/other.html", true);
        Add("example: bazbot shares barbot's group", kSimple, "bazbot", "/example/page.html",
            false);
        // quxbot is named in a group with no rules. Being named still keeps it out of the star
        // group, so nothing is shut for it, not even the .gif files.
        Add("example: quxbot's empty group opens all", kSimple, "quxbot", "/example/page.html",
            true);
        Add("example: quxbot not given the star rules", kSimple, "quxbot", "/a.gif", true);
        Add("example: others: gif shut", kSimple, "otherbot", "/a/b.gif", false);
        // "*.gif$" is anchored, so a query after ".gif" means the path no longer ends with it.
        Add("example: others: gif anchored at the end", kSimple, "otherbot", "/a/b.gif?x=1",
            true);
        Add("example: others: directory shut", kSimple, "otherbot", "/example/x", false);
        Add("example: others: publications open", kSimple, "otherbot", "/publications/x", true);
        Add("example: others: rest open", kSimple, "otherbot", "/other", true);
        Add("example: longest: directory open", kLongest, "foobot", "/example/page/", true);
        Add("example: longest: file shut", kLongest, "foobot", "/example/page/disallowed.gif",
            false);
        Add("example: longest: other file open", kLongest, "foobot", "/example/page/a.gif", true);

        // Raw and percent-encoded forms, on either side.
        Add("encoding: query compared as is", Everyone("Disallow: /foo/bar?baz=quz\n"), kToken,
            "/foo/bar?baz=quz", false);
        Add("encoding: other query", Everyone("Disallow: /foo/bar?baz=quz\n"), kToken,
            "/foo/bar?baz=qux", true);
        // The raw UTF-8 pattern is percent-encoded with upper-case hex, so it equals the encoded
        // path in either hex case.
        Add("encoding: raw pattern, encoded path", Everyone("Disallow: /foo/bar/ツ\n"), kToken,
            "/foo/bar/%E3%83%84", false);
        Add("encoding: raw pattern, lower-case hex path", Everyone("Disallow: /foo/bar/ツ\n"),
            kToken, "/foo/bar/%e3%83%84", false);
        Add("encoding: encoded pattern, raw path", Everyone("Disallow: /foo/bar/%E3%83%84\n"),
            kToken, QStringLiteral("/foo/bar/ツ"), false);
        // Escapes of unreserved letters are decoded on both sides, so %62%61%7A and "baz" are the
        // same.
        Add("encoding: unreserved decoded in pattern", Everyone("Disallow: /foo/bar/%62%61%7A\n"),
            kToken, "/foo/bar/baz", false);
        Add("encoding: unreserved decoded in path", Everyone("Disallow: /foo/bar/baz\n"), kToken,
            "/foo/bar/%62%61%7a", false);
        // Reserved %2F stays encoded and does not equal a real '/', so /a/b is not shut.
        Add("encoding: reserved slash stays encoded", Everyone("Disallow: /a%2Fb\n"), kToken,
            "/a/b", true);
        // A raw '*' in the path and %2A in the pattern both normalise to %2A, so the encoded star
        // matches only itself and never acts as a wildcard.
        Add("encoding: encoded star is a literal",
            Everyone("Disallow: /path/file-with-a-%2A.html\n"), kToken,
            "/path/file-with-a-*.html", false);
        Add("encoding: encoded star is no wildcard",
            Everyone("Disallow: /path/file-with-a-%2A.html\n"), kToken,
            "/path/file-with-a-x.html", true);
        Add("encoding: encoded dollar is a literal", Everyone("Disallow: /path/foo-%24\n"), kToken,
            "/path/foo-$", false);
        // '$' anchors only as a pattern's last octet; anywhere else it is encoded as %24 on both
        // sides.
        Add("encoding: dollar inside a pattern is a literal", Everyone("Disallow: /a$b\n"), kToken,
            "/a$b", false);
        Add("encoding: blank inside a pattern", Everyone("Disallow: /a b\n"), kToken, "/a%20b",
            false);
        // An octet that is not valid UTF-8 is still encoded octet by octet to %E9, so it matches
        // the encoded path.
        Add("encoding: non-UTF-8 octet in the file", Everyone("Disallow: /caf\xE9\n"), kToken,
            "/caf%E9", false);

        // Wildcards and the end anchor.
        Add("wildcard: anchored exact", Everyone("Disallow: /this/path/exactly$\n"), kToken,
            "/this/path/exactly", false);
        // The anchor needs the path to end where the pattern ends, so a trailing slash or a query
        // breaks it.
        Add("wildcard: anchored longer path", Everyone("Disallow: /this/path/exactly$\n"), kToken,
            "/this/path/exactly/", true);
        Add("wildcard: anchored with query", Everyone("Disallow: /this/path/exactly$\n"), kToken,
            "/this/path/exactly?x", true);
        Add("wildcard: star spans a segment", Everyone("Disallow: /this/*/exactly\n"), kToken,
            "/this/is/exactly", false);
        Add("wildcard: star matches nothing", Everyone("Disallow: /this/*/exactly\n"), kToken,
            "/this//exactly", false);
        Add("wildcard: star needs both slashes", Everyone("Disallow: /this/*/exactly\n"), kToken,
            "/this/exactly", true);
        // Unanchored, the pattern only needs to match a prefix: the star spans "a/b" and whatever
        // follows "exactly" is ignored.
        Add("wildcard: pattern is a prefix", Everyone("Disallow: /this/*/exactly\n"), kToken,
            "/this/a/b/exactly-not", false);
        Add("wildcard: double star", Everyone("Disallow: /a**b$\n"), kToken, "/axxb", false);
        Add("wildcard: star then anchor", Everyone("Disallow: /a*$\n"), kToken, "/abc", false);
        // The first ".php" is followed by a query, so the match must move the last literal on to
        // the second ".php" at the path's end.
        Add("wildcard: last literal before anchor", Everyone("Disallow: /*.php$\n"), kToken,
            "/x.php?y=.php", false);
        // "/ab" uses up the path's only 'b', and the final piece cannot overlap it, so "/ab" is
        // not matched.
        Add("wildcard: anchor overlapping the prefix", Everyone("Disallow: /ab*b$\n"), kToken,
            "/ab", true);

        // Which rule wins.
        Add("winner: tie goes to allow", Everyone("Disallow: /p\nAllow: /p\n"), kToken, "/p/x",
            true);
        // Equal lengths give Allow whichever of the two lines comes first.
        Add("winner: tie goes to allow, other order", Everyone("Allow: /p\nDisallow: /p\n"),
            kToken, "/p/x", true);
        // "/public" is 7 octets and "/" only 1, so the allow decides.
        Add("winner: longer allow", Everyone("Disallow: /\nAllow: /public\n"), kToken,
            "/public/x", true);
        Add("winner: shorter allow loses", Everyone("Allow: /\nDisallow: /private\n"), kToken,
            "/private/x", false);
        Add("winner: wildcard counts in length", Everyone("Disallow: /dir/\nAllow: /*.html\n"),
            kToken, "/dir/a.html", true);
        Add("winner: longer directory beats wildcard",
            Everyone("Disallow: /dir/sub/\nAllow: /*.html\n"), kToken, "/dir/sub/a.html", false);
        // Lengths are counted after normalisation. "/ツ" becomes "/%E3%83%84", 10 octets, which
        // beats the 7 of "/%E3%83"; in raw UTF-8 it would be only 4.
        Add("winner: length in normalised octets", Everyone("Disallow: /ツ\nAllow: /%E3%83\n"),
            kToken, QStringLiteral("/ツ/x"), false);
        Add("winner: no matching rule allows", Everyone("Disallow: /a\n"), kToken, "/b", true);
        // An empty Disallow is dropped rather than matching every path.
        Add("winner: empty disallow is no rule", Everyone("Disallow:\n"), kToken, "/x", true);
        Add("winner: empty disallow beside a rule", Everyone("Disallow:\nDisallow: /a\n"), kToken,
            "/a", false);
        Add("winner: empty allow is no rule", Everyone("Allow:\nDisallow: /\n"), kToken, "/x",
            false);
        // /robots.txt is allowed whatever the rules say, but only that exact path, as the next row
        // shows.
        Add("winner: robots.txt always open", Everyone("Disallow: /\n"), kToken, "/robots.txt",
            true);
        Add("winner: only robots.txt itself", Everyone("Disallow: /\n"), kToken,
            "/robots.txt.bak", false);

        // Group choice.
        const QByteArray twoGroups = "User-agent: Lintrove\nDisallow: /a\n\n"
                                     "User-agent: *\nDisallow: /b\n";
        // The named group decides /a and, having replaced the star group, leaves /b open.
        Add("group: named group", twoGroups, kToken, "/a", false);
        Add("group: named group replaces star", twoGroups, kToken, "/b", true);
        Add("group: star for others", twoGroups, "Other", "/b", false);
        Add("group: named rules not for others", twoGroups, "Other", "/a", true);
        Add("group: letter case ignored", "User-agent: LINTROVE\nDisallow: /a\n", "lintrove", "/a",
            false);
        // Only the leading token of the User-agent value is compared, ending at '/' or a blank,
        // and it must equal the crawler token as a whole.
        Add("group: version after the token", "User-agent: Lintrove/1.0\nDisallow: /a\n", kToken,
            "/a", false);
        Add("group: text after the token", "User-agent: Lintrove crawler\nDisallow: /a\n", kToken,
            "/a", false);
        Add("group: shorter name is another crawler", "User-agent: Lint\nDisallow: /a\n", kToken,
            "/a", true);
        Add("group: longer name is another crawler", "User-agent: Lintrove2\nDisallow: /a\n",
            kToken, "/a", true);
        Add("group: token is no prefix", "User-agent: Lintrove\nDisallow: /a\n", "Lint", "/a",
            true);
        // Groups naming the same crawler, in any letter case, combine their rules even with
        // another group between them; that other group keeps its own rules.
        const QByteArray split = "User-agent: Lintrove\nDisallow: /a\n\n"
                                 "User-agent: other\nDisallow: /b\n\n"
                                 "user-agent: lintrove\nDisallow: /c\n";
        Add("group: combined, first", split, kToken, "/a", false);
        Add("group: combined, second", split, kToken, "/c", false);
        Add("group: combined, not the others", split, kToken, "/b", true);
        const QByteArray stars = "User-agent: *\nDisallow: /a\n\n"
                                 "User-agent: other\nDisallow: /b\n\n"
                                 "User-agent: *\nDisallow: /c\n";
        Add("group: star groups combined, first", stars, kToken, "/a", false);
        Add("group: star groups combined, second", stars, kToken, "/c", false);
        Add("group: several agents, one group",
            "User-agent: a\nUser-agent: Lintrove\nDisallow: /x\n", kToken, "/x", false);
        // Blank and comment lines between User-agent lines keep them in one agent list.
        Add("group: blank and comment lines keep agents together",
            "User-agent: a\n\n# note\nUser-agent: Lintrove\nDisallow: /x\n", kToken, "/x", false);
        Add("group: sitemap keeps agents together",
            "User-agent: a\nSitemap: http://h/s.xml\nUser-agent: Lintrove\nDisallow: /x\n", "a",
            "/x", false);
        Add("group: sitemap does not end a group",
            "User-agent: Lintrove\nDisallow: /a\nSitemap: http://h/s.xml\nDisallow: /b\n", kToken,
            "/b", false);
        // A User-agent line after rules starts a new group, so /b belongs to the other crawler.
        Add("group: agent after rules starts a new group",
            "User-agent: Lintrove\nDisallow: /a\nUser-agent: other\nDisallow: /b\n", kToken, "/b",
            true);
        // Rules before the first User-agent line belong to no group.
        Add("group: rules before any agent ignored", "Disallow: /a\nUser-agent: *\nDisallow: /b\n",
            kToken, "/a", true);
        Add("group: neither named nor star", "User-agent: other\nDisallow: /\n", kToken, "/x",
            true);
        Add("group: star and name in one group",
            "User-agent: *\nUser-agent: Lintrove\nDisallow: /x\n", kToken, "/x", false);
        // With an empty crawler token, neither an empty User-agent value nor "/" counts as a
        // matching name, so /a stays open. The next row shows that the star group applies instead.
        Add("group: empty token names nothing",
            "User-agent:\nDisallow: /a\nUser-agent: /\nDisallow: /b\nUser-agent: *\nDisallow: /c\n",
            "", "/a", true);
        Add("group: empty token takes the star group",
            "User-agent: /\nDisallow: /b\nUser-agent: *\nDisallow: /c\n", "", "/c", false);
        // Only a bare "*" marks the star group; "*bot" names some other crawler, so no group
        // applies and everything is open.
        Add("group: star with a name glued is no star", "User-agent: *bot\nDisallow: /a\n", kToken,
            "/a", true);

        // Lines.
        Add("lines: byte order mark", "\xEF\xBB\xBFUser-agent: *\nDisallow: /a\n", kToken, "/a",
            false);
        // CR LF and a lone CR both end lines.
        Add("lines: CR LF", "User-agent: *\r\nDisallow: /a\r\nDisallow: /b\r\n", kToken, "/b",
            false);
        Add("lines: CR only", "User-agent: *\rDisallow: /a\rDisallow: /b\r", kToken, "/b", false);
        Add("lines: no final line end", "User-agent: *\nDisallow: /a", kToken, "/a", false);
        Add("lines: comment after a value", Everyone("Disallow: /a # not /b\n"), kToken, "/a",
            false);
        // '#' starts a comment even inside a value, so the pattern is "/b" and it shuts /bx.
        Add("lines: comment ends the pattern", Everyone("Disallow: /b#c\n"), kToken, "/bx", false);
        Add("lines: comment after the agent", "User-agent: Lintrove # us\nDisallow: /a\n", kToken,
            "/a", false);
        Add("lines: commented-out rule", Everyone("# Disallow: /a\n"), kToken, "/a", true);
        // Keys match in any letter case, and blanks and tabs around the key and the value are
        // trimmed.
        Add("lines: keys in any case, blanks around",
            "  USER-AGENT  :  Lintrove  \n\tdisALLOW\t:\t/a\t\n", kToken, "/a", false);
        // Lines that are not rules are skipped without ending the group, so the last line still
        // applies.
        Add("lines: garbage skipped, group kept",
            Everyone("this is no rule\nDisallow /nocolon\n:\n: /x\nDisallow: /a\n"), kToken, "/a",
            false);
        Add("lines: line without colon is no rule", Everyone("Disallow /nocolon\n"), kToken,
            "/nocolon", true);
        // A pattern must start with '/' or '*', so "a" is dropped and does not shut /a.
        Add("lines: pattern not starting with slash or star", Everyone("Disallow: a\n"), kToken,
            "/a", true);
        Add("lines: crawl-delay does not end the group",
            Everyone("Disallow: /a\nCrawl-delay: 1\nDisallow: /b\n"), kToken, "/b", false);
        // An empty file has no groups and allows everything.
        Add("lines: empty file", "", kToken, "/a", true);
    }

    void isAllowed()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, token);
        QFETCH(QString, path);
        // QTEST compares the result with the current row's "allowed" column.
        QTEST(TRobotsTxt::Parse(body, token).IsAllowed(path), "allowed");
    }

    // Neither fixed answer has a crawl delay, which is given as -1. DisallowAll shuts even a path
    // that does not start with '/', yet still allows /robots.txt.
    void fixedAnswers()
    {
        const TRobotsTxt all = TRobotsTxt::AllowAll();
        QVERIFY(all.IsAllowed("/"));
        QVERIFY(all.IsAllowed("/a/b.php?x=1"));
        QCOMPARE(all.CrawlDelayMs(), qint64(-1));

        const TRobotsTxt none = TRobotsTxt::DisallowAll();
        QVERIFY(!none.IsAllowed("/"));
        QVERIFY(!none.IsAllowed("/a/b.php?x=1"));
        QVERIFY(!none.IsAllowed("?x=1"));
        QVERIFY(none.IsAllowed("/robots.txt"));
        QCOMPARE(none.CrawlDelayMs(), qint64(-1));
    }

    // Only the first MaxBodySize octets are read. A rule line ending at the limit is kept, a line
    // across the limit is dropped whole, and everything after it is ignored.
    void sizeCut_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("allowed");
        const qsizetype max = TRobotsTxt::MaxBodySize;
        const QByteArray kept = "Disallow: /kept";
        const QByteArray cut = "Disallow: /straddle";

        // kept starts max - kept.size() octets in, so its last octet is the last one read and its
        // '\n' is the first one past the limit. /before is read, /after is not.
        QTest::newRow("rule before the cut") << PlacedLine(max - kept.size(), kept) << "/before"
                                             << false;
        QTest::newRow("rule after the cut") << PlacedLine(max - kept.size(), kept) << "/after"
                                            << true;
        QTest::newRow("line ending at the cut") << PlacedLine(max - kept.size(), kept) << "/kept"
                                                << false;
        // Starting one octet earlier with a '\r' appended, the CR is the last octet read and the
        // rule still counts.
        QTest::newRow("line ending at the cut, CR LF")
            << PlacedLine(max - kept.size() - 1, kept + '\r') << "/kept" << false;
        // Kept as "Disallow: /s" it would shut every path starting with /s.
        QTest::newRow("line across the cut, shortened") << PlacedLine(max - 12, cut) << "/something"
                                                         << true;
        // max - 12 puts exactly "Disallow: /s", 12 octets, inside the limit. The whole line is
        // dropped, so even /straddle stays open.
        QTest::newRow("line across the cut, whole") << PlacedLine(max - 12, cut) << "/straddle"
                                                    << true;
        // At 40 octets under the limit, the line end and the 17 octets of "Disallow: /after\n"
        // both fit, since max - 40 + 1 + 17 = max - 22.
        QTest::newRow("just under the limit") << PlacedLine(max - kept.size() - 40, kept)
                                              << "/after" << false;
    }

    void sizeCut()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, path);
        QTEST(TRobotsTxt::Parse(body, kToken).IsAllowed(path), "allowed");
    }

    // The pattern "/", then 40 "*a", then a final piece, is tried against a path of 20000 octets.
    // A backtracking matcher such as TRuleByRule::Match would retry a huge number of placements,
    // so these rows finish quickly only if the parser's matcher does not work that way.
    void wildcardsStayLinear_data()
    {
        QTest::addColumn<QByteArray>("pattern");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("allowed");
        QByteArray stars = "/";
        for (int i = 0; i < 40; ++i)
            stars += "*a";
        const QString as = '/' + QString(20000, u'a');
        QTest::newRow("no final literal anywhere") << stars + "*b" << as << true;
        QTest::newRow("final literal at the end") << stars + "*b" << as + 'b' << false;
        // The anchored final "b" must be the path's last octet, but "bc" ends in 'c'.
        QTest::newRow("anchored, wrong end") << stars + "*b$" << as + "bc" << true;
        QTest::newRow("anchored, right end") << stars + "$" << as << false;
        // Each "*a" needs an 'a' of its own, so 39 of them cannot meet the pattern's 40.
        QTest::newRow("too few literals") << stars + "$" << '/' + QString(39, u'a') << true;
    }

    void wildcardsStayLinear()
    {
        QFETCH(QByteArray, pattern);
        QFETCH(QString, path);
        QTEST(TRobotsTxt::Parse(Everyone("Disallow: " + pattern + '\n'), kToken).IsAllowed(path),
              "allowed");
    }

    // Among many rules, the one that decides is found wherever it is filed: under a rare piece of
    // its literals, a common one, a percent-encoded one, or none.
    void manyRules_data()
    {
        QTest::addColumn<QByteArray>("rules");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("allowed");
        QByteArray filler;
        for (int i = 0; i < 3000; ++i)
            filler += "Disallow: /*.html?id=" + QByteArray::number(i) + "$\nAllow: /*/x" + QByteArray::number(i) + "/\n";
        const auto add = [&](const char* name, const QByteArray& rules, const QString& path, bool allowed) {
            QTest::newRow(name) << filler + rules << path << allowed;
        };
        // "/a/x17/b" matches only the Allow for 17; in it "/x1" is followed by '7', not '/'.
        add("filler alone decides", "", "/a/x17/b", true);
        add("filler, anchored", "", "/p.html?id=2999", false);
        // The trailing '&' breaks the anchor of the id=2999 rule.
        add("filler, anchored, longer path", "", "/p.html?id=2999&", true);
        add("rare literal", "Disallow: /*secret*\n", "/a/b/topsecret.html", false);
        add("literal only in the first piece", "Disallow: /private\n", "/private/x17/", false);
        add("longer rule filed elsewhere wins", "Disallow: /a/\nAllow: /a/*.pdf\n", "/a/x.pdf", true);
        // Both patterns count 1 + 4 + 1 = 6; when both match, the tie goes to Allow.
        add("tie between rules filed apart", "Disallow: /*q=zz\nAllow: /*w=yy\n", "/w=yyq=zz", true);
        add("tie, the disallow only", "Disallow: /*q=zz\nAllow: /*w=yy\n", "/q=zz", false);
        add("raw path, encoded rule", "Disallow: /%E3%83%84/\n", QStringLiteral("/ツ/a"), false);
        add("encoded path, raw rule", "Disallow: /*/\xE3\x83\x84$\n", "/a/%e3%83%84", false);
        add("decoded unreserved", "Disallow: /*%62%61%7A*\n", "/foo/baz/", false);
        add("rule of wildcards only", "Disallow: *\n", "/anything", false);
        // "*$" counts 2 and "/ok" counts 3, so the longer allow wins over a pattern that matches
        // everything.
        add("rule of wildcards only, anchored", "Disallow: *$\nAllow: /ok\n", "/ok", true);
        add("short literal", "Disallow: /*q\n", "/xq", false);
        add("one octet after the slash", "Disallow: /z\n", "/zebra", false);
        add("literal longer than the path", "Disallow: /*abcdefgh\n", "/abcdefg", true);
    }

    void manyRules()
    {
        QFETCH(QByteArray, rules);
        QFETCH(QString, path);
        QTEST(TRobotsTxt::Parse(Everyone(rules), kToken).IsAllowed(path), "allowed");
    }

    // Random files of rules and random paths over a few octets that overlap in every way (shared
    // pieces, percent-encoded forms, wildcards, anchors): the answer is the rule-by-rule reading's.
    void agreesWithRuleByRule()
    {
        // The pieces overlap on purpose: "a", "b" and "ab", the raw and encoded forms of 'a' and
        // of a three-octet character, and a raw and an encoded star. "*" is listed twice so stars
        // come up more often.
        static const char* const kPatternPieces[] = {"/", "a", "b", "ab", "%61", ".h", "?x=1", "*", "*", "\xE3\x83\x84", "%2a"};
        static const char* const kPathPieces[] = {"/", "a", "b", "%61", ".h", "?x=1", "\xE3\x83\x84", "%E3%83%84", "*"};
        // A fixed seed makes every run build the same 300 files, so a failure reproduces.
        QRandomGenerator random(9309);
        for (int round = 0; round < 300; ++round) {
            QByteArray body = "User-agent: *\n";
            TRuleByRule reference;
            // bounded's upper limit is exclusive, so each file has 1 to 59 rules. In the lines
            // below, each pattern gets 0 to 5 pieces and each path 0 to 7, and one pattern in four
            // starts with '*' and one in four is anchored.
            const int rules = int(random.bounded(1, 60));
            for (int r = 0; r < rules; ++r) {
                QByteArray pattern = random.bounded(4) == 0 ? "*" : "/";
                const int pieces = int(random.bounded(0, 6));
                for (int k = 0; k < pieces; ++k)
                    pattern += kPatternPieces[random.bounded(int(std::size(kPatternPieces)))];
                if (random.bounded(4) == 0)
                    pattern += '$';
                const bool allow = random.bounded(2) == 0;
                body += (allow ? "Allow: " : "Disallow: ") + pattern + '\n';
                reference.Add(allow, pattern);
            }
            const TRobotsTxt robots = TRobotsTxt::Parse(body, kToken);
            for (int p = 0; p < 20; ++p) {
                QByteArray path = "/";
                const int pieces = int(random.bounded(0, 8));
                for (int k = 0; k < pieces; ++k)
                    path += kPathPieces[random.bounded(int(std::size(kPathPieces)))];
                const QString text = QString::fromUtf8(path);
                // The failure message carries the path and the whole file, so the case can be
                // replayed.
                if (robots.IsAllowed(text) != reference.IsAllowed(text))
                    QFAIL(qPrintable(QStringLiteral("%1\nwith\n%2").arg(text, QString::fromUtf8(body))));
            }
        }
    }

    // Values are seconds, turned into milliseconds and rounded to the nearest one: 1.0005 gives
    // 1001 and 1.0004 gives 1000. Only digits with at most one point are read. Signs, exponents,
    // commas, units or an empty value give -1, and values beyond the int range are capped at
    // INT_MAX.
    void crawlDelay_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("token");
        QTest::addColumn<qint64>("ms");

        const auto row = [](const char* name, const QByteArray& value, qint64 ms) {
            QTest::newRow(name) << Everyone("Crawl-delay: " + value + '\n') << kToken << ms;
        };
        row("integer", "10", 10000);
        row("zero", "0", 0);
        row("decimal", "0.5", 500);
        row("no integer part", ".25", 250);
        row("no fraction digits", "2.", 2000);
        row("rounded up", "1.0005", 1001);
        row("rounded down", "1.0004", 1000);
        row("capped", "99999999999999999999", INT_MAX);
        row("negative", "-1", -1);
        row("plus sign", "+1", -1);
        row("word", "abc", -1);
        row("exponent", "1e3", -1);
        row("comma", "1,5", -1);
        row("unit", "10s", -1);
        row("two points", "1.2.3", -1);
        row("point only", ".", -1);
        row("empty", "", -1);
        QTest::newRow("none") << Everyone("Disallow: /a\n") << kToken << qint64(-1);

        // The combined groups for the crawler give 2 and 3 seconds and an unreadable "x"; the
        // largest readable value, 3000 ms, is taken.
        const QByteArray groups = "User-agent: a\nCrawl-delay: 5\n\n"
                                  "User-agent: Lintrove\nCrawl-delay: 2\n\n"
                                  "User-agent: *\nCrawl-delay: 7\n\n"
                                  "User-agent: lintrove\nCrawl-delay: 3\nCrawl-delay: x\n";
        QTest::newRow("per group: other crawler") << groups << "a" << qint64(5000);
        QTest::newRow("per group: combined take the largest") << groups << kToken << qint64(3000);
        // A crawler with no group of its own takes the star group's 7 seconds.
        QTest::newRow("per group: star fallback") << groups << "b" << qint64(7000);
        QTest::newRow("per group: none chosen") << QByteArray("User-agent: a\nCrawl-delay: 5\n")
                                                << kToken << qint64(-1);
        // A Crawl-delay line before any User-agent line belongs to no group.
        QTest::newRow("per group: before any agent")
            << QByteArray("Crawl-delay: 5\nUser-agent: *\n") << kToken << qint64(-1);
    }

    void crawlDelay()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, token);
        QTEST(TRobotsTxt::Parse(body, token).CrawlDelayMs(), "ms");
    }

    // The token is the first run of characters after any leading blanks, up to '/' or a blank.
    // Only the first product in the string counts.
    void productToken_data()
    {
        QTest::addColumn<QString>("userAgent");
        QTest::addColumn<QString>("token");
        QTest::newRow("name and version") << "Lintrove/1.0" << "Lintrove";
        QTest::newRow("name only") << "Lintrove" << "Lintrove";
        QTest::newRow("blank before version") << "Lintrove 1.0 (+http://h/)" << "Lintrove";
        QTest::newRow("leading blanks") << "  Lintrove/1.0" << "Lintrove";
        QTest::newRow("first product counts") << "Mozilla/5.0 (compatible; Lintrove/1.0)"
                                              << "Mozilla";
        QTest::newRow("empty") << "" << "";
    }

    void productToken()
    {
        QFETCH(QString, userAgent);
        QTEST(TRobotsTxt::ProductToken(userAgent), "token");
    }

    // Escapes of unreserved characters are decoded, while other escapes keep their hex,
    // upper-cased. Octets outside printable ASCII, blanks, controls, '*' and '$' are encoded, and
    // a '%' without two hex digits becomes %25. '?', '&', '=' and '/' stay as they are.
    void normalizePath_data()
    {
        QTest::addColumn<QByteArray>("octets");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("unreserved decoded") << QByteArray("/%7e%41%2D%5f%2E")
                                            << QByteArray("/~A-_.");
        QTest::newRow("reserved upper-cased") << QByteArray("/a%2fb%3f") << QByteArray("/a%2Fb%3F");
        QTest::newRow("non-ASCII octets") << QByteArray("/\xE3\x83\x84")
                                          << QByteArray("/%E3%83%84");
        QTest::newRow("encoded non-ASCII kept") << QByteArray("/%e3%83%84")
                                                << QByteArray("/%E3%83%84");
        QTest::newRow("blank and control") << QByteArray("/a b\t") << QByteArray("/a%20b%09");
        QTest::newRow("wildcard characters") << QByteArray("/*$") << QByteArray("/%2A%24");
        QTest::newRow("lone percent") << QByteArray("/a%") << QByteArray("/a%25");
        // Only the '%' is encoded; the lone hex digit after it stays, giving "%254".
        QTest::newRow("one hex digit") << QByteArray("/a%4") << QByteArray("/a%254");
        QTest::newRow("no hex digits") << QByteArray("/a%zz") << QByteArray("/a%25zz");
        QTest::newRow("query untouched") << QByteArray("/p?q=1&r=/s") << QByteArray("/p?q=1&r=/s");
    }

    void normalizePath()
    {
        QFETCH(QByteArray, octets);
        QTEST(TRobotsTxt::NormalizePath(octets), "expected");
    }
};

QTEST_GUILESS_MAIN(TstRobots)
#include "tst_robots.moc"
