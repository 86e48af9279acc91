/*
 * Turns a Last-Modified value into a W3C date-time string. ConvertGMT drops whatever comes before
 * the first comma and splits the rest on spaces into day, month name, year and time. It reads each
 * number with readNumber, falling back to a default, and cuts it to 16 bits with word. It then
 * checks that the date and time exist, shifts them by the zone and zero-pads every field with pad.
 */
#include "crawl/ConvertGMT.h"

#include "text/AsciiCase.h"
#include "text/Exception.h"
#include "text/Trimming.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <cstdlib>
#include <limits>

namespace {

// A 32-bit integer: leading blanks and one sign allowed, nothing after the digits.
int readNumber(QStringView item, int fallback)
{
    qsizetype i = 0;
    while (i < item.size() && item[i].unicode() <= 0x20)
        ++i;
    bool negative = false;
    if (i < item.size() && (item[i] == u'+' || item[i] == u'-')) {
        negative = item[i] == u'-';
        ++i;
    }
    if (i == item.size())
        return fallback;
    int64_t value = 0;
    for (; i < item.size(); ++i) {
        const char16_t ch = item[i].unicode();
        if (ch < u'0' || ch > u'9')
            return fallback;
        value = value * 10 + (ch - u'0');
        // The limit lets one value past INT32_MAX through so that "-2147483648" can still be read;
        // anything larger returns the fallback at once, before int64_t can overflow.
        if (value > int64_t(std::numeric_limits<int32_t>::max()) + 1)
            return fallback;
    }
    if (negative)
        value = -value;
    if (value > std::numeric_limits<int32_t>::max() || value < std::numeric_limits<int32_t>::min())
        return fallback;
    return int(value);
}

// The checker sees each number as an unsigned 16-bit value.
int word(int v)
{
    // A negative or large value wraps: -1 becomes 65535 and 70000 becomes 4464, so such an hour or
    // day fails the range checks below instead of passing.
    return int(uint16_t(uint32_t(v)));
}

QString pad(int value, int width)
{
    return QString::number(value).rightJustified(width, u'0');
}

} // namespace

QString ConvertGMT(const QString& value, const TMonthTable& months, const TLastmodZone& zone)
{
    QStringView text = TrimmedView(value);
    if (text.isEmpty())
        return QString();

    // Only the piece after the first comma is kept; text without a comma is used whole.
    const QList<QStringView> commaPieces = text.split(u',');
    if (commaPieces.size() >= 2)
        text = TrimmedView(commaPieces.at(1));

    // Splitting on single spaces means a double space yields an empty item, which shifts the
    // positions of the items after it.
    const QList<QStringView> items = text.split(u' ');
    auto item = [&](qsizetype i) { return i < items.size() ? items.at(i) : QStringView(); };

    const int year = word(readNumber(item(2), 1900));
    const QString monthName = AsciiUppered(item(1).toString());
    const int month = word(readNumber(months.Value(monthName), 1));
    const int day = word(readNumber(item(0), 1));

    const QList<QStringView> time = item(3).split(u':');
    auto piece = [&](qsizetype i) { return i < time.size() ? time.at(i) : QStringView(); };
    const int hour = word(readNumber(piece(0), 0));
    const int minute = word(readNumber(piece(1), 0));
    const int second = word(readNumber(piece(2), 0));

    const QDate date(year, month, day); // proleptic Gregorian, like the rule needs
    if (year < 1 || year > 9999 || !date.isValid() || hour > 23 || minute > 59 || second > 59)
        throw EConvertError(QStringLiteral("'%1' は正しい日付と時刻ではありません").arg(value));

    // The default zone adds nine hours by hand: 07:28 becomes 16:28 on the same day, while 20:00
    // becomes 05:00 on the next day.
    if (zone.IsDefault()) {
        QDate outDate = date;
        int outHour = hour + 9;
        if (outHour >= 24) {
            outHour -= 24;
            outDate = outDate.addDays(1);
        }
        return pad(outDate.year(), 4) + u'-' + pad(outDate.month(), 2) + u'-' + pad(outDate.day(), 2)
            + u'T' + pad(outHour, 2) + u':' + pad(minute, 2) + u':' + pad(second, 2)
            + QStringLiteral("+09:00");
    }

    const QDateTime utc(date, QTime(hour, minute, second), Qt::UTC);
    // A local zone takes the offset in force at that instant. A fixed zone's minutes become
    // seconds, so -330 gives -19800.
    const int offset = zone.Local ? utc.toLocalTime().offsetFromUtc() : zone.OffsetMinutes * 60;
    const QDateTime shifted = utc.addSecs(offset);
    const QDate outDate = shifted.date();
    if (outDate.year() < 1 || outDate.year() > 9999)
        throw EConvertError(QStringLiteral("'%1' は正しい日付と時刻ではありません").arg(value));
    const QTime outTime = shifted.time();
    // With an offset of -19800 seconds, minutes is 330, which prints as "-05:30".
    const int minutes = std::abs(offset) / 60;
    return pad(outDate.year(), 4) + u'-' + pad(outDate.month(), 2) + u'-' + pad(outDate.day(), 2)
        + u'T' + pad(outTime.hour(), 2) + u':' + pad(outTime.minute(), 2) + u':' + pad(outTime.second(), 2)
        + (offset < 0 ? u'-' : u'+') + pad(minutes / 60, 2) + u':' + pad(minutes % 60, 2);
}
