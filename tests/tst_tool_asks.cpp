// lintrove-crawl's options for what site owners ask of a sitemap: one loopback site that has a
// page of each kind, crawled once per row of the table with the options of that row.
#include "support/TestServer.h"
#include "support/ToolOutput.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

namespace {

struct ToolResult {
    int exitCode = -1;
    QByteArray out;
    QString err;
};

ToolResult runTool(const QStringList& args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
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
// up on, refreshes at once and after 5 s.
void askSite(TestServer& server)
{
    server.Page("/", "<title>Top</title><a href=\"page/2.html\">2</a>"
                     "<a href=\"/aaaaaaaaaaaaaaaaaaaaaaaa-/blogout\">heavy</a>"
                     "<a href=\"old.html\">old</a><a href=\"wait.html\">wait</a>");
    server.Page("/old.html", "<meta http-equiv=\"refresh\" content=\"0; url=/new.html\"><title>Moved</title>");
    server.Page("/new.html", "<title>New</title>");
    server.Page("/wait.html", "<meta http-equiv=\"refresh\" content=\"5; url=/later.html\"><title>Wait</title>");
    server.Page("/later.html", "<title>Later</title>");
    server.Page("/page/2.html", "<title>2</title><a href=\"3.html\">3</a>");
    server.Page("/page/3.html", "<title>3</title><a href=\"/article.html\">article</a>");
    server.Page("/article.html", "<title>Article</title>");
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

} // namespace

class TestToolAsks : public QObject {
    Q_OBJECT
private slots:
    void options_data();
    void options();
};

void TestToolAsks::options_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("listed");   // the sitemap's URLs as paths, in order
    QTest::addColumn<QStringList>("unlisted"); // the report's rows not listed: "path reason"
    QTest::addColumn<QString>("told");         // on standard error; empty: nothing

    const QStringList all{"/", "/page/2.html", "/aaaaaaaaaaaaaaaaaaaaaaaa-/blogout", "/old.html", "/wait.html",
                          "/page/3.html", "/article.html"};
    QTest::newRow("no option") << QStringList() << 0 << all << QStringList() << QString();
    QTest::newRow("--no-list: followed, not listed")
        << QStringList{"--no-list", "/page/\\d", "--no-list", "(\\w+/?)+logout"} << 0
        << QStringList{"/", "/old.html", "/wait.html", "/article.html"}
        << QStringList{"/page/2.html no-list", "/aaaaaaaaaaaaaaaaaaaaaaaa-/blogout no-list", "/page/3.html no-list"}
        << "--no-list \"(\\w+/?)+logout\" needs too much backtracking to decide on {root}aaaaaaaaaaaaaaaaaaaaaaaa-/blogout: "
           "such URLs are not listed\n";
    QTest::newRow("--indexable: a refresh at once is a redirect")
        << QStringList{"--indexable"} << 0
        << QStringList{"/", "/page/2.html", "/aaaaaaaaaaaaaaaaaaaaaaaa-/blogout", "/wait.html", "/page/3.html", "/new.html",
                       "/article.html"}
        << QStringList{"/old.html redirect"} << QString();
}

void TestToolAsks::options()
{
    QFETCH(QStringList, options);
    QFETCH(int, exitCode);
    QFETCH(QStringList, listed);
    QFETCH(QStringList, unlisted);
    QFETCH(QString, told);
    TestServer server;
    askSite(server);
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
    QCOMPARE(Unlisted(readFile(report), root), unlisted);
}

QTEST_GUILESS_MAIN(TestToolAsks)
#include "tst_tool_asks.moc"
