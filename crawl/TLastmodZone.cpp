/*
 * Reads a zone setting's text into a TLastmodZone, writing zone only when the whole text is valid.
 */
#include "crawl/TLastmodZone.h"

bool TLastmodZone::Parse(const QString& text, TLastmodZone& zone)
{
    if (text == QLatin1String("local")) {
        zone = TLastmodZone{true, 0};
        return true;
    }
    if (text == QLatin1String("utc")) {
        zone = TLastmodZone{false, 0};
        return true;
    }
    // Shape check first: exactly six units, a sign, and a colon at index 3, as in "+09:00".
    if (text.size() != 6 || (text[0] != u'+' && text[0] != u'-') || text[3] != u':')
        return false;
    auto digit = [&](int i) { return text[i] >= u'0' && text[i] <= u'9' ? text[i].unicode() - u'0' : -1; };
    for (int i : {1, 2, 4, 5})
        if (digit(i) < 0)
            return false;
    const int hours = digit(1) * 10 + digit(2);
    const int minutes = digit(4) * 10 + digit(5);
    if (minutes > 59)
        return false;
    // Hours alone are not capped; the range check does it, e.g. "-05:30" gives -330 and passes,
    // "+14:30" gives 870 and fails.
    const int offset = (text[0] == u'-' ? -1 : 1) * (hours * 60 + minutes);
    if (offset < -12 * 60 || offset > 14 * 60)
        return false;
    zone = TLastmodZone{false, offset};
    return true;
}
