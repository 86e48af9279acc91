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
    table.Append(pageUrl, QStringLiteral("10"));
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
    void displayPriority_data();
    void displayPriority();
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
    QTest::newRow("character references stay") << "<title>A &amp; B</title>" << "A &amp; B";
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
    table.Append(QStringLiteral("http://h/"), QStringLiteral("10"));
    THarvester harvester{TIdURI(QStringLiteral("http://h/"))};
    harvester.HarvestText(QStringLiteral("<a href=\"a.html\">"), 0, 9, table);
    harvester.HarvestText(QStringLiteral("<a href=\"b.html\">"), 1, 1, table);
    QCOMPARE(table.Priority(1), QStringLiteral("9"));
    QCOMPARE(table.Priority(2), QStringLiteral("1"));
    QVERIFY(table.GMT(2).isEmpty() && table.Title(2).isEmpty());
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
    table.Append(QStringLiteral("http://h/"), QStringLiteral("10"));
    table.Append(QStringLiteral("http://h/Ä/Page.html"), QStringLiteral("9"));
    QCOMPARE(table.IndexOf(probe), qsizetype(row));
}

void TestHarvester::displayPriority_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QString>("shown");
    QTest::newRow("10") << "C" << "10" << "1.0";
    QTest::newRow("9") << "C" << "9" << "0.9";
    QTest::newRow("1") << "C" << "1" << "0.1";
    QTest::newRow("not a number") << "C" << "x" << "1.0";
    QTest::newRow("comma locale") << "de_DE" << "9" << "0,9";
    QTest::newRow("japanese locale") << "ja_JP" << "9" << "0.9";
}

void TestHarvester::displayPriority()
{
    QFETCH(QString, locale);
    QFETCH(QString, cell);
    QFETCH(QString, shown);
    const QLocale saved;
    QLocale::setDefault(QLocale(locale));
    const QString result = TUrlTable::DisplayPriority(cell);
    QLocale::setDefault(saved);
    QCOMPARE(result, shown);
}

QTEST_GUILESS_MAIN(TestHarvester)
#include "tst_harvester.moc"
