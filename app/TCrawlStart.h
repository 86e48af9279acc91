#pragma once
// What the window and the headless tool both do before a crawl starts: turn the typed start URL
// and proxy boxes into the worker's arguments, and mask a start URL's password for display.
// Pure functions, so both front ends behave alike by construction.
#include "net/THttpSettings.h"

#include <QString>

namespace TCrawlStart {

// The start URL handed to the worker: the trimmed text split by the URI splitter and composed
// again with user information and bookmark. Throws EIdURIException (no protocol, no host).
QString ComposeStartURL(const QString& typed);

// The proxy from the check box and the two boxes: scheme and host of the address as the URI
// splitter cuts them, the port as an integer or 8080 when the text is not one. Unchecked: none.
TProxySetting ProxySettings(bool checked, const QString& address, const QString& port);

// Where a site's sitemaps are published by default: the URL's scheme, host and port, then "/"
// ("https://user@example.com:8443/a/b.html" gives "https://example.com:8443/"). Empty when the
// URL has no scheme or host.
QString SiteRoot(const QString& url);

// The URL as the results show it: a password in the authority becomes "****"
// ("http://user:secret@host/" -> "http://user:****@host/"); anything else is unchanged.
QString MaskPassword(const QString& url);

} // namespace TCrawlStart
