// Pages built to make the comment, title, link and meta patterns backtrack: each must still be
// decoded and harvested quickly. Prints the time of the page decoding step (bytes to page lines)
// and of the harvesting step (page text to title and new rows, on a fresh table with one row).
//
//   bench_pathological            every page
//   bench_pathological NAME...    only the named pages (see the list printed by --list)
#include "crawl/THarvester.h"
#include "crawl/TUrlTable.h"
#include "page/TPageDecoder.h"
#include "text/TPageLineList.h"
#include "url/TIdURI.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>

namespace {

constexpr int kRuns = 3;
const QString kStartURL = QStringLiteral("http://example.com/");
const QString kPageURL = QStringLiteral("http://example.com/dir/index.html");

// Pads a stretch with blanks to exactly width bytes, the last one a line break.
QByteArray Padded(QByteArray s, qsizetype width)
{
    while (s.size() < width - 1)
        s += ' ';
    s.truncate(width - 1);
    return s + '\n';
}

QByteArray AnchorsWithoutHref()
{
    QByteArray page;
    const QByteArray stretch = Padded("<a name=\"x\">an anchor with a name only", 50);
    page.reserve(stretch.size() * 100000);
    for (int i = 0; i < 100000; ++i)
        page += stretch;
    return page; // 5,000,000 bytes
}

QByteArray OpenAnchor()
{
    QByteArray page = "<a";
    const QByteArray stretch = " href=\"page.html\" title='never closed' class=\"c\"\n";
    while (page.size() < 5000000)
        page += stretch;
    return page;
}

QByteArray SingleLine()
{
    QByteArray page = "<html><head><meta charset=\"utf-8\"><title>one line</title></head><body>";
    for (int i = 0; page.size() < 10000000; ++i) {
        const QByteArray n = QByteArray::number(i % 1000);
        page += "<div class=\"entry\"><a name=\"e" + QByteArray::number(i) + "\"></a><h2><a href=\"/news/item"
            + n + ".html\">Entry " + n + "</a></h2><!-- entry --><p>Some words of the entry, a "
            "<abbr title=\"abbreviation\">abbr</abbr> and <a href=\"#top\">a jump</a>.</p></div>";
    }
    return page + "</body></html>";
}

QByteArray DistinctLinks()
{
    QByteArray page = "<html><head><title>links</title></head><body><ul>\n";
    for (int i = 0; i < 100000; ++i)
        page += "<li><a href=\"/page/" + QByteArray::number(i) + ".html\">page " + QByteArray::number(i)
            + "</a></li>\n";
    return page + "</ul></body></html>\n";
}

QByteArray NestedCommentOpeners(bool closedOnLaterLine)
{
    QByteArray page;
    for (int i = 0; i < 100000; ++i)
        page += "<!-- <b>";
    if (closedOnLaterLine)
        page += "\n-->";
    return page + "\n";
}

QByteArray TitleOpeners()
{
    QByteArray page;
    for (int i = 0; i < 100000; ++i)
        page += "<title>";
    return page + "\n";
}

// Unclosed charset declarations on one line, ">" on the next, then a real declaration: the
// search must still find the real one, and fast.
QByteArray MetaOpeners(int count)
{
    QByteArray page;
    for (int i = 0; i < count; ++i)
        page += "<meta charset=\"x";
    return page + "\n>\n<meta charset=\"utf-8\">\n";
}

QByteArray ContentTypeOpeners(int count)
{
    QByteArray page;
    for (int i = 0; i < count; ++i)
        page += "<meta http-equiv=\"content-type\" content=\"charset=\"x";
    return page + "\n>\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=EUC-JP\">\n";
}

struct TCase {
    const char* name;
    const char* what;
    std::function<QByteArray()> make;
};

const QList<TCase>& Cases()
{
    static const QList<TCase> cases = {
        {"anchors", "100,000 <a name> tags without href (5 MB)", AnchorsWithoutHref},
        {"open-anchor", "one <a at the start, no > anywhere (5 MB)", OpenAnchor},
        {"single-line", "a 10 MB page on a single line", SingleLine},
        {"links", "100,000 distinct same-host links", DistinctLinks},
        {"comments", "100,000 nested <!-- openers, never closed", [] { return NestedCommentOpeners(false); }},
        {"comments-closed", "100,000 nested <!-- openers, --> on the next line",
         [] { return NestedCommentOpeners(true); }},
        {"titles", "100,000 <title> start tags without an end tag", TitleOpeners},
        {"metas-1k", "1,000 unclosed charset declarations on a line, then a real one",
         [] { return MetaOpeners(1000); }},
        {"metas", "100,000 unclosed charset declarations on a line, then a real one",
         [] { return MetaOpeners(100000); }},
        {"content-types-1k", "1,000 unclosed content-type declarations on a line, then a real one",
         [] { return ContentTypeOpeners(1000); }},
        {"content-types", "100,000 unclosed content-type declarations on a line, then a real one",
         [] { return ContentTypeOpeners(100000); }},
    };
    return cases;
}

double Milliseconds(const std::function<void()>& run)
{
    QList<double> ms;
    for (int i = 0; i < kRuns; ++i) {
        QElapsedTimer timer;
        timer.start();
        run();
        ms << timer.nsecsElapsed() / 1e6;
    }
    return *std::min_element(ms.begin(), ms.end());
}

void Run(const TCase& c)
{
    const QByteArray page = c.make();
    std::printf("%-16s %s, %lld bytes\n", c.name, c.what, qlonglong(page.size()));
    std::fflush(stdout);

    TPageDecoder decoder;
    TPageLineList lines;
    const double decode = Milliseconds([&] { decoder.Decode(page, lines); });
    std::printf("    decode  %9.1f ms  (%lld lines, charset \"%s\")\n", decode, qlonglong(lines.Count()),
                qPrintable(decoder.LastCharset()));
    std::fflush(stdout);

    const QString text = lines.Text();
    THarvester harvester{TIdURI(kStartURL)};
    qsizetype rows = 0;
    QString title;
    const double harvest = Milliseconds([&] {
        TUrlTable table;
        table.Append(kPageURL, 10);
        harvester.HarvestText(text, 0, 9, table);
        rows = table.Count();
        title = table.Title(0);
    });
    std::printf("    harvest %9.1f ms  (%lld new rows, title of %lld characters)\n", harvest,
                qlonglong(rows - 1), qlonglong(title.size()));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--list") == 0) {
        for (const TCase& c : Cases())
            std::printf("%-16s %s\n", c.name, c.what);
        return 0;
    }
    int found = 0;
    for (const TCase& c : Cases()) {
        bool wanted = argc == 1;
        for (int i = 1; i < argc; ++i)
            wanted = wanted || std::strcmp(argv[i], c.name) == 0;
        if (wanted) {
            Run(c);
            ++found;
        }
    }
    if (found == 0) {
        std::fprintf(stderr, "no such page; try --list\n");
        return 2;
    }
    return 0;
}
