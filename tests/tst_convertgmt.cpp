// Last-Modified values to W3C date-times at +09:00, or in the zone asked for.
#include "crawl/ConvertGMT.h"
#include "crawl/TMonthTable.h"
#include "text/Exception.h"

#include <QtTest>

#include <ctime>

// Each *_data slot fills a table of rows, and the slot of the same name without the suffix then
// runs once per row, reading that row's columns with QFETCH.
class TestConvertGMT : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void convert_data();
    void convert();
    void impossibleDates_data();
    void impossibleDates();
    void monthTable_data();
    void monthTable();
    void zones_data();
    void zones();
    void zoneNames_data();
    void zoneNames();
};

// The zone is fixed before any row runs, so the "local" rows in zones_data get known offsets:
// +02:00 in summer time and +01:00 from 01:00 UTC on the last Sunday of October.
void TestConvertGMT::initTestCase()
{
    // Central European time with its summer time, as a POSIX rule: no zone database needed.
    qputenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
    // tzset makes the C library read TZ again; without this call, local conversions could keep
    // using the zone read at startup.
    tzset();
}

void TestConvertGMT::convert_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");
    // 07:28 GMT plus nine hours is 16:28 on the same day.
    QTest::newRow("ordinary") << "Wed, 21 Oct 2015 07:28:00 GMT" << "2015-10-21T16:28:00+09:00";
    // 20:00 plus nine hours is 29:00, which carries into the next day, month and year at once.
    QTest::newRow("year end") << "Fri, 31 Dec 1999 20:00:00 GMT" << "2000-01-01T05:00:00+09:00";
    QTest::newRow("end of February") << "Sat, 28 Feb 2015 23:59:59 GMT" << "2015-03-01T08:59:59+09:00";
    QTest::newRow("leap year") << "Tue, 28 Feb 2012 23:00:00 GMT" << "2012-02-29T08:00:00+09:00";
    // 1900 is divisible by 100 but not by 400, so it has no 29 February and 23:00 + 9 h lands on 1
    // March; 2000, on the next row, is divisible by 400 and does.
    QTest::newRow("century not leap") << "Sun, 28 Feb 1900 23:00:00 GMT" << "1900-03-01T08:00:00+09:00";
    QTest::newRow("400th year leap") << "Mon, 28 Feb 2000 23:00:00 GMT" << "2000-02-29T08:00:00+09:00";
    // From here the rows show how lax the reader is: the weekday is optional, surrounding blanks
    // are trimmed, the month's letter case doesn't matter, and the zone text is not read, so JST
    // is still treated as GMT.
    QTest::newRow("no weekday") << "21 Oct 2015 07:28:00 GMT" << "2015-10-21T16:28:00+09:00";
    QTest::newRow("blanks and lower-case month") << " \t Wed, 21 oct 2015 07:28:00 GMT \r\n" << "2015-10-21T16:28:00+09:00";
    QTest::newRow("zone not read") << "Wed, 21 Oct 2015 07:28:00 JST" << "2015-10-21T16:28:00+09:00";
    // An unknown month gives January, and an hour that is not a number counts as 0, so the result
    // is 0 + 9 = 09:28.
    QTest::newRow("unknown month") << "Wed, 21 Xyz 2015 07:28:00 GMT" << "2015-01-21T16:28:00+09:00";
    QTest::newRow("short time fields") << "Wed, 21 Oct 2015 7:5:3 GMT" << "2015-10-21T16:05:03+09:00";
    QTest::newRow("hour not a number") << "Wed, 21 Oct 2015 xx:28:00 GMT" << "2015-10-21T09:28:00+09:00";
    // A two-digit year is taken literally rather than widened, and it is padded to four digits in
    // the output.
    QTest::newRow("two-digit year") << "Wed, 21 Oct 15 07:28:00 GMT" << "0015-10-21T16:28:00+09:00";
    // Empty or blank-only input gives an empty string instead of an exception.
    QTest::newRow("empty") << "" << "";
    QTest::newRow("blanks only") << " \t\r\n" << "";
    // A missing time means midnight, which is 09:00 after the shift.
    QTest::newRow("three items") << "21 Oct 2015" << "2015-10-21T09:00:00+09:00";
    QTest::newRow("time without seconds") << "21 Oct 2015 07:28" << "2015-10-21T16:28:00+09:00";
    QTest::newRow("signed day") << "+5 Oct 2015 00:00:00" << "2015-10-05T09:00:00+09:00";
    // The ISO layout is not understood; the expected result is 1900-01-01 00:00 shifted by nine
    // hours.
    QTest::newRow("ISO layout falls back") << "2015-10-21T07:28:00Z" << "1900-01-01T09:00:00+09:00";
}

