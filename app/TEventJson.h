#pragma once
// The headless tool's event lines: one JSON object per processed row, UTF-8, ending in "\n".
#include "crawl/TCrawlEvents.h"

#include <QByteArray>

// {"c":1,"m":3,"connectErr":false,"url":"...","pri":"1.0","gmt":"...","title":"..."}; URLs as the
// grid shows them (a password as "****"), the priority with "." in every locale. With details,
// the row's outcome follows: "status" (null when no answer came), "finalUrl", "referrer",
// "depth", "listed", "reason".
QByteArray EventJsonLine(const TReadEvent& event, bool details);
// {"skipped":"url-too-long","url":"...…","length":3000,"referrer":"...","depth":4}
QByteArray SkippedJsonLine(const TSkippedLink& link);
// text as a JSON string: standard escapes, UTF-8 as is, a lone surrogate as its \u escape.
void AppendJsonString(QByteArray& out, const QString& text);
