// lintrove-crawl's options for what site owners ask of a sitemap: one loopback site that has a
// page of each kind, crawled once per row of the table with the options of that row.
#include "support/Gzipped.h"
#include "support/TestServer.h"
#include "support/ToolOutput.h"

#include <httplib.h>

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

#include <zlib.h>

namespace {

struct ToolResult {
    int exitCode = -1;
    QByteArray out;
    QString err;
};

ToolResult runTool(const QStringList& args, const QString& locale = QStringLiteral("C.UTF-8"))
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), locale);
    p.setProcessEnvironment(env);
    p.start(qEnvironmentVariable("LINTROVE_BIN_DIR") + QStringLiteral("/lintrove-crawl"), args);
    ToolResult r;
    if (!p.waitForStarted() || !p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit)
        return r;
    r.exitCode = p.exitCode();
    r.out = p.readAllStandardOutput();
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// The site: a top page, pagination pages that lead to an article, a path the pattern engine gives
// up on, refreshes at once and after 5 s, a missing page, a page only a token opens, a redirect
// to another host.
void askSite(TestServer& server, const TestServer& other)
{
    server.Page("/", "<title>Top</title><a href=\"page/2.html\">2</a>"
                     "<a href=\"/aaaaaaaaaaaaaaaaaaaaaaaa-/blogout\">heavy</a>"
                     "<a href=\"old.html\">old</a><a href=\"wait.html\">wait</a>"
                     "<a href=\"staging.html\">staging</a><a href=\"away.html\">away</a>");
    server.Handle("/staging.html", [](const httplib::Request& req, httplib::Response& res) {
        const bool token = req.get_header_value("X-Token") == "s3cret";
        res.status = token ? 200 : 403;
        res.set_content(token ? "<title>Staging</title>" : "no", "text/html");
    });
    server.Route("/away.html", TestRoute{302, {{"Location", other.Url("/landing.html").toStdString()}}, ""});
    server.Page("/old.html", "<meta http-equiv=\"refresh\" content=\"0; url=/new.html\"><title>Moved</title>");
    server.Page("/new.html", "<title>New</title>");
    server.Page("/wait.html", "<meta http-equiv=\"refresh\" content=\"5; url=/later.html\"><title>Wait</title>");
    server.Page("/later.html", "<title>Later</title>");
    server.Page("/page/2.html", "<title>2</title><a href=\"3.html\">3</a><a href=\"/gone.html\">gone</a>");
    server.Route("/gone.html", TestRoute{404, {}, "gone"});
    server.Page("/page/3.html", "<title>3</title><a href=\"/article.html\">article</a>");
    // Images: relative, absolute on another host, repeated, a data: URL and a javascript: one
    // (left out), one without src.
    server.Page("/article.html", "<title>Article</title><a href=\"en.html\">en</a>"
                                 "<img src=\"img/a.png\" alt=a><IMG ALT=\"b\" SRC='https://cdn.example/b.jpg?w=1&amp;h=2'>"
                                 "<img src=\"data:image/png;base64,AAAA\"><img src=\"/img/a.png\"><img alt=none>"
                                 "<img src=\"javascript:void(0)\">");
    // Three alternates in the markup (one on another host, one x-default), one repeated in
    // another letter case, a feed that is no alternate of a language, one in a Link header.
    server.Route("/en.html",
                 TestRoute{200, {{"Link", "<https://example.de/de/>; rel=\"alternate\"; hreflang=\"de\""}},
                           "<link rel=\"alternate\" hreflang=\"ja\" href=\"/ja.html\">"
                           "<link rel=\"alternate\" type=\"application/rss+xml\" href=\"/feed\">"
                           "<LINK REL=\"Alternate\" HREFLANG=\"fr\" HREF=\"http://other.example/fr/?a=1&amp;b=2\">"
                           "<link rel=\"alternate\" hreflang=\"JA\" href=\"ja.html\">"
                           "<link rel=\"alternate\" hreflang=\"x-default\" href=\"./\"><title>English</title>"});
    server.Page("/aaaaaaaaaaaaaaaaaaaaaaaa-/blogout", "<title>heavy</title>");
}

