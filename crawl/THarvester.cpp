#include "crawl/THarvester.h"

#include "crawl/TUrlTable.h"
#include "page/TPageSearch.h"
#include "text/AsciiCase.h"
#include "text/THtmlCharRefs.h"
#include "text/Trimming.h"
#include "url/LinkResolution.h"

#include <QHash>
#include <QSet>

// A page's decoding names its code page, which the row text takes for the query.
static_assert(int(TDecoding::OwnUtf8) == TUrlNormal::kUtf8);

namespace {

// The port a URL really names: none when it is the default of its protocol.
QString EffectivePort(const TIdURI& uri)
{
    return uri.Port == TIdURI::DefaultPort(uri.Protocol) ? QString() : uri.Port;
}

// The part of a link value that decides where it leads: the value before its fragment when the
// fragment can change nothing, else all of it. TIdURI cuts a query off first (so a "#" in front of
// a "?" stays in the path) and looks for ":" and "://" anywhere in the text, so only a fragment
// without "?" or ":" in a value without "?" is dropped.
QStringView Deciding(QStringView value)
{
    const qsizetype hash = value.indexOf(u'#');
    if (hash < 0 || value.contains(u'?') || value.sliced(hash + 1).contains(u':'))
        return value;
    return value.first(hash);
}

} // namespace

THarvester::THarvester(const TIdURI& base) : THarvester(base, TScope(), QString()) {}

THarvester::THarvester(const TIdURI& base, const TScope& scope, const QString& productToken)
    : fBase(base),
      fBaseHost(AsciiLowered(base.Host)),
      fBasePort(EffectivePort(base)),
      fMaxDepth(scope.MaxDepth),
      fSignalReader(productToken)
{
    fSchemePrefix = fBase.Protocol + QStringLiteral("://");
    fPortSuffix = fBasePort.isEmpty() ? QString() : u':' + fBasePort;
    fFastPath = !fBase.Protocol.contains(u':') && !fBase.Protocol.contains(u'\\')
        && base.IPVersion == TIdIPVersion::Id_IPv4 && !fBaseHost.isEmpty();
    for (const QString& pattern : scope.Include)
        fInclude.push_back(std::make_unique<TRegex>(pattern, TRegex::Plain));
    for (const QString& pattern : scope.Exclude)
        fExclude.push_back(std::make_unique<TRegex>(pattern, TRegex::Plain));
}

THarvester::~THarvester() = default;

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

QString THarvester::KeptTitle(const QString& title)
{
    if (title.size() <= kMaxTitleLength)
        return title;
    qsizetype cut = kMaxTitleLength;
    if (title.at(cut - 1).isHighSurrogate() && title.at(cut).isLowSurrogate())
        --cut;
    return title.left(cut) + QChar(0x2026);
}

bool THarvester::SameSite(const TIdURI& link) const
{
    return EqualsAsciiCaseless(link.Host, fBaseHost) && EffectivePort(link) == fBasePort;
}

bool THarvester::InScope(const QString& url, const TPage& page)
{
    if (fMaxDepth >= 0 && page.Depth + 1 > fMaxDepth)
        return false;
    if (fInclude.empty() && fExclude.empty())
        return true;
    if (fLeftOut.contains(url))
        return false;
    if (PatternsLetIn(url, page.Row))
        return true;
    if (fLeftOutUnits + url.size() <= kMaxLeftOutUnits) {
        fLeftOut.insert(url);
        fLeftOutUnits += url.size();
    }
    return false;
}

bool THarvester::PatternsLetIn(const QString& url, qsizetype referrer)
{
    // A pattern that gave up has not said yes: the URL stays out, whichever list it is in.
    if (!fInclude.empty()) {
        const TRegex* undecided = nullptr;
        bool included = false;
        for (const auto& pattern : fInclude) {
            const TRegex::TVerdict verdict = pattern->Test(url);
            if ((included = verdict == TRegex::TVerdict::Match))
                break;
            if (verdict == TRegex::TVerdict::Undecided && !undecided)
                undecided = pattern.get();
        }
        if (!included) {
            if (undecided)
                TellPatternLimit(*undecided, false, url, referrer);
            return false;
        }
    }
    for (const auto& pattern : fExclude) {
        const TRegex::TVerdict verdict = pattern->Test(url);
        if (verdict == TRegex::TVerdict::NoMatch)
            continue;
        if (verdict == TRegex::TVerdict::Undecided)
            TellPatternLimit(*pattern, true, url, referrer);
        return false;
    }
    return true;
}

