#pragma once
// The command line of lintrove-crawl.
#include "app/SitemapDocument.h"

#include <QString>
#include <QStringList>

struct TCrawlOptions {
    QString StartURL;            // as typed; composed like the window's start URL box
    bool ProxyChecked = false;   // --proxy given: the window's proxy check box
    QString ProxyAddress;        // the window's proxy address box
    QString ProxyPort = QStringLiteral("8080"); // the window's port box, with its initial text
    SitemapDocument::Options Sitemap;
    QString OutputPath;          // empty: no file; "-": standard output
    bool Events = false;
    bool Help = false;

    // Reads arguments (the program name first). False with a message in error when they are
    // not usable.
    static bool Parse(const QStringList& arguments, TCrawlOptions& options, QString& error);

    static QString HelpText();
};
