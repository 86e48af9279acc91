// An indexable crawl of a loopback site: robots.txt keeps paths unrequested, robots directives,
// canonical links, redirects and answers that are not HTML keep rows out of the listing, and each
// row says why. Without the option the same site is crawled as before.
#include "crawl/TThreadSearchURL.h"
#include "page/TSignalReader.h"
#include "support/CrawlRecorder.h"
#include "support/TestServer.h"

#include <QtTest>

#include <httplib.h>

#include <set>

namespace {

const char* const kRobots =
    "# Everyone else keeps out\n"
    "User-agent: *\n"
    "Disallow: /\n"
    "\n"
    "User-agent: Lintrove\n"
    "Disallow: /private/\n"
    "Allow: /private/open.html\n"
    "Disallow: /*.cgi$\n"
    "Disallow: /tie\n"
    "Allow: /tie\n"
    "Disallow: /%E6%97%A5/\n";

// One expected row: path on the main site, whether it is listed and the reason recorded for it.
struct TExpected {
    const char* path;
    bool listed;
    TRowReason reason;
};

// The site and what an indexable crawl makes of each of its pages.
class TSite {
public:
    // Registers every route before any crawl starts; fOther is a second server that gives
    // canonicals and redirects a target on another site.
    TSite()
    {
        fOther.Page("/x.html", "<title>elsewhere</title>");
        fServer.Route("/robots.txt", TestRoute{200, {}, kRobots, "text/plain"});
        // The start page links straight to every page under test, so each is reached at depth 1
        // and only the children of those pages are deeper.
        fServer.Page("/", "<meta charset=\"utf-8\"><title>Top</title>"
                          "<a href=\"private/a.html\"><a href=\"private/open.html\"><a href=\"run.cgi\">"
                          "<a href=\"run.cgi?x=1\"><a href=\"tie.html\"><a href=\"\xE6\x97\xA5/page.html\">"
                          "<a href=\"noindex.html\"><a href=\"nofollow.html\"><a href=\"none.html\">"
                          "<a href=\"hdr-noindex.html\"><a href=\"canon-self.html\"><a href=\"canon-other.html\">"
                          "<a href=\"canon-away.html\"><a href=\"canon-header.php\"><a href=\"moved.html\">"
                          "<a href=\"away.html\"><a href=\"refused.html\"><a href=\"doc.php\">"
                          "<a href=\"missing.html\"><a href=\"broken.html\">"
                          "<a href=\"~me.html\"><a href=\"canon-dots.html\"><a href=\"to-known.html\">"
                          "<a href=\"refresh-now.html\"><a href=\"refresh-later.html\"><a href=\"refresh-bare.html\">"
                          "<a href=\"refresh-self.html\">");
        // Plain targets with a title made from their path; which of them are requested depends on
        // the directives of the pages linking to them.
        for (const char* page : {"/private/a.html", "/private/open.html", "/run.cgi", "/tie.html",
                                 "/\xE6\x97\xA5/page.html", "/from-noindex.html", "/never.html", "/canon-target.html",
                                 "/canon-target2.html", "/landing.html", "/from-header.html", "/refreshed.html",
                                 "/bare-target.html", "/later-target.html"})
            fServer.Page(page, std::string("<title>") + page + "</title>");
        // Not listed, but its link is still followed, so from-noindex.html is listed at depth 2.
        fServer.Page("/noindex.html", "<meta name=\"robots\" content=\"noindex\"><a href=\"from-noindex.html\">");
        // Listed, but never.html must not be requested because of it.
        fServer.Page("/nofollow.html", "<meta name=\"robots\" content=\"nofollow\"><a href=\"never.html\">");
        // "none" in the header acts as both noindex and nofollow.
        fServer.Route("/none.html", TestRoute{200, {{"X-Robots-Tag", "none"}}, "<a href=\"never.html\">"});
        // The first value is addressed to another crawler and is ignored; the unprefixed "noindex"
        // applies, while the link is still followed.
        fServer.Route("/hdr-noindex.html", TestRoute{200, {{"X-Robots-Tag", "otherbot: nofollow"},
                                                          {"X-Robots-Tag", "noindex"}},
                                                     "<a href=\"from-header.html\">"});
        fServer.Page("/canon-self.html", "<link rel=\"canonical\" href=\"/canon-self.html\">");
        fServer.Page("/canon-other.html", "<link rel=\"canonical\" href=\"canon-target.html\">");
        // A canonical on another host still counts, so the row is left out with reason Canonical.
        fServer.Page("/canon-away.html", "<link rel=\"canonical\" href=\"" + fOther.Url("/x.html").toStdString() + "\">");
        // A page's canonical is itself under another spelling; a redirect leads to a known page
        // under another spelling.
        fServer.Page("/~me.html", "<link rel=\"canonical\" href=\"/%7Eme.html\">");
        // The canonical resolves to this page once "/x/.." is collapsed, so the page stays listed.
        fServer.Page("/canon-dots.html", "<link rel=\"canonical\" href=\"/x/../canon-dots.html\">");
        fServer.Route("/to-known.html", TestRoute{302, {{"Location", "/%74ie.html"}}, ""});
        // The canonical comes from a Link header, with no HTML markup involved.
        fServer.Route("/canon-header.php", TestRoute{200, {{"Link", "</canon-target2.html>; rel=\"canonical\""}}, "<p>"});
        fServer.Route("/moved.html", TestRoute{301, {{"Location", "/landing.html"}}, ""});
        fServer.Route("/away.html", TestRoute{302, {{"Location", fOther.Url("/x.html").toStdString()}}, ""});
        // Points at a loopback port with nothing listening, so the redirect ends as NoAnswer with
        // ConnectErr set.
        fServer.Route("/refused.html", TestRoute{302, {{"Location", "http://127.0.0.1:"
                                                                        + std::to_string(ClosedLoopbackPort()) + "/"}},
                                                 ""});
        // The application/pdf type makes the row NotHtml, and the link inside the body is not
        // followed.
        fServer.Route("/doc.php", TestRoute{200, {}, "%PDF-1.4 <a href=\"never.html\">", "application/pdf"});
        fServer.Route("/missing.html", TestRoute{404, {}, "gone"});
        // Refreshes: at once (the first one a browser obeys counts), later, at once to itself.
        fServer.Page("/refresh-now.html", "<meta http-equiv=\"x\" content=\"0; url=never.html\">"
                                          "<meta http-equiv=\"Refresh\" content=\"soon\">"
                                          "<meta HTTP-EQUIV=\"REFRESH\" content=\" 0 ; URL = 'refreshed.html' \">"
                                          "<meta http-equiv=\"refresh\" content=\"5; url=never.html\">");
        // A delay above zero is not treated as a redirect: the page stays listed and
        // later-target.html is not followed.
        fServer.Page("/refresh-later.html", "<meta http-equiv=\"refresh\" content=\"5; url=later-target.html\">");
        // "0.5" counts as zero seconds and "," separates the URL without "url=", so this is a
        // Redirect.
        fServer.Page("/refresh-bare.html", "<meta http-equiv=\"refresh\" content=\"0.5,/bare-target.html\">");
        // A refresh with no URL reloads the page itself, which leaves it listed.
        fServer.Page("/refresh-self.html", "<meta http-equiv=\"refresh\" content=\"0\">");
        fServer.Route("/broken.html", TestRoute{500, {}, "oops"});
    }

