#include "ui/TSaveProposal.h"

#include "url/TIdURI.h"

QString TSaveProposal::SiteOf(const QString& url)
{
    const TIdURI uri(url.trimmed());
    if (uri.Host.isEmpty())
        return QString();
    return uri.HostAndPort().toLower();
}

QString TSaveProposal::FileName(const QString& site)
{
    QString name;
    name.reserve(site.size());
    for (const QChar c : site) {
        if (c == u'[' || c == u']')
            continue;
        // Letters of any script stay (a Japanese host name reads as itself); what a file system
        // could refuse or read as a path does not.
        name += c.isLetterOrNumber() || c == u'.' || c == u'-' ? c : QChar(u'_');
    }
    return QStringLiteral("sitemap-%1.xml").arg(name);
}

bool TSaveProposal::OwnName(const QString& site, const QString& lastSavedSite)
{
    return !site.isEmpty() && !lastSavedSite.isEmpty() && site != lastSavedSite;
}
