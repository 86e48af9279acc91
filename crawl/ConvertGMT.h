#pragma once
// Last-Modified header value (RFC 1123 date, taken as GMT) -> W3C date-time at +09:00, or in the
// zone given.
#include "crawl/TLastmodZone.h"
#include "crawl/TMonthTable.h"

#include <QString>

// "Wed, 21 Oct 2015 07:28:00 GMT" gives "2015-10-21T16:28:00+09:00"; empty or blank gives empty.
// Missing or unreadable items take day 1, month 1, year 1900, hour/minute/second 0.
// Throws EConvertError for a date or time that does not exist (31 June, hour 24, year 0 ...),
// and for one that the zone moves out of the years 1 to 9999.
QString ConvertGMT(const QString& value, const TMonthTable& months, const TLastmodZone& zone = TLastmodZone());