    TestServer& Server() { return fServer; }
    QString Url(const char* path) const { return fServer.Url(QString::fromUtf8(path)); }

private:
    TestServer fServer;
    TestServer fOther; // another site
};

// Waits up to 30 seconds for the recorder to see the end; on timeout it returns no events, so the
// row lookups that follow fail instead of hanging. The worker is kept until this function returns.
QVector<TReadEvent> Crawl(const QString& url, bool indexable, CrawlRecorder& rec)
{
    TCrawlParams params = CrawlParams(url);
    params.Indexable = indexable;
    auto worker = StartCrawl(params, rec, true);
    if (!QTest::qWaitFor([&] { return rec.Ended(); }, 30000))
        return {};
    return rec.events;
}

// Compares the URL strings exactly and returns the first match; null when no row exists, which the
// -1 rows rely on.
const TReadEvent* Row(const QVector<TReadEvent>& events, const QString& url)
{
    for (const TReadEvent& e : events)
        if (e.url == url)
            return &e;
    return nullptr;
}

} // namespace

class TestIndexable : public QObject {
    Q_OBJECT
private slots:
    void rowsSayWhy_data();
    void rowsSayWhy();
    void disallowedPathsAreNeverRequested();
    void referrerAndDepth();
    void withoutTheOptionNothingChanges();
    void robotsUnavailable_data();
    void robotsUnavailable();
    void canonicalsAndHeaders_data();
    void canonicalsAndHeaders();
    void refreshContent_data();
    void refreshContent();
};

