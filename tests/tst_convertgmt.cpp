// Last-Modified values to W3C date-times at +09:00.
#include "crawl/ConvertGMT.h"
#include "crawl/TMonthTable.h"
#include "text/Exception.h"

#include <QtTest>

class TestConvertGMT : public QObject {
    Q_OBJECT
private slots:
    void convert_data();
    void convert();
    void impossibleDates_data();
    void impossibleDates();
    void monthTable_data();
    void monthTable();
};

void TestConvertGMT::convert_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("ordinary") << "Wed, 21 Oct 2015 07:28:00 GMT" << "2015-10-21T16:28:00+09:00";
    QTest::newRow("year end") << "Fri, 31 Dec 1999 20:00:00 GMT" << "2000-01-01T05:00:00+09:00";
    QTest::newRow("end of February") << "Sat, 28 Feb 2015 23:59:59 GMT" << "2015-03-01T08:59:59+09:00";
    QTest::newRow("leap year") << "Tue, 28 Feb 2012 23:00:00 GMT" << "2012-02-29T08:00:00+09:00";
    QTest::newRow("century not leap") << "Sun, 28 Feb 1900 23:00:00 GMT" << "1900-03-01T08:00:00+09:00";
    QTest::newRow("400th year leap") << "Mon, 28 Feb 2000 23:00:00 GMT" << "2000-02-29T08:00:00+09:00";
    QTest::newRow("no weekday") << "21 Oct 2015 07:28:00 GMT" << "2015-10-21T16:28:00+09:00";
    QTest::newRow("blanks and lower-case month") << " \t Wed, 21 oct 2015 07:28:00 GMT \r\n" << "2015-10-21T16:28:00+09:00";
    QTest::newRow("zone not read") << "Wed, 21 Oct 2015 07:28:00 JST" << "2015-10-21T16:28:00+09:00";
    QTest::newRow("unknown month") << "Wed, 21 Xyz 2015 07:28:00 GMT" << "2015-01-21T16:28:00+09:00";
    QTest::newRow("short time fields") << "Wed, 21 Oct 2015 7:5:3 GMT" << "2015-10-21T16:05:03+09:00";
    QTest::newRow("hour not a number") << "Wed, 21 Oct 2015 xx:28:00 GMT" << "2015-10-21T09:28:00+09:00";
    QTest::newRow("two-digit year") << "Wed, 21 Oct 15 07:28:00 GMT" << "0015-10-21T16:28:00+09:00";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("blanks only") << " \t\r\n" << "";
    QTest::newRow("three items") << "21 Oct 2015" << "2015-10-21T09:00:00+09:00";
    QTest::newRow("time without seconds") << "21 Oct 2015 07:28" << "2015-10-21T16:28:00+09:00";
    QTest::newRow("signed day") << "+5 Oct 2015 00:00:00" << "2015-10-05T09:00:00+09:00";
    QTest::newRow("ISO layout falls back") << "2015-10-21T07:28:00Z" << "1900-01-01T09:00:00+09:00";
}

void TestConvertGMT::convert()
{
    QFETCH(QString, value);
    QFETCH(QString, expected);
    QCOMPARE(ConvertGMT(value, TMonthTable()), expected);
}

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
    QTest::newRow("bare number read as day 12345") << "12345";
    QTest::newRow("year 10000") << "Wed, 21 Oct 10000 07:28:00 GMT";
}

void TestConvertGMT::impossibleDates()
{
    QFETCH(QString, value);
    QVERIFY_THROWS_EXCEPTION(EConvertError, ConvertGMT(value, TMonthTable()));
}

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
    QCOMPARE(TMonthTable().Value(name), number);
}

QTEST_GUILESS_MAIN(TestConvertGMT)
#include "tst_convertgmt.moc"