void TestConvertGMT::convert()
{
    QFETCH(QString, value);
    QFETCH(QString, expected);
    QCOMPARE(ConvertGMT(value, TMonthTable()), expected);
}

// Every row must throw EConvertError; malformed but possible dates in convert_data are accepted
// instead.
void TestConvertGMT::impossibleDates_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("31 June") << "Sat, 31 Jun 2015 07:28:00 GMT";
    QTest::newRow("hour 24") << "Wed, 21 Oct 2015 24:00:00 GMT";
    QTest::newRow("minute 60") << "Wed, 21 Oct 2015 07:60:00 GMT";
    QTest::newRow("second 60") << "Wed, 21 Oct 2015 07:28:60 GMT";
    QTest::newRow("year 0") << "Wed, 21 Oct 0 07:28:00 GMT";
    QTest::newRow("29 Feb not leap") << "Sun, 29 Feb 2015 07:28:00 GMT";
    QTest::newRow("day 0") << "Sun, 0 Feb 2015 07:28:00 GMT";
    QTest::newRow("negative hour wraps to 65535") << "Wed, 21 Oct 2015 -1:00:00 GMT";
    // A lone number is read as the day, and day 12345 does not exist.
    QTest::newRow("bare number read as day 12345") << "12345";
    // Years are limited to four digits: 10000 is refused.
    QTest::newRow("year 10000") << "Wed, 21 Oct 10000 07:28:00 GMT";
}

void TestConvertGMT::impossibleDates()
{
    QFETCH(QString, value);
    QVERIFY_THROWS_EXCEPTION(EConvertError, ConvertGMT(value, TMonthTable()));
}

// Three-letter English month names in any letter case map to their number as text; any other name,
// longer forms included, gives an empty string.
void TestConvertGMT::monthTable_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("number");
    QTest::newRow("upper") << "MAY" << "5";
    QTest::newRow("lower") << "may" << "5";
    QTest::newRow("last") << "DEC" << "12";
    QTest::newRow("first") << "Jan" << "1";
    QTest::newRow("long form") << "Sept" << "";
    QTest::newRow("empty") << "" << "";
}

void TestConvertGMT::monthTable()
{
    QFETCH(QString, name);
    QFETCH(QString, number);
    // The number is compared as text, so May must give "5" and not "05".
    QCOMPARE(TMonthTable().Value(name), number);
}