void TestIndexable::rowsSayWhy_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("listed");
    // Kept as int so that -1 can mean the URL must never become a row.
    QTest::addColumn<int>("reason");
    const TExpected table[] = {
        {"/", true, TRowReason::None},
        {"/private/a.html", false, TRowReason::Robots},
        {"/private/open.html", true, TRowReason::None},
        {"/run.cgi", false, TRowReason::Robots},
        {"/run.cgi?x=1", true, TRowReason::None},
        {"/tie.html", true, TRowReason::None},
        {"/\xE6\x97\xA5/page.html", false, TRowReason::Robots},
        {"/noindex.html", false, TRowReason::NoIndex},
        {"/from-noindex.html", true, TRowReason::None},
        {"/nofollow.html", true, TRowReason::None},
        {"/none.html", false, TRowReason::NoIndex},
        {"/hdr-noindex.html", false, TRowReason::NoIndex},
        {"/from-header.html", true, TRowReason::None},
        {"/canon-self.html", true, TRowReason::None},
        {"/canon-other.html", false, TRowReason::Canonical},
        {"/canon-target.html", true, TRowReason::None},
        {"/canon-away.html", false, TRowReason::Canonical},
        {"/canon-header.php", false, TRowReason::Canonical},
        {"/canon-target2.html", true, TRowReason::None},
        {"/moved.html", false, TRowReason::Redirect},
        {"/landing.html", true, TRowReason::None},
        {"/away.html", false, TRowReason::Redirect},
        {"/refused.html", false, TRowReason::NoAnswer},
        {"/doc.php", false, TRowReason::NotHtml},
        {"/missing.html", false, TRowReason::HttpError},
        {"/broken.html", false, TRowReason::HttpError},
        {"/~me.html", true, TRowReason::None},
        {"/canon-dots.html", true, TRowReason::None},
        {"/to-known.html", false, TRowReason::Redirect},
        {"/refresh-now.html", false, TRowReason::Redirect},
        {"/refreshed.html", true, TRowReason::None},
        {"/refresh-later.html", true, TRowReason::None},
        {"/refresh-bare.html", false, TRowReason::Redirect},
        {"/bare-target.html", true, TRowReason::None},
        {"/refresh-self.html", true, TRowReason::None},
    };
    for (const TExpected& row : table)
        QTest::newRow(row.path) << QString::fromUtf8(row.path) << row.listed << int(row.reason);
    QTest::newRow("nofollow's link is not followed") << "/never.html" << false << -1;
    // "/%74ie.html" is tie.html under another spelling; because that page is already known, the
    // redirect adds nothing.
    QTest::newRow("a redirect to a known page adds no row") << "/%74ie.html" << false << -1;
    QTest::newRow("a later refresh's target is not followed") << "/later-target.html" << false << -1;
}

