// Harvesting on any page text (input: page text, or page URL 0xFF page text).
//
// The title cell is group 1 of the last title match on the comment-free text, both found with
// the plain patterns. Every new row comes from a link match of the plain pattern, in the order of
// the matches: its URL is the row text (TUrlNormal) of the match's value resolved against the page
// (blanks around the value ignored), on the start URL's host (ASCII letter case aside), and given
// the start URL's protocol (composed again) when its own differs. It carries the child priority
// and empty date and title cells, and no two rows of the table are the same to its lookup (one
// percent-encoded form, letter case ignored).
#include "FuzzSupport.h"

#include "crawl/THarvester.h"
#include "crawl/TUrlTable.h"
#include "page/TPagePatterns.h"
#include "text/THtmlCharRefs.h"
#include "text/TRegex.h"
#include "url/LinkResolution.h"
#include "url/TIdURI.h"
#include "url/TUrlNormal.h"

#include <QSet>
#include <QStringList>

namespace {

const QString kStartURL = QStringLiteral("http://Example.com/");
const QString kPageURL = QStringLiteral("HTTPS://example.COM/dir/index.html?p=1");

QString AsciiLower(QString s)
{
    for (QChar& c : s)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 32);
    return s;
}

QString TrimmedControls(const QString& text)
{
    qsizetype b = 0, e = text.size();
    while (b < e && text[b].unicode() <= 0x20)
        ++b;
    while (e > b && text[e - 1].unicode() <= 0x20)
        --e;
    return text.mid(b, e - b);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 16384)
        return 0;
    static TRegex comment(TPagePatterns::Comment, TRegex::DotAll);
    static TRegex titlePattern(TPagePatterns::Title, TRegex::DotAll);
    static TRegex link(TPagePatterns::Link, TRegex::DotAll);
    static THarvester harvester{TIdURI(kStartURL)};

    const QList<QString> args = fuzz::Texts(data, size, 1);
    const bool ownPage = args.size() >= 2 && args[0].contains(QStringLiteral("://"));
    const QString pageURL = ownPage ? args[0] : kPageURL;
    const QString page = args.size() >= 2 ? args[1] : args[0];
    const QByteArray at = "page " + fuzz::Show(pageURL) + " text " + fuzz::Show(page);

    TUrlTable table;
    table.Append(pageURL, 3);
    harvester.HarvestText(page, 0, 2, table);

    const QString text = comment.ReplaceAll(page);
    QString title;
    titlePattern.ForEachMatch(text, [&](const TRegex::TMatch& m) {
        title = m.Captured(1);
        return true;
    });
    FUZZ_CHECK(table.Title(0) == THarvester::KeptTitle(DecodeCharRefs(title)), at + " title " + fuzz::Show(table.Title(0)));
    QStringList values;
    link.ForEachMatch(text, [&](const TRegex::TMatch& m) {
        values << m.Captured(1);
        return true;
    });

    const TIdURI start(kStartURL);
    const TIdURI pageParts(pageURL);
    auto same = [](const QString& url) { return TUrlNormal::SameFormText(url).toUpper(); };
    QSet<QString> seen{same(pageURL)};
    qsizetype next = 0; // the first link match that may account for the next row
    for (qsizetype row = 1; row < table.Count(); ++row) {
        const QString& url = table.URL(row);
        const QByteArray rowAt = at + " row " + fuzz::Show(url);
        FUZZ_CHECK(table.Priority(row) == 2 && table.GMT(row).isEmpty() && table.Title(row).isEmpty(), rowAt);
        FUZZ_CHECK(url.startsWith(start.Protocol + QStringLiteral("://")), rowAt);
        FUZZ_CHECK(!seen.contains(same(url)), rowAt);
        seen.insert(same(url));
        FUZZ_CHECK(TUrlNormal::RowText(url) == url, rowAt); // nothing left to mend

        // The resolved value on the start URL's host, given the start URL's protocol (and then
        // composed again) when its own differs.
        bool accounted = false;
        for (; next < values.size() && !accounted; ++next) {
            const QString raw = ResolveURL(pageParts, TrimmedControls(DecodeCharRefs(values[next])));
            TIdURI resolved(raw);
            if (AsciiLower(resolved.Host) != AsciiLower(start.Host))
                continue;
            if (resolved.Protocol == start.Protocol) {
                accounted = TUrlNormal::RowText(raw) == url;
            } else {
                resolved.Protocol = start.Protocol;
                accounted = TUrlNormal::RowText(resolved.URI()) == url;
            }
        }
        FUZZ_CHECK(accounted, rowAt);
    }
    return 0;
}
