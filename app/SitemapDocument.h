#pragma once
// The text of a sitemap's elements: a URL as <loc> carries it, other element text, entity
// escaping. TSitemapWriter builds the files from these; Qt Core only.
#include <QString>

namespace SitemapDocument {

// The URL as written in <loc>: user information left out, characters that XML 1.0 or a URI
// cannot carry percent-encoded, then entity-escaped.
QString LocText(const QString& url);

// LocText before the entity references: the value a reader of the file gets back, which the
// schema limits to 12..2,048 characters.
QString LocValue(const QString& url);

// Element text other than a URL, entity-escaped: whatever XML 1.0 cannot carry, and any line
// break that would split the entry's line, becomes U+FFFD.
QString SafeText(const QString& text);

// url without "user:password@" in its authority.
QString StripUserInfo(const QString& url);

// & < > " ' as entity references.
QString Escape(const QString& text);

} // namespace SitemapDocument
