// The cookie jar: reading Set-Cookie, which host and path gets which cookie, expiry, the limits.
#include "net/TCookieJar.h"

#include <QDateTime>
#include <QTest>

#include <limits>

namespace {

// Gives seconds since the Unix epoch for a UTC date-time. Rows state their expected expiries this
// way so they can be compared with what ParseDate and Max-Age produce.
qint64 Utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC).toSecsSinceEpoch();
}

// A fixed "now" makes expiry arithmetic repeatable: Max-Age=60 must give kNow + 60.
const qint64 kNow = Utc(2020, 1, 1);
// The same instant as Utc(2021, 1, 1), used as Expires text in the rows, where nextYear is its
// expected value.
const QByteArray kNextYear = "Fri, 01 Jan 2021 00:00:00 GMT";

// Wraps a single Set-Cookie text in the list that TCookieJar::Store takes.
void Store(TCookieJar& jar, const QByteArray& url, const QByteArray& setCookie, qint64 now)
{
    jar.Store(url, {setCookie}, now);
}

// The names of the cookies held, oldest first: "a,b,c".
QByteArray Names(const TCookieJar& jar)
{
    QByteArrayList names;
    for (const TCookie& c : jar.Cookies())
        names.append(c.Name);
    return names.join(',');
}

} // namespace

class TstCookieJar : public QObject {
    Q_OBJECT

private slots:
    // Each row stores a list of Set-Cookie texts from one URL and expects the Cookie header sent
    // back to that URL; an empty header means nothing was kept.
    void nameAndValue_data()
    {
        QTest::addColumn<QByteArrayList>("setCookies");
        QTest::addColumn<QByteArray>("header");

        QTest::newRow("plain") << QByteArrayList{"a=1"} << QByteArray("a=1");
        // Only blanks and tabs at the ends of the name and the value are trimmed; those inside the
        // value stay, as the next row shows.
        QTest::newRow("blanks around name and value trimmed")
            << QByteArrayList{" \t a \t = \t 1 \t "} << QByteArray("a=1");
        QTest::newRow("blank and tab inside value kept")
            << QByteArrayList{"a=1 2\t3"} << QByteArray("a=1 2\t3");
        // Quotes are not stripped, and the text is split only at the first '=', so "a=b=c" has the
        // value "b=c".
        QTest::newRow("quoted value kept as is")
            << QByteArrayList{"a=\"x y\""} << QByteArray("a=\"x y\"");
        QTest::newRow("equals sign in value") << QByteArrayList{"a=b=c"} << QByteArray("a=b=c");
        QTest::newRow("name letter case kept") << QByteArrayList{"Ab=1"} << QByteArray("Ab=1");
        QTest::newRow("non-ASCII value kept")
            << QByteArrayList{"a=\xC3\xA9"} << QByteArray("a=\xC3\xA9");
        QTest::newRow("empty value") << QByteArrayList{"a="} << QByteArray("a=");
        // The value ends at the first ';', and the blank before it is trimmed away.
        QTest::newRow("empty value before attributes")
            << QByteArrayList{"a= ; Path=/"} << QByteArray("a=");
        QTest::newRow("empty attributes ignored")
            << QByteArrayList{"a=1;;; ;"} << QByteArray("a=1");
        // A cookie needs an '=' before the first ';' and a name that is still non-empty after
        // trimming; otherwise the whole header is dropped.
        QTest::newRow("empty name dropped") << QByteArrayList{"=v"} << QByteArray();
        QTest::newRow("blank name dropped") << QByteArrayList{" \t=v"} << QByteArray();
        QTest::newRow("no equals sign dropped") << QByteArrayList{"token"} << QByteArray();
        QTest::newRow("equals sign only in an attribute dropped")
            << QByteArrayList{"token; Path=/"} << QByteArray();
        QTest::newRow("empty text dropped") << QByteArrayList{""} << QByteArray();
        // A control character or NUL anywhere drops the cookie rather than cutting it short.
        QTest::newRow("control character dropped")
            << QByteArrayList{QByteArray("a=1\x01" "2")} << QByteArray();
        QTest::newRow("NUL in name dropped")
            << QByteArrayList{QByteArray("a\0b=1", 5)} << QByteArray();
        // The name "a" plus 4095 bytes of value is 4096 bytes, since the '=' is not counted, and
        // it is kept; the name "ab" makes 4097 bytes and the cookie is dropped.
        const QByteArray big(4095, 'v');
        QTest::newRow("name and value of 4096 bytes kept")
            << QByteArrayList{"a=" + big} << QByteArray("a=" + big);
        QTest::newRow("name and value over 4096 bytes dropped")
            << QByteArrayList{"ab=" + big} << QByteArray();
        // A refused header does not stop the rest of the list from being stored.
        QTest::newRow("dropped one does not stop the next")
            << QByteArrayList{"token", "a=1"} << QByteArray("a=1");
        // A cookie with the same name, domain and path replaces the earlier one.
        QTest::newRow("later value replaces earlier")
            << QByteArrayList{"a=1", "a=2"} << QByteArray("a=2");
        // Cookies share the path "/dir" and the creation time kNow here, so the header keeps the
        // order in which they were set.
        QTest::newRow("several, in the order set")
            << QByteArrayList{"b=1", "a=1", "c=1"} << QByteArray("b=1; a=1; c=1");
    }

