#pragma once
// Turning a link value into an absolute URL against the page that holds it. Pure functions.
#include <QString>

// Applies the directory path Rel to the directory path Base; the result always ends with "/".
QString MergePath(const QString& Base, const QString& Rel);
// Resolves a link value against a page URL; never fails, trims nothing.
QString ResolveURL(const QString& PageURL, const QString& Link);
