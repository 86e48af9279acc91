#pragma once
// Turning a link value into an absolute URL against the page that holds it. Pure functions.
#include <QString>

class TIdURI;

// Applies the directory path Rel to the directory path Base; the result always ends with "/"
// (a Rel that begins with "/" is returned unchanged).
QString MergePath(const QString& Base, const QString& Rel);
// Resolves a link value against a page URL; never fails, trims nothing. A link that begins with
// "//" takes the page's scheme and names its own host and port.
QString ResolveURL(const QString& PageURL, const QString& Link);
// The same against a page URL split once, for callers that resolve every link of one page.
QString ResolveURL(const TIdURI& Page, const QString& Link);
// The same with the link value split too (by TIdURI, as the other forms split it).
QString ResolveURL(const TIdURI& Page, const TIdURI& Link);