    // Store and CookieHeader use the same time, so expiry plays no part in these rows.
    void nameAndValue()
    {
        QFETCH(QByteArrayList, setCookies);
        QFETCH(QByteArray, header);
        TCookieJar jar;
        jar.Store("http://example.com/dir/page", setCookies, kNow);
        QCOMPARE(jar.CookieHeader("http://example.com/dir/page", kNow), header);
    }

    // Each row stores one Set-Cookie and checks every field of the cookie that results; an empty
    // domain means the jar must stay empty.
    void attributes_data()
    {
        QTest::addColumn<QByteArray>("url");
        QTest::addColumn<QByteArray>("setCookie");
        QTest::addColumn<QByteArray>("domain"); // empty: not stored
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<bool>("hostOnly");
        QTest::addColumn<bool>("secure");
        QTest::addColumn<bool>("httpOnly");
        QTest::addColumn<qint64>("expiry"); // 0: a session cookie

        const QByteArray www = "http://www.example.com/dir/page";
        const QByteArray none;
        // The defaults describe a plain session cookie, so most rows give only what differs from
        // it.
        auto row = [](const char* name, const QByteArray& url, const QByteArray& setCookie,
                      const QByteArray& domain, const QByteArray& path, bool hostOnly,
                      bool secure = false, bool httpOnly = false, qint64 expiry = 0) {
            QTest::newRow(name) << url << setCookie << domain << path << hostOnly << secure
                                << httpOnly << expiry;
        };

        // The host is lower-cased and the port dropped, and the default path is the directory of
        // the URL path: "/dir/page" gives "/dir".
        row("plain: host-only, host in lower case, port dropped",
            "http://Www.Example.COM:8080/dir/page", "a=1", "www.example.com", "/dir", true);
        row("flags in any letter case", "https://www.example.com/", "a=1; sEcUrE; HTTPONLY",
            "www.example.com", "/", true, true, true);
        // Secure and HttpOnly are recognised by name alone; any value given with them is ignored.
        row("flag with a value still counts", "https://www.example.com/", "a=1; Secure=no",
            "www.example.com", "/", true, true);
        // A Secure cookie is accepted only from an https URL.
        row("Secure over http refused", www, "a=1; Secure", none, none, true);
        row("unknown attributes ignored", www, "a=1; SameSite=Lax; Priority=High; Partitioned; x",
            "www.example.com", "/dir", true);

        // Domain.
        row("parent domain, leading dot and letter case dropped", www, "a=1; Domain=.Example.COM",
            "example.com", "/dir", false);
        // A Domain equal to the host still clears HostOnly, so the cookie also goes to that host's
        // sub-domains.
        row("domain equal to the host is no host-only cookie", www, "a=1; domain=www.example.com",
            "www.example.com", "/dir", false);
        // An empty Domain counts as absent, and a lone dot is empty once the leading dot is
        // stripped; both leave a host-only cookie.
        row("empty domain ignored", www, "a=1; Domain=", "www.example.com", "/dir", true);
        row("lone dot leaves a host-only cookie", www, "a=1; Domain=.", "www.example.com", "/dir",
            true);
        // Only the last non-empty Domain is used, even when an earlier one would have been
        // refused; the empty later one on the next row is skipped rather than resetting the
        // domain.
        row("last domain wins", www, "a=1; Domain=other.test; Domain=example.com", "example.com",
            "/dir", false);
        row("empty later domain changes nothing", www, "a=1; Domain=example.com; Domain=",
            "example.com", "/dir", false);
        row("foreign domain refused", www, "a=1; Domain=other.test", none, none, true);
        row("suffix inside a label refused", www, "a=1; Domain=ample.com", none, none, true);
        // A domain more specific than the host is refused.
        row("sub-domain of the host refused", "http://example.com/", "a=1; Domain=www.example.com",
            none, none, true);
        // A single-label domain is refused unless it equals the host; in that case the cookie
        // stays host-only, as for "localhost".
        row("single label refused", www, "a=1; Domain=com", none, none, true);
        row("single label with dot refused", www, "a=1; Domain=.COM", none, none, true);
        row("single label equal to the host is host-only", "http://localhost:8080/",
            "a=1; Domain=localhost", "localhost", "/", true);
        // For IP addresses only an exact match counts, and the cookie stays host-only; no suffix
        // match is tried.
        row("IP address equal to the host is host-only", "http://127.0.0.1/",
            "a=1; Domain=127.0.0.1", "127.0.0.1", "/", true);
        row("IP address takes no suffix", "http://127.0.0.1/", "a=1; Domain=0.0.1", none, none,
            true);
        // IPv6 hosts keep their brackets, both in the domain and in the match.
        row("IPv6 address equal to the host is host-only", "http://[::1]:81/",
            "a=1; Domain=[::1]", "[::1]", "/", true);

        // Path and the default path.
        row("path", www, "a=1; Path=/x/y", "www.example.com", "/x/y", true);
        // Attribute names ignore letter case, and blanks around the name, the '=' and the value
        // are trimmed.
        row("path: blanks and letter case of the name", www, " a=1 ;  pAtH = /x ; ",
            "www.example.com", "/x", true);
        // A Path that doesn't start with '/' falls back to the default path. Because the last Path
        // wins, a later unusable one also discards an earlier good "/x".
        row("path without leading slash: default", www, "a=1; Path=x", "www.example.com", "/dir",
            true);
        row("empty path: default", www, "a=1; Path=", "www.example.com", "/dir", true);
        row("last path wins even when unusable", www, "a=1; Path=/x; Path=y", "www.example.com",
            "/dir", true);
        // An attribute value over 1024 bytes is ignored as a whole, so the default path "/dir"
        // applies.
        row("attribute value over 1024 bytes ignored", www, "a=1; Path=/" + QByteArray(1100, 'x'),
            "www.example.com", "/dir", true);
        // The default path runs up to, but not including, the last '/' of the path, and is "/"
        // when that leaves nothing. The query is not part of the path, so "/a/b?x=/c/d" gives "/a"
        // from "/a/b".
        row("default path: one slash", "http://h.test/page", "a=1", "h.test", "/", true);
        row("default path: no path", "http://h.test", "a=1", "h.test", "/", true);
        row("default path: query only", "http://h.test?x=/a/b", "a=1", "h.test", "/", true);
        // With a trailing slash the last '/' is the final one, so "/a/b/" gives "/a/b".
        row("default path: trailing slash", "http://h.test/a/b/", "a=1", "h.test", "/a/b", true);
        row("default path: query not counted", "http://h.test/a/b?x=/c/d", "a=1", "h.test", "/a",
            true);
        // Percent escapes are neither decoded nor normalised.
        row("default path: percent escapes kept", "http://h.test/%7Ea/b%20c", "a=1", "h.test",
            "/%7Ea", true);

        // Max-Age and Expires.
        const qint64 nextYear = Utc(2021, 1, 1);
        // Max-Age counts seconds from the time of storing: kNow + 60.
        row("Max-Age", www, "a=1; Max-Age=60", "www.example.com", "/dir", true, false, false,
            kNow + 60);
        row("Max-Age: blanks and letter case", www, "a=1; max-AGE = 60 ", "www.example.com",
            "/dir", true, false, false, kNow + 60);
        // Max-Age takes precedence over Expires, whichever of the two comes first.
        row("Max-Age beats a later Expires", www, "a=1; Max-Age=60; Expires=" + kNextYear,
            "www.example.com", "/dir", true, false, false, kNow + 60);
        row("Max-Age beats an earlier Expires", www, "a=1; Expires=" + kNextYear + "; Max-Age=60",
            "www.example.com", "/dir", true, false, false, kNow + 60);
        row("last Max-Age wins", www, "a=1; Max-Age=60; Max-Age=120", "www.example.com", "/dir",
            true, false, false, kNow + 120);
        // Max-Age must be digits only, with a leading minus allowed as deletion_data shows. A plus
        // sign, a unit or an empty value makes it count as absent, and then Expires applies if it
        // is present.
        row("Max-Age with plus sign ignored", www, "a=1; Max-Age=+60", "www.example.com", "/dir",
            true);
        row("Max-Age with unit ignored", www, "a=1; Max-Age=60s", "www.example.com", "/dir", true);
        row("empty Max-Age ignored", www, "a=1; Max-Age=", "www.example.com", "/dir", true);
        row("ignored Max-Age leaves Expires", www, "a=1; Max-Age=x; Expires=" + kNextYear,
            "www.example.com", "/dir", true, false, false, nextYear);
        // A value past the qint64 range is clamped to its maximum instead of overflowing.
        row("huge Max-Age saturates", www, "a=1; Max-Age=999999999999999999999999",
            "www.example.com", "/dir", true, false, false, std::numeric_limits<qint64>::max());
        row("Expires", www, "a=1; EXPIRES=" + kNextYear, "www.example.com", "/dir", true, false,
            false, nextYear);
        // Unreadable Expires text leaves a session cookie.
        row("unreadable Expires ignored", www, "a=1; Expires=tomorrow", "www.example.com", "/dir",
            true);
    }