// The <loc> values of a urlset, as paths of the site at root; whether the text is well-formed XML.
QStringList Locs(const QByteArray& xml, const QString& root, QString* problem)
{
    QStringList out;
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.name() == u"loc"
            && reader.namespaceUri() == u"http://www.sitemaps.org/schemas/sitemap/0.9")
            out << reader.readElementText().replace(root, QStringLiteral("/"));
    }
    if (reader.hasError())
        *problem = reader.errorString();
    return out;
}

// The report's lines as "path reason" for the rows not listed.
QStringList Unlisted(const QByteArray& csv, const QString& root)
{
    QStringList out;
    const QList<QByteArray> lines = csv.split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QStringList cells = QString::fromUtf8(lines.at(i).trimmed()).split(u',');
        if (cells.size() > 7 && cells.at(6) == u"0")
            out << QString(cells.at(0)).replace(root, QStringLiteral("/")) + u' ' + cells.at(7);
    }
    return out;
}

using TFiles = QMap<QString, QString>; // path: body

// A urlset or sitemap index of the sitemap namespace naming locs ("{root}" for the site).
std::string sitemapXml(const char* root, const QStringList& locs)
{
    const bool index = QString::fromLatin1(root) == u"sitemapindex";
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + std::string(root)
        + " xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">\n";
    for (const QString& loc : locs)
        xml += std::string(index ? "<sitemap>" : "<url>") + "<loc> " + loc.toStdString() + " </loc>"
            + (index ? "</sitemap>\n" : "<priority>0.5</priority></url>\n");
    return xml + "</" + root + ">\n";
}

// The report's lines as "path|referrer|reason|source", the site's root written "/".
QStringList Sources(const QByteArray& csv, const QString& root)
{
    QStringList out;
    const QList<QByteArray> lines = csv.split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QStringList cells = QString::fromUtf8(lines.at(i).trimmed()).split(u',');
        if (cells.size() < 10)
            continue;
        out << QStringList{cells.at(0), cells.at(4), cells.at(7), cells.at(9)}.join(u'|').replace(root, QStringLiteral("/"));
    }
    return out;
}

} // namespace

class TestToolAsks : public QObject {
    Q_OBJECT
private slots:
    void options_data();
    void options();
    void brokenRows_data();
    void brokenRows();
    void fromSitemaps_data();
    void fromSitemaps();
};