void THarvester::TellPatternLimit(const TRegex& pattern, bool exclude, const QString& url,
                                  qsizetype referrer)
{
    if (fToldPatternLimit.contains(&pattern))
        return;
    fToldPatternLimit.insert(&pattern);
    if (OnPatternLimit)
        OnPatternLimit(pattern.Pattern(), exclude, url, referrer);
}

QString THarvester::OnSite(const QString& url) const
{
    // Most links resolve to "<the start URL's protocol>://<its host>/...": such a text splits to
    // that very protocol, host and port (nothing before the first "/" can be user information, a
    // query or a fragment), so it needs no splitting to be known for the site's own.
    if (fFastPath && url.size() > fSchemePrefix.size() + fBaseHost.size() + fPortSuffix.size()
        && url.startsWith(fSchemePrefix)
        && EqualsAsciiCaseless(QStringView(url).sliced(fSchemePrefix.size(), fBaseHost.size()), fBaseHost)) {
        const QStringView rest = QStringView(url).sliced(fSchemePrefix.size() + fBaseHost.size());
        if (rest.startsWith(fPortSuffix) && rest[fPortSuffix.size()] == u'/')
            return url;
    }
    TIdURI resolved(url);
    if (resolved.Protocol != fBase.Protocol) {
        resolved.Protocol = fBase.Protocol; // an http link on an https site is the same page
        return SameSite(resolved) ? resolved.URI() : QString();
    }
    return SameSite(resolved) ? url : QString();
}

QString THarvester::RowURL(const QString& url, const TPage& page)
{
    const QString onSite = OnSite(url);
    return onSite.isEmpty() ? onSite : fUrlNormal.RowText(onSite, int(page.Decoding));
}

QString THarvester::SiteURL(const QString& url, const TPage& page, const TUrlTable& table)
{
    return SiteRow(RowURL(url, page), page, table);
}

QString THarvester::SiteRow(const QString& rowText, const TPage& page, const TUrlTable& table)
{
    return SiteRow(rowText, nullptr, page, table);
}

QString THarvester::SiteRow(const QString& rowText, const TUrlTable::TKey* key, const TPage& page,
                            const TUrlTable& table)
{
    const QString& out = rowText;
    if (out.isEmpty())
        return QString();
    if (out.size() > kMaxUrlLength) {
        // Each such URL is told once; the memory of them stays small and bounded.
        const size_t key = qHash(out);
        if (OnTooLong && !fToldTooLong.contains(key)) {
            if (fToldTooLong.size() < 100000)
                fToldTooLong.insert(key);
            OnTooLong(out, page.Row, page.Depth + 1);
        }
        return QString();
    }
    if ((key ? table.IndexOf(out, *key) : table.IndexOf(out)) != -1 || !InScope(out, page))
        return QString();
    return out;
}

qsizetype THarvester::AddFound(const QString& url, const TPage& page, TUrlTable& table)
{
    return AddRow(RowURL(url, page), page, table);
}

qsizetype THarvester::AddRow(const QString& rowText, const TPage& page, TUrlTable& table)
{
    const QString siteUrl = SiteRow(rowText, page, table);
    if (siteUrl.isEmpty())
        return -1;
    return table.Append(siteUrl, page.ChildPriority, page.Depth + 1, page.Row);
}

void THarvester::HarvestText(const QString& pageText, qsizetype ProcCnt, int childPriority,
                             TUrlTable& table)
{
    TPage page;
    page.Row = ProcCnt;
    page.ChildPriority = childPriority;
    page.Depth = table.Depth(ProcCnt);
    HarvestPage(pageText, page, table);
}

THarvester::TSignals THarvester::HarvestPage(const QString& pageText, const TPage& page, TUrlTable& table)
{
    QString text = pageText; // shared; copied only where a comment goes
    TScan scan;
    ScanPage(text, table.URL(page.Row), page, scan);
    return ApplyScan(scan, page, table);
}

