// Titles and links of a page: which links become rows, in which form, with which priority.
#include "crawl/THarvester.h"
#include "crawl/TUrlTable.h"

#include <QtTest>

namespace {

// Harvests html as the page at pageUrl (row 0) of a site whose start URL is startUrl.
TUrlTable harvest(const QString& html, const QString& pageUrl = QStringLiteral("http://h/a/b/c.html"),
                  const QString& startUrl = QStringLiteral("http://h/"), int childPriority = 9)
{
    TUrlTable table;
    table.Append(pageUrl, 10);
    THarvester harvester{TIdURI(startUrl)};
    harvester.HarvestText(html, 0, childPriority, table);
    return table;
}

QStringList newUrls(const TUrlTable& table)
{
    QStringList urls;
    for (qsizetype i = 1; i < table.Count(); ++i)
        urls << table.URL(i);
    return urls;
}

} // namespace

class TestHarvester : public QObject {
    Q_OBJECT
private slots:
    void title_data();
    void title();
    void links_data();
    void links();
    void extensionTest_data();
    void extensionTest();
    void priorityOfNewRows();
    void urlTableLookup_data();
    void urlTableLookup();
    void longUrlsAreNotAdded();
    void scope_data();
    void scope();
    void patternLimit_data();
    void patternLimit();
    void stopBetweenLinks();
    void pagesOfOneDirectoryShareTheirLinks();
    void pageSignals_data();
    void pageSignals();
};

void TestHarvester::title_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("title");
    QTest::newRow("plain") << "<html><title>Home</title></html>" << "Home";
    QTest::newRow("upper-case tags") << "<TITLE>Up</TiTlE>" << "Up";
    QTest::newRow("last of two wins") << "<title>One</title><svg><title>Two</title></svg>" << "Two";
    QTest::newRow("only inside a comment") << "<!-- <title>Hidden</title> -->" << "";
    QTest::newRow("comment over lines hides it") << "<!--\r\n<title>Hidden</title>\r\n-->" << "";
    QTest::newRow("tag with attributes") << "<title lang=\"ja\">X</title>" << "";
    QTest::newRow("over several lines keeps breaks and blanks")
        << "<title>\r\n  Two lines \r\nhere </title>" << "\r\n  Two lines \r\nhere ";
    QTest::newRow("character references decoded") << "<title>会社概要 &amp; 沿革 &#x2460;</title>"
                                                   << QStringLiteral("会社概要 & 沿革 \u2460");
    QTest::newRow("a legacy name run on into a letter stays") << "<title>&copyright &copy 2</title>"
                                                             << QStringLiteral("&copyright \u00A9 2");
    QTest::newRow("cut after 1,024 characters") << QStringLiteral("<title>%1</title>").arg(QString(3000, u'x'))
                                               << QString(1024, u'x') + QChar(0x2026);
    QTest::newRow("1,024 characters kept whole") << QStringLiteral("<title>%1</title>").arg(QString(1024, u'y'))
                                                << QString(1024, u'y');
    QTest::newRow("no title") << "<p>none</p>" << "";
    QTest::newRow("unclosed opener of a comment stays")
        << "<!-- open <title>Seen</title>" << "Seen";
    QTest::newRow("japanese") << QStringLiteral("<title>会社概要～沿革</title>") << QStringLiteral("会社概要～沿革");
}

void TestHarvester::title()
{
    QFETCH(QString, html);
    QFETCH(QString, title);
    QCOMPARE(harvest(html).Title(0), title);
}

