#include "app/TSitemapWriter.h"

#include "app/SitemapDocument.h"
#include "app/TOutputFile.h"
#include "app/TGzipSink.h"
#include "app/TOutputTarget.h"
#include "app/TResultRow.h"
#include "text/Trimming.h"
#include "url/PercentEncoding.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QUrl>

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include <zlib.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Whether date is later than latest, W3C date-times as a crawl writes them. Dates of one offset
// order as text; a crawl in the machine's local zone writes summer and winter dates with different
// offsets, which are compared as instants (02:15+01:00 comes after 02:30+02:00).
bool IsLater(const QString& date, const QString& latest)
{
    if (latest.isEmpty())
        return true;
    if (date.size() > 6 && latest.size() > 6 && QStringView(date).right(6) != QStringView(latest).right(6)) {
        const QDateTime a = QDateTime::fromString(date, Qt::ISODate);
        const QDateTime b = QDateTime::fromString(latest, Qt::ISODate);
        if (a.isValid() && b.isValid())
            return a > b;
    }
    return date > latest;
}

// Every line of the files ends in CR LF.
const QByteArray kDeclaration = QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n");
const QByteArray kUrlsetOpen = QByteArrayLiteral(
    "<urlset xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"");
const QByteArray kIndexOpen = QByteArrayLiteral(
    "<sitemapindex xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"");
const QByteArray kAfterOpen = QByteArrayLiteral(
    ">\r\n"
    "\r\n"
    "<!-- Created By Lintrove -->\r\n"
    "\r\n");
const QByteArray kUrlsetTail = QByteArrayLiteral("\r\n</urlset>\r\n");
const QByteArray kIndexTail = QByteArrayLiteral("\r\n</sitemapindex>\r\n");

// The XML declaration and, when asked for, the stylesheet's processing instruction.
QByteArray Prolog(const TSitemapWriteOptions& options)
{
    QByteArray out = kDeclaration;
    if (!options.Stylesheet.isEmpty())
        out += "<?xml-stylesheet type=\"text/xsl\" href=\"" + SitemapDocument::SafeText(options.Stylesheet).toUtf8()
               + "\"?>\r\n";
    return out;
}

QByteArray UrlsetHead(const TSitemapWriteOptions& options)
{
    QByteArray open = kUrlsetOpen;
    if (options.Alternates)
        open += " xmlns:xhtml=\"http://www.w3.org/1999/xhtml\"";
    if (options.Images)
        open += " xmlns:image=\"http://www.google.com/schemas/sitemap-image/1.1\"";
    return Prolog(options) + open + kAfterOpen;
}

QByteArray IndexHead(const TSitemapWriteOptions& options)
{
    return Prolog(options) + kIndexOpen + kAfterOpen;
}

// The schema's bounds for a <loc> value.
constexpr qsizetype kMinLoc = 12;
constexpr qsizetype kMaxLoc = 2048;

enum class TEntryKind { Written, Skipped, LeftOut };

qsizetype CodePoints(const QString& text)
{
    qsizetype n = text.size();
    for (qsizetype i = 1; i < text.size(); ++i) {
        if (text.at(i).isLowSurrogate() && text.at(i - 1).isHighSurrogate())
            --n;
    }
    return n;
}

// The entry's bytes, or nothing and why.
TEntryKind Entry(const TSitemapRow& row, const TSitemapExtras& extras, const TSitemapWriteOptions& options,
                 QByteArray& out)
{
    out.resize(0);
    if (row.Failed || IsBlank(row.Url))
        return TEntryKind::Skipped;
    const QString loc = SitemapDocument::LocValue(row.Url);
    const qsizetype length = CodePoints(loc);
    if (length < kMinLoc || length > kMaxLoc)
        return TEntryKind::LeftOut;
    QString text;
    text.reserve(loc.size() + 120);
    text += u"<url>\r\n  <loc>";
    text += SitemapDocument::Escape(loc);
    text += u"</loc>\r\n";
    // Schema order: loc, lastmod, changefreq, priority.
    if (options.LastMod && !IsBlank(row.LastMod)) {
        text += u"  <lastmod>";
        text += SitemapDocument::SafeText(row.LastMod);
        text += u"</lastmod>\r\n";
    }
    if (options.Priority && row.Priority > 0) {
        text += u"  <priority>";
        text += FilePriority(std::min(row.Priority, 10));
        text += u"</priority>\r\n";
    }
    // Elements of other namespaces come after the sitemap's own; a URL that a reader could not
    // take is left out, as a row's is.
    const auto fits = [](const QString& value) {
        const qsizetype length = CodePoints(value);
        return length >= kMinLoc && length <= kMaxLoc;
    };
    if (options.Alternates) {
        for (const TSitemapExtras::TAlternate& alternate : extras.Alternates) {
            const QString href = SitemapDocument::LocValue(alternate.Url);
            if (!fits(href) || IsBlank(alternate.HrefLang))
                continue;
            text += u"  <xhtml:link rel=\"alternate\" hreflang=\"";
            text += SitemapDocument::SafeText(Trimmed(alternate.HrefLang));
            text += u"\" href=\"";
            text += SitemapDocument::Escape(href);
            text += u"\"/>\r\n";
        }
    }
    if (options.Images) {
        for (const QString& image : extras.Images) {
            const QString value = SitemapDocument::LocValue(image);
            if (!fits(value))
                continue;
            text += u"  <image:image>\r\n    <image:loc>";
            text += SitemapDocument::Escape(value);
            text += u"</image:loc>\r\n  </image:image>\r\n";
        }
    }
    text += u"</url>\r\n";
    out = text.toUtf8();
    return TEntryKind::Written;
}

// Row i's extras, read only when the options write them.
TSitemapExtras RowExtras(const TSitemapRowSource& rows, qsizetype i, const TSitemapWriteOptions& options)
{
    return options.Alternates || options.Images ? rows.Extras(i) : TSitemapExtras();
}

bool EndsWithGz(const QString& path)
{
    return path.endsWith(u".gz", Qt::CaseInsensitive);
}

// Standard output, or a target that exists and is not a regular file: written as it is, never
// renamed, never given parts.
bool SpecialTarget(const QString& path)
{
    return TOutputTarget(path).InPlace();
}

// A file name as one path segment of a URL: unreserved characters, sub-delimiters, ":" and "@"
// as they are, everything else percent-encoded as UTF-8.
QString UrlSegment(const QString& name)
{
    return PercentEncoding::EncodedExcept(name.toUtf8(), "-._~!$&'()*+,;=:@");
}

// The numbered files of a split sitemap at path are Prefix + number + Suffix. The first set of
// names ("sitemap-1.xml") is what a fresh target gets; the second ("sitemap-b1.xml") is used
// while the index in place names the first, so that a new set is never written over the set the
// index names. No name of either set is a numbered name of another target ("-b1" is no number).
struct TPartNames {
    QString Prefix;
    QString Suffix;
};

TPartNames PartNames(const QString& path, bool gzip, bool second)
{
    QString base = path;
    QString gz;
    if (gzip) {
        if (EndsWithGz(base)) {
            gz = base.right(3);
            base.chop(3);
        } else {
            gz = u".gz"_qs;
        }
    }
    const qsizetype nameStart = base.lastIndexOf(u'/') + 1;
    const qsizetype dot = base.lastIndexOf(u'.');
    // A dot that starts the name (".sitemap") or lies in a folder name is no extension.
    const qsizetype cut = dot > nameStart ? dot : base.size();
    return {base.left(cut) + (second ? u"-b"_qs : u"-"_qs), base.mid(cut) + gz};
}

// name (a file name) is one of the numbered names of either set of a split sitemap at path;
// second tells which set.
bool IsPartName(const QString& path, bool gzip, const QString& name, bool* second = nullptr)
{
    const QString indexName = QFileInfo(path).fileName();
    for (const bool s : {false, true}) {
        const TPartNames names = PartNames(indexName, gzip, s);
        const qsizetype digits = name.size() - names.Prefix.size() - names.Suffix.size();
        if (digits <= 0 || !name.startsWith(names.Prefix) || !name.endsWith(names.Suffix))
            continue;
        const QStringView number = QStringView(name).mid(names.Prefix.size(), digits);
        if (number.front() == u'0' || !std::all_of(number.begin(), number.end(), [](QChar c) { return c.isDigit() && c.unicode() < 0x80; }))
            continue;
        if (second)
            *second = s;
        return true;
    }
    return false;
}

// The single document, head to tail, handed to write piece by piece; what it holds comes back.
// Measuring, streaming a file and building the bytes in memory all go through here.
template <class TWrite>
TSitemapMeasure Document(const TSitemapRowSource& rows, const TSitemapWriteOptions& options, TWrite&& write)
{
    TSitemapMeasure measure;
    const QByteArray head = UrlsetHead(options);
    write(QByteArrayView(head));
    QByteArray entry;
    const qsizetype count = rows.Count();
    for (qsizetype i = 0; i < count; ++i) {
        const TEntryKind kind = Entry(rows.Row(i), RowExtras(rows, i, options), options, entry);
        if (kind == TEntryKind::Written) {
            ++measure.Urls;
            measure.Bytes += entry.size();
            write(QByteArrayView(entry));
        } else if (kind == TEntryKind::LeftOut) {
            ++measure.LeftOut;
        }
    }
    write(QByteArrayView(kUrlsetTail));
    measure.Bytes += head.size() + kUrlsetTail.size();
    measure.OverLimits = measure.Urls > options.Limits.MaxUrls || measure.Bytes > options.Limits.MaxBytes;
    return measure;
}

TSitemapWriteResult WriteSingle(const QString& path, const TSitemapRowSource& rows,
                                const TSitemapWriteOptions& options)
{
    TSitemapWriteResult result;
    TGzipSink sink(path, options.Gzip);
    sink.Open();
    result.Measure = Document(rows, options, [&](QByteArrayView bytes) { sink.Write(bytes); });
    sink.Finish();
    sink.File().Commit();
    result.Files << path;
    return result;
}

// The set of a split sitemap is replaced so that the index in place always names one complete
// set, old or new, whenever the process dies:
//   1. the new parts are written under the set of names the index in place does not name (the
//      first set when it names none), each to a temporary that is renamed over its name once
//      every file is complete; nothing the old index names is touched;
//   2. the new index is renamed over the old one, last (a single rename: readers see the old
//      index or the new one);
//   3. only then the old set's parts, and what a killed run left (temporaries, renamed parts of
//      a set whose index never came), are removed.
// A crash before 2 leaves the old index with its old parts; after it, the new index with its new
// parts; either way the next run's step 3 removes the rest. A fresh target gets the first set of
// names, as it always did.
TSitemapWriteResult WriteSplit(const QString& path, const QString& indexPath, const TSitemapRowSource& rows,
                               const TSitemapWriteOptions& options, const TSitemapMeasure& measure, bool second)
{
    const TSitemapLimits& limits = options.Limits;
    const QByteArray head = UrlsetHead(options);
    std::vector<std::unique_ptr<TGzipSink>> parts;
    QStringList lastMods; // per part: its latest <lastmod>, or empty
    TGzipSink* part = nullptr;
    qint64 partUrls = 0;
    QString partLastMod;
    const auto closeCurrent = [&] {
        part->Write(kUrlsetTail);
        part->Finish(); // one descriptor at a time, however many parts
        lastMods << partLastMod;
        part = nullptr;
    };

    QByteArray entry;
    const qsizetype count = rows.Count();
    for (qsizetype i = 0; i < count; ++i) {
        const TSitemapRow row = rows.Row(i);
        if (Entry(row, RowExtras(rows, i, options), options, entry) != TEntryKind::Written)
            continue;
        if (part
            && (partUrls >= limits.MaxUrls || part->Bytes() + entry.size() + kUrlsetTail.size() > limits.MaxBytes))
            closeCurrent();
        if (!part) {
            parts.push_back(std::make_unique<TGzipSink>(
                SitemapNumberedPath(path, qsizetype(parts.size()) + 1, options.Gzip, second), options.Gzip));
            part = parts.back().get();
            part->Open();
            part->Write(head);
            partUrls = 0;
            partLastMod.clear();
        }
        part->Write(entry);
        ++partUrls;
        if (options.LastMod) {
            const QString date = Trimmed(row.LastMod);
            if (!date.isEmpty() && IsLater(date, partLastMod))
                partLastMod = date;
        }
    }
    if (part)
        closeCurrent();

    TGzipSink index(indexPath, options.Gzip);
    index.Open();
    index.Write(IndexHead(options));
    for (size_t k = 0; k < parts.size(); ++k) {
        const QString name = QFileInfo(parts[k]->File().Path()).fileName();
        QString text = u"<sitemap>\r\n  <loc>"_qs + SitemapDocument::LocText(options.BaseUrl + UrlSegment(name))
                       + u"</loc>\r\n"_qs;
        if (!lastMods.at(qsizetype(k)).isEmpty())
            text += u"  <lastmod>"_qs + SitemapDocument::SafeText(lastMods.at(qsizetype(k))) + u"</lastmod>\r\n"_qs;
        text += u"</sitemap>\r\n"_qs;
        index.Write(text.toUtf8());
    }
    index.Write(kIndexTail);
    index.Finish();

    QList<TOutputFile*> files;
    for (const auto& p : parts)
        files << &p->File();
    files << &index.File(); // last: it never names a part that is not in place
    TOutputFile::CommitAll(files);

    TSitemapWriteResult result;
    result.Measure = measure;
    result.Files << indexPath;
    for (const auto& p : parts)
        result.Files << p->File().Path();
    return result;
}

// The text of the sitemap index at path, gzip-compressed or not; empty when path holds anything
// else (nothing, a single sitemap, someone else's file) or more than any index we write.
QByteArray ReadIndex(const QString& path)
{
    constexpr qsizetype kMaxIndexBytes = qsizetype(256) * 1024 * 1024;
    // Our index says so in its first lines: after the declaration and a stylesheet's line.
    constexpr qsizetype kHeadBytes = 64 * 1024;
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return {};
    z_stream z{};
    bool gzip = false;
    QByteArray text;
    for (bool firstChunk = true;; firstChunk = false) {
        QByteArray chunk = file.read(64 * 1024);
        if (firstChunk && chunk.startsWith("\x1f\x8b")) {
            if (inflateInit2(&z, 15 + 16) != Z_OK)
                return {};
            gzip = true;
        }
        if (gzip) {
            z.next_in = reinterpret_cast<Bytef*>(chunk.data());
            z.avail_in = uInt(chunk.size());
            int result = Z_OK;
            do {
                char out[64 * 1024];
                z.next_out = reinterpret_cast<Bytef*>(out);
                z.avail_out = sizeof out;
                result = inflate(&z, Z_NO_FLUSH);
                text.append(out, qsizetype(sizeof out - z.avail_out));
            } while (result == Z_OK && (z.avail_in > 0 || z.avail_out == 0));
            if (result != Z_OK)
                chunk.clear(); // the end of the stream, or bytes that are not one
        } else {
            text += chunk;
        }
        if ((text.size() >= kHeadBytes || chunk.isEmpty()) && !text.left(kHeadBytes).contains("<sitemapindex"))
            text.clear();
        if (chunk.isEmpty() || text.isEmpty() || text.size() > kMaxIndexBytes)
            break;
    }
    if (gzip)
        inflateEnd(&z);
    return text.size() > kMaxIndexBytes ? QByteArray() : text;
}

// The numbered files of path's split set that the index in place names, as file names, and
// whether they are of the first set of names.
struct TIndexedSet {
    QStringList Names;
    bool FirstNames = false;
};

TIndexedSet IndexedSet(const QString& path, const QString& indexPath, bool gzip)
{
    TIndexedSet set;
    const QByteArray text = ReadIndex(indexPath);
    for (qsizetype at = text.indexOf("<loc>"); at >= 0; at = text.indexOf("<loc>", at)) {
        at += 5;
        const qsizetype end = text.indexOf("</loc>", at);
        if (end < 0)
            break;
        // The loc as the writer escaped it: entity references, then percent-encoding.
        QByteArray loc = text.mid(at, end - at);
        loc.replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", "\"").replace("&apos;", "'").replace("&amp;", "&");
        const QString name = QUrl::fromPercentEncoding(loc.mid(loc.lastIndexOf('/') + 1));
        bool second = false;
        if (IsPartName(path, gzip, name, &second)) {
            set.Names << name;
            set.FirstNames = set.FirstNames || !second;
        }
        at = end;
    }
    return set;
}

// The real path of the folder that path lies in, its links resolved; its clean absolute path when
// it is missing.
QString RealFolderOf(const QString& path)
{
    const QString folder = QFileInfo(path).absolutePath();
    const QString real = QFileInfo(folder).canonicalFilePath();
    return real.isEmpty() ? QDir::cleanPath(folder) : real;
}

// Removes a file (never a folder) and says whether one was there.
bool RemoveFile(const QString& path)
{
    const QByteArray local = QFile::encodeName(path);
    struct stat st {};
    if (lstat(local.constData(), &st) != 0 || !(S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)))
        return false;
    return unlink(local.constData()) == 0;
}