void TestConvertGMT::zones_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("zone");
    QTest::addColumn<QString>("expected"); // empty: an impossible date
    const QString oct = QStringLiteral("Wed, 21 Oct 2015 07:28:00 GMT");
    QTest::newRow("+09:00 as by default") << oct << "+09:00" << "2015-10-21T16:28:00+09:00";
    QTest::newRow("utc") << oct << "utc" << "2015-10-21T07:28:00+00:00";
    QTest::newRow("half hour east") << oct << "+05:30" << "2015-10-21T12:58:00+05:30";
    // 02:00 minus three hours goes back to 23:00 on the previous day.
    QTest::newRow("west, day before") << "Wed, 21 Oct 2015 02:00:00 GMT" << "-03:00" << "2015-10-20T23:00:00-03:00";
    QTest::newRow("+14:00 over the year end") << "Thu, 31 Dec 2015 12:00:00 GMT" << "+14:00" << "2016-01-01T02:00:00+14:00";
    // 06:00 minus twelve hours is 18:00 on 29 February, because 2016 is a leap year.
    QTest::newRow("-12:00 back over the leap day") << "Tue, 01 Mar 2016 06:00:00 GMT" << "-12:00" << "2016-02-29T18:00:00-12:00";
    // "local" uses the TZ rule from initTestCase: 21 October is still in summer time, so 07:28 + 2
    // h = 09:28 at +02:00.
    QTest::newRow("local, summer time") << oct << "local" << "2015-10-21T09:28:00+02:00";
    QTest::newRow("local, winter time") << "Sun, 01 Nov 2015 07:28:00 GMT" << "local" << "2015-11-01T08:28:00+01:00";
    // Summer time ends at 01:00 UTC on 25 October 2015. One second earlier the offset is +02:00;
    // on the next row it is +01:00, so the local clock shows 02:00 again.
    QTest::newRow("local, the hour summer time ends") << "Sun, 25 Oct 2015 00:59:59 GMT" << "local" << "2015-10-25T02:59:59+02:00";
    QTest::newRow("local, just after") << "Sun, 25 Oct 2015 01:00:00 GMT" << "local" << "2015-10-25T02:00:00+01:00";
    // A shift that leaves years 1 to 9999 throws, just as an impossible date does.
    QTest::newRow("pushed before year 1") << "Mon, 01 Jan 1 02:00:00 GMT" << "-03:00" << "";
    QTest::newRow("pushed after year 9999") << "Fri, 31 Dec 9999 23:00:00 GMT" << "+02:00" << "";
    QTest::newRow("an impossible date stays one") << "Sat, 31 Jun 2015 07:28:00 GMT" << "utc" << "";
}

void TestConvertGMT::zones()
{
    QFETCH(QString, value);
    QFETCH(QString, zone);
    QFETCH(QString, expected);
    TLastmodZone z;
    // Parse must succeed for every row; the expected column only chooses between expecting an
    // exception and expecting a string.
    QVERIFY(TLastmodZone::Parse(zone, z));
    if (expected.isEmpty())
        QVERIFY_THROWS_EXCEPTION(EConvertError, ConvertGMT(value, TMonthTable(), z));
    else
        QCOMPARE(ConvertGMT(value, TMonthTable(), z), expected);
}

// Valid zones are exactly "utc", or a sign, two digits, a colon and two digits, with minutes below
// 60 and a value from -12:00 to +14:00. The offset is kept in minutes, for example +05:45 = 5*60 +
// 45 = 345.
void TestConvertGMT::zoneNames_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("offset");
    // Each tuple gives the zone text, whether Parse accepts it, and the expected offset in
    // minutes.
    for (const auto& [text, valid, offset] : std::initializer_list<std::tuple<const char*, bool, int>>{
             {"utc", true, 0}, {"+00:00", true, 0}, {"-00:00", true, 0}, {"+05:45", true, 345},
             {"-09:30", true, -570}, {"+14:00", true, 840}, {"-12:00", true, -720},
             {"+14:01", false, 0}, {"-12:01", false, 0}, {"+05:60", false, 0}, {"+5:30", false, 0},
             {"+0530", false, 0}, {"05:30", false, 0}, {"UTC", false, 0}, {"Z", false, 0},
             {"", false, 0}, {" +09:00", false, 0}, {"+09:00 ", false, 0}, {"+٩٩:00", false, 0}})
        QTest::newRow(*text ? text : "empty") << QString::fromUtf8(text) << valid << offset;
}

void TestConvertGMT::zoneNames()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(int, offset);
    // Valid results in the table all have false as their first field, so starting from {true, 123}
    // shows whether a failed Parse left the zone unwritten.
    TLastmodZone zone{true, 123};
    QCOMPARE(TLastmodZone::Parse(text, zone), valid);
    if (valid)
        QCOMPARE(zone, (TLastmodZone{false, offset}));
    else
        QCOMPARE(zone, (TLastmodZone{true, 123})); // untouched
}

QTEST_GUILESS_MAIN(TestConvertGMT)
#include "tst_convertgmt.moc"
