// ConvertGMT on any header value.
//
// Input whose first byte is even: the rest is the header value itself. A value that is blank
// after trimming gives the empty text; any other either fails with EConvertError (a date that
// does not exist, which is expected) or gives a date-time of the form YYYY-MM-DDThh:mm:ss+09:00
// whose moment, nine hours earlier, is a real date and time between the years 1 and 9999.
//
// Input whose first byte is odd: the rest chooses the fields of a well-formed value (day, month
// name, year, time; numbers anywhere in the 32-bit range, signed or not, with blanks and letter
// case varied), and the result must be exactly the one that the fields give: each number taken
// modulo 65536, an unknown month name read as January, nine hours added across midnight, and a
// failure exactly when the date or the time does not exist.
#include "FuzzSupport.h"

#include "crawl/ConvertGMT.h"
#include "crawl/TMonthTable.h"
#include "text/Exception.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QTime>

#include <cstring>

namespace {

const TMonthTable& Months()
{
    static const TMonthTable months;
    return months;
}

// Reads the fuzzer's bytes front to back; zeros once they run out.
class TReader {
public:
    TReader(const uint8_t* data, size_t size) : fData(data), fSize(size) {}
    uint8_t Byte() { return fPos < fSize ? fData[fPos++] : 0; }
    int32_t Int32()
    {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v = (v << 8) | Byte();
        return int32_t(v);
    }
    // Mostly small values near the ordinary range, sometimes any 32-bit value.
    int32_t Number(int32_t low, int32_t span)
    {
        const uint8_t how = Byte();
        if (how % 8 == 0)
            return Int32();
        if (how % 8 == 1) // beyond 16 bits, back in the ordinary range once wrapped
            return low + int32_t(Byte() % uint32_t(span)) + int32_t(1 + Byte() % 3) * 65536;
        return low + int32_t((uint32_t(Byte()) << 8 | Byte()) % uint32_t(span));
    }

private:
    const uint8_t* fData;
    size_t fSize;
    size_t fPos = 0;
};

QString Pad(int value, int width) { return QString::number(value).rightJustified(width, u'0'); }

QString Written(int32_t value, uint8_t style)
{
    QString text = QString::number(value);
    if (value >= 0 && style & 2)
        text.prepend(u'0');
    if (value >= 0 && style & 1)
        text.prepend(u'+');
    return text;
}

void CheckShape(const QString& value, const QString& result, const QByteArray& at)
{
    static const QRegularExpression form(
        QStringLiteral("^(\\d{4,5})-(\\d\\d)-(\\d\\d)T(\\d\\d):(\\d\\d):(\\d\\d)\\+09:00$"));
    qsizetype b = 0, e = value.size();
    while (b < e && value[b].unicode() <= 0x20)
        ++b;
    while (e > b && value[e - 1].unicode() <= 0x20)
        --e;
    if (b == e) {
        FUZZ_CHECK(result.isEmpty(), at);
        return;
    }
    const QRegularExpressionMatch m = form.match(result);
    FUZZ_CHECK(m.hasMatch(), at + " result " + fuzz::Show(result));
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    FUZZ_CHECK(date.isValid() && time.isValid(), at + " result " + fuzz::Show(result));
    const QDateTime gmt = QDateTime(date, time, Qt::UTC).addSecs(-9 * 3600);
    FUZZ_CHECK(gmt.date().year() >= 1 && gmt.date().year() <= 9999, at + " result " + fuzz::Show(result));
}

void RawValue(const uint8_t* data, size_t size)
{
    const QString value = fuzz::Text(data, size);
    const QByteArray at = "value " + fuzz::Show(value);
    try {
        CheckShape(value, ConvertGMT(value, Months()), at);
    } catch (const EConvertError&) {
        // A date that does not exist.
    }
}

void WellFormedValue(const uint8_t* data, size_t size)
{
    static const char* const names[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul",
                                        "Aug", "Sep", "Oct", "Nov", "Dec", "Xyz", ""};
    TReader in(data, size);
    const int32_t day = in.Number(0, 33);
    const int monthIndex = in.Byte() % 14;
    const uint8_t caseStyle = in.Byte();
    const int32_t year = in.Number(0, 10001);
    const int32_t hour = in.Number(0, 25);
    const int32_t minute = in.Number(0, 61);
    const int32_t second = in.Number(0, 61);
    const uint8_t layout = in.Byte();

    QString month = QString::fromLatin1(names[monthIndex]);
    if (caseStyle & 1)
        month = month.toUpper();
    else if (caseStyle & 2)
        month = month.toLower();
    QString value;
    if (layout & 1)
        value += QStringLiteral("Wed, ");
    value += Written(day, in.Byte()) + u' ' + month + u' ' + Written(year, in.Byte()) + u' '
        + Written(hour, in.Byte()) + u':' + Written(minute, in.Byte()) + u':' + Written(second, in.Byte());
    if (layout & 2)
        value += QStringLiteral(" GMT");
    if (layout & 4)
        value = QStringLiteral(" \t") + value + QStringLiteral("\r\n");
    const QByteArray at = "value " + fuzz::Show(value);

    // Each number as an unsigned 16-bit value; an unknown month name is January.
    const int y = uint16_t(uint32_t(year));
    const int mo = monthIndex < 12 ? monthIndex + 1 : 1;
    const int d = uint16_t(uint32_t(day));
    const int h = uint16_t(uint32_t(hour));
    const int mi = uint16_t(uint32_t(minute));
    const int s = uint16_t(uint32_t(second));
    const bool valid = y >= 1 && y <= 9999 && QDate(y, mo, d).isValid() && h <= 23 && mi <= 59 && s <= 59;

    QString result;
    bool failed = false;
    try {
        result = ConvertGMT(value, Months());
    } catch (const EConvertError&) {
        failed = true;
    }
    FUZZ_CHECK(failed == !valid, at);
    if (!valid)
        return;
    const QDateTime local = QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC).addSecs(9 * 3600);
    const QString expected = Pad(local.date().year(), 4) + u'-' + Pad(local.date().month(), 2) + u'-'
        + Pad(local.date().day(), 2) + u'T' + Pad(local.time().hour(), 2) + u':'
        + Pad(local.time().minute(), 2) + u':' + Pad(local.time().second(), 2) + QStringLiteral("+09:00");
    FUZZ_CHECK(result == expected, at + " result " + fuzz::Show(result) + " expected " + fuzz::Show(expected));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    if (data[0] % 2 == 0)
        RawValue(data + 1, size - 1);
    else
        WellFormedValue(data + 1, size - 1);
    return 0;
}
