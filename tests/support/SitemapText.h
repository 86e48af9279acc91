#pragma once
// The sitemap document as the tests expect it: its fixed head and tail lines, a whole document
// from its entries, a file's lines and bytes, and rows handed to the writer as a plain list.
#include "app/TSitemapWriter.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

namespace SitemapText {

// The lines before the first entry and after the last, without line ends.
inline const QStringList kHead = {
    u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>"_qs,
    u"<urlset xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"_qs,
    QString(),
    u"<!-- Created By Lintrove -->"_qs,
    QString(),
};
inline const QStringList kTail = {QString(), u"</urlset>"_qs};

// A whole document from the lines of its entries.
inline QStringList Doc(const QStringList& entries)
{
    return kHead + entries + kTail;
}

// Lines as the file carries them: each followed by CR LF, UTF-8 without a byte-order mark.
inline QByteArray FileBytes(const QStringList& lines)
{
    QByteArray out;
    for (const QString& line : lines)
        out += line.toUtf8() + "\r\n";
    return out;
}

// A file's lines, split at CR LF. Text after the last CR LF stays a line of its own, so a
// missing line end shows in a comparison.
inline QStringList FileLines(const QByteArray& bytes)
{
    QStringList lines = QString::fromUtf8(bytes).split(u"\r\n"_qs);
    if (lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Write options with the two line kinds chosen, everything else as default.
inline TSitemapWriteOptions Options(bool priority = true, bool lastmod = true)
{
    TSitemapWriteOptions options;
    options.Priority = priority;
    options.LastMod = lastmod;
    return options;
}

// Rows exactly as given (TSitemapRowStore keeps the priority within 0..10).
class TListSource : public TSitemapRowSource {
public:
    explicit TListSource(QList<TSitemapRow> rows) : fRows(std::move(rows)) {}
    qsizetype Count() const override { return fRows.size(); }
    TSitemapRow Row(qsizetype i) const override { return fRows.at(i); }

private:
    QList<TSitemapRow> fRows;
};

} // namespace SitemapText