void TestToolAsks::options_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("listed");   // the sitemap's URLs as paths, in order
    QTest::addColumn<QStringList>("unlisted"); // the report's rows not listed: "path reason"
    QTest::addColumn<QString>("told");         // on standard error; empty: nothing
    QTest::addColumn<QStringList>("inFile");   // texts the sitemap holds

    const QStringList all{"/", "/page/2.html", "/aaaaaaaaaaaaaaaaaaaaaaaa-/blogout", "/old.html", "/wait.html",
                          "/away.html", "/page/3.html", "/article.html", "/en.html"};
    const QStringList failed{"/staging.html http-error", "/gone.html http-error"};
    QTest::newRow("no option") << QStringList() << 0 << all << failed << QString() << QStringList();
    QTest::newRow("--no-list: followed, not listed")
        << QStringList{"--no-list", "/page/\\d", "--no-list", "(\\w+/?)+logout"} << 0
        << QStringList{"/", "/old.html", "/wait.html", "/away.html", "/article.html", "/en.html"}
        << QStringList{"/page/2.html no-list", "/aaaaaaaaaaaaaaaaaaaaaaaa-/blogout no-list", "/staging.html http-error",
                       "/page/3.html no-list", "/gone.html http-error"}
        << "--no-list \"(\\w+/?)+logout\" needs too much backtracking to decide on {root}aaaaaaaaaaaaaaaaaaaaaaaa-/blogout: "
           "such URLs are not listed\n" << QStringList();
    const QStringList indexable{"/", "/page/2.html", "/aaaaaaaaaaaaaaaaaaaaaaaa-/blogout", "/wait.html", "/page/3.html",
                                "/new.html", "/article.html", "/en.html"};
    QTest::newRow("--indexable: a refresh at once is a redirect")
        << QStringList{"--indexable"} << 0 << indexable
        << QStringList{"/old.html redirect", "/staging.html http-error", "/away.html redirect", "/gone.html http-error"}
        << QString() << QStringList();
    QTest::newRow("--fail-on-broken") << QStringList{"--fail-on-broken"} << 5 << all << failed
                                      << "lintrove-crawl: 2 URLs failed: they answered 400 or more, or not at all\n"
                                         "lintrove-crawl: failed: {root}staging.html (403), linked from {root}\n"
                                         "lintrove-crawl: failed: {root}gone.html (404), linked from {root}page/2.html\n" << QStringList();
    QTest::newRow("--fail-on-broken, nothing failed")
        << QStringList{"--fail-on-broken", "--exclude", "gone|staging"} << 0 << all << QStringList() << QString() << QStringList();
    QStringList withToken = indexable;
    withToken.insert(4, "/staging.html");
    QTest::newRow("--header: every request to the site")
        << QStringList{"--header", "X-Token:  s3cret ", "--header", "X-Empty:", "--header", "X-Other: 2", "--indexable"} << 0 << withToken
        << QStringList{"/old.html redirect", "/away.html redirect", "/gone.html http-error"} << QString() << QStringList();
    QTest::newRow("--hreflang")
        << QStringList{"--hreflang"} << 0 << all << failed << QString()
        << QStringList{" xmlns:xhtml=\"http://www.w3.org/1999/xhtml\">\r\n",
                       "<loc>{root}en.html</loc>\r\n  <priority>0.6</priority>\r\n"
                       "  <xhtml:link rel=\"alternate\" hreflang=\"ja\" href=\"{root}ja.html\"/>\r\n"
                       "  <xhtml:link rel=\"alternate\" hreflang=\"fr\" href=\"http://other.example/fr/?a=1&amp;b=2\"/>\r\n"
                       "  <xhtml:link rel=\"alternate\" hreflang=\"x-default\" href=\"{root}\"/>\r\n"
                       "  <xhtml:link rel=\"alternate\" hreflang=\"de\" href=\"https://example.de/de/\"/>\r\n</url>"};
    QTest::newRow("--images")
        << QStringList{"--images", "--hreflang"} << 0 << all << failed << QString()
        << QStringList{" xmlns:xhtml=\"http://www.w3.org/1999/xhtml\" "
                       "xmlns:image=\"http://www.google.com/schemas/sitemap-image/1.1\">\r\n",
                       "<loc>{root}article.html</loc>\r\n  <priority>0.7</priority>\r\n"
                       "  <image:image>\r\n    <image:loc>{root}img/a.png</image:loc>\r\n  </image:image>\r\n"
                       "  <image:image>\r\n    <image:loc>https://cdn.example/b.jpg?w=1&amp;h=2</image:loc>\r\n"
                       "  </image:image>\r\n</url>",
                       "hreflang=\"de\" href=\"https://example.de/de/\"/>\r\n</url>"};
    QTest::newRow("--stylesheet") << QStringList{"--stylesheet", "/sitemap.xsl"} << 0 << all << failed << QString()
                                  << QStringList{"?>\r\n<?xml-stylesheet type=\"text/xsl\" href=\"/sitemap.xsl\"?>\r\n<urlset "};
}