void TestHarvester::links_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("startUrl");
    QTest::addColumn<QStringList>("urls");
    // The page is http://h/a/b/c.html, or the same path on the start URL's scheme and port.
    const QString h = QStringLiteral("http://h/");
    QTest::newRow("relative, root-relative, absolute")
        << "<a href=\"x.html\">1</a><A HREF='/y/'>2</A><a href=\"http://h/z.php?q=1#f\">3</a>" << h
        << QStringList{"http://h/a/b/x.html", "http://h/y/", "http://h/z.php?q=1"};
    QTest::newRow("inside comments, also over lines")
        << "<!-- <a href=\"c1.html\"> -->\r\n<!--\r\n<a href=\"c2.html\">\r\n--><a href=\"ok.html\">" << h
        << QStringList{"http://h/a/b/ok.html"};
    QTest::newRow("mail, script and telephone links") << "<a href=\"mailto:a@h\"><a href=\"javascript:void(0)\">"
        "<a href=\"tel:123\"><a href=\"http://h/a:b\">" << h << QStringList{};
    QTest::newRow("abbr runs to the next href")
        << "<abbr title=\"t\">x</abbr><link href=\"s.css\"><abbr>y</abbr><link href=\"p.html\">" << h
        << QStringList{"http://h/a/b/p.html"};
    QTest::newRow("anchor without href then one with")
        << "<a name=\"top\">t</a> text <a href=\"n.html\">n</a>" << h << QStringList{"http://h/a/b/n.html"};
    QTest::newRow("unquoted, spaced equals, empty quotes")
        << "<a href=u.html>u</a><a href = \"s.html\">s</a><a href=\"\">e</a>" << h << QStringList{};
    QTest::newRow("apostrophe inside double quotes ends the value")
        << "<a href=\"it's.html\">x</a>" << h << QStringList{"http://h/a/b/it"};
    QTest::newRow("blanks around a value are ignored")
        << "<a href=\" \t page.html \">x</a><a href=\"  \">y</a>" << h << QStringList{"http://h/a/b/page.html"};
    QTest::newRow("other hosts and sub-domains dropped, host case folded")
        << "<a href=\"http://other/x.html\"><a href=\"http://www.h/y.html\"><a href=\"http://H/z.html\">" << h
        << QStringList{"http://H/z.html"};
    QTest::newRow("http link on an https site is aligned")
        << "<a href=\"http://h/p.html\"><a href=\"HTTPS://h/q.html\">" << "https://h/"
        << QStringList{"https://h/p.html", "https://h/q.html"};
    QTest::newRow("case variants and repeats are one row")
        << "<a href=\"/A.html\"><a href=\"/a.html\"><a href=\"/A.html\">" << h << QStringList{"http://h/A.html"};
    QTest::newRow("the page itself and two forms of one page")
        << "<a href=\"c.html\"><a href=\"/d/\"><a href=\"/d/index.html\">" << h
        << QStringList{"http://h/d/", "http://h/d/index.html"};
    QTest::newRow("port is part of the site")
        << "<a href=\"http://h:8080/x.html\"><a href=\"y.html\"><a href=\"http://h/z.html\">" << "http://h:8080/"
        << QStringList{"http://h:8080/x.html", "http://h:8080/a/b/y.html"};
    QTest::newRow("default port counts as none")
        << "<a href=\"http://h:80/x.html\"><a href=\"http://h/y.html\">" << "http://h/"
        << QStringList{"http://h/x.html", "http://h/y.html"};
    QTest::newRow("references in a value decoded before resolving")
        << "<a href=\"list.php?a=1&amp;b=2\"><a href=\"q.php?a=1&copy=2\"><a href=\"&#x2F;r.html\">" << h
        << QStringList{"http://h/a/b/list.php?a=1&b=2", "http://h/a/b/q.php?a=1&copy=2", "http://h/r.html"};
    QTest::newRow("a network-path link names its own host")
        << "<a href=\"//cdn.example.com/x.html\"><a href=\"//h/y.html\"><a href=\"//h:8080/z.html\">" << h
        << QStringList{"http://h/y.html"};
    QTest::newRow("a network-path link takes the page's scheme")
        << "<a href=\"//h/y.html\">" << "https://h/" << QStringList{"https://h/y.html"};
    QTest::newRow("fragments of one page are one row; a \"#\" before a \"?\" or a \":\" stays")
        << "<a href=\"p.html#1\"><a href=\"p.html#2\"><a href=\"p.html\"><a href=\"p.html#x.html?y\">"
           "<a href=\"p.html#q://h/x.html\"><a href=\"d\\e.html#1\"><a href=\"d\\e.html#x:y\"><a href=\"#top\">"
        << h
        << QStringList{"http://h/a/b/p.html", "http://h/a/b/p.html#x.html?y", "http://h/x.html",
                       "http://h/a/b/d/e.html", "http://h/a/b/d%5Ce.html"};
    QTest::newRow("mixed-case attribute over lines")
        << "<a\r\n class=\"x\"\r\n HrEf=\"multi.html\"\r\n>m</a>" << h << QStringList{"http://h/a/b/multi.html"};
}

