#pragma once
// The command line of lintrove-crawl.
#include "app/TSitemapWriter.h"
#include "crawl/TCrawlParams.h"

#include <QString>
#include <QStringList>

struct TCrawlOptions {
    QString StartURL;          // as typed; composed like the window's start URL box
    TProxySetting Proxy;       // --proxy and --proxy-port, checked: an empty Host means none

    // Output. Without --output and --events the sitemap goes to standard output.
    QString OutputPath;        // empty: no sitemap; "-": standard output
    TSitemapWriteOptions Sitemap;
    bool BaseUrlGiven = false; // --base-url; otherwise the start URL's site root
    QString ReportPath;        // --report: empty for none
    bool Events = false;
    bool Quiet = false;        // -q: no progress line
    bool FailOnBroken = false; // exit status 5 when a row failed

    // Scope, politeness and indexing.
    TCrawlScope Scope;
    THttpSettings Http;        // DelayMs < 0: not set (robots.txt's Crawl-delay may apply)
    bool Indexable = false;
    bool Alternates = false;   // --hreflang: read the pages' alternates (Sitemap.Alternates writes them)
    bool Images = false;       // --images: read the pages' images (Sitemap.Images writes them)
    bool FromSitemaps = false; // --from-sitemaps: the site's sitemaps are a source of rows too
    TLastmodZone Zone;         // --lastmod-zone: of the dates in events and the sitemap

    QString StatePath;         // --state: empty for none
    bool Resume = false;
    QString LastmodFrom = QStringLiteral("header"); // or "content"

    bool Help = false;
    bool Version = false;

    // Reads arguments (the program name first). False with a message in error when they are not
    // usable; the message is in the run's language.
    static bool Parse(const QStringList& arguments, TCrawlOptions& options, QString& error);

    static QString HelpText();
    // The help's first and last paragraphs (usage, description; stopping, exit statuses), which
    // the manual page takes over too.
    static QString HelpIntro();
    static QString HelpClosing();
};
