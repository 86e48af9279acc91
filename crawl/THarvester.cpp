#include "crawl/THarvester.h"

#include "crawl/LinkResolution.h"
#include "crawl/TPageLineList.h"
#include "crawl/TPatternStarts.h"
#include "crawl/Trimming.h"
#include "crawl/TUrlTable.h"

namespace {

QString asciiLower(QString text)
{
    for (QChar& ch : text)
        if (ch >= u'A' && ch <= u'Z')
            ch = QChar(ch.unicode() + 32);
    return text;
}

// The port a URL really names: none when it is the default of its protocol.
QString effectivePort(const TIdURI& uri)
{
    return uri.Port == TIdURI::DefaultPort(uri.Protocol) ? QString() : uri.Port;
}

} // namespace

THarvester::THarvester(const TIdURI& base)
    : fBase(base),
      fBaseHost(asciiLower(base.Host)),
      fBasePort(effectivePort(base)),
      fComment(QStringLiteral("\\<\\!\\-\\-.*?\\-\\-\\>"), TRegex::DotAll),
      fTitle(QStringLiteral("\\<title\\>(.*?)\\<\\/title\\>"), TRegex::DotAll),
      fLink(QStringLiteral("\\<a.*?href\\=['\"](.*?)['\"].*?\\>"), TRegex::DotAll)
{
}

bool THarvester::IsPageDocument(const QString& document)
{
    if (document.isEmpty() || !document.contains(u'.'))
        return true;
    static const QString extensions[] = {QStringLiteral(".cgi"), QStringLiteral(".pl"),
                                         QStringLiteral(".php"), QStringLiteral(".html"),
                                         QStringLiteral(".shtml")};
    for (const QString& ext : extensions)
        if (document.endsWith(ext)) // letter case exact: .HTML is not a page here
            return true;
    return false;
}

bool THarvester::SameSite(const TIdURI& link) const
{
    // The host compared with ASCII letters folded, without a lower-cased copy per link.
    const QString& host = link.Host;
    if (host.size() != fBaseHost.size())
        return false;
    for (qsizetype i = 0; i < host.size(); ++i) {
        char16_t c = host[i].unicode();
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c + (u'a' - u'A'));
        if (c != fBaseHost[i].unicode())
            return false;
    }
    return effectivePort(link) == fBasePort;
}

void THarvester::Harvest(const TPageLineList& lines, qsizetype ProcCnt, int childPriority,
                         TUrlTable& table)
{
    HarvestText(lines.Text(), ProcCnt, childPriority, table);
}

void THarvester::HarvestText(const QString& pageText, qsizetype ProcCnt, int childPriority,
                             TUrlTable& table)
{
    // The searches try only the starts from which a match is still possible: same matches, and
    // linear work on pages full of openers that are never closed.
    const QString text = fComment.ReplaceAll(pageText, QString(), TPatternStarts::Comment(pageText));

    QString title;
    fTitle.ForEachMatch(text, TPatternStarts::Title(text), [&](const TRegex::TMatch& m) {
        title = m.Captured(1); // the last title of the page wins
        return true;
    });
    table.SetTitle(ProcCnt, title);

    const TIdURI page(table.URL(ProcCnt)); // split once, resolved against for every link
    const QString priority = QString::number(childPriority);
    fLink.ForEachMatch(text, TPatternStarts::Link(text), [&](const TRegex::TMatch& m) {
        // Blanks around a value are ignored everywhere, as a browser ignores them.
        const QString value = Trimmed(m.Captured(1));
        if (value.isEmpty())
            return true;
        const TIdURI link(value);
        if (link.Document.contains(u':')) // mailto:, javascript:, tel: ...
            return true;
        if (!IsPageDocument(link.Document))
            return true;

        QString url = ResolveURL(page, link);
        TIdURI resolved(url);
        if (resolved.Protocol != fBase.Protocol) {
            resolved.Protocol = fBase.Protocol; // an http link on an https site is the same page
            if (!SameSite(resolved))
                return true;
            url = resolved.URI();
        } else if (!SameSite(resolved)) {
            return true;
        }
        if (table.IndexOf(url) != -1)
            return true;
        table.Append(url, priority);
        return true;
    });
}