void TestToolAsks::options()
{
    QFETCH(QStringList, options);
    QFETCH(int, exitCode);
    QFETCH(QStringList, listed);
    QFETCH(QStringList, unlisted);
    QFETCH(QString, told);
    QFETCH(QStringList, inFile);
    TestServer server;
    TestServer other;
    other.Page("/landing.html", "<title>Elsewhere</title>");
    askSite(server, other);
    const QString root = server.Url();
    QTemporaryDir dir;
    const QString sitemap = dir.filePath("sitemap.xml");
    const QString report = dir.filePath("report.csv");
    for (QString& option : options)
        option.replace(QStringLiteral("{root}"), root).replace(QStringLiteral("{dir}"), dir.path());
    told.replace(QStringLiteral("{root}"), root);

    const ToolResult r = runTool(QStringList{"--quiet", "-o", sitemap, "--report", report} + options + QStringList{root});
    QCOMPARE(r.exitCode, exitCode);
    if (told.isEmpty())
        QCOMPARE(r.err, QString());
    else
        QVERIFY2(r.err.contains(told), qPrintable(r.err));
    const QByteArray xml = readFile(sitemap);
    QString problem;
    QCOMPARE(Locs(xml, root, &problem), listed);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    for (QString text : inFile)
        QVERIFY2(xml.contains(text.replace(QStringLiteral("{root}"), root).toUtf8()), qPrintable(text));
    // The other namespaces only with their options; the file valid against the sitemap schema,
    // whose strict wildcards take the elements of the schemas of those namespaces.
    QCOMPARE(xml.contains("xhtml"), options.contains(u"--hreflang"_qs));
    QCOMPARE(xml.contains("image"), options.contains(u"--images"_qs));
    const QString xmllint = QStandardPaths::findExecutable(u"xmllint"_qs);
    if (!xmllint.isEmpty()) {
        QProcess lint;
        lint.start(xmllint, {u"--noout"_qs, u"--schema"_qs,
                             qEnvironmentVariable("LINTROVE_SOURCE_DIR") + u"/tests/data/sitemap-extensions.xsd"_qs, sitemap});
        QVERIFY(lint.waitForFinished(30000));
        QVERIFY2(lint.exitCode() == 0, lint.readAllStandardError().constData());
    }
    QCOMPARE(Unlisted(readFile(report), root), unlisted);

    // Extra headers go with every request to the site, robots.txt and the check of the start URL
    // included, and never where a redirect leads elsewhere.
    const bool headers = options.contains(u"--header"_qs);
    QVERIFY(server.Count("HEAD", "/") == 1 && other.Count("GET", "/landing.html") == 1);
    QVERIFY(!headers || server.Count("GET", "/robots.txt") == 1);
    for (const TestRequest& request : server.Requests()) {
        const auto token = request.headers.find("x-token");
        QCOMPARE(token != request.headers.end() ? token->second : std::string(), headers ? "s3cret" : "");
        QCOMPARE(request.headers.count("x-other"), size_t(headers ? 1 : 0));
    }
    for (const TestRequest& request : other.Requests())
        QVERIFY(request.headers.count("x-token") == 0 && request.headers.count("x-other") == 0);
}

// --fail-on-broken names the first ten failed rows, in the run's language; a start URL that
// failed has nothing to list, which its own status says.
void TestToolAsks::brokenRows_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("missing"); // pages the top page links to that are not there
    QTest::addColumn<bool>("startMissing");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("told"); // every line on standard error, "{root}" for the site
    QStringList twelve{"lintrove-crawl: 12 URLs failed: they answered 400 or more, or not at all"};
    for (int k = 1; k <= 10; ++k)
        twelve << u"lintrove-crawl: failed: {root}m%1.html (404), linked from {root}"_qs.arg(k);
    twelve << "lintrove-crawl: ... and 2 more failed URLs";
    QTest::newRow("twelve") << "C.UTF-8" << 12 << false << 5 << twelve;
    QTest::newRow("ja") << "ja_JP.UTF-8" << 1 << false << 5
                        << QStringList{"lintrove-crawl: 1 件の URL が失敗しました（400 以上の応答、または応答なし）",
                                       "lintrove-crawl: 失敗: {root}m1.html（404）、リンク元 {root}"};
    QTest::newRow("the start URL") << "C.UTF-8" << 0 << true << 4
                                   << QStringList{"lintrove-crawl: nothing to list: the start URL answered 404; "
                                                  "the file was left as it was",
                                                  "lintrove-crawl: 1 URLs failed: they answered 400 or more, or not at all",
                                                  "lintrove-crawl: failed: {root} (404), the start URL"};
}

