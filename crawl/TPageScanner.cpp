#include "crawl/TPageScanner.h"

#include "crawl/BodyDigest.h"
#include "crawl/TUrlTable.h"
#include "page/TRobotsDirectives.h"
#include "text/AsciiCase.h"
#include "text/Trimming.h"
#include "url/LinkResolution.h"

#include <QSet>

namespace {

bool IsHtml(const QByteArray& contentType)
{
    const qsizetype semicolon = contentType.indexOf(';');
    const QString type = Trimmed(QString::fromLatin1(semicolon < 0 ? contentType : contentType.left(semicolon)));
    return EqualsAsciiCaseless(type, QLatin1String("text/html"))
        || EqualsAsciiCaseless(type, QLatin1String("application/xhtml+xml"));
}

// Whether a link value names an http or https resource: it has one of those schemes, or none (it is
// relative to the page). A canonical of any other scheme (a file: URL left in by a documentation
// generator, mailto:) names nothing a crawl can list.
bool IsWebLink(QStringView link)
{
    const auto isSchemeChar = [](char16_t c, bool first) {
        const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
        return letter || (!first && ((c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.'));
    };
    qsizetype i = 0;
    while (i < link.size() && isSchemeChar(link[i].unicode(), i == 0))
        ++i;
    if (i == 0 || i >= link.size() || link[i] != u':')
        return true; // no scheme
    const QStringView scheme = link.first(i);
    return EqualsAsciiCaseless(scheme, QLatin1String("http")) || EqualsAsciiCaseless(scheme, QLatin1String("https"));
}

// Each entry of Link header values: its target and its parameters (names lower-cased, quotes
// taken off); visit returns false to end the walk.
template <class TVisit> void LinkEntries(const QList<QByteArray>& values, TVisit&& visit)
{
    for (const QByteArray& value : values) {
        const QString text = QString::fromLatin1(value);
        qsizetype i = 0;
        while (i < text.size()) {
            const qsizetype open = text.indexOf(u'<', i);
            if (open < 0)
                break;
            const qsizetype close = text.indexOf(u'>', open + 1);
            if (close < 0)
                break;
            const QString target = Trimmed(text.mid(open + 1, close - open - 1));
            // The parameters run to the next comma outside quotes.
            qsizetype end = close + 1;
            bool quoted = false;
            while (end < text.size() && (quoted || text[end] != u',')) {
                if (text[end] == u'"')
                    quoted = !quoted;
                ++end;
            }
            QList<std::pair<QString, QString>> params;
            for (const QStringView param : QStringView(text).sliced(close + 1, end - close - 1).split(u';')) {
                const qsizetype eq = param.indexOf(u'=');
                if (eq < 0)
                    continue;
                QStringView v = TrimmedView(param.sliced(eq + 1));
                if (v.size() >= 2 && v.front() == u'"' && v.back() == u'"')
                    v = v.sliced(1, v.size() - 2);
                params.append({AsciiLowered(TrimmedView(param.left(eq)).toString()), v.toString()});
            }
            if (!visit(target, params))
                return;
            i = end + 1;
        }
    }
}

// Whether a blank-separated rel value holds word, ASCII case ignored.
bool RelHas(const QString& rel, QLatin1String word)
{
    for (const QStringView token : QStringView(rel).split(u' ', Qt::SkipEmptyParts))
        if (EqualsAsciiCaseless(token, word))
            return true;
    return false;
}

// The target of the first Link header entry with rel="canonical", or empty text.
QString CanonicalFromHeaders(const QList<QByteArray>& values)
{
    QString canonical;
    LinkEntries(values, [&](const QString& target, const QList<std::pair<QString, QString>>& params) {
        for (const auto& [name, value] : params)
            if (name == QLatin1String("rel") && RelHas(value, QLatin1String("canonical"))) {
                canonical = target;
                return false;
            }
        return true;
    });
    return canonical;
}

} // namespace

qint64 TPageScan::Bytes() const
{
    // Strings count their units and a little for their headers.
    constexpr qint64 kString = 32;
    qint64 bytes = Answer.Body.capacity() + 2 * (URL.size() + Page.Title.size()) + 4 * kString;
    for (const THarvester::TLink& link : Page.Links)
        bytes += 2 * link.Url.size() + link.Key.Bytes.size() + 2 * kString;
    return bytes;
}

TPageScanner::TPageScanner(const TIdURI& base, const QString& productToken, bool indexable, bool alternates,
                           bool images, std::optional<TBodyDigest> digest)
    : fIndexable(indexable),
      fAlternates(alternates),
      fImages(images),
      fDigest(digest),
      fProductToken(productToken),
      fHarvester(base, THarvester::TScope(), productToken)
{
}

QString TPageScanner::Resolved(const QString& pageUrl, const QString& value, TDecoding decoding)
{
    // As a link is: resolved against the page, then the row text of its URL (on any host here);
    // data:, javascript: and every other scheme but http and https are left out.
    if (!IsWebLink(value))
        return QString();
    const QString url = ResolveURL(pageUrl, value);
    const TIdURI split(url);
    if (!EqualsAsciiCaseless(split.Protocol, QLatin1String("http")) && !EqualsAsciiCaseless(split.Protocol, QLatin1String("https")))
        return QString();
    if (split.Host.isEmpty())
        return QString();
    return fUrlNormal.RowText(url, int(decoding));
}

void TPageScanner::ReadExtras(TPageScan& page, TDecoding decoding)
{
    auto extras = std::make_shared<TPageExtras>();
    if (fAlternates) {
        std::vector<std::pair<QString, QString>> declared = std::move(page.Page.Alternates);
        LinkEntries(page.Answer.Link, [&](const QString& target, const QList<std::pair<QString, QString>>& params) {
            bool alternate = false;
            QString lang;
            for (const auto& [name, value] : params) {
                if (name == u"rel")
                    alternate = RelHas(value, QLatin1String("alternate"));
                else if (name == u"hreflang")
                    lang = Trimmed(value);
            }
            if (alternate && !lang.isEmpty() && !target.isEmpty() && qsizetype(declared.size()) < THarvester::kMaxAlternatesRead)
                declared.emplace_back(lang, target);
            return true;
        });
        QSet<QString> seen;
        for (const auto& [lang, href] : declared) {
            const QString url = Resolved(page.URL, href, decoding);
            if (url.isEmpty())
                continue;
            // One language is one alternate: "en-US" and "en-us" name the same.
            const QString key = AsciiLowered(lang) + u' ' + url;
            if (seen.contains(key))
                continue;
            seen.insert(key);
            extras->Alternates.push_back({lang, url});
        }
    }
    if (fImages) {
        QSet<QString> seen;
        for (const QString& src : std::as_const(page.Page.Images)) {
            if (extras->Images.size() >= kMaxImages)
                break;
            const QString url = Resolved(page.URL, src, decoding);
            if (url.isEmpty() || seen.contains(url))
                continue;
            seen.insert(url);
            extras->Images << url;
        }
    }
    page.Page.Alternates.clear();
    page.Page.Images.clear();
    if (!extras->IsEmpty())
        page.Extras = std::move(extras);
}

TPageScanner::~TPageScanner() = default;

void TPageScanner::ReleaseLarge(TPageScan& page)
{
    // Only the body's buffer is needed any more, and only to serve again.
    if (page.Answer.Body.capacity() > THttpFetcher::kRecycleUpTo)
        page.Answer.Body = QByteArray();
    if (fText.capacity() > kKeepTextUnits)
        fText = QString();
    else
        fText.truncate(0);
}

void TPageScanner::Scan(TPageScan& page, const std::function<bool()>& stopping)
{
    const THttpAnswer& answer = page.Answer;
    page.Failed = answer.Failure.IsFailure() || answer.Status > 399;
    if (page.Failed)
        return;
    if (fDigest)
        page.BodyHash = BodyDigest(answer.Body, *fDigest);

    THarvester::TPage harvest;
    harvest.Row = page.Row;
    if (fIndexable) {
        page.Html = IsHtml(answer.ContentType);
        TRobotsDirectives header;
        header.ReadHeaders(answer.XRobotsTag, fProductToken);
        page.HeaderNoIndex = header.NoIndex;
        page.HeaderNoFollow = header.NoFollow;
        harvest.FollowLinks = !header.NoFollow;
        harvest.ReadSignals = true;
    }
    harvest.ReadAlternates = fAlternates;
    harvest.ReadImages = fImages;
    if (page.Html) {
        fDecoder.Decode(answer.Body, fText);
        harvest.Decoding = fDecoder.LastRead();
        fHarvester.ScanPage(fText, page.URL, harvest, page.Page, stopping);
        if (fAlternates || fImages)
            ReadExtras(page, harvest.Decoding);
    }
    page.Decoding = harvest.Decoding;
    ReleaseLarge(page);

    if (!fIndexable)
        return;
    if (answer.Redirected) {
        page.RedirectRow = fHarvester.RowURL(answer.FinalURL, harvest);
        return;
    }
    if (!page.Html)
        return;
    if (page.Page.Said.RefreshNow && IsWebLink(page.Page.Said.RefreshUrl)) {
        // A refresh of delay 0 is a redirect that a browser follows at once; one to the page
        // itself (or with no URL) sends nobody anywhere.
        const QString target = ResolveURL(page.URL, page.Page.Said.RefreshUrl);
        if (!TUrlTable::SameURL(fHarvester.RowURL(target, harvest), page.URL)) {
            page.MetaRefresh = true;
            page.RedirectRow = fHarvester.RowURL(target, harvest);
            return;
        }
    }
    if (page.HeaderNoIndex || page.Page.Said.NoIndex)
        return;
    const QString canonical = page.Page.Said.Canonical.isEmpty() ? CanonicalFromHeaders(answer.Link)
                                                                 : page.Page.Said.Canonical;
    if (canonical.isEmpty() || !IsWebLink(canonical))
        return;
    const QString onSite = fHarvester.RowURL(ResolveURL(page.URL, canonical), harvest);
    if (onSite.isEmpty()) {
        page.Canonical = TPageScan::TCanonical::OffSite; // another site's page is the canonical one
    } else if (TUrlTable::SameURL(onSite, page.URL)) {
        page.Canonical = TPageScan::TCanonical::Own;
    } else {
        page.Canonical = TPageScan::TCanonical::Other;
        page.CanonicalRow = onSite;
        page.CanonicalAdd = fHarvester.RowURL(onSite, harvest);
    }
}