// Once the new file or set is in place (step 3 above): the parts the old index named that the
// new set does not reuse; the new set's names numbered past its last part, which an earlier,
// larger set or a killed run left; the temporaries and links of this target and its parts that
// a killed run left. Best effort: what cannot be removed stays, and the new files are in place.
void RemoveLeftovers(const QString& path, const QString& indexPath, bool gzip, const TIndexedSet& old,
                     const TSitemapWriteResult& written, qsizetype parts, bool second)
{
    const QFileInfo info(path);
    const QDir folder = info.dir();
    QSet<QString> keep;
    for (const QString& file : written.Files)
        keep.insert(QFileInfo(file).fileName());
    for (const QString& name : old.Names)
        if (!keep.contains(name))
            RemoveFile(folder.filePath(name));
    if (parts > 0) {
        // Highest first, so that what a kill leaves is still numbered without a gap.
        QStringList beyond;
        struct stat st {};
        for (qsizetype k = parts + 1;; ++k) {
            const QString name = SitemapNumberedPath(path, k, gzip, second);
            if (lstat(QFile::encodeName(name).constData(), &st) != 0)
                break;
            beyond.prepend(name);
        }
        for (const QString& name : beyond)
            RemoveFile(name);
    }
    const QString indexName = QFileInfo(indexPath).fileName();
    const QStringList candidates = folder.entryList({u"lintrove-tmp.*"_qs, u"lintrove-old.*"_qs},
                                                    QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : candidates) {
        const QString target = TOutputFile::LeftoverTarget(name);
        if (!target.isEmpty() && (target == indexName || IsPartName(path, gzip, target)))
            RemoveFile(folder.filePath(name));
    }
}

} // namespace

