/*
 * Turns Retry-After values and HTTP dates into waits, and computes a doubling back-off.
 * HttpDateSecs tries the three date forms in turn, each with a fresh TDateReader that must consume
 * the whole text. It then turns the fields into seconds through Seconds and DaysFromCivil.
 * RetryAfterMs uses it when the value is not all digits. Day, hour and minute ranges are checked
 * only once a form has matched.
 */
#include "net/RetryWait.h"

#include "text/Trimming.h"

#include <QDateTime>

#include <algorithm>
#include <climits>

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool SameCaseless(QByteArrayView a, const char* b)
{
    // The sizes are compared first, so qstrnicmp compares exactly a.size() bytes of each.
    return a.size() == qsizetype(qstrlen(b)) && qstrnicmp(a.data(), a.size(), b, a.size()) == 0;
}

// Reads the text piece by piece; every Take... fails the whole parse by returning false.
class TDateReader {
public:
    explicit TDateReader(QByteArrayView text) : fText(text) {}

    bool AtEnd() const { return fPos == fText.size(); }
    bool Take(char c)
    {
        // A failed Take leaves fPos where it was, but a reader is not used after a failure: each
        // form gets its own.
        if (fPos >= fText.size() || fText[fPos] != c)
            return false;
        ++fPos;
        return true;
    }
    bool Take(const char* word)
    {
        const qsizetype n = qsizetype(qstrlen(word));
        if (fText.size() - fPos < n || !SameCaseless(fText.sliced(fPos, n), word))
            return false;
        fPos += n;
        return true;
    }
    // Exactly count digits.
    bool Number(int count, int& value)
    {
        // On a failure value may be left partly built; the whole parse is abandoned then.
        if (fText.size() - fPos < count)
            return false;
        value = 0;
        for (int i = 0; i < count; ++i) {
            const char c = fText[fPos + i];
            if (!IsDigit(c))
                return false;
            value = value * 10 + (c - '0');
        }
        fPos += count;
        return true;
    }
    // One of the names, its index in value.
    template <size_t N>
    bool Name(const char* const (&names)[N], int& value)
    {
        // The first name that matches wins, so the table order decides between names that share a
        // start.
        for (size_t i = 0; i < N; ++i)
            if (Take(names[i])) {
                value = int(i);
                return true;
            }
        return false;
    }
    // "08:49:37"
    bool Time(int& hour, int& minute, int& second)
    {
        return Number(2, hour) && Take(':') && Number(2, minute) && Take(':') && Number(2, second);
    }

private:
    QByteArrayView fText;
    qsizetype fPos = 0;
};

const char* const kShortDays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
// Longest first where one name starts another: none of these does.
const char* const kLongDays[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

bool IsLeap(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month) // month 1 to 12
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // month must be 1 to 12, since it indexes the table directly.
    return month == 2 && IsLeap(year) ? 29 : days[month - 1];
}

// Days from 1970-01-01 to the given date of the proleptic Gregorian calendar.
qint64 DaysFromCivil(qint64 y, int m, int d)
{
    // Counts the year from March, so the leap day falls at its end. Worked for 1970-01-01: y 1969,
    // era 4, yoe 369, doy 306, doe 135080, and 4 * 146097 + 135080 - 719468 = 0.
    y -= m <= 2;
    // Floors the division for negative years, which C++ integer division would round toward zero.
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const qint64 yoe = y - era * 400;
    const qint64 doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const qint64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

std::optional<qint64> Seconds(int year, int month0, int day, int hour, int minute, int second)
{
    const int month = month0 + 1;
    // A leap second (":60") is allowed by the grammar; it counts as the next second.
    if (day < 1 || day > DaysInMonth(year, month) || hour > 23 || minute > 59 || second > 60)
        return std::nullopt;
    // A second of 60 simply gives the first second of the next minute.
    return DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
}

} // namespace

std::optional<qint64> HttpDateSecs(QByteArrayView text, qint64 nowSecs)
{
    int weekday = 0, day = 0, month = 0, year = 0, hour = 0, minute = 0, second = 0;
    {
        // IMF-fixdate: "Sun, 06 Nov 1994 08:49:37 GMT"
        TDateReader r(text);
        if (r.Name(kShortDays, weekday) && r.Take(", ") && r.Number(2, day) && r.Take(' ')
            && r.Name(kMonths, month) && r.Take(' ') && r.Number(4, year) && r.Take(' ')
            && r.Time(hour, minute, second) && r.Take(" GMT") && r.AtEnd())
            return Seconds(year, month, day, hour, minute, second);
    }
    {
        // RFC 850: "Sunday, 06-Nov-94 08:49:37 GMT"
        TDateReader r(text);
        if (r.Name(kLongDays, weekday) && r.Take(", ") && r.Number(2, day) && r.Take('-')
            && r.Name(kMonths, month) && r.Take('-') && r.Number(2, year) && r.Take(' ')
            && r.Time(hour, minute, second) && r.Take(" GMT") && r.AtEnd()) {
            // The century comes from the current UTC year: with now in 2030, "94" gives 2094, over
            // 2080, so 1994, while "70" gives 2070.
            const int nowYear = QDateTime::fromSecsSinceEpoch(nowSecs, Qt::UTC).date().year();
            int full = nowYear - nowYear % 100 + year;
            if (full > nowYear + 50)
                full -= 100;
            return Seconds(full, month, day, hour, minute, second);
        }
    }
    {
        // asctime: "Sun Nov  6 08:49:37 1994" (a one-digit day after a space)
        TDateReader r(text);
        if (r.Name(kShortDays, weekday) && r.Take(' ') && r.Name(kMonths, month) && r.Take(' ')
            && (r.Take(' ') ? r.Number(1, day) : r.Number(2, day)) && r.Take(' ')
            && r.Time(hour, minute, second) && r.Take(' ') && r.Number(4, year) && r.AtEnd())
            return Seconds(year, month, day, hour, minute, second);
    }
    return std::nullopt;
}

qint64 RetryAfterMs(QByteArrayView value, qint64 nowMs)
{
    const QByteArrayView v = TrimmedView(value);
    if (v.isEmpty())
        return -1;
    // All digits is delta-seconds. The sum saturates at LLONG_MAX / 10000, so the later * 1000
    // cannot overflow.
    if (std::all_of(v.begin(), v.end(), IsDigit)) {
        qint64 seconds = 0; // a number too large to hold is as good as any over the cap
        for (const char c : v)
            seconds = std::min<qint64>(seconds * 10 + (c - '0'), LLONG_MAX / 10000);
        return seconds * 1000;
    }
    // The date is in whole seconds, so now is converted down; a date already past gives 0.
    const std::optional<qint64> when = HttpDateSecs(v, nowMs / 1000);
    if (!when)
        return -1;
    return std::max<qint64>(0, *when * 1000 - nowMs);
}

qint64 RetryBackoffMs(qint64 baseMs, int failedTries)
{
    // A negative base counts as 0. Example: base 1000 after 4 failed tries doubles three times to
    // 8000. The loop stops once the cap is reached, so a large try count cannot overflow.
    qint64 wait = std::max<qint64>(0, baseMs);
    for (int i = 1; i < failedTries && wait < kMaxRetryWaitMs; ++i)
        wait *= 2;
    return std::min(wait, kMaxRetryWaitMs);
}