    void attributes()
    {
        QFETCH(QByteArray, url);
        QFETCH(QByteArray, setCookie);
        QFETCH(QByteArray, domain);
        QFETCH(QByteArray, path);
        QFETCH(bool, hostOnly);
        QFETCH(bool, secure);
        QFETCH(bool, httpOnly);
        QFETCH(qint64, expiry);
        TCookieJar jar;
        Store(jar, url, setCookie, kNow);
        const QList<TCookie> cookies = jar.Cookies();
        // A refused cookie must leave both the count and the list empty.
        if (domain.isEmpty()) {
            QCOMPARE(jar.Count(), 0);
            QVERIFY(cookies.isEmpty());
            return;
        }
        QCOMPARE(jar.Count(), 1);
        QCOMPARE(cookies.size(), 1);
        const TCookie& c = cookies.first();
        QCOMPARE(c.Name, QByteArray("a"));
        QCOMPARE(c.Value, QByteArray("1"));
        QCOMPARE(c.Domain, domain);
        QCOMPARE(c.Path, path);
        QCOMPARE(c.HostOnly, hostOnly);
        QCOMPARE(c.Secure, secure);
        QCOMPARE(c.HttpOnly, httpOnly);
        // An expiry of 0 in the table marks a session cookie: Persistent is false and Expiry is
        // held at the qint64 maximum, so the clock never expires it.
        QCOMPARE(c.Persistent, expiry != 0);
        QCOMPARE(c.Expiry, expiry != 0 ? expiry : std::numeric_limits<qint64>::max());
        // Creation records the time passed to Store.
        QCOMPARE(c.Creation, kNow);
        // What was stored is also sent back to the URL that set it.
        QCOMPARE(jar.CookieHeader((secure ? "https://" : "http://") + domain + path, kNow),
                 QByteArray("a=1"));
    }