void TestHarvester::links()
{
    QFETCH(QString, html);
    QFETCH(QString, startUrl);
    QFETCH(QStringList, urls);
    const QString page = startUrl + QStringLiteral("a/b/c.html");
    QCOMPARE(newUrls(harvest(html, page, startUrl)), urls);
}

void TestHarvester::extensionTest_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("followed");
    for (const char* ok : {"page.html", "run.cgi", "t.pl", "q.php", "s.shtml", "list.php?page=2", "about",
                           "dir/", "x.y/"})
        QTest::newRow(ok) << QString::fromLatin1(ok) << true;
    for (const char* no : {"y.htm", "Z.HTML", "a.jsp", "f.pdf", "s.css", "i.jpg", "x.php5"})
        QTest::newRow(no) << QString::fromLatin1(no) << false;
}

void TestHarvester::extensionTest()
{
    QFETCH(QString, link);
    QFETCH(bool, followed);
    const TUrlTable table = harvest(QStringLiteral("<a href=\"%1\">x</a>").arg(link));
    QCOMPARE(table.Count() == 2, followed);
}

void TestHarvester::priorityOfNewRows()
{
    TUrlTable table;
    table.Append(QStringLiteral("http://h/"), 10);
    THarvester harvester{TIdURI(QStringLiteral("http://h/"))};
    harvester.HarvestText(QStringLiteral("<a href=\"a.html\">"), 0, 9, table);
    harvester.HarvestText(QStringLiteral("<a href=\"b.html\">"), 1, 1, table);
    QCOMPARE(table.Priority(1), 9);
    QCOMPARE(table.Priority(2), 1);
    QVERIFY(table.GMT(2).isEmpty() && table.Title(2).isEmpty());
    // Depth and referrer: the row whose page first linked to it.
    QCOMPARE(table.Depth(1), 1);
    QCOMPARE(table.Referrer(1), qsizetype(0));
    QCOMPARE(table.Depth(2), 2);
    QCOMPARE(table.Referrer(2), qsizetype(1));
}

void TestHarvester::urlTableLookup_data()
{
    QTest::addColumn<QString>("probe");
    QTest::addColumn<int>("row");
    QTest::newRow("exact") << "http://h/Ä/Page.html" << 1;
    QTest::newRow("ascii case") << "HTTP://H/Ä/PAGE.HTML" << 1;
    QTest::newRow("unicode case") << "http://h/ä/page.html" << 1;
    QTest::newRow("trailing slash differs") << "http://h/Ä/Page.html/" << -1;
    QTest::newRow("first row") << "http://h/" << 0;
}

void TestHarvester::urlTableLookup()
{
    QFETCH(QString, probe);
    QFETCH(int, row);
    TUrlTable table;
    table.Append(QStringLiteral("http://h/"), 10);
    table.Append(QStringLiteral("http://h/Ä/Page.html"), 9);
    QCOMPARE(table.IndexOf(probe), qsizetype(row));
}