void TestToolAsks::brokenRows()
{
    QFETCH(QString, locale);
    QFETCH(int, missing);
    QFETCH(bool, startMissing);
    QFETCH(int, exitCode);
    QFETCH(QStringList, told);
    TestServer server;
    std::string top = "<title>Top</title>";
    for (int k = 1; k <= missing; ++k)
        top += "<a href=\"m" + std::to_string(k) + ".html\">m</a>";
    server.Route("/", TestRoute{startMissing ? 404 : 200, {}, top});
    QTemporaryDir dir;
    const ToolResult r = runTool({"--quiet", "--fail-on-broken", "-o", dir.filePath("s.xml"), server.Url()}, locale);
    QCOMPARE(r.exitCode, exitCode);
    QCOMPARE(r.err, told.join(u'\n').replace(QStringLiteral("{root}"), server.Url()) + u'\n');
}

// --from-sitemaps: the site's own sitemaps add their URLs after the start URL's links, and the
// report says where each row came from. The site: a top page that links to two pages, one of
// which leads on to a page that links back to a page only the sitemaps name; a page only the
// sitemaps name (which links to itself); a sitemap entry that is missing, one on another host.
void TestToolAsks::fromSitemaps_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("robots");            // robots.txt; empty: 404
    QTest::addColumn<TFiles>("files");             // ".gz" ones served gzipped
    QTest::addColumn<QStringList>("rows");         // the report: "path|referrer|reason|source"
    QTest::addColumn<QString>("told");             // standard error; "{root}" for the site

    const QString pages = QString::fromStdString(
        sitemapXml("urlset", {"{root}both.html", "{root}missing.html", "http://127.0.0.2:1/elsewhere.html",
                              "{root}orphan.html"}));
    const QString part = QString::fromStdString(sitemapXml("urlset", {"{root}orphan.html", "{root}late.html",
                                                                      "{root}deep.html"}));
    const TFiles files{
        {"/sitemap-index.xml", QString::fromStdString(sitemapXml("sitemapindex", {"{root}part.xml.gz"}))},
        {"/pages.xml", pages},
        {"/part.xml.gz", part}};
    const QString twoLines = "User-agent: *\nDisallow: /private/\n\nsitemap: {root}sitemap-index.xml # the index\n"
                             "Sitemap: {root}pages.xml\nSitemap: http://127.0.0.2:1/foreign.xml\n";
    // Files in the order found (the index's part after the second line's file), URLs in file
    // order; a page the sitemaps list and a later page links to is found by both.
    const QStringList rows{"/|||link", "/linked.html|/||link", "/both.html|/||both",
                           "/missing.html|/pages.xml|http-error|sitemap", "/orphan.html|/pages.xml||sitemap",
                           "/late.html|/part.xml.gz||both", "/deep.html|/part.xml.gz||both"};
    const QStringList byLinks{"/|||link", "/linked.html|/||link", "/both.html|/||link"};
    const QStringList deeper{"/deep.html|/linked.html||link", "/late.html|/deep.html||link"};
    const QString offSite = "lintrove-crawl: {root}robots.txt names 1 sitemap URLs on other sites: they were left out\n"
                            "lintrove-crawl: {root}pages.xml names 1 sitemap URLs on other sites: they were left out\n";
    QTest::newRow("robots.txt names an index and a file") << QStringList{"--from-sitemaps"} << twoLines << files << rows << offSite;
    QTest::newRow("--indexable: robots.txt read once")
        << QStringList{"--from-sitemaps", "--indexable"} << twoLines << files << rows << offSite;
    QTest::newRow("no Sitemap line: /sitemap.xml")
        << QStringList{"--from-sitemaps"} << "User-agent: *\nDisallow:\n"
        << TFiles{{"/sitemap.xml", QString::fromStdString(sitemapXml("urlset", {"{root}orphan.html"}))}}
        << byLinks + QStringList{"/orphan.html|/sitemap.xml||sitemap"} + deeper
        << QString();
    QTest::newRow("no robots.txt, no sitemap")
        << QStringList{"--from-sitemaps"} << QString() << TFiles()
        << byLinks + deeper
        << "lintrove-crawl: sitemap {root}sitemap.xml could not be read (it answered 404)\n";
    QString malformed = pages;
    malformed.replace("</url>\n<url><loc> {root}missing", "</url>\n<url><loc> {root}missing</url>");
    QTest::newRow("malformed: the URLs before the fault")
        << QStringList{"--from-sitemaps"} << "Sitemap: {root}pages.xml\n" << TFiles{{"/pages.xml", malformed}}
        << QStringList{"/|||link", "/linked.html|/||link", "/both.html|/||both"} + deeper
        << "lintrove-crawl: sitemap {root}pages.xml is not well-formed (line 4: ";
    QTest::newRow("without the option: nothing asked, no source")
        << QStringList() << twoLines << files << QStringList() << QString();
}