void THarvester::ScanPage(QString& pageText, const QString& pageUrl, const TPage& page, TScan& scan,
                          const std::function<bool()>& stopping)
{
    scan.Title.clear();
    scan.Said = TSignals();
    scan.Links.clear();
    scan.Alternates.clear();
    scan.Images.clear();
    TPageSearch::RemoveComments(pageText);
    const QString& text = pageText;

    QStringView title;
    TPageSearch::Titles(text, [&](const TPageSearch::TFound& m) {
        title = QStringView(text).sliced(m.GroupStart, m.GroupEnd - m.GroupStart); // the last title wins
        return true;
    });
    scan.Title = KeptTitle(DecodeCharRefs(title.toString()));

    if (page.ReadSignals)
        scan.Said = fSignalReader.Read(text);
    if (page.ReadAlternates)
        TSignalReader::Alternates(text, scan.Alternates, kMaxAlternatesRead);
    if (page.ReadImages)
        TSignalReader::ImageSources(text, scan.Images, kMaxImagesRead);
    if (!page.FollowLinks || scan.Said.NoFollow)
        return;

    const TIdURI pageUri(pageUrl); // split once, resolved against for every link
    QString base = QString::number(int(page.Decoding));
    base += u' ';
    base += pageUri.Protocol;
    base += QStringLiteral("://");
    base += pageUri.HostAndPort();
    base += pageUri.Path;
    if (base != fLinkBase || fBaseLinks.size() > kMaxBaseLinks) {
        fBaseLinks.clear();
        fLinkBase = base;
    }
    // A value the page has given already gives the same row text again, which the table would
    // only find or leave out again: it is passed over (one over the length limit is kept, each
    // such link being told). Pages repeat most of their links (menus, sidebars), and index pages
    // link to many places in one page (the same page with other fragments): such a value is
    // resolved once too.
    // The keys are views of the text, which stays as it is meanwhile, or of the values that
    // references or blanks changed (kept in decoded), so a value costs no copy until it is
    // resolved.
    // std::unordered_map, not QHash: Qt 6.4's QHash inserts are noexcept, so running out of memory
    // in one would end the process instead of the crawl.
    std::unordered_map<QStringView, QString> seen;     // the value as given: its row text, or empty
    std::unordered_map<QStringView, QString> resolved; // the value as it decides (Deciding): the same
    std::vector<QString> decoded;
    TPageSearch::Links(text, [&](const TPageSearch::TFound& m) {
        if (stopping && stopping())
            return false;
        const QStringView given = QStringView(text).sliced(m.GroupStart, m.GroupEnd - m.GroupStart);
        // Each key is hashed once: found, or placed for its value to be filled in below.
        const auto [known, firstTime] = seen.try_emplace(given);
        if (!firstTime) {
            if (known->second.size() > kMaxUrlLength)
                scan.Links.push_back({known->second, TUrlTable::TKey()}); // told, never looked up
            return true;
        }
        QString& url = known->second;
        // References decoded as a browser decodes an attribute value; blanks around a value are
        // ignored everywhere, as a browser ignores them.
        QStringView value = TrimmedView(given);
        if (given.contains(u'&')) {
            decoded.push_back(Trimmed(DecodeCharRefs(given.toString())));
            value = decoded.back();
        }
        if (value.isEmpty())
            return true;
        const QStringView deciding = Deciding(value);
        const auto [same, firstDecided] = resolved.try_emplace(deciding);
        if (!firstDecided) {
            url = same->second;
            if (url.size() > kMaxUrlLength)
                scan.Links.push_back({url, TUrlTable::TKey()}); // told, never looked up
            return true;
        }
        QString& decided = same->second;
        QString decidingText = deciding.toString();
        const auto before = fBaseLinks.find(decidingText);
        if (before != fBaseLinks.end()) {
            url = before->second.Url;
            if (!url.isEmpty())
                scan.Links.push_back(before->second);
            decided = url;
            return true;
        }
        const TIdURI link(value.toString());
        TLink found;
        // Not mailto:, javascript:, tel: ..., and a page's document.
        if (!link.Document.contains(u':') && IsPageDocument(link.Document)) {
            found.Url = RowURL(ResolveURL(pageUri, link), page);
            if (!found.Url.isEmpty()) {
                found.Key = TUrlTable::LookupKey(found.Url);
                scan.Links.push_back(found);
            }
        }
        url = found.Url;
        decided = url;
        // Without a scheme, path or document a value leads to (a query or a place in) the page's
        // own document, which differs between pages of one directory.
        if (!link.Protocol.isEmpty() || !link.Path.isEmpty() || !link.Document.isEmpty())
            fBaseLinks.insert_or_assign(std::move(decidingText), std::move(found));
        return true;
    });
}

THarvester::TSignals THarvester::ApplyScan(const TScan& scan, const TPage& page, TUrlTable& table)
{
    table.SetTitle(page.Row, scan.Title);
    if (!page.FollowLinks || scan.Said.NoFollow)
        return scan.Said;
    for (const TLink& link : scan.Links) {
        if (Stopping && Stopping())
            break; // a page of very many links must not hold up a stop
        if (!SiteRow(link.Url, &link.Key, page, table).isEmpty())
            table.Append(link.Url, link.Key, page.ChildPriority, page.Depth + 1, page.Row);
    }
    return scan.Said;
}
