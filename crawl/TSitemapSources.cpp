/*
 * Finds a site's sitemap files and turns their URLs into table rows. Gather fetches robots.txt
 * unless TakeRobots has already been given it, follows its Sitemap lines (or /sitemap.xml when it
 * names none on the site), then reads each file and follows index files breadth first within the
 * limits, recording notes on the way. Seed adds the collected URLs as children of row 0, and
 * Linked then tracks which seeded rows a page also links to. Source and FileOf answer per row from
 * what Seed and Linked recorded.
 */
#include "crawl/TSitemapSources.h"

#include "crawl/THarvester.h"
#include "crawl/TRobotsTxt.h"
#include "text/AsciiCase.h"
#include "text/Trimming.h"
#include "url/TIdURI.h"

#include <QSet>
#include <QXmlStreamReader>

#include <algorithm>
#include <zlib.h>

namespace {

const QString kNamespace = QStringLiteral("http://www.sitemaps.org/schemas/sitemap/0.9");

// body as gzip data, inflated up to max bytes; false when it is not sound gzip data (out then
// holds what came before the fault).
bool Gunzip(const QByteArray& body, qint64 max, QByteArray& out, bool& cut)
{
    z_stream z{};
    // A window size of 15 plus 16 makes zlib accept only a gzip header and trailer.
    if (inflateInit2(&z, 15 + 16) != Z_OK)
        return false;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.constData()));
    z.avail_in = uInt(body.size());
    constexpr qsizetype kStep = 256 * 1024;
    int result = Z_OK;
    while (result == Z_OK) {
        if (out.size() >= max) {
            cut = true;
            break;
        }
        const qsizetype before = out.size();
        // Each step inflates into at most 256 KiB of fresh room, and never past max.
        const qsizetype room = std::min<qint64>(kStep, max - before);
        out.resize(before + room);
        z.next_out = reinterpret_cast<Bytef*>(out.data() + before);
        z.avail_out = uInt(room);
        result = inflate(&z, Z_NO_FLUSH);
        // Shrinks out to the octets inflate actually wrote.
        out.resize(before + room - qsizetype(z.avail_out));
        if (result == Z_BUF_ERROR && z.avail_in == 0)
            break; // the data ends before the stream does
    }
    inflateEnd(&z);
    // Reaching max counts as success even though the stream did not end; out then holds the first
    // max octets.
    return result == Z_STREAM_END || cut;
}

} // namespace

QString RowSourceText(TRowSource source)
{
    switch (source) {
    case TRowSource::None: return QString();
    case TRowSource::Link: return QStringLiteral("link");
    case TRowSource::Sitemap: return QStringLiteral("sitemap");
    case TRowSource::Both: return QStringLiteral("both");
    }
    // Reached only for a value outside the enum.
    return QString();
}

TSitemapSources::TFile TSitemapSources::Read(const QByteArray& body, const TLimits& limits)
{
    TFile file;
    QByteArray text;
    // The two gzip magic octets pick inflation; the Content-Type is not consulted.
    if (body.startsWith("\x1f\x8b")) {
        if (!Gunzip(body, limits.MaxBytes, text, file.CutBytes)) {
            file.Error = QStringLiteral("not sound gzip data");
            // Broken gzip data that still gave some text goes on to be parsed, keeping the error.
            if (text.isEmpty())
                return file;
        }
    } else if (body.size() > limits.MaxBytes) {
        text = body.left(limits.MaxBytes);
        file.CutBytes = true;
    } else {
        text = body;
    }

    // With namespace processing on, an element counts only in the sitemap namespace, whatever
    // prefix it uses.
    QXmlStreamReader reader(text);
    reader.setNamespaceProcessing(true);
    int depth = 0;
    bool inEntry = false; // inside a <url> of a urlset, or a <sitemap> of an index
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        // Any DTD ends the read at once with an error and its line.
        if (token == QXmlStreamReader::DTD) {
            file.Error = QStringLiteral("a DTD is not accepted");
            file.Line = reader.lineNumber();
            return file;
        }
        if (token == QXmlStreamReader::EndElement) {
            // Leaving depth 1 again means the <url> or <sitemap> entry has ended.
            if (--depth == 1)
                inEntry = false;
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        ++depth;
        const bool ours = reader.namespaceUri() == kNamespace;
        if (depth == 1) {
            if (ours && reader.name() == u"urlset")
                file.Kind = TFile::TKind::UrlSet;
            else if (ours && reader.name() == u"sitemapindex")
                file.Kind = TFile::TKind::Index;
            else
                return file;
        } else if (depth == 2) {
            inEntry = ours && reader.name() == (file.Kind == TFile::TKind::UrlSet ? u"url" : u"sitemap");
        } else if (depth == 3 && inEntry && ours && reader.name() == u"loc") {
            const QString loc = Trimmed(reader.readElementText()); // consumes its end tag
            // readElementText has already consumed the end tag, so the EndElement branch never
            // runs for this element and depth is lowered here.
            --depth;
            if (reader.hasError())
                break;
            if (loc.isEmpty())
                continue;
            // On reaching MaxUrls the read stops at once, so URLs beyond the limit are not
            // collected.
            if (file.Locs.size() >= limits.MaxUrls) {
                file.CutUrls = true;
                return file;
            }
            file.Locs << loc;
        }
    }
    // A file cut at its byte limit ends early: that is no fault of the file's.
    if (reader.hasError() && file.Error.isEmpty()
        && !(file.CutBytes && reader.error() == QXmlStreamReader::PrematureEndOfDocumentError)) {
        file.Error = reader.errorString();
        file.Line = reader.lineNumber();
    }
    return file;
}