// Each data row builds a fresh site and runs a whole crawl, so no state carries over between rows.
void TestIndexable::rowsSayWhy()
{
    QFETCH(QString, path);
    QFETCH(bool, listed);
    QFETCH(int, reason);
    TSite site;
    CrawlRecorder rec;
    const QVector<TReadEvent> events = Crawl(site.Url("/"), true, rec);
    QCOMPARE(rec.Reason(), TEndReason::Completed);
    QCOMPARE(rec.probe->Robots, TProbeResult::TRobots::Parsed);
    const TReadEvent* row = Row(events, site.Server().Url(path));
    if (reason < 0) {
        QVERIFY2(!row, "never became a row");
        return;
    }
    QVERIFY2(row, "is a row");
    QCOMPARE(row->Listed, listed);
    QCOMPARE(int(row->Reason), reason);
    // ConnectErr is expected exactly for HttpError and NoAnswer rows and for no other reason.
    QCOMPARE(row->ConnectErr, reason == int(TRowReason::HttpError) || reason == int(TRowReason::NoAnswer));
    if (row->Reason == TRowReason::Robots)
        QCOMPARE(row->Status, 0); // never fetched
    // Rows from HTTP redirects must record a final URL of their own; refresh rows are not checked
    // here.
    if (row->Reason == TRowReason::Redirect && !path.startsWith(u"/refresh"))
        QVERIFY(row->FinalURL != row->url);
}

// A refresh's content as browsers read it: delay, then the URL with or without "url=", quotes,
// letter case and blanks.
void TestIndexable::refreshContent_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<bool>("obeyed");
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("url");
    QTest::newRow("delay only") << "0" << true << qint64(0) << "";
    QTest::newRow("url=") << "0;url=a.html" << true << qint64(0) << "a.html";
    // Blanks around ";" and "=" are skipped, "URL" matches in any case, and the text after the
    // closing quote is dropped.
    QTest::newRow("blanks, case, quotes") << "  3 ; URL = \"b c.html\" x" << true << qint64(3) << "b c.html";
    QTest::newRow("no url=, comma") << "0,/d.html" << true << qint64(0) << "/d.html";
    QTest::newRow("blank only between") << "0 e.html" << true << qint64(0) << "e.html";
    // Only the whole-number part is kept: 0.9 gives 0 seconds.
    QTest::newRow("a fraction counts for nothing") << "0.9; url=f.html" << true << qint64(0) << "f.html";
    QTest::newRow("no digit before the point") << ".5;url=g.html" << true << qint64(0) << "g.html";
    // Without "=" the word "url" is not the key, so everything after the separator is the URL.
    QTest::newRow("url without =") << "0; url g.html" << true << qint64(0) << "url g.html";
    QTest::newRow("quote not after url=") << "0; uri='h.html'" << true << qint64(0) << "uri='h.html'";
    // An unclosed quote is dropped and the rest is taken as the URL.
    QTest::newRow("quote not closed") << "0; url='i.html" << true << qint64(0) << "i.html";
    QTest::newRow("no delay") << "url=j.html" << false << qint64(0) << "";
    QTest::newRow("negative") << "-1; url=k.html" << false << qint64(0) << "";
    // Anything other than a digit, ".", ";", "," or blank right after the delay makes the whole
    // content invalid.
    QTest::newRow("junk after the delay") << "0x; url=l.html" << false << qint64(0) << "";
    QTest::newRow("empty") << "" << false << qint64(0) << "";
}

void TestIndexable::refreshContent()
{
    QFETCH(QString, content);
    QFETCH(bool, obeyed);
    QFETCH(qint64, seconds);
    QFETCH(QString, url);
    // Starts at -1 so a parser that never writes it cannot pass by luck; the values are only
    // checked when the content is obeyed.
    qint64 gotSeconds = -1;
    QString gotUrl;
    QCOMPARE(TSignalReader::ParseRefresh(content, gotSeconds, gotUrl), obeyed);
    if (obeyed) {
        QCOMPARE(gotSeconds, seconds);
        QCOMPARE(gotUrl, url);
    }
}

