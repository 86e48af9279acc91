#include "app/TSitemapWriter.h"

#include "app/SitemapDocument.h"
#include "app/TOutputFile.h"
#include "app/TResultRow.h"
#include "crawl/Trimming.h"

#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include <zlib.h>

namespace {

// Every line of the files ends in CR LF.
const QByteArray kUrlsetHead = QByteArrayLiteral(
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
    "<urlset xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\r\n"
    "\r\n"
    "<!-- Created By Lintrove -->\r\n"
    "\r\n");
const QByteArray kUrlsetTail = QByteArrayLiteral("\r\n</urlset>\r\n");
const QByteArray kIndexHead = QByteArrayLiteral(
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
    "<sitemapindex xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\r\n"
    "\r\n"
    "<!-- Created By Lintrove -->\r\n"
    "\r\n");
const QByteArray kIndexTail = QByteArrayLiteral("\r\n</sitemapindex>\r\n");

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
TEntryKind Entry(const TSitemapRow& row, const TSitemapWriteOptions& options, QByteArray& out)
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
    text += u"</url>\r\n";
    out = text.toUtf8();
    return TEntryKind::Written;
}

bool EndsWithGz(const QString& path)
{
    return path.endsWith(u".gz", Qt::CaseInsensitive);
}

// "-", or a target that exists and is not a regular file: written as it is, never renamed,
// never given parts.
bool SpecialTarget(const QString& path)
{
    if (path == u"-")
        return true;
    const QFileInfo info(path);
    return info.exists() && !info.isFile();
}

// A file name as one path segment of a URL: unreserved characters, sub-delimiters, ":" and "@"
// as they are, everything else percent-encoded as UTF-8.
QString UrlSegment(const QString& name)
{
    static const char kHex[] = "0123456789ABCDEF";
    QString out;
    for (const char byte : name.toUtf8()) {
        const auto b = static_cast<unsigned char>(byte);
        const bool plain = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9')
                           || (b != 0 && std::strchr("-._~!$&'()*+,;=:@", b) != nullptr);
        if (plain) {
            out += QLatin1Char(char(b));
        } else {
            out += u'%';
            out += QLatin1Char(kHex[b >> 4]);
            out += QLatin1Char(kHex[b & 0x0F]);
        }
    }
    return out;
}

struct TDeflateEnd {
    void operator()(z_stream* stream) const
    {
        deflateEnd(stream);
        delete stream;
    }
};

// One file being written, through gzip when asked, counting its uncompressed bytes.
class TSink {
public:
    TSink(const QString& path, bool gzip) : fFile(path), fGzip(gzip) {}

