#pragma once
// Character references (&amp; &#38; &#x26; &copy) in harvested link values and titles, decoded
// as a browser decodes them inside an attribute value: a legacy name without ";" that runs on
// into "=", a letter or a digit stays as written, so "?a=1&copy=2" keeps its parameter.
#include <QString>

// Decodes numeric and named character references as HTML does inside an attribute value.
// Returns the text itself (shared, no copy) when it holds no "&".
// (Also when no reference in it decodes: "?a=1&b=2" costs no copy either.)
QString DecodeCharRefs(const QString& text);
// Entries of the named table, the legacy names without ";" counted apart from those with it.
int NamedCharRefCount();