void TestIndexable::disallowedPathsAreNeverRequested()
{
    TSite site;
    CrawlRecorder rec;
    Crawl(site.Url("/"), true, rec);
    QVERIFY(rec.Complete());
    std::set<std::string> requested;
    // The set answers membership checks; the ordered vector fetched next checks which requests
    // came first.
    for (const TestRequest& r : site.Server().Requests())
        requested.insert(r.method + " " + r.path);
    const std::vector<TestRequest> all = site.Server().Requests();
    QVERIFY(all.size() >= 2);
    QCOMPARE(all[0].method + " " + all[0].path, std::string("HEAD /"));
    // The start URL's HEAD probe goes out first, and robots.txt is fetched before any page GET.
    QCOMPARE(all[1].method + " " + all[1].path, std::string("GET /robots.txt")); // before row 1
    for (const char* never : {"GET /private/a.html", "GET /run.cgi", "GET /%E6%97%A5/page.html", "GET /never.html"})
        QVERIFY2(!requested.count(never), never);
    for (const char* fetched : {"GET /private/open.html", "GET /run.cgi?x=1", "GET /tie.html", "GET /from-noindex.html"})
        QVERIFY2(requested.count(fetched), fetched);
    // robots.txt is fetched once for the whole crawl, not once per page.
    QCOMPARE(site.Server().Count("GET", "/robots.txt"), 1);
}

void TestIndexable::referrerAndDepth()
{
    TSite site;
    CrawlRecorder rec;
    const QVector<TReadEvent> events = Crawl(site.Url("/"), true, rec);
    const TReadEvent* start = Row(events, site.Url("/"));
    QVERIFY(start);
    QVERIFY(start->Referrer.isEmpty());
    // Depth counts link steps from the start URL: noindex.html is at 1 and its child at 2.
    QCOMPARE(start->Depth, 0);
    const TReadEvent* deep = Row(events, site.Url("/from-noindex.html"));
    QVERIFY(deep);
    QCOMPARE(deep->Referrer, site.Url("/noindex.html"));
    QCOMPARE(deep->Depth, 2);
    const TReadEvent* landing = Row(events, site.Url("/landing.html"));
    QVERIFY(landing);
    // A redirect target takes the redirecting page as its referrer, not the page that linked to
    // it.
    QCOMPARE(landing->Referrer, site.Url("/moved.html")); // added by the redirect
}

void TestIndexable::withoutTheOptionNothingChanges()
{
    TSite site;
    CrawlRecorder rec;
    const QVector<TReadEvent> events = Crawl(site.Url("/"), false, rec);
    QVERIFY(rec.Complete());
    // With the option off, robots.txt is never asked for, so the probe stays NotAsked and the GET
    // count below is 0.
    QCOMPARE(rec.probe->Robots, TProbeResult::TRobots::NotAsked);
    QCOMPARE(site.Server().Count("GET", "/robots.txt"), 0);
    // Every link is followed and every page that answered is listed, as always.
    for (const char* fetched : {"/private/a.html", "/run.cgi", "/never.html", "/%E6%97%A5/page.html"})
        QVERIFY2(site.Server().Count("GET", fetched) == 1, fetched);
    // Every row is listed exactly when it had no connection error, and its reason is None in the
    // same cases.
    for (const TReadEvent& e : events) {
        QCOMPARE(e.Listed, !e.ConnectErr);
        QCOMPARE(e.Reason == TRowReason::None, !e.ConnectErr);
    }
    QVERIFY(!Row(events, site.Url("/landing.html"))); // nobody links to it
}