void TestHarvester::longUrlsAreNotAdded()
{
    // The protocol cannot list a URL over 2,048 characters: it is neither added nor fetched, and
    // the harvester says so. A link that makes itself longer on every page ends there.
    const QString base = QStringLiteral("http://h/");
    const QString fits = base + QString(2048 - base.size() - 5, u'a') + QStringLiteral(".html");
    const QString over = base + QString(2048 - base.size() - 4, u'b') + QStringLiteral(".html");
    QCOMPARE(fits.size(), 2048);
    QCOMPARE(over.size(), 2049);
    TUrlTable table;
    table.Append(base, 10);
    THarvester harvester{TIdURI(base)};
    QStringList reported;
    harvester.OnTooLong = [&](const QString& url, qsizetype referrer, int depth) {
        QCOMPARE(referrer, qsizetype(0));
        QCOMPARE(depth, 1);
        reported << url;
    };
    harvester.HarvestText(QStringLiteral("<a href=\"%1\"><a href=\"%2\">").arg(fits, over), 0, 9, table);
    QCOMPARE(newUrls(table), QStringList{fits});
    QCOMPARE(reported, QStringList{over});
}

void TestHarvester::scope_data()
{
    QTest::addColumn<int>("maxDepth");
    QTest::addColumn<QStringList>("include");
    QTest::addColumn<QStringList>("exclude");
    QTest::addColumn<QStringList>("urls");
    QTest::newRow("no limits") << -1 << QStringList() << QStringList()
                               << QStringList{"http://h/blog/1.html", "http://h/Blog/2.html", "http://h/cal.php?m=2",
                                              "http://h/shop/a.html"};
    QTest::newRow("depth 0 adds nothing") << 0 << QStringList() << QStringList() << QStringList();
    QTest::newRow("include is case-sensitive") << -1 << QStringList{"/blog/"} << QStringList()
                                               << QStringList{"http://h/blog/1.html"};
    QTest::newRow("(?i) makes it caseless") << -1 << QStringList{"(?i)/blog/"} << QStringList()
                                            << QStringList{"http://h/blog/1.html", "http://h/Blog/2.html"};
    QTest::newRow("any include will do") << -1 << QStringList{"/blog/", "shop"} << QStringList()
                                         << QStringList{"http://h/blog/1.html", "http://h/shop/a.html"};
    QTest::newRow("exclude wins") << -1 << QStringList{"(?i)blog|cal"} << QStringList{"\\?m=\\d+$", "2\\.html"}
                                  << QStringList{"http://h/blog/1.html"};
    QTest::newRow("anchored to the absolute URL") << -1 << QStringList{"^http://h/shop/"} << QStringList()
                                                  << QStringList{"http://h/shop/a.html"};
}

void TestHarvester::scope()
{
    QFETCH(int, maxDepth);
    QFETCH(QStringList, include);
    QFETCH(QStringList, exclude);
    QFETCH(QStringList, urls);
    TUrlTable table;
    table.Append(QStringLiteral("http://h/"), 10);
    THarvester::TScope scope;
    scope.MaxDepth = maxDepth;
    scope.Include = include;
    scope.Exclude = exclude;
    THarvester harvester(TIdURI(QStringLiteral("http://h/")), scope, QStringLiteral("Lintrove"));
    harvester.HarvestText(QStringLiteral("<a href=\"/blog/1.html\"><a href=\"/Blog/2.html\"><a href=\"/cal.php?m=2\">"
                                         "<a href=\"/shop/a.html\">"),
                          0, 9, table);
    QCOMPARE(newUrls(table), urls);
}

