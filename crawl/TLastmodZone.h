#pragma once
// The time zone that <lastmod> is written in: a fixed offset (+09:00 unless told otherwise) or
// the machine's local zone, whose offset is taken at each page's own date (summer time included).
#include <QString>

struct TLastmodZone {
    bool Local = false;
    int OffsetMinutes = 9 * 60; // when not Local; -12:00 to +14:00

    // "local", "utc", "+HH:MM" or "-HH:MM" (HH 00-14, MM 00-59, within -12:00..+14:00); false
    // and zone untouched otherwise.
    static bool Parse(const QString& text, TLastmodZone& zone);
    bool IsDefault() const { return !Local && OffsetMinutes == 9 * 60; }
    bool operator==(const TLastmodZone&) const = default;
};