// What robots.txt says of the start URL counts too: its probe went out before robots.txt was
// known, but no GET follows when robots.txt keeps it out, and the crawl ends there.
void TestIndexable::robotsUnavailable_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("robots");
    QTest::addColumn<bool>("allowed");
    // A missing robots.txt allows everything, while a 503 blocks every path, including the start
    // URL.
    QTest::newRow("404: everything allowed") << 404 << QByteArray("x") << int(TProbeResult::TRobots::Missing) << true;
    QTest::newRow("503: nothing allowed, the start URL neither")
        << 503 << QByteArray("x") << int(TProbeResult::TRobots::Unavailable) << false;
    QTest::newRow("200 that disallows everything") << 200 << QByteArray("User-agent: *\nDisallow: /\n")
                                                   << int(TProbeResult::TRobots::Parsed) << false;
}

// A bare site with two links under each robots.txt answer; the HEAD probe of "/" always goes out,
// and the GETs happen only when allowed.
void TestIndexable::robotsUnavailable()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(int, robots);
    QFETCH(bool, allowed);
    TestServer server;
    server.Route("/robots.txt", TestRoute{status, {}, body.toStdString(), "text/plain"});
    server.Page("/", "<a href=\"a.html\"><a href=\"b.html\">");
    server.Page("/a.html", "a");
    server.Page("/b.html", "b");
    CrawlRecorder rec;
    const QVector<TReadEvent> events = Crawl(server.Url("/"), true, rec);
    QVERIFY(rec.Complete());
    QCOMPARE(int(rec.probe->Robots), robots);
    QCOMPARE(rec.probe->RobotsStatus, status);
    // 3 is the start page plus a.html and b.html; when blocked, only the start URL's Robots row
    // exists.
    QCOMPARE(events.size(), allowed ? 3 : 1);
    QCOMPARE(server.Count("HEAD", "/"), 1);
    QCOMPARE(server.Count("GET", "/"), allowed ? 1 : 0);
    QCOMPARE(server.Count("GET", "/a.html"), allowed ? 1 : 0);
    QCOMPARE(events[0].Listed, allowed);
    QCOMPARE(events[0].Reason, allowed ? TRowReason::None : TRowReason::Robots);
    QCOMPARE(events[0].Status, allowed ? 200 : 0);
    // Every row, listed or not, counts as processed.
    QCOMPARE(rec.end->Processed, qsizetype(events.size()));
}

// Canonicals that name each other, canonicals that are no web URL, and X-Robots-Tag values that
// address several crawlers.
void TestIndexable::canonicalsAndHeaders_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("listed");
    QTest::addColumn<int>("reason"); // -1: never became a row
    const TExpected table[] = {
        {"/a.html", false, TRowReason::Canonical}, // names b, which names it back
        {"/b.html", true, TRowReason::None},
        {"/c.html", false, TRowReason::Canonical}, // names d ...
        {"/d.html", false, TRowReason::Canonical}, // ... which names e: no loop
        {"/e.html", true, TRowReason::None},
        {"/f.html", false, TRowReason::Canonical}, // names c, which was left out for d, not for f
        {"/file-canonical.html", true, TRowReason::None},
        {"/file-canonical-header.html", true, TRowReason::None},
        {"/mail-canonical.html", true, TRowReason::None},
        {"/x-ours-after-all.html", false, TRowReason::NoIndex},
        {"/x-others.html", true, TRowReason::None},
        {"/x-others-then-ours.html", true, TRowReason::None},
        {"/x-directive-with-colon.html", false, TRowReason::NoIndex},
        {"/x-two-headers.html", false, TRowReason::NoIndex},
    };
    for (const TExpected& row : table)
        QTest::newRow(row.path) << QString::fromUtf8(row.path) << row.listed << int(row.reason);
    // Followed or not as the directives for us say.
    QTest::newRow("nofollow for us after a prefix") << "/from-ours.html" << false << -1;
    QTest::newRow("nofollow for us after another's prefix") << "/from-others-then-ours.html" << false << -1;
    QTest::newRow("nofollow for others only") << "/from-others.html" << true << int(TRowReason::None);
}

