#pragma once
// The file name the save dialog proposes. A sitemap of another site than the one saved last gets
// a name of its own ("sitemap-example.org.xml"), so that saving it does not replace the other
// site's file by accident; for the same site the dialog proposes what it proposed before.
#include <QString>

class TSaveProposal {
public:
    // The site a URL belongs to, as the window remembers it: the host in lower case, with a port
    // other than the scheme's default ("example.org", "127.0.0.1:8080"). Empty without a host.
    static QString SiteOf(const QString& url);
    // "sitemap-<site>.xml": a character a file name cannot hold on every system becomes "_", IPv6
    // brackets are left out ("127.0.0.1:8080" gives "sitemap-127.0.0.1_8080.xml").
    static QString FileName(const QString& site);
    // The dialog proposes FileName(site) rather than its own proposal: a file was saved before,
    // for another site.
    static bool OwnName(const QString& site, const QString& lastSavedSite);
};
