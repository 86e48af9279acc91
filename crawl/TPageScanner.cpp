#include "crawl/TPageScanner.h"

#include "crawl/TUrlTable.h"
#include "page/TRobotsDirectives.h"
#include "text/AsciiCase.h"
#include "text/Trimming.h"
#include "url/LinkResolution.h"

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

// The target of the first Link header entry with rel="canonical", or empty text.
QString CanonicalFromHeaders(const QList<QByteArray>& values)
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
            const QString target = text.mid(open + 1, close - open - 1);
            // The parameters run to the next comma outside quotes.
            qsizetype end = close + 1;
            bool quoted = false;
            while (end < text.size() && (quoted || text[end] != u',')) {
                if (text[end] == u'"')
                    quoted = !quoted;
                ++end;
            }
            for (const QStringView param : QStringView(text).sliced(close + 1, end - close - 1).split(u';')) {
                const qsizetype eq = param.indexOf(u'=');
                if (eq < 0 || !EqualsAsciiCaseless(TrimmedView(param.left(eq)), QLatin1String("rel")))
                    continue;
                QStringView rel = TrimmedView(param.sliced(eq + 1));
                if (rel.size() >= 2 && rel.front() == u'"' && rel.back() == u'"')
                    rel = rel.sliced(1, rel.size() - 2);
                for (const QStringView word : rel.split(u' ', Qt::SkipEmptyParts))
                    if (EqualsAsciiCaseless(word, QLatin1String("canonical")))
                        return Trimmed(target);
            }
            i = end + 1;
        }
    }
    return QString();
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

TPageScanner::TPageScanner(const TIdURI& base, const QString& productToken, bool indexable)
    : fIndexable(indexable), fProductToken(productToken), fHarvester(base, THarvester::TScope(), productToken)
{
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
    if (page.Html) {
        fDecoder.Decode(answer.Body, fText);
        harvest.Decoding = fDecoder.LastRead();
        fHarvester.ScanPage(fText, page.URL, harvest, page.Page, stopping);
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