    // ParseDate reads Expires text. The rows give the expected result in seconds since the epoch,
    // or -1 for no date. Date items are recognised by their shape rather than their position, as
    // "items in another order" shows.
    void dates_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<qint64>("expected"); // -1: no date

        QTest::newRow("RFC 1123") << QByteArray("Sun, 06 Nov 1994 08:49:37 GMT")
                                  << Utc(1994, 11, 6, 8, 49, 37);
        QTest::newRow("RFC 850") << QByteArray("Sunday, 06-Nov-94 08:49:37 GMT")
                                 << Utc(1994, 11, 6, 8, 49, 37);
        QTest::newRow("asctime") << QByteArray("Sun Nov  6 08:49:37 1994")
                                 << Utc(1994, 11, 6, 8, 49, 37);
        QTest::newRow("dashes and four-digit year")
            << QByteArray("Wed, 09-Jun-2021 10:18:14 GMT") << Utc(2021, 6, 9, 10, 18, 14);
        // Two-digit years 70 to 99 mean 19xx and 00 to 69 mean 20xx, so 69 gives 2069.
        QTest::newRow("year 70 is 1970") << QByteArray("Thu, 01-Jan-70 00:00:00 GMT") << qint64(0);
        QTest::newRow("year 99 is 1999")
            << QByteArray("Fri, 31-Dec-99 23:59:59 GMT") << Utc(1999, 12, 31, 23, 59, 59);
        QTest::newRow("year 00 is 2000") << QByteArray("Sat, 01-Jan-00 00:00:00 GMT")
                                         << Utc(2000, 1, 1);
        QTest::newRow("year 69 is 2069") << QByteArray("Tue, 31-Dec-69 12:00:00 GMT")
                                         << Utc(2069, 12, 31, 12);
        // Full month names are accepted in any letter case.
        QTest::newRow("month in any case, full name")
            << QByteArray("06 NOVEMBER 1994 08:49:37") << Utc(1994, 11, 6, 8, 49, 37);
        QTest::newRow("one-digit time fields")
            << QByteArray("Sun, 6 Nov 1994 8:9:7 GMT") << Utc(1994, 11, 6, 8, 9, 7);
        // Text after the seconds, here a fraction and a zone, does not change the result.
        QTest::newRow("fraction and zone after the time")
            << QByteArray("06 Nov 1994 08:49:37.123 +0000") << Utc(1994, 11, 6, 8, 49, 37);
        QTest::newRow("items in another order")
            << QByteArray("1994 08:49:37 Nov 06") << Utc(1994, 11, 6, 8, 49, 37);
        QTest::newRow("29 February of a leap year")
            << QByteArray("29 Feb 2000 12:00:00") << Utc(2000, 2, 29, 12);
        // 1601 is the earliest year accepted; 1600, further down, is refused.
        QTest::newRow("year 1601") << QByteArray("01 Jan 1601 00:00:00") << Utc(1601, 1, 1);
        // The day must exist in its month: 1900 is not a leap year, and June has 30 days.
        QTest::newRow("29 February of 1900") << QByteArray("29 Feb 1900 12:00:00") << qint64(-1);
        QTest::newRow("31 June") << QByteArray("31 Jun 2021 00:00:00 GMT") << qint64(-1);
        QTest::newRow("day 32") << QByteArray("32 Jun 2021 00:00:00 GMT") << qint64(-1);
        QTest::newRow("day 0") << QByteArray("0 Jun 2021 00:00:00 GMT") << qint64(-1);
        QTest::newRow("hour 24") << QByteArray("06 Nov 1994 24:00:00") << qint64(-1);
        QTest::newRow("minute 60") << QByteArray("06 Nov 1994 08:60:00") << qint64(-1);
        QTest::newRow("second 60") << QByteArray("06 Nov 1994 08:49:60") << qint64(-1);
        QTest::newRow("year 1600") << QByteArray("06 Nov 1600 08:49:37") << qint64(-1);
        // A time of day is required, and the year must have two to four digits.
        QTest::newRow("no time") << QByteArray("Sun, 06 Nov 1994") << qint64(-1);
        QTest::newRow("no month") << QByteArray("06 Xyz 1994 08:49:37") << qint64(-1);
        QTest::newRow("one-digit year") << QByteArray("06 Nov 5 08:49:37") << qint64(-1);
        QTest::newRow("five-digit year") << QByteArray("06 Nov 19945 08:49:37") << qint64(-1);
        // The ISO layout is not understood.
        QTest::newRow("ISO layout") << QByteArray("1994-11-06T08:49:37Z") << qint64(-1);
        QTest::newRow("empty") << QByteArray() << qint64(-1);
    }

    void dates()
    {
        QFETCH(QByteArray, text);
        QFETCH(qint64, expected);
        const std::optional<qint64> date = TCookieJar::ParseDate(text);
        // A value must be present exactly when the row expects a date.
        QCOMPARE(date.has_value(), expected != -1);
        if (date)
            QCOMPARE(*date, expected);
    }

    // A second Set-Cookie for a stored "a=1" at "/": what is sent afterwards.
    void deletion_data()
    {
        // Each row stores "a=1" at "/", then a second Set-Cookie one second later, and checks the
        // header a second after that.
        QTest::addColumn<QByteArray>("setCookie");
        QTest::addColumn<QByteArray>("header");

        // Max-Age 0 or a negative value gives an expiry at or before now, so the matching stored
        // cookie is removed instead of being replaced by a=2.
        QTest::newRow("Max-Age 0 deletes") << QByteArray("a=2; Max-Age=0") << QByteArray();
        QTest::newRow("negative Max-Age deletes") << QByteArray("a=2; Max-Age=-1") << QByteArray();
        QTest::newRow("past Expires deletes")
            << QByteArray("a=2; Expires=Thu, 01 Jan 1970 00:00:00 GMT") << QByteArray();
        // Max-Age takes precedence when deleting too, in both directions.
        QTest::newRow("Max-Age 0 beats a future Expires")
            << QByteArray("a=2; Expires=" + kNextYear + "; Max-Age=0") << QByteArray();
        QTest::newRow("Max-Age beats a past Expires")
            << QByteArray("a=2; Expires=Thu, 01 Jan 1970 00:00:00 GMT; Max-Age=60")
            << QByteArray("a=2");
        // A cookie is identified by its name, compared with letter case, together with its domain
        // and path. When any of these differ, the expired a=2 is simply not kept and a=1 stays.
        QTest::newRow("other path deletes nothing")
            << QByteArray("a=2; Max-Age=0; Path=/other") << QByteArray("a=1");
        QTest::newRow("other name deletes nothing")
            << QByteArray("b=2; Max-Age=0") << QByteArray("a=1");
        QTest::newRow("names differ in letter case")
            << QByteArray("A=2; Max-Age=0") << QByteArray("a=1");
        QTest::newRow("parent domain deletes nothing")
            << QByteArray("a=2; Max-Age=0; Domain=example.com") << QByteArray("a=1");
        QTest::newRow("domain equal to the host names the same cookie")
            << QByteArray("a=2; Max-Age=0; Domain=www.example.com") << QByteArray();
    }

    void deletion()
    {
        QFETCH(QByteArray, setCookie);
        QFETCH(QByteArray, header);
        TCookieJar jar;
        Store(jar, "http://www.example.com/", "a=1", kNow);
        Store(jar, "http://www.example.com/", setCookie, kNow + 1);
        QCOMPARE(jar.CookieHeader("http://www.example.com/", kNow + 2), header);
        // When nothing is sent the count is 0, so a deletion removes the entry instead of keeping
        // an expired one.
        QCOMPARE(jar.Count(), header.isEmpty() ? 0 : 1);
    }

    void expiryByClock()
    {
        TCookieJar jar;
        jar.Store("http://h.test/",
                  {"a=1; Max-Age=10", "b=1", "c=1; Expires=Wed, 01 Jan 2020 00:01:00 GMT"}, kNow);
        // A cookie with expiry E is sent only while now < E: Max-Age=10 from kNow is sent at +9
        // and not at +10.
        QCOMPARE(jar.CookieHeader("http://h.test/", kNow + 9), QByteArray("a=1; b=1; c=1"));
        QCOMPARE(jar.CookieHeader("http://h.test/", kNow + 10), QByteArray("b=1; c=1"));
        QCOMPARE(jar.Count(), 2); // the expired one was dropped when met
        // c's Expires is 00:01:00 on 1 January 2020, which is kNow + 60.
        QCOMPARE(jar.CookieHeader("http://h.test/", kNow + 59), QByteArray("b=1; c=1"));
        QCOMPARE(jar.CookieHeader("http://h.test/", kNow + 60), QByteArray("b=1"));
        QCOMPARE(jar.Count(), 1);
        // A cookie that arrives already expired is not kept.
        Store(jar, "http://h.test/", "d=1; Expires=Wed, 01 Jan 2020 00:00:30 GMT", kNow + 30);
        // d's Expires, kNow + 30, equals the storing time, so d is already expired and the count
        // stays 1.
        QCOMPARE(jar.Count(), 1);
    }

    // One jar with cookies set by a host, its parent domain, and addresses.
    void domains_data()
    {
        // One jar holds cookies from a host with its parent domain, an IPv4 and an IPv6 host; each
        // row asks which of them go to one URL.
        QTest::addColumn<QByteArray>("url");
        QTest::addColumn<QByteArray>("header");

        // The host gets both its host-only cookie and the domain cookie, in the order they were
        // set.
        QTest::newRow("setting host") << QByteArray("http://www.example.com/")
                                      << QByteArray("host=1; dom=1");
        QTest::newRow("letter case and port ignored")
            << QByteArray("http://WWW.Example.COM:8080/x") << QByteArray("host=1; dom=1");
        // The scheme's letter case doesn't matter, and user info before '@' is not part of the
        // host.
        QTest::newRow("scheme in capitals, user info ignored")
            << QByteArray("HTTPS://user:pw@www.example.com/") << QByteArray("host=1; dom=1");
        QTest::newRow("parent domain") << QByteArray("http://example.com/") << QByteArray("dom=1");
        QTest::newRow("other sub-domain") << QByteArray("http://a.b.example.com/")
                                          << QByteArray("dom=1");
        // A host-only cookie goes to its exact host only; the domain cookie reaches every
        // sub-domain of example.com.
        QTest::newRow("host-only not for a sub-domain")
            << QByteArray("http://sub.www.example.com/") << QByteArray("dom=1");
        // A domain match needs a dot boundary and must end the host name; merely containing
        // "example.com" is not enough.
        QTest::newRow("name ending alike") << QByteArray("http://notexample.com/") << QByteArray();
        QTest::newRow("domain inside a longer name")
            << QByteArray("http://example.com.evil.test/") << QByteArray();
        QTest::newRow("top-level label") << QByteArray("http://com/") << QByteArray();
        // Both IP cookies are host-only, one from a Domain equal to the host, so they reach the
        // exact address only and no name that ends in it.
        QTest::newRow("IP host") << QByteArray("http://127.0.0.1/") << QByteArray("ip=1; ipb=1");
        QTest::newRow("name ending in the IP address")
            << QByteArray("http://1.127.0.0.1/") << QByteArray();
        QTest::newRow("IPv6 host") << QByteArray("http://[::1]/") << QByteArray("v6=1");
        // URLs without http or https, without a scheme or without a host get no cookies.
        QTest::newRow("not http") << QByteArray("ftp://www.example.com/") << QByteArray();
        QTest::newRow("no scheme") << QByteArray("www.example.com/") << QByteArray();
        QTest::newRow("no host") << QByteArray("http:///x") << QByteArray();
        QTest::newRow("empty") << QByteArray() << QByteArray();
    }

    void domains()
    {
        QFETCH(QByteArray, url);
        QFETCH(QByteArray, header);
        TCookieJar jar;
        jar.Store("http://www.example.com/", {"host=1", "dom=1; Domain=example.com"}, kNow);
        jar.Store("http://127.0.0.1:8080/", {"ip=1; Domain=127.0.0.1", "ipb=1"}, kNow);
        jar.Store("http://[::1]:8080/", {"v6=1"}, kNow);
        jar.Store("ftp://www.example.com/", {"ftp=1"}, kNow);
        // A count of five rather than six shows that the ftp URL stored nothing either.
        QCOMPARE(jar.Count(), 5);
        QCOMPARE(jar.CookieHeader(url, kNow), header);
    }

    void paths_data()
    {
        // A cookie path matches when it equals the request path, or is a prefix of it that ends in
        // '/' or is followed by '/'. So "/a" matches "/a/b" but not "/ab". The query is not part
        // of the path, bytes are compared exactly, and an empty request path counts as "/".
        QTest::addColumn<QByteArray>("cookiePath");
        QTest::addColumn<QByteArray>("requestPath");
        QTest::addColumn<bool>("sent");

        QTest::newRow("/a for /a") << QByteArray("/a") << QByteArray("/a") << true;
        QTest::newRow("/a not for /ab") << QByteArray("/a") << QByteArray("/ab") << false;
        QTest::newRow("/a for /a/") << QByteArray("/a") << QByteArray("/a/") << true;
        QTest::newRow("/a for /a/b") << QByteArray("/a") << QByteArray("/a/b") << true;
        QTest::newRow("/a not for /") << QByteArray("/a") << QByteArray("/") << false;
        QTest::newRow("/a for /a with query") << QByteArray("/a") << QByteArray("/a?x=1") << true;
        QTest::newRow("/a not for /ab with slash in query")
            << QByteArray("/a") << QByteArray("/ab?x=/") << false;
        QTest::newRow("/a not for /A") << QByteArray("/a") << QByteArray("/A") << false;
        QTest::newRow("/a/ not for /a") << QByteArray("/a/") << QByteArray("/a") << false;
        QTest::newRow("/a/ for /a/") << QByteArray("/a/") << QByteArray("/a/") << true;
        QTest::newRow("/a/ for /a/b") << QByteArray("/a/") << QByteArray("/a/b") << true;
        QTest::newRow("/ for an empty path") << QByteArray("/") << QByteArray("") << true;
        QTest::newRow("/a not for an empty path") << QByteArray("/a") << QByteArray("") << false;
        QTest::newRow("escapes compared as bytes")
            << QByteArray("/%E3%81%82") << QByteArray("/%E3%81%82/x") << true;
        QTest::newRow("escapes in other letter case differ")
            << QByteArray("/%E3%81%82") << QByteArray("/%e3%81%82/x") << false;
    }

    void paths()
    {
        QFETCH(QByteArray, cookiePath);
        QFETCH(QByteArray, requestPath);
        QFETCH(bool, sent);
        TCookieJar jar;
        Store(jar, "http://h.test/", "c=1; Path=" + cookiePath, kNow);
        QCOMPARE(jar.CookieHeader("http://h.test" + requestPath, kNow),
                 sent ? QByteArray("c=1") : QByteArray());
    }

    void secure()
    {
        TCookieJar jar;
        jar.Store("https://h.test/", {"s=1; Secure", "p=1"}, kNow);
        // A Secure cookie is withheld from plain http but still sent over https.
        QCOMPARE(jar.CookieHeader("http://h.test/", kNow), QByteArray("p=1"));
        QCOMPARE(jar.CookieHeader("https://h.test/", kNow), QByteArray("s=1; p=1"));
        // Plain http can neither set a secure cookie nor overwrite one with it.
        Store(jar, "http://h.test/", "s=2; Secure", kNow);
        // The Secure s=2 from http was refused, so s=1 remains.
        QCOMPARE(jar.CookieHeader("https://h.test/", kNow), QByteArray("s=1; p=1"));
    }

    // The header sorts longer paths first, and cookies with paths of equal length by creation
    // time, earlier first.
    void order()
    {
        TCookieJar jar;
        jar.Store("http://h.test/a/b/c",
                  {"root=1; Path=/", "deep=1; Path=/a/b", "mid=1; Path=/a", "deep2=1; Path=/a/b"},
                  kNow);
        QCOMPARE(jar.CookieHeader("http://h.test/a/b/c", kNow),
                 QByteArray("deep=1; deep2=1; mid=1; root=1"));
        // "/a/b" doesn't match "/a/x", so only the shorter paths are sent.
        QCOMPARE(jar.CookieHeader("http://h.test/a/x", kNow), QByteArray("mid=1; root=1"));

        // A replaced cookie keeps its place: it was created when first set.
        Store(jar, "http://h.test/", "deep=2; Path=/a/b", kNow + 100);
        QCOMPARE(jar.CookieHeader("http://h.test/a/b/c", kNow + 100),
                 QByteArray("deep=2; deep2=1; mid=1; root=1"));
        // Cookies() lists cookies in creation order, so deep stays at index 1 and keeps Creation
        // kNow after its replacement at kNow + 100.
        QCOMPARE(jar.Cookies().at(1).Name, QByteArray("deep"));
        QCOMPARE(jar.Cookies().at(1).Creation, kNow);

        // Creation time orders, not the order of arrival (the clock may be set back).
        Store(jar, "http://h.test/", "early=1; Path=/a/b", kNow - 100);
        // early was created at kNow - 100, before deep, so it is sent first among the "/a/b"
        // cookies.
        QCOMPARE(jar.CookieHeader("http://h.test/a/b/c", kNow + 100),
                 QByteArray("early=1; deep=2; deep2=1; mid=1; root=1"));
        // The same name on another path is another cookie.
        Store(jar, "http://h.test/", "mid=2; Path=/", kNow + 200);
        // mid=2 on "/" has the same path length as root but is newer, so it comes last.
        QCOMPARE(jar.CookieHeader("http://h.test/a/b/c", kNow + 200),
                 QByteArray("early=1; deep=2; deep2=1; mid=1; root=1; mid=2"));
    }

    void perDomainLimit()
    {
        // The test shows a limit of 3 cookies per domain and 100 in total.
        TCookieJar jar(3, 100);
        Store(jar, "http://h.test/", "a=1; Path=/a", 1);
        Store(jar, "http://h.test/", "b=1; Path=/b", 2);
        Store(jar, "http://h.test/", "c=1; Path=/c", 3);
        // Sending a cookie counts as using it, so a's last use becomes 4.
        QCOMPARE(jar.CookieHeader("http://h.test/a", 4), QByteArray("a=1")); // a is used
        // A fourth h.test cookie evicts the one used longest ago: b, set at 2 and never sent, goes
        // before c, set at 3.
        Store(jar, "http://h.test/", "d=1; Path=/d", 5);
        QCOMPARE(Names(jar), QByteArray("a,c,d")); // b: least recently used
        // Replacing an existing cookie does not add to the count, so nothing is evicted.
        Store(jar, "http://h.test/", "a=2; Path=/a", 6);
        QCOMPARE(Names(jar), QByteArray("a,c,d")); // a replacement adds nothing

        // An expired cookie goes before any live one, however recently that was used.
        Store(jar, "http://h.test/", "e=1; Path=/e; Max-Age=1", 7);
        // e expires at 7 + 1 = 8. Adding e at 7 evicts c, last used at 3. Adding f at 10 then
        // evicts e before the live a and d, although e was used most recently.
        QCOMPARE(Names(jar), QByteArray("a,d,e"));
        Store(jar, "http://h.test/", "f=1; Path=/f", 10);
        QCOMPARE(Names(jar), QByteArray("a,d,f"));

        // Other domains count on their own; a parent domain is another domain.
        jar.Store("http://other.test/", {"x=1", "y=1", "z=1"}, 11);
        Store(jar, "http://www.h.test/", "p=1; Domain=www.h.test", 12);
        QCOMPARE(jar.Count(), 7);
        // Host-only and domain cookies of one domain share its limit.
        Store(jar, "http://www.h.test/", "g=1; Domain=h.test", 13);
        // g with Domain=h.test counts against h.test, which already holds a, d and f, so d, used
        // longest ago at 5, is evicted.
        QCOMPARE(Names(jar), QByteArray("a,f,x,y,z,p,g"));
        // a=2 is sent before g because its path "/a" is longer than g's default "/".
        QCOMPARE(jar.CookieHeader("http://h.test/a", 14), QByteArray("a=2; g=1"));
    }

    void totalLimit()
    {
        // Ten per domain but four in all, so only the total limit evicts here.
        TCookieJar jar(10, 4);
        Store(jar, "http://h1.test/", "c1=1", 1);
        Store(jar, "http://h2.test/", "c2=1", 2);
        Store(jar, "http://h3.test/", "c3=1; Max-Age=100", 3);
        Store(jar, "http://h4.test/", "c4=1", 4);
        // Sending at 5 marks c1 and c3 as used, leaving c2 (2) and c4 (4) as the cookies used
        // longest ago.
        QCOMPARE(jar.CookieHeader("http://h1.test/", 5), QByteArray("c1=1"));
        QCOMPARE(jar.CookieHeader("http://h3.test/", 5), QByteArray("c3=1"));
        // The fifth cookie evicts c2.
        Store(jar, "http://h5.test/", "c5=1", 6);
        QCOMPARE(Names(jar), QByteArray("c1,c3,c4,c5"));
        // c3 has expired: it goes before c4, though c4 was used longer ago.
        Store(jar, "http://h6.test/", "c6=1", 200);
        QCOMPARE(Names(jar), QByteArray("c1,c4,c5,c6"));
        // With nothing expired, c4, used longest ago at 4, is evicted.
        Store(jar, "http://h7.test/", "c7=1", 201);
        QCOMPARE(Names(jar), QByteArray("c1,c5,c6,c7"));
        QCOMPARE(jar.Count(), 4);
        QCOMPARE(jar.CookieHeader("http://h4.test/", 202), QByteArray());
        QCOMPARE(jar.CookieHeader("http://h7.test/", 202), QByteArray("c7=1"));
    }

    // A site that sets 100 new cookies on every page: the jar stays at its limits and every
    // header holds the newest cookies only.
    void flood()
    {
        // The default jar evidently keeps 50 cookies per domain and 3000 in total.
        TCookieJar jar;
        Store(jar, "http://other.test/", "keep=1", kNow);
        for (int page = 0; page < 2000; ++page) {
            const QByteArray url = "http://flood.test/page" + QByteArray::number(page);
            const qint64 now = kNow + page;
            const QByteArray header = jar.CookieHeader(url, now);
            // Each page is sent the 50 cookies kept from the previous page, and page 0 gets none.
            // After each Store the count is 50 + 1: flood.test hits its own limit, so other.test's
            // cookie is never evicted.
            QCOMPARE(header.isEmpty() ? 0 : header.count("; ") + 1, page == 0 ? 0 : 50);
            QByteArrayList setCookies;
            for (int i = 0; i < 100; ++i)
                setCookies.append("p" + QByteArray::number(page) + "c" + QByteArray::number(i)
                                  + "=v; Max-Age=3600");
            jar.Store(url, setCookies, now);
            QCOMPARE(jar.Count(), 51);
        }
        QByteArrayList last;
        // Of the last page's 100 cookies, c50 to c99 survive and are sent in the order they were
        // set.
        for (int i = 50; i < 100; ++i)
            last.append("p1999c" + QByteArray::number(i) + "=v");
        QCOMPARE(jar.CookieHeader("http://flood.test/next", kNow + 2000), last.join("; "));
        QCOMPARE(jar.CookieHeader("http://other.test/", kNow + 2000), QByteArray("keep=1"));

        // The same on a new host for every page: the jar as a whole stays at its limit, the
        // hosts used longest ago losing their cookies.
        jar.Clear();
        QCOMPARE(jar.Count(), 0);
        for (int page = 0; page < 2000; ++page) {
            // A new host per page caps each host at 50, while the total caps the jar at 3000
            // cookies, which is 60 hosts.
            const QByteArray url = "http://s" + QByteArray::number(page) + ".flood.test/";
            QByteArrayList setCookies;
            for (int i = 0; i < 100; ++i)
                setCookies.append("c" + QByteArray::number(i) + "=v");
            jar.Store(url, setCookies, kNow + page);
            QVERIFY(jar.Count() <= 3000);
        }
        // The 60 most recent hosts, s1940 to s1999, keep their cookies; s1939 and every earlier
        // host lost them.
        QCOMPARE(jar.Count(), 3000);
        QCOMPARE(jar.CookieHeader("http://s1999.flood.test/", kNow + 2000).count("; ") + 1, 50);
        QCOMPARE(jar.CookieHeader("http://s1940.flood.test/", kNow + 2000).count("; ") + 1, 50);
        QCOMPARE(jar.CookieHeader("http://s1939.flood.test/", kNow + 2000), QByteArray());
        QCOMPARE(jar.CookieHeader("http://s0.flood.test/", kNow + 2000), QByteArray());
    }

    void clear()
    {
        TCookieJar jar;
        jar.Store("http://h.test/", {"a=1", "b=1; Max-Age=60"}, kNow);
        // Clear removes persistent and session cookies alike, and the jar can store cookies again
        // afterwards.
        jar.Clear();
        QCOMPARE(jar.Count(), 0);
        QCOMPARE(jar.CookieHeader("http://h.test/", kNow), QByteArray());
        Store(jar, "http://h.test/", "c=1", kNow);
        QCOMPARE(jar.CookieHeader("http://h.test/", kNow), QByteArray("c=1"));
    }
};

QTEST_GUILESS_MAIN(TstCookieJar)
#include "tst_cookiejar.moc"
