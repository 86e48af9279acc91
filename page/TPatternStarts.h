#pragma once
// Where the page patterns can match, worked out from the text before the pattern runs (see
// TRegex::TBounds). Each pattern ends in fixed pieces that must all be there, so most of the
// places where a match could begin are ruled out by looking for those pieces once; the searches
// then try only the rest. On ordinary pages this changes little; on pages full of starts that
// lead nowhere (thousands of unclosed comments, anchors without href, tags without ">") it keeps
// each search linear where the pattern alone would try every start against the rest of the page.
//
// Every window is exact in one direction: it never leaves out a start at which the pattern
// matches, so bounded and plain searches find the same matches.
#include "text/TRegex.h"

#include <QString>

class TPatternStarts {
public:
    // Harvesting, dot-all.
    // \<\!\-\-.*?\-\-\>: no match starts after the last "-->" less four.
    static TRegex::TBounds Comment(const QString& Text);
    // \<title\>(.*?)\<\/title\>: no match starts after the last end tag less seven.
    static TRegex::TBounds Title(const QString& Text);
    // \<a.*?href\=['"](.*?)['"].*?\>: no match starts after the last href= with a quote, which
    // has another quote and then a ">" after it.
    static TRegex::TBounds Link(const QString& Text);

    // Charset detection, without dot-all, where a match cannot run over a line ending.
    // \<\!\-\-.*?\-\-\>: a match starts at a "<!--" with a "-->" later on the same line.
    static TRegex::TBounds LineComment(const QString& Text);
    // \<meta\s+charset\s*\=\s*["'](.+?)["'].*?\> and
    // \<meta\s+http\-equiv\s*=\s*["']content\-type["']\s+content\s*\=\s*["'].*?charset\s*\=\s*(.+?)["'].*?\>:
    // exactly the starts at which the pattern matches; a tag whose value has no closing quote
    // followed by ">" on the same line is passed over without a search.
    static TRegex::TBounds MetaCharset(const QString& Text);
    static TRegex::TBounds MetaContentType(const QString& Text);
};