// A scope pattern that gives up on a URL (runaway backtracking) never lets it in, and says so once.
void TestHarvester::patternLimit_data()
{
    QTest::addColumn<QStringList>("include");
    QTest::addColumn<QStringList>("exclude");
    QTest::addColumn<QString>("preset"); // a row already in the table
    QTest::addColumn<QStringList>("urls");
    QTest::addColumn<QStringList>("told");
    const QString pattern = QStringLiteral("(\\w+/?)+logout");
    const QString heavy = QStringLiteral("http://h/aaaaaaaaaaaaaaaaaaaaaaaa-/blogout");
    QTest::newRow("exclude leaves it out") << QStringList() << QStringList{pattern} << QString()
                                           << QStringList{"http://h/ok.html"}
                                           << QStringList{"exclude " + pattern + " " + heavy};
    QTest::newRow("include does not let it in") << QStringList{pattern} << QStringList() << QString()
                                                << QStringList{"http://h/b/logout"}
                                                << QStringList{"include " + pattern + " " + heavy};
    QTest::newRow("another include lets it in") << QStringList{pattern, "blogout"} << QStringList() << QString()
                                                << QStringList{heavy, "http://h/b/logout"} << QStringList();
    QTest::newRow("a row already there is not tested") << QStringList() << QStringList{pattern} << heavy
                                                       << QStringList{heavy, "http://h/ok.html"} << QStringList();
}

void TestHarvester::patternLimit()
{
    QFETCH(QStringList, include);
    QFETCH(QStringList, exclude);
    QFETCH(QString, preset);
    QFETCH(QStringList, urls);
    QFETCH(QStringList, told);
    TUrlTable table;
    table.Append(QStringLiteral("http://h/"), 10);
    if (!preset.isEmpty())
        table.Append(preset, 9, 1, 0);
    THarvester::TScope scope;
    scope.Include = include;
    scope.Exclude = exclude;
    THarvester harvester(TIdURI(QStringLiteral("http://h/")), scope, QStringLiteral("Lintrove"));
    QStringList said;
    harvester.OnPatternLimit = [&](const QString& pattern, bool isExclude, const QString& url, qsizetype referrer) {
        QCOMPARE(referrer, qsizetype(0));
        said << QStringLiteral("%1 %2 %3").arg(isExclude ? "exclude" : "include", pattern, url);
    };
    harvester.HarvestText(QStringLiteral("<a href=\"/aaaaaaaaaaaaaaaaaaaaaaaa-/blogout\"><a href=\"/b/logout\">"
                                         "<a href=\"/aaaaaaaaaaaaaaaaaaaaaaaa-/blogout\"><a href=\"/ok.html\">"),
                          0, 9, table);
    QCOMPARE(newUrls(table), urls);
    QCOMPARE(said, told);
}

void TestHarvester::stopBetweenLinks()
{
    TUrlTable table;
    table.Append(QStringLiteral("http://h/"), 10);
    THarvester harvester{TIdURI(QStringLiteral("http://h/"))};
    int asked = 0;
    harvester.Stopping = [&] { return ++asked > 2; };
    harvester.HarvestText(QStringLiteral("<title>T</title><a href=\"1.html\"><a href=\"2.html\"><a href=\"3.html\">"
                                         "<a href=\"4.html\">"),
                          0, 9, table);
    QCOMPARE(newUrls(table), (QStringList{"http://h/1.html", "http://h/2.html"}));
    QCOMPARE(table.Title(0), u"T"_qs); // the title is kept
}

