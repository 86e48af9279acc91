#pragma once
// Everything a crawl is started with.
#include "crawl/TCrawlJournal.h"
#include "crawl/TLastmodZone.h"
#include "net/THttpSettings.h"

#include <QString>
#include <QStringList>
#include <memory>

// What a crawl may add to its table besides the same-site rules. The start URL is always fetched
// (unless robots.txt keeps an indexable crawl out of it).
struct TCrawlScope {
    qsizetype MaxPages = 0;  // rows processed at most; 0: no limit
    int MaxDepth = -1;       // links deeper than this are not added; -1: no limit
    QStringList Include;     // a found URL must match one of these, when any is given
    QStringList Exclude;     // ... and none of these (PCRE2, searched anywhere, case-sensitive)
    QStringList NoList;      // a row matching one of these is fetched and followed, never listed
};

struct TCrawlParams {
    QString URL;             // the composed start URL
    TProxySetting Proxy;
    THttpSettings Http;
    TCrawlScope Scope;
    // List only what search engines should index: robots.txt, robots directives, canonical
    // links, redirects and non-HTML answers decide.
    bool Indexable = false;
    TLastmodZone Zone; // of the dates in events and the sitemap
    // Where the crawl's state is kept (resume, conditional requests); none: nothing is kept.
    std::shared_ptr<TCrawlJournal> Journal;
    // Content needs a journal; without one it is Header.
    TLastmodFrom LastmodFrom = TLastmodFrom::Header;
    // Read what listed pages declare for a sitemap's extensions (TReadEvent::Extras): their
    // alternates (link elements and Link headers with hreflang), their images.
    bool Alternates = false;
    bool Images = false;
    // Also start from the URLs of the site's own sitemaps (TSitemapSources).
    bool FromSitemaps = false;
};
