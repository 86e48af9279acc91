// A page's links as a crawl's state keeps them: every list comes back exactly as it was given,
// whatever its text, and a list cut short gives the links before the cut.
#include "state/LinkPacking.h"

#include <QDataStream>
#include <QTest>

class TestLinkPacking : public QObject {
    Q_OBJECT

private slots:
    void roundTrip_data();
    void roundTrip();
    void cutShort();
};

void TestLinkPacking::roundTrip_data()
{
    QTest::addColumn<QStringList>("links");
    const QString high(QChar(0xD83D)), low(QChar(0xDE00));
    QTest::newRow("none") << QStringList();
    QTest::newRow("one") << QStringList{u"http://h/a.html"_qs};
    QTest::newRow("shared folders, the same link twice, one a prefix of the next")
        << QStringList{u"http://h/doc/a.html"_qs, u"http://h/doc/b.html"_qs, u"http://h/doc/b.html"_qs,
                       u"http://h/doc/b.html?page=2"_qs, u"http://h/doc/"_qs, u"http://h/other/"_qs};
    QTest::newRow("nothing shared, longer then shorter")
        << QStringList{u"https://a.example/long/path/index.html"_qs, u"http://b/"_qs, u"http://b/x"_qs};
    QTest::newRow("IRI text") << QStringList{u"http://h/日本語/ページ.html"_qs, u"http://h/日本語/目次.html"_qs,
                                             u"http://h/ü?q=ä"_qs};
    // Two links whose characters differ only in the second half of a pair, and halves alone.
    QTest::newRow("pairs sharing their first half")
        << QStringList{u"http://h/a😀.html"_qs, u"http://h/a😁.html"_qs, u"http://h/a😁"_qs};
    QTest::newRow("lone halves") << QStringList{u"http://h/"_qs + high, u"http://h/"_qs + high + u"x"_qs,
                                                u"http://h/"_qs + low + high, u"http://h/"_qs + low};
    // Decoding UTF-8 drops a leading U+FEFF: after a shared part, and at a list's start.
    QTest::newRow("a rest opening with U+FEFF")
        << QStringList{QString(QChar(0xFEFF)) + u"x"_qs, u"http://h/a"_qs, u"http://h/"_qs + QChar(0xFEFF) + u"b"_qs};
    QStringList many;
    for (int k = 0; k < 300; ++k)
        many << QStringLiteral("http://127.0.0.1:8080/rust/std/collections/struct.Item%1.html#method.m%2").arg(k).arg(k % 7);
    QTest::newRow("a sidebar of 300 links") << many;
}

void TestLinkPacking::roundTrip()
{
    QFETCH(QStringList, links);
    const QByteArray packed = PackLinks(links);
    QCOMPARE(UnpackLinks(packed), links);
    // What the packing is for: far less than the same list as UTF-16 strings.
    if (links.size() >= 300) {
        QByteArray streamed;
        QDataStream out(&streamed, QIODevice::WriteOnly);
        out << links;
        QVERIFY2(packed.size() * 4 < streamed.size(), qPrintable(QStringLiteral("%1 against %2").arg(packed.size()).arg(streamed.size())));
    }
}

void TestLinkPacking::cutShort()
{
    const QStringList links{u"http://h/a.html"_qs, u"http://h/b.html"_qs, u"http://h/c/日本.html"_qs};
    const QByteArray packed = PackLinks(links);
    const QByteArray oneLess = PackLinks(links.mid(0, 2));
    // Packed lists differ only in the count ahead of the links: a cut at any byte of the last
    // link's bytes gives the two before it.
    for (qsizetype cut = oneLess.size(); cut < packed.size(); ++cut)
        QCOMPARE(UnpackLinks(packed.left(cut)), links.mid(0, 2));
    QCOMPARE(UnpackLinks(QByteArray()), QStringList());
}

QTEST_APPLESS_MAIN(TestLinkPacking)
#include "tst_link_packing.moc"
