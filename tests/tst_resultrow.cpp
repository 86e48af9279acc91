// From a progress event to what the front ends show and write: the grid row (masked password,
// "err"), the priority in the grid (the locale's separator) and in files and JSON ("." always),
// and the headless tool's event lines.
#include "app/TEventJson.h"
#include "app/TResultRow.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

// Each slot that has a _data partner runs once per row added there, and QFETCH reads that row's
// columns by name; the slots share no state.
class TestResultRow : public QObject {
    Q_OBJECT
private slots:
    void priority_data();
    void priority();
    void rowFromEvent();
    void eventLine_data();
    void eventLine();
};

// Priority is kept in tenths: 9 is written as "0.9" and 10 as "1.0". A priority of 0 stands for
// none and gives empty text in both the grid form and the file form.
void TestResultRow::priority_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("priority");
    QTest::addColumn<QString>("grid");
    QTest::addColumn<QString>("file");
    QTest::newRow("10") << "C" << 10 << "1.0" << "1.0";
    QTest::newRow("9") << "C" << 9 << "0.9" << "0.9";
    QTest::newRow("1") << "C" << 1 << "0.1" << "0.1";
    QTest::newRow("none") << "C" << 0 << "" << "";
    QTest::newRow("comma locale") << "de_DE" << 9 << "0,9" << "0.9";
    QTest::newRow("japanese locale") << "ja_JP" << 9 << "0.9" << "0.9";
    // Digits stay ASCII even where the locale writes others.
    QTest::newRow("arabic locale") << "ar_EG" << 9 << u'0' + QLocale(u"ar_EG"_qs).decimalPoint() + u'9' << "0.9";
}

void TestResultRow::priority()
{
    QFETCH(QString, locale);
    QFETCH(int, priority);
    QFETCH(QString, grid);
    QFETCH(QString, file);
    // A default-constructed QLocale is the current default, so this saves it. It is restored
    // before any QCOMPARE, because a failing QCOMPARE returns from the slot and would leave the
    // test locale set for later tests.
    const QLocale saved;
    QLocale::setDefault(QLocale(locale));
    const QString shown = DisplayPriority(priority);
    const QString written = FilePriority(priority);
    TReadEvent event;
    event.pri = priority;
    // The JSON line is built while the test locale is still set, so its "pri" must equal the file
    // form, for example "0.9" and not "0,9" under de_DE.
    const QJsonObject json = QJsonDocument::fromJson(EventJsonLine(event, false)).object();
    QLocale::setDefault(saved);
    QCOMPARE(shown, grid);
    QCOMPARE(written, file);
    QCOMPARE(json.value("pri").toString(), file);
}

// The password in the URL is replaced by four asterisks while the user name stays. A connect error
// marks the row failed and leaves its date and title empty.
void TestResultRow::rowFromEvent()
{
    TReadEvent event;
    event.url = QStringLiteral("http://user:secret@h/");
    event.pri = 9;
    event.gmt = QStringLiteral("2015-10-21T16:28:00+09:00");
    event.title = QStringLiteral("T");
    TResultRow row = TResultRow::FromEvent(event);
    QCOMPARE(row.Url, QStringLiteral("http://user:****@h/"));
    QVERIFY(!row.Failed);
    QCOMPARE(row.Priority, 9);
    QCOMPARE(row.LastMod, event.gmt);
    QCOMPARE(row.Title, event.title);
    // Only ConnectErr changes between the two calls, so the empty LastMod and Title come from the
    // failure and not from missing fields in the event.
    event.ConnectErr = true;
    row = TResultRow::FromEvent(event);
    QVERIFY(row.Failed);
    QVERIFY(row.LastMod.isEmpty() && row.Title.isEmpty());
}

void TestResultRow::eventLine_data()
{
    QTest::addColumn<bool>("details");
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("the progress event") << false
        << QByteArray("{\"c\":2,\"m\":5,\"connectErr\":false,\"url\":\"http://u:****@h/a.html\",\"pri\":\"0.9\","
                      "\"gmt\":\"g\",\"title\":\"T \\\"q\\\"\\r\\n\\u0001\"}\n");
    QTest::newRow("with the outcome") << true
        << QByteArray("{\"c\":2,\"m\":5,\"connectErr\":false,\"url\":\"http://u:****@h/a.html\",\"pri\":\"0.9\","
                      "\"gmt\":\"g\",\"title\":\"T \\\"q\\\"\\r\\n\\u0001\",\"status\":301,"
                      "\"finalUrl\":\"http://u:****@h/b.html\",\"referrer\":\"http://u:****@h/\",\"depth\":1,"
                      "\"listed\":false,\"reason\":\"redirect\"}\n");
}

void TestResultRow::eventLine()
{
    QFETCH(bool, details);
    QFETCH(QByteArray, line);
    TReadEvent event;
    event.c = 2;
    event.m = 5;
    event.url = QStringLiteral("http://u:p@h/a.html");
    event.pri = 9;
    event.gmt = QStringLiteral("g");
    event.title = QStringLiteral("T \"q\"\r\n\u0001");
    event.Status = 301;
    event.FinalURL = QStringLiteral("http://u:p@h/b.html");
    event.Referrer = QStringLiteral("http://u:p@h/");
    event.Depth = 1;
    event.Reason = TRowReason::Redirect;
    QCOMPARE(EventJsonLine(event, details), line);
    // Checks that the expected bytes are themselves valid JSON, so a typo in the table cannot pass
    // unnoticed.
    QVERIFY(!QJsonDocument::fromJson(line).isNull());
}

QTEST_GUILESS_MAIN(TestResultRow)
#include "tst_resultrow.moc"