QStringList TSitemapSources::RobotsSitemaps(const QByteArray& robotsBody)
{
    QStringList out;
    // Only the first MaxBodySize octets are searched, as for the rules.
    const QByteArray body = robotsBody.left(TRobotsTxt::MaxBodySize);
    // Lines split at "\n" only; a trailing "\r" goes with trimmed().
    for (QByteArray line : body.split('\n')) {
        if (const qsizetype hash = line.indexOf('#'); hash >= 0)
            line.truncate(hash);
        const qsizetype colon = line.indexOf(':');
        if (colon < 0)
            continue;
        // The key is compared caselessly, so "SITEMAP:" and "sitemap:" both count.
        const QString key = QString::fromLatin1(line.left(colon)).trimmed();
        if (!EqualsAsciiCaseless(key, QLatin1String("sitemap")))
            continue;
        const QString value = QString::fromUtf8(line.mid(colon + 1)).trimmed();
        if (!value.isEmpty())
            out << value;
    }
    return out;
}

TSitemapSources::TSitemapSources(const TIdURI& base, const TLimits& limits) : fLimits(limits)
{
    // Both URLs sit at the root of base, with Username, Password, Params and Bookmark cleared.
    TIdURI root = base;
    root.Username.clear();
    root.Password.clear();
    root.Path = QStringLiteral("/");
    root.Params.clear();
    root.Bookmark.clear();
    root.Document = QStringLiteral("robots.txt");
    fRobotsUrl = root.URI();
    root.Document = QStringLiteral("sitemap.xml");
    fFallbackUrl = root.URI();
}

void TSitemapSources::TakeRobots(const THttpAnswer& answer)
{
    // Marked as taken even when the answer failed, so Gather does not fetch robots.txt again.
    fRobotsTaken = true;
    if (!answer.Failure.IsFailure() && answer.Status >= 200 && answer.Status < 300)
        fRobotsSitemaps = RobotsSitemaps(answer.Body);
}

void TSitemapSources::Note(TSitemapNote::TKind kind, const QString& url)
{
    TSitemapNote note;
    note.Kind = kind;
    note.Url = url;
    fNotes.push_back(note);
}

void TSitemapSources::Gather(const TFetch& fetch, const THarvester& harvester,
                             const std::function<bool(const QString&)>& mayFetch)
{
    using TKind = TSitemapNote::TKind;
    if (!fRobotsTaken)
        TakeRobots(fetch(fRobotsUrl));

    // Files to read, in the order found, with their depth; each once.
    std::vector<std::pair<QString, int>> queue;
    QSet<QString> known;
    // Each URL is queued once, at the depth it was first found with.
    auto add = [&](const QString& url, int depth) {
        if (!known.contains(url)) {
            known.insert(url);
            queue.emplace_back(url, depth);
        }
    };
    qint64 offRobots = 0;
    for (const QString& named : std::as_const(fRobotsSitemaps)) {
        const QString onSite = harvester.OnSite(named);
        if (onSite.isEmpty())
            ++offRobots;
        else
            add(onSite, 0);
    }
    // Off-site sitemaps named in robots.txt give one note on the robots.txt URL with their count.
    if (offRobots > 0) {
        Note(TKind::OffSite, fRobotsUrl);
        fNotes.back().Count = offRobots;
    }
    // The fallback is tried only when robots.txt named no on-site sitemap.
    if (queue.empty())
        add(fFallbackUrl, 0);

    // The index loop sees files that index files append while it runs.
    for (size_t next = 0; next < queue.size(); ++next) {
        // A copy rather than a reference, since add may reallocate queue during this pass.
        const auto [url, depth] = queue[next];
        // Only files fetched with a 2xx answer count towards MaxFiles; the note counts this file
        // and every one still queued.
        if (fFiles.size() >= fLimits.MaxFiles) {
            Note(TKind::TooManyFiles, url);
            fNotes.back().Count = qint64(queue.size() - next);
            break;
        }
        if (mayFetch && !mayFetch(url))
            continue; // robots.txt keeps it out, as it would a page
        const THttpAnswer answer = fetch(url);
        // Failed fetches and non-2xx answers are noted with status and failure and do not count as
        // files.
        if (answer.Failure.IsFailure() || answer.Status < 200 || answer.Status >= 300) {
            Note(TKind::Unavailable, url);
            fNotes.back().Status = answer.Status;
            fNotes.back().Failure = answer.Failure;
            continue;
        }
        const qsizetype fileIndex = fFiles.size();
        fFiles << url;
        const TFile file = Read(answer.Body, fLimits);
        if (!file.Error.isEmpty()) {
            Note(TKind::Malformed, url);
            fNotes.back().Detail = file.Error;
            fNotes.back().Line = file.Line;
        } else if (file.Kind == TFile::TKind::Other) {
            Note(TKind::NotSitemap, url);
        }
        if (file.CutBytes)
            Note(TKind::CutBytes, url);
        if (file.CutUrls)
            Note(TKind::CutUrls, url);
        // An index at MaxDepth that lists any files is noted and not followed; its entries are
        // neither queued nor counted as off-site.
        if (file.Kind == TFile::TKind::Index && depth >= fLimits.MaxDepth && !file.Locs.isEmpty()) {
            Note(TKind::TooDeep, url);
            continue;
        }
        qint64 offSite = 0;
        for (const QString& loc : file.Locs) {
            const QString onSite = harvester.OnSite(loc);
            if (onSite.isEmpty())
                ++offSite;
            else if (file.Kind == TFile::TKind::Index)
                add(onSite, depth + 1);
            else
                fUrls.emplace_back(loc, fileIndex);
        }
        if (offSite > 0) {
            Note(TKind::OffSite, url);
            fNotes.back().Count = offSite;
        }
    }
}