void TestHarvester::pagesOfOneDirectoryShareTheirLinks()
{
    // One harvester reads page after page and keeps what the links of a directory resolved to:
    // every page still gets what a harvester that never saw another page gives it, also where
    // a link leads to the page's own document, another directory or another encoding.
    const QString html = QStringLiteral("<a href=\"y.html#1\"><a href=\"?q=1\"><a href=\"#top\"><a href=\"/r.html\">"
                                        "<a href=\"../t/\"><a href=\"s.php?k=\u3042\"><a href=\"y.html#2\">");
    const struct {
        const char* url;
        TDecoding decoding;
    } pages[] = {
        {"http://h/a/x.html", TDecoding::OwnUtf8},  {"http://h/a/w.html", TDecoding::OwnUtf8},
        {"http://h/b/z.html", TDecoding::OwnUtf8},  {"http://h/a/v.html", TDecoding::ShiftJis},
        {"http://h/a/x.html", TDecoding::OwnUtf8},  {"http://h:81/a/x.html", TDecoding::OwnUtf8},
    };
    const TIdURI start(u"http://h/"_qs);
    THarvester shared{start};
    for (const auto& p : pages) {
        const auto links = [&](THarvester& harvester) {
            THarvester::TPage page;
            page.Decoding = p.decoding;
            THarvester::TScan scan;
            QString text = html;
            harvester.ScanPage(text, QString::fromLatin1(p.url), page, scan);
            QStringList urls;
            for (const THarvester::TLink& link : scan.Links)
                urls << link.Url;
            return urls;
        };
        THarvester fresh{start};
        const QStringList expected = links(fresh);
        QCOMPARE(expected.size(), p.url == QByteArray("http://h:81/a/x.html") ? 0 : 6);
        QCOMPARE(links(shared), expected);
    }
}

void TestHarvester::pageSignals_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<bool>("noIndex");
    QTest::addColumn<bool>("noFollow");
    QTest::addColumn<QString>("canonical");
    QTest::addColumn<int>("links");
    QTest::newRow("none") << "<a href=\"x.html\">" << false << false << "" << 1;
    QTest::newRow("noindex") << "<meta name=\"robots\" content=\"noindex\"><a href=\"x.html\">" << true << false << "" << 1;
    QTest::newRow("nofollow, attributes in any order and case")
        << "<META CONTENT='NoFollow' Name=ROBOTS><a href=\"x.html\">" << false << true << "" << 0;
    QTest::newRow("none is both") << "<meta name=robots content=\"none\"><a href=\"x.html\">" << true << true << "" << 0;
    QTest::newRow("list of directives") << "<meta name=\"robots\" content=\"noarchive, noindex , nofollow\">"
                                        << true << true << "" << 0;
    QTest::newRow("our product token") << "<meta name=\"lintrove\" content=\"noindex\">" << true << false << "" << 0;
    QTest::newRow("another crawler's") << "<meta name=\"googlebot\" content=\"noindex\">" << false << false << "" << 0;
    QTest::newRow("inside a comment") << "<!-- <meta name=\"robots\" content=\"noindex\"> -->" << false << false << "" << 0;
    QTest::newRow("canonical, references decoded") << "<link rel=\"canonical\" href=\" /p.php?a=1&amp;b=2 \">"
                                                   << false << false << "/p.php?a=1&b=2" << 0;
    QTest::newRow("first canonical counts, rel is a list")
        << "<link href=\"/a.html\" rel=\"alternate canonical\"><link rel=canonical href=/b.html>" << false << false
        << "/a.html" << 0;
    QTest::newRow("stylesheet is no canonical") << "<link rel=\"stylesheet\" href=\"s.css\">" << false << false << "" << 0;
}

void TestHarvester::pageSignals()
{
    QFETCH(QString, html);
    QFETCH(bool, noIndex);
    QFETCH(bool, noFollow);
    QFETCH(QString, canonical);
    QFETCH(int, links);
    TUrlTable table;
    table.Append(QStringLiteral("http://h/"), 10);
    THarvester harvester(TIdURI(QStringLiteral("http://h/")), THarvester::TScope(), QStringLiteral("Lintrove"));
    THarvester::TPage page;
    page.ReadSignals = true;
    const THarvester::TSignals said = harvester.HarvestPage(html, page, table);
    QCOMPARE(said.NoIndex, noIndex);
    QCOMPARE(said.NoFollow, noFollow);
    QCOMPARE(said.Canonical, canonical);
    QCOMPARE(int(table.Count() - 1), links);
}

QTEST_GUILESS_MAIN(TestHarvester)
#include "tst_harvester.moc"