    void Open()
    {
        if (fGzip) {
            auto stream = std::make_unique<z_stream>();
            // windowBits 15 + 16: a gzip wrapper instead of zlib's own.
            if (deflateInit2(stream.get(), Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
                throw std::bad_alloc();
            fStream.reset(stream.release());
            fOut.resize(64 * 1024);
        }
        fFile.Open();
    }

    void Write(QByteArrayView bytes)
    {
        fBytes += bytes.size();
        if (fGzip)
            Deflate(bytes, Z_NO_FLUSH);
        else
            fFile.Write(bytes);
    }

    // Everything written and closed; the target not touched yet.
    void Finish()
    {
        if (fGzip) {
            Deflate({}, Z_FINISH);
            fStream.reset();
            fOut = QByteArray();
        }
        fFile.Finish();
    }

    TOutputFile& File() { return fFile; }
    qint64 Bytes() const { return fBytes; }

private:
    void Deflate(QByteArrayView bytes, int flush)
    {
        z_stream& z = *fStream;
        const char* data = bytes.data();
        qsizetype left = bytes.size();
        do {
            const auto chunk = uInt(std::min<qsizetype>(left, 1 << 30));
            z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
            z.avail_in = chunk;
            data += chunk;
            left -= chunk;
            const int chunkFlush = left > 0 ? Z_NO_FLUSH : flush;
            int result;
            do {
                z.next_out = reinterpret_cast<Bytef*>(fOut.data());
                z.avail_out = uInt(fOut.size());
                result = deflate(&z, chunkFlush);
                const qsizetype produced = fOut.size() - qsizetype(z.avail_out);
                if (produced > 0)
                    fFile.Write(QByteArrayView(fOut.constData(), produced));
            } while (z.avail_out == 0 || (chunkFlush == Z_FINISH && result != Z_STREAM_END));
        } while (left > 0);
    }

    TOutputFile fFile;
    bool fGzip;
    std::unique_ptr<z_stream, TDeflateEnd> fStream;
    QByteArray fOut;
    qint64 fBytes = 0;
};

// The single document, head to tail, handed to write piece by piece; what it holds comes back.
// Measuring, streaming a file and building the bytes in memory all go through here.
template <class TWrite>
TSitemapMeasure Document(const TSitemapRowSource& rows, const TSitemapWriteOptions& options, TWrite&& write)
{
    TSitemapMeasure measure;
    write(QByteArrayView(kUrlsetHead));
    QByteArray entry;
    const qsizetype count = rows.Count();
    for (qsizetype i = 0; i < count; ++i) {
        const TEntryKind kind = Entry(rows.Row(i), options, entry);
        if (kind == TEntryKind::Written) {
            ++measure.Urls;
            measure.Bytes += entry.size();
            write(QByteArrayView(entry));
        } else if (kind == TEntryKind::LeftOut) {
            ++measure.LeftOut;
        }
    }
    write(QByteArrayView(kUrlsetTail));
    measure.Bytes += kUrlsetHead.size() + kUrlsetTail.size();
    measure.OverLimits = measure.Urls > options.Limits.MaxUrls || measure.Bytes > options.Limits.MaxBytes;
    return measure;
}

TSitemapWriteResult WriteSingle(const QString& path, const TSitemapRowSource& rows,
                                const TSitemapWriteOptions& options)
{
    TSitemapWriteResult result;
    TSink sink(path, options.Gzip);
    sink.Open();
    result.Measure = Document(rows, options, [&](QByteArrayView bytes) { sink.Write(bytes); });
    sink.Finish();
    sink.File().Commit();
    result.Files << path;
    return result;
}

TSitemapWriteResult WriteSplit(const QString& path, const QString& indexPath, const TSitemapRowSource& rows,
                               const TSitemapWriteOptions& options, const TSitemapMeasure& measure)
{
    const TSitemapLimits& limits = options.Limits;
    std::vector<std::unique_ptr<TSink>> parts;
    QStringList lastMods; // per part: its latest <lastmod>, or empty
    TSink* part = nullptr;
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
        if (Entry(row, options, entry) != TEntryKind::Written)
            continue;
        if (part
            && (partUrls >= limits.MaxUrls || part->Bytes() + entry.size() + kUrlsetTail.size() > limits.MaxBytes))
            closeCurrent();
        if (!part) {
            parts.push_back(std::make_unique<TSink>(SitemapNumberedPath(path, qsizetype(parts.size()) + 1, options.Gzip),
                                                    options.Gzip));
            part = parts.back().get();
            part->Open();
            part->Write(kUrlsetHead);
            partUrls = 0;
            partLastMod.clear();
        }
        part->Write(entry);
        ++partUrls;
        if (options.LastMod) {
            // Every date of one crawl has the same offset, so the text orders them.
            const QString date = Trimmed(row.LastMod);
            if (!date.isEmpty() && date > partLastMod)
                partLastMod = date;
        }
    }
    if (part)
        closeCurrent();

    TSink index(indexPath, options.Gzip);
    index.Open();
    index.Write(kIndexHead);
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
    if (options.Split && !SpecialTarget(target)) {
        const TSitemapMeasure measure = MeasureSitemap(rows, options);
        if (measure.OverLimits && measure.Urls > 0)
            return WriteSplit(path, target, rows, options, measure);
    }
    return WriteSingle(target, rows, options);
}

QString SitemapFilePath(const QString& path, bool gzip)
{
    if (!gzip || EndsWithGz(path) || SpecialTarget(path))
        return path;
    return path + u".gz"_qs;
}

QString SitemapNumberedPath(const QString& path, qsizetype number, bool gzip)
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
    return base.left(cut) + u'-' + QString::number(number) + base.mid(cut) + gz;
}