void TestIndexable::canonicalsAndHeaders()
{
    QFETCH(QString, path);
    QFETCH(bool, listed);
    QFETCH(int, reason);
    TestServer server;
    server.Route("/robots.txt", TestRoute{404, {}, "", "text/plain"});
    server.Page("/", "<a href=\"a.html\"><a href=\"b.html\"><a href=\"c.html\"><a href=\"f.html\">"
                     "<a href=\"file-canonical.html\"><a href=\"file-canonical-header.html\"><a href=\"mail-canonical.html\">"
                     "<a href=\"x-ours-after-all.html\"><a href=\"x-others.html\"><a href=\"x-others-then-ours.html\">"
                     "<a href=\"x-directive-with-colon.html\"><a href=\"x-two-headers.html\">");
    // Builds a page whose only content is a canonical link and a title.
    const auto canonical = [&](const char* page, const char* target) {
        server.Page(page, std::string("<link rel=\"canonical\" href=\"") + target + "\"><title>" + page + "</title>");
    };
    canonical("/a.html", "b.html");
    canonical("/b.html", "/a.html");
    canonical("/c.html", "d.html");
    canonical("/d.html", "e.html");
    server.Page("/e.html", "<title>e</title>");
    canonical("/f.html", "c.html");
    // file: and mailto: canonicals are not web URLs, so they are ignored and these pages stay
    // listed.
    canonical("/file-canonical.html", "file:///usr/share/doc/file-canonical.html");
    server.Route("/file-canonical-header.html",
                 TestRoute{200, {{"Link", "<file:///usr/share/doc/x.html>; rel=\"canonical\""}}, "<p>"});
    canonical("/mail-canonical.html", "mailto:web@example.com");
    // Sends one X-Robots-Tag header per value, with a body holding a single link so that nofollow
    // can be observed.
    const auto tagged = [&](const char* page, std::vector<std::string> values, const char* link) {
        std::vector<std::pair<std::string, std::string>> headers;
        for (const std::string& value : values)
            headers.push_back({"X-Robots-Tag", value});
        server.Route(page, TestRoute{200, headers, std::string("<a href=\"") + link + "\">"});
    };
    // The unprefixed "noindex" applies to every crawler; after the crawler's own prefix,
    // "nofollow" applies as well, so from-ours.html is never requested.
    tagged("/x-ours-after-all.html", {"noindex, lintrove: nofollow"}, "from-ours.html");
    // Both directives belong to another crawler: the page is listed and its link is followed.
    tagged("/x-others.html", {"otherbot: noindex, nofollow"}, "from-others.html");
    // The prefix matches in any letter case and switches the addressee partway through the value:
    // "noindex" is for the other crawler, "nofollow" for this one.
    tagged("/x-others-then-ours.html", {"otherbot: noindex, LINTROVE: nofollow"}, "from-others-then-ours.html");
    // The directive's own value contains colons, which must not be read as a new prefix; the
    // "noindex" after the comma is still addressed to this crawler.
    tagged("/x-directive-with-colon.html", {"lintrove: unavailable_after: 25 Jun 2010 15:00:00 PST, noindex"}, "e.html");
    // The second header has no prefix, so its "noindex" applies even though the first header names
    // another crawler.
    tagged("/x-two-headers.html", {"otherbot: nofollow", "noindex"}, "e.html");
    for (const char* page : {"/from-ours.html", "/from-others.html", "/from-others-then-ours.html"})
        server.Page(page, "<title>child</title>");

    CrawlRecorder rec;
    const QVector<TReadEvent> events = Crawl(server.Url("/"), true, rec);
    QCOMPARE(rec.Reason(), TEndReason::Completed);
    const TReadEvent* row = Row(events, server.Url(path));
    if (reason < 0) {
        QVERIFY2(!row, "never became a row");
        return;
    }
    QVERIFY2(row, "is a row");
    QCOMPARE(row->Listed, listed);
    QCOMPARE(int(row->Reason), reason);
}

QTEST_GUILESS_MAIN(TestIndexable)
#include "tst_indexable.moc"
