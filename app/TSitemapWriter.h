#pragma once
// The sitemap file (Sitemaps 0.9) written entry by entry from typed rows, never held whole in
// memory; a sitemap index with numbered parts when the URLs exceed what one file may hold.
// Shared by the window and the headless tool; Qt Core only.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

// One row of the results.
struct TSitemapRow {
    QString Url;          // as the results show it; user information never reaches the file
    bool Failed = false;  // the fetch failed: the row writes nothing
    int Priority = 0;     // 1..10 for 0.1..1.0 (more counts as 10); 0 or less: no <priority>
    QString LastMod;      // W3C date-time as written; blank: no <lastmod>
};

// A row's alternates (hreflang, URL) and images, written with the options that ask for them.
struct TSitemapExtras {
    struct TAlternate {
        QString HrefLang;
        QString Url;
        bool operator==(const TAlternate&) const = default;
    };
    std::vector<TAlternate> Alternates;
    QStringList Images;

    bool IsEmpty() const { return Alternates.empty() && Images.isEmpty(); }
};

// The rows to write: the window adapts its grid, the tool keeps a TSitemapRowStore.
class TSitemapRowSource {
public:
    virtual ~TSitemapRowSource() = default;
    virtual qsizetype Count() const = 0;
    virtual TSitemapRow Row(qsizetype i) const = 0;
    // Row i's alternates and images; none unless the source keeps them.
    virtual TSitemapExtras Extras(qsizetype /*i*/) const { return {}; }
};

// What one file may hold, its bytes counted before compression.
struct TSitemapLimits {
    // The most the sitemap protocol allows one file.
    static constexpr qint64 kMaxUrls = 50000;
    static constexpr qint64 kMaxBytes = 52428800;

    qint64 MaxUrls = kMaxUrls;
    qint64 MaxBytes = kMaxBytes;
};

struct TSitemapWriteOptions {
    bool Priority = true;  // <priority> lines
    bool LastMod = true;   // <lastmod> lines; also the index's <lastmod> per part
    bool Split = false;    // an index and parts when one file would exceed Limits
    bool Gzip = false;     // every file gzip-compressed, its name ending in ".gz"
    TSitemapLimits Limits;
    // Where the files will be published, normally ending in "/": an index entry's <loc> is
    // BaseUrl followed by the part's file name. Empty leaves bare file names, which the schema
    // accepts but readers of the index cannot resolve.
    QString BaseUrl;
    // An XSL stylesheet's URL: every file written names it on the line after the XML declaration
    // (<?xml-stylesheet type="text/xsl" href="..."?>), so a browser shows it as a table. Empty:
    // none.
    QString Stylesheet;
    // Each <url> carries its row's alternates as <xhtml:link rel="alternate" hreflang="..."
    // href="..."/>, and its images as <image:image><image:loc>...</image:loc></image:image>; each
    // namespace is declared on <urlset> only when asked for.
    bool Alternates = false;
    bool Images = false;
};

struct TSitemapMeasure {
    qint64 Urls = 0;     // entries written
    qint64 Bytes = 0;    // size of the whole document as one uncompressed file
    qint64 LeftOut = 0;  // rows left out because their <loc> would be shorter than 12 or longer
                         // than 2,048 characters (failed and blank rows are not counted)
    bool OverLimits = false;
};

struct TSitemapWriteResult {
    TSitemapMeasure Measure;
    QStringList Files; // the paths written, the index first
};

// What WriteSitemap would write as one file, without writing it.
TSitemapMeasure MeasureSitemap(const TSitemapRowSource& rows, const TSitemapWriteOptions& options);

// The whole sitemap as one uncompressed document in memory, entry by entry the bytes
// WriteSitemap streams: CR LF line ends, UTF-8 without a byte-order mark. Failed rows, blank
// URLs and URLs outside the schema's length bounds write nothing. Split, Gzip and Limits are
// ignored. For tests and small uses: a crawl's sitemap goes through WriteSitemap.
QByteArray SitemapBytes(const TSitemapRowSource& rows, const TSitemapWriteOptions& options);

// Writes the sitemap to path ("-": standard output, compressed too with Gzip).
// Without Split, or within the limits, one file: the bytes SitemapBytes gives for the same
// rows, also over the limits (the caller warns). With Split over the limits, path holds a
// sitemap index and the URLs go in order into SitemapNumberedPath(path, 1, Gzip), 2, ... in the same
// folder, each filled until the next entry would exceed either limit, its head and tail
// counted; an entry that alone exceeds MaxBytes gets a part of its own. The index is not split
// itself: past 50,000 parts it is still one valid document, only larger than readers accept.
// While the index in place names parts of the first set of names, the new parts take the second
// (SitemapNumberedPath(path, 1, Gzip, true) ...), so that the index in place names one complete
// set whenever the process dies; once the new file or set is in place, the parts the old index
// named, parts of an earlier, larger set and what a killed run left beside them are removed.
// Split is ignored for "-" and for a target that exists and is not a regular file (a device, a
// FIFO), which gets one document.
// The files go in place all together or not at all (TOutputFile::CommitAll); a single file is
// replaced atomically. Throws EFileError.
TSitemapWriteResult WriteSitemap(const QString& path, const TSitemapRowSource& rows,
                                 const TSitemapWriteOptions& options);

// The path WriteSitemap writes for path: with gzip, ".gz" appended unless the name already ends
// in ".gz" (ASCII case ignored). "-", and a target that exists and is not a regular file (a
// device, a FIFO, a folder), are left as they are: "--gzip -o /dev/null" must not create
// "/dev/null.gz".
QString SitemapFilePath(const QString& path, bool gzip);

// The numbered file (from 1) of a split sitemap at path: "-<number>" before the file name's extension
// ("sitemap.xml" gives "sitemap-1.xml", "sitemap" gives "sitemap-1"); with gzip the extension
// is looked for before a final ".gz", which the numbered file keeps or gets ("sitemap.xml" and
// "sitemap.xml.gz" both give "sitemap-1.xml.gz").
// second: the second set of names, "-b<number>" ("sitemap-b1.xml"), which a new set takes while the
// index in place names the first.
QString SitemapNumberedPath(const QString& path, qsizetype number, bool gzip, bool second = false);

// other (a path, "-": standard output) is, or may become, a numbered file of either set of a split
// sitemap at path: the same folder (links resolved) and a numbered name.
bool IsSitemapPartPath(const QString& path, bool gzip, const QString& other);
