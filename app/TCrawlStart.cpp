#include "app/TCrawlStart.h"

#include "text/Trimming.h"
#include "url/TIdURI.h"

namespace TCrawlStart {

QString ComposeStartURL(const QString& typed)
{
    return TIdURI(Trimmed(typed)).GetFullURI(ofAuthInfo | ofBookmark);
}

TProxySetting ProxySettings(bool checked, const QString& address, const QString& port)
{
    TProxySetting proxy;
    if (!checked)
        return proxy;
    const TIdURI split(address);
    proxy.Scheme = split.Protocol;
    proxy.Host = split.Host;
    bool ok = false;
    proxy.Port = port.toInt(&ok);
    if (!ok)
        proxy.Port = TProxySetting::kDefaultPort;
    return proxy;
}

QString SiteRoot(const QString& url)
{
    const TIdURI split(url);
    if (split.Protocol.isEmpty() || split.Host.isEmpty())
        return QString();
    return split.Protocol + QStringLiteral("://") + split.HostAndPort() + u'/';
}

QString MaskPassword(const QString& url)
{
    const qsizetype scheme = url.indexOf(u"://");
    if (scheme < 0)
        return url;
    const qsizetype start = scheme + 3;
    qsizetype end = start;
    while (end < url.size() && url.at(end) != u'/' && url.at(end) != u'?' && url.at(end) != u'#')
        ++end;
    if (end == start)
        return url;
    const qsizetype at = url.lastIndexOf(u'@', end - 1);
    if (at < start)
        return url;
    const qsizetype colon = url.indexOf(u':', start);
    if (colon < 0 || colon + 1 >= at)
        return url;
    return url.left(colon + 1) + QStringLiteral("****") + url.mid(at);
}

} // namespace TCrawlStart
