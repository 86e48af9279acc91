#pragma once
// The page patterns, character for character, in one place: the engine, the tests and the fuzz
// targets all use these. Every one runs caseless and multi-line (see TRegex). Written as plain
// literals: moc cannot read raw strings that hold quotes.
#include <QString>

namespace TPagePatterns {

// A comment. Harvesting runs it dot-all (a comment may span lines); charset detection without
// dot-all, so it removes only comments that open and close on one line.
inline const QString Comment = QStringLiteral("\\<\\!\\-\\-.*?\\-\\-\\>");
// The title element, dot-all.
inline const QString Title = QStringLiteral("\\<title\\>(.*?)\\<\\/title\\>");
// A link: the href of a tag whose name begins with "a", dot-all.
inline const QString Link = QStringLiteral("\\<a.*?href\\=['\"](.*?)['\"].*?\\>");
// The charset declarations, without dot-all.
inline const QString MetaCharset = QStringLiteral("\\<meta\\s+charset\\s*\\=\\s*[\"'](.+?)[\"'].*?\\>");
inline const QString MetaContentType = QStringLiteral(
    "\\<meta\\s+http\\-equiv\\s*=\\s*[\"']content\\-type[\"']\\s+content\\s*\\=\\s*[\"'].*?"
    "charset\\s*\\=\\s*(.+?)[\"'].*?\\>");

// For an indexable crawl: every meta and link tag, whatever its attributes, read attribute by
// attribute afterwards (robots directives, rel="canonical").
inline const QString MetaTag = QStringLiteral("\\<meta\\s[^>]*\\>");
inline const QString LinkTag = QStringLiteral("\\<link\\s[^>]*\\>");

} // namespace TPagePatterns
