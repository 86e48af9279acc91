#pragma once
// The sitemap document (Sitemaps 0.9) built from the rows of the results grid. Shared by the
// window and the headless tool, so both write the very same bytes; Qt Core only.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace SitemapDocument {

// One row of the results grid: its URL, priority and date cells (the title is never written).
struct Row {
    QString url;
    QString priority; // the display form, or "err" for a URL whose fetch failed
    QString gmt;
};

struct Options {
    bool priority = true; // write <priority> lines
    bool lastmod = true;  // write <lastmod> lines
};

// The document as text lines, without line ends. Failed rows ("err" priority) and rows with a
// blank URL cell write nothing.
QStringList Lines(const QList<Row>& rows, const Options& options);

// The file's bytes: every line followed by CR LF, UTF-8 without a byte-order mark.
QByteArray Bytes(const QList<Row>& rows, const Options& options);

// The URL as written in <loc>: user information left out, characters that XML 1.0 or a URI
// cannot carry percent-encoded, then entity-escaped.
QString LocText(const QString& url);

// LocText before the entity references: the value a reader of the file gets back, which the
// schema limits to 12..2,048 characters.
QString LocValue(const QString& url);

// Element text other than a URL, entity-escaped: whatever XML 1.0 cannot carry, and any line
// break that would split the entry's line, becomes U+FFFD.
QString SafeText(const QString& text);

// url without "user:password@" in its authority.
QString StripUserInfo(const QString& url);

// & < > " ' as entity references.
QString Escape(const QString& text);

// The priority's display form with "." as its decimal separator and ASCII digits, whatever the
// locale that formatted it.
QString FilePriority(const QString& displayPriority);

} // namespace SitemapDocument
