#include "app/TCrawlStart.h"

#include "text/Trimming.h"
#include "url/TIdURI.h"
#include "url/TUrlNormal.h"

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
    return TUrlNormal::MaskPassword(url);
}

} // namespace TCrawlStart