void TestToolAsks::fromSitemaps()
{
    QFETCH(QStringList, options);
    QFETCH(QString, robots);
    QFETCH(TFiles, files);
    QFETCH(QStringList, rows);
    QFETCH(QString, told);
    TestServer server;
    const QString root = server.Url();
    const auto site = [&](QString text) { return text.replace(QStringLiteral("{root}"), root).toStdString(); };
    server.Page("/", "<title>Top</title><a href=\"linked.html\">linked</a><a href=\"both.html\">both</a>");
    server.Page("/linked.html", "<title>Linked</title><a href=\"deep.html\">deep</a>");
    server.Page("/both.html", "<title>Both</title>");
    server.Page("/deep.html", "<title>Deep</title><a href=\"/late.html\">late</a>");
    server.Page("/late.html", "<title>Late</title>");
    server.Page("/orphan.html", "<title>Orphan</title><a href=\"orphan.html\">self</a>");
    if (!robots.isEmpty())
        server.Route("/robots.txt", TestRoute{200, {}, site(robots), "text/plain"});
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        const bool gz = it.key().endsWith(u".gz");
        server.Route(it.key().toStdString(), TestRoute{200, {}, gz ? gzipped(site(it.value())) : site(it.value()),
                                                       gz ? "application/gzip" : "application/xml"});
    }
    QTemporaryDir dir;
    const QString report = dir.filePath("report.csv");
    const ToolResult r = runTool(QStringList{"--quiet", "-o", dir.filePath("s.xml"), "--report", report} + options
                                 + QStringList{root});
    QCOMPARE(r.exitCode, 0);
    told.replace(QStringLiteral("{root}"), root);
    if (told.endsWith(u'\n') || told.isEmpty())
        QCOMPARE(r.err, told);
    else // the XML reader's own words follow
        QVERIFY2(r.err.startsWith(told), qPrintable(r.err));
    const QByteArray csv = readFile(report);
    if (options.contains(u"--from-sitemaps"_qs)) {
        QVERIFY(csv.startsWith("url,status,error,final_url,referrer,depth,listed,reason,title,source\r\n"));
        QCOMPARE(Sources(csv, root), rows);
        // Each file once, robots.txt once whoever reads it; the sitemaps' pages come in at depth 1.
        for (auto it = files.cbegin(); it != files.cend(); ++it)
            QCOMPARE(server.Count("GET", it.key().toStdString()), 1);
        QCOMPARE(server.Count("GET", "/robots.txt"), 1);
        QVERIFY(!csv.contains("elsewhere"));
    } else {
        // Byte for byte the crawl without the option: no file asked, no source column.
        QVERIFY(csv.startsWith("url,status,error,final_url,referrer,depth,listed,reason,title\r\n"));
        QCOMPARE(server.Count("GET", "/robots.txt") + server.Count("GET", "/pages.xml")
                     + server.Count("GET", "/sitemap.xml"), 0);
        QVERIFY(!csv.contains("orphan"));
    }
}

QTEST_GUILESS_MAIN(TestToolAsks)
#include "tst_tool_asks.moc"