void TSitemapSources::Seed(THarvester& harvester, TUrlTable& table)
{
    THarvester::TPage page; // the start URL's, as if it linked them
    page.Row = 0;
    page.Depth = table.Depth(0);
    // Sitemap URLs get one less than the start row's priority, never less than 1: priority 5 gives
    // 4, and priority 1 stays 1.
    page.ChildPriority = std::max(1, table.Priority(0) - 1);
    fFirstSeeded = table.Count();
    std::vector<qsizetype> both;
    for (const auto& [loc, file] : fUrls) {
        const QString row = harvester.RowURL(loc, page);
        if (row.isEmpty())
            continue;
        if (const qsizetype known = table.IndexOf(row); known >= 0) {
            // Rows present before seeding become Both; a URL listed twice in sitemaps is added
            // only once and otherwise ignored.
            if (known < fFirstSeeded)
                both.push_back(known);
            continue;
        }
        if (harvester.AddRow(row, page, table) >= 0)
            fFileOfSeeded.push_back(quint16(file));
    }
    // Swapping with an empty vector releases the memory of the collected URLs.
    std::vector<std::pair<QString, qsizetype>>().swap(fUrls);
    fSource.assign(size_t(table.Count()), quint8(TRowSource::Link));
    for (const qsizetype row : both)
        fSource[size_t(row)] = quint8(TRowSource::Both);
    for (qsizetype row = fFirstSeeded; row < table.Count(); ++row)
        fSource[size_t(row)] = quint8(TRowSource::Sitemap);
    // At first every seeded row is unlinked; Linked lowers the count.
    fUnlinked = table.Count() - fFirstSeeded;
}

void TSitemapSources::Linked(const QString& url, const TUrlTable::TKey& key, qsizetype pageRow,
                             const TUrlTable& table)
{
    if (url.size() > THarvester::kMaxUrlLength)
        return; // never looked up
    const qsizetype row = table.IndexOf(url, key);
    // A page that links to itself does not make itself found.
    if (row < 0 || row == pageRow || row >= qsizetype(fSource.size())
        || fSource[size_t(row)] != quint8(TRowSource::Sitemap))
        return;
    // Only a Sitemap row turns into Both, so each row lowers fUnlinked at most once.
    fSource[size_t(row)] = quint8(TRowSource::Both);
    --fUnlinked;
}

TRowSource TSitemapSources::Source(qsizetype row) const
{
    if (row < 0)
        return TRowSource::None;
    // Rows added after Seed lie beyond fSource and count as Link.
    return row < qsizetype(fSource.size()) ? TRowSource(fSource[size_t(row)]) : TRowSource::Link;
}

QString TSitemapSources::FileOf(qsizetype row) const
{
    const qsizetype seeded = row - fFirstSeeded;
    // Rows that were not seeded, including those from before seeding, give an empty string.
    if (row < 0 || seeded < 0 || seeded >= qsizetype(fFileOfSeeded.size()))
        return QString();
    return fFiles.at(fFileOfSeeded[size_t(seeded)]);
}
