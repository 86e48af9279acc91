#pragma once
// The site's own sitemaps as a source of rows (--from-sitemaps): the files robots.txt names on
// the start URL's site (its "Sitemap:" lines, in order), else /sitemap.xml; the files a sitemap
// index names are read too, appended to the files still to read as their index is read. So the
// files are read in the order they are found, and their URLs kept in file order.
//
// Bounds: at most MaxFiles files; the files robots.txt names (or /sitemap.xml) are at depth 0, the
// files an index names one deeper, and an index at MaxDepth is not followed. A file is
// read up to MaxUrls URLs and MaxBytes bytes (uncompressed; a gzip body is recognised by its
// first bytes, whether or not it came with Content-Encoding): beyond that it is cut. A file that
// is not well-formed XML gives the URLs before its fault. Only elements of the sitemap namespace
// count; a DTD ends the file (no entity of any kind is expanded from one).
//
// The URLs enter the table once the start URL's page has been harvested, after its links, as if
// that page had linked them (depth 1, its child priority, the same-site and scope rules of links).
// Each row then has a source: found by links, listed by a sitemap only, or both; a sitemap row
// counts as linked once another page of the crawl links to it.
#include "crawl/TCrawlEvents.h"
#include "crawl/TUrlTable.h"
#include "net/THttpFetcher.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class THarvester;
class TIdURI;

class TSitemapSources {
public:
    struct TLimits {
        qsizetype MaxFiles = 50;
        int MaxDepth = 2;
        qsizetype MaxUrls = 50000;
        qint64 MaxBytes = 50LL * 1024 * 1024;
    };

    // What one file holds, as read.
    struct TFile {
        enum class TKind { UrlSet, Index, Other } Kind = TKind::Other;
        QStringList Locs;     // <loc> of each <url> or <sitemap>, trimmed, in file order
        QString Error;        // not well-formed (or a DTD): the reader's words
        qint64 Line = 0;      // ... and where
        bool CutUrls = false; // more than MaxUrls entries: the rest left out
        bool CutBytes = false;
    };

    // A file's body as received: gunzipped when it is gzip data, cut at limits.MaxBytes, read.
    static TFile Read(const QByteArray& body, const TLimits& limits);
    // The "Sitemap:" values of a robots.txt body, in order (any letter case, comments dropped).
    static QStringList RobotsSitemaps(const QByteArray& robotsBody);

    TSitemapSources(const TIdURI& base, const TLimits& limits);

    // robots.txt as the crawl fetched it already; without it, Gather fetches it.
    void TakeRobots(const THttpAnswer& answer);
    // Fetches and reads the files. mayFetch: whether robots.txt lets a file be fetched.
    using TFetch = std::function<THttpAnswer(const QString& url)>;
    void Gather(const TFetch& fetch, const THarvester& harvester, const std::function<bool(const QString&)>& mayFetch);
    // What went wrong or was left out while gathering, in order.
    const std::vector<TSitemapNote>& Notes() const { return fNotes; }

    // Adds the URLs to the table, after the start URL's links (row 0 harvested).
    void Seed(THarvester& harvester, TUrlTable& table);
    // The links of the page of row pageRow (a row's texts and keys): the sitemap rows among them
    // are linked from now on.
    template <class TLinks> void Linked(const TLinks& links, qsizetype pageRow, const TUrlTable& table)
    {
        if (fUnlinked == 0)
            return;
        for (const auto& link : links)
            Linked(link.Url, link.Key, pageRow, table);
    }

    TRowSource Source(qsizetype row) const;
    // The file that brought row into the table; empty for rows that links brought.
    QString FileOf(qsizetype row) const;

private:
    void Linked(const QString& url, const TUrlTable::TKey& key, qsizetype pageRow, const TUrlTable& table);
    void Note(TSitemapNote::TKind kind, const QString& url);

    TLimits fLimits;
    QString fRobotsUrl;
    QString fFallbackUrl; // /sitemap.xml
    bool fRobotsTaken = false;
    QStringList fRobotsSitemaps;
    std::vector<TSitemapNote> fNotes;
    QStringList fFiles;               // read, in order
    std::vector<std::pair<QString, qsizetype>> fUrls; // <loc> and its file, until seeded
    std::vector<quint8> fSource;      // by row, once seeded: a TRowSource; rows after it: links
    qsizetype fFirstSeeded = 0;       // the rows the sitemaps added, one after another
    std::vector<quint16> fFileOfSeeded;
    qsizetype fUnlinked = 0;          // rows the sitemaps alone list
};