TSitemapMeasure MeasureSitemap(const TSitemapRowSource& rows, const TSitemapWriteOptions& options)
{
    return Document(rows, options, [](QByteArrayView) {});
}

QByteArray SitemapBytes(const TSitemapRowSource& rows, const TSitemapWriteOptions& options)
{
    QByteArray out;
    Document(rows, options, [&](QByteArrayView bytes) { out += bytes; });
    return out;
}

TSitemapWriteResult WriteSitemap(const QString& path, const TSitemapRowSource& rows,
                                 const TSitemapWriteOptions& options)
{
    const QString target = SitemapFilePath(path, options.Gzip);
    if (SpecialTarget(target))
        return WriteSingle(target, rows, options);
    const TIndexedSet old = IndexedSet(path, target, options.Gzip);
    const bool second = old.FirstNames; // the set of names the index in place does not use
    TSitemapWriteResult result;
    qsizetype parts = 0;
    const TSitemapMeasure measure = options.Split ? MeasureSitemap(rows, options) : TSitemapMeasure();
    if (options.Split && measure.OverLimits && measure.Urls > 0) {
        result = WriteSplit(path, target, rows, options, measure, second);
        parts = result.Files.size() - 1;
    } else {
        result = WriteSingle(target, rows, options);
    }
    RemoveLeftovers(path, target, options.Gzip, old, result, parts, second);
    return result;
}

QString SitemapFilePath(const QString& path, bool gzip)
{
    if (!gzip || EndsWithGz(path) || SpecialTarget(path))
        return path;
    return path + u".gz"_qs;
}

QString SitemapNumberedPath(const QString& path, qsizetype number, bool gzip, bool second)
{
    const TPartNames names = PartNames(path, gzip, second);
    return names.Prefix + QString::number(number) + names.Suffix;
}

bool IsSitemapPartPath(const QString& path, bool gzip, const QString& other)
{
    // The parts go beside path as given; other may reach one through a link or another spelling.
    const QString folder = RealFolderOf(path);
    const QStringList candidates{TOutputFile::ResolvedPath(other),
                                 TOutputTarget(other).IsStandardOutput() ? QString() : RealFolderOf(other) + u'/' + QFileInfo(other).fileName()};
    for (const QString& candidate : candidates) {
        const QFileInfo info(candidate);
        if (!candidate.isEmpty() && info.path() == folder && IsPartName(path, gzip, info.fileName()))
            return true;
    }
    return false;
}
