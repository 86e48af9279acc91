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
    // Every row's URLs pass here: one walk over the scheme and the authority, no searches.
    const char16_t* s = reinterpret_cast<const char16_t*>(url.constData());
    const qsizetype n = url.size();
    qsizetype start = -1;
    for (qsizetype i = 0; i + 2 < n; ++i) {
        if (s[i] == u':' && s[i + 1] == u'/' && s[i + 2] == u'/') {
            start = i + 3;
            break;
        }
    }
    if (start < 0)
        return url;
    // The user information ends at the authority's last "@"; its password after its first ":".
    qsizetype at = -1;
    qsizetype colon = -1;
    for (qsizetype i = start; i < n && s[i] != u'/' && s[i] != u'?' && s[i] != u'#'; ++i) {
        if (s[i] == u'@')
            at = i;
        else if (s[i] == u':' && colon < 0)
            colon = i;
    }
    if (at < 0 || colon < 0 || colon + 1 >= at)
        return url;
    return url.left(colon + 1) + QStringLiteral("****") + url.mid(at);
}

} // namespace TCrawlStart
