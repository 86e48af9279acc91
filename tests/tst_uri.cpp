// The URI splitter, path merging and link resolution.
#include "support/MergePathOracle.h"
#include "text/Exception.h"
#include "url/LinkResolution.h"
#include "url/TIdURI.h"

#include <QStringList>
#include <QTest>

#include <random>

namespace {

// Expected message of the EIdURIException thrown when composition finds no protocol.
// composeFailures compares it literally, so a changed message in the URI code must be copied here
// exactly.
const QString kNoProtocol = QStringLiteral("プロトコル フィールドが空です");
// Expected message when composition finds a protocol but an empty host. Per the composeFailures
// rows, the protocol is checked first, so this only appears once the protocol is non-empty.
const QString kNoHost = QStringLiteral("ホスト フィールドが空です");

// A readable, bounded form of an arbitrary text for failure messages.
QByteArray Show(const QString& text)
{
    // Builds a byte form of the text for QVERIFY2 and QFAIL messages. The generated inputs can
    // hold NUL, lone surrogates and 100000 units, none of which print well.
    QByteArray out;
    // Caps the output at 120 UTF-16 units, so a huge generated text cannot flood the test log.
    const qsizetype n = std::min<qsizetype>(text.size(), 120);
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (c >= 0x20 && c < 0x7F)
            out += char(c);
        else
            out += "\\u" + QByteArray::number(c, 16).rightJustified(4, '0');
    }
    // Marks truncation with the full length, for example a 100005-unit text shows its first 120
    // units and then "... (100005 units)".
    if (n < text.size())
        out += "... (" + QByteArray::number(text.size()) + " units)";
    return out;
}

using MergePathOracle::ListMergePath;

// Builds the optional-field set for GetFullURI from two flags. Both false gives an empty set,
// which compose also checks against URI().
TIdURIOptionalFields Fields(bool auth, bool mark)
{
    TIdURIOptionalFields f;
    if (auth)
        f |= ofAuthInfo;
    if (mark)
        f |= ofBookmark;
    return f;
}

// Writes both optional parts, used where a test wants the fullest composition.
const TIdURIOptionalFields kBoth = ofAuthInfo | ofBookmark;

} // namespace

// Qt Test class. Each private slot is a test, and a slot named X_data supplies rows, so X runs
// once per row with the fetched columns.
class TestUri : public QObject {
    Q_OBJECT

private:
    // Adds one row to split_data. The argument order must match the column order added there,
    // because QTest matches values to columns by position and checks their types at run time.
    static void AddSplit(const char* name, const QString& text, const QString& protocol,
                         const QString& user, const QString& pass, const QString& host,
                         const QString& port, const QString& path, const QString& doc,
                         const QString& params, const QString& mark, bool v6 = false)
    {
        // The row name doubles as the tag shown when a row fails, so names must stay unique within
        // split_data.
        QTest::newRow(name) << text << protocol << user << pass << host << port << path << doc
                            << params << mark << v6;
    }

private slots:
    void split_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("protocol");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("pass");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("doc");
        QTest::addColumn<QString>("params");
        QTest::addColumn<QString>("mark");
        QTest::addColumn<bool>("v6");
        // Empty expectation for fields the split must leave empty. QString treats null and empty
        // as equal, so either result passes.
        const QString e;

        // Relative texts: no protocol, no host; the directory part is cut at the last "/".
        AddSplit("relative: document only", "page.html", e, e, e, e, e, e, "page.html", e, e);
        // The directory part runs up to and including the last "/", and the rest is the document.
        AddSplit("relative: directory and document", "dir/page.html", e, e, e, e, e, "dir/",
                 "page.html", e, e);
        AddSplit("relative: root path only", "/a/b/", e, e, e, e, e, "/a/b/", e, e, e);
        AddSplit("relative: dot directory", "./x.html", e, e, e, e, e, "./", "x.html", e, e);
        AddSplit("relative: parent directory", "../x.html", e, e, e, e, e, "../", "x.html", e, e);
        AddSplit("relative: query only", "?q=1", e, e, e, e, e, e, e, "q=1", e);
        AddSplit("relative: fragment only", "#frag", e, e, e, e, e, e, e, e, "frag");
        // Without a scheme a leading "//" does not mark a host. The text stays relative and
        // "//host/" is just its directory.
        AddSplit("relative: double slash has no host", "//host/p", e, e, e, e, e, "//host/", "p",
                 e, e);
        // A colon alone makes no scheme; only "://" does. So "mailto:a" is split as a relative
        // document.
        AddSplit("relative: mailto is a document", "mailto:a", e, e, e, e, e, e, "mailto:a", e, e);
        AddSplit("relative: javascript is a document", "javascript:void(0)", e, e, e, e, e, e,
                 "javascript:void(0)", e, e);
        // In a relative text the query starts at the first "?" even behind a "#", so the "#" and
        // what follows it stay in the document.
        AddSplit("relative: hash before question mark stays", "x.html#a?b", e, e, e, e, e, e,
                 "x.html#a", "b", e);
        // Backslashes become slashes before the text is cut into directory and document.
        AddSplit("relative: backslash becomes slash", "a\\b.html", e, e, e, e, e, "a/", "b.html",
                 e, e);
        AddSplit("relative: query then fragment", "x?a#b", e, e, e, e, e, e, "x", "a", "b");
        AddSplit("relative: drive letter path", "c:\\dir\\x.html", e, e, e, e, e, "c:/dir/",
                 "x.html", e, e);
        // The two backslashes directly after the colon are skipped by NormalizePath, so no "://"
        // appears and the text stays relative. Only the later backslash, before "a", is turned.
        AddSplit("relative: backslashes after colon keep the scheme relative", "http:\\\\h\\a", e,
                 e, e, e, e, "http:\\\\h/", "a", e, e);
        // The colon sits behind the "?", which leaves NormalizePath an empty range (see
        // normalizePath_data). The backslash in "a\\b" is therefore kept, and with no slash there
        // is no directory part.
        AddSplit("relative: colon in query stops nothing before it", "a\\b?x:y", e, e, e, e, e, e,
                 "a\\b", "x:y", e);
        // An empty text yields all fields empty and the IPv4 marker.
        AddSplit("empty text", "", e, e, e, e, e, e, e, e, e);

        // Absolute texts.
        AddSplit("absolute: every part", "http://h:8080/a/b.php?x=1#y", "http", e, e, "h", "8080",
                 "/a/", "b.php", "x=1", "y");
        // An absolute text with no path still gets "/" as its path, which composition relies on to
        // write the slash.
        AddSplit("absolute: host only", "http://h", "http", e, e, "h", e, "/", e, e, e);
        AddSplit("absolute: query without path", "http://h?x=1", "http", e, e, "h", e, "/", e,
                 "x=1", e);
        AddSplit("absolute: fragment without path", "http://h#f", "http", e, e, "h", e, "/", e, e,
                 "f");
        // The query starts at the first "?" and the bookmark at the first "#" behind it. Later "?"
        // and "#" stay inside those fields.
        AddSplit("absolute: first question mark and first hash count", "http://h/a?b?c#d#e",
                 "http", e, e, "h", e, "/", "a", "b?c", "d#e");
        AddSplit("absolute: hash before query stays in document", "http://h/p#f?q", "http", e, e,
                 "h", e, "/", "p#f", "q", e);
        AddSplit("absolute: letter case kept", "HTTP://Host.Example/Dir/", "HTTP", e, e,
                 "Host.Example", e, "/Dir/", e, e, e);
        // No trimming happens. The leading space becomes part of the protocol, and the trailing
        // space becomes a one-character document.
        AddSplit("absolute: nothing trimmed", " http://h/ ", " http", e, e, "h", e, "/", " ", e, e);
        AddSplit("absolute: nothing after scheme", "http://", "http", e, e, e, e, "/", e, e, e);
        // An empty scheme still counts as absolute, so the host is split out. Composition later
        // refuses it for lack of a protocol.
        AddSplit("absolute: empty scheme", "://h/x", e, e, e, "h", e, "/", "x", e, e);
        // The protocol is everything before "://", colons included.
        AddSplit("absolute: colon inside scheme", "a:b://h/", "a:b", e, e, "h", e, "/", e, e, e);
        // The port is everything after the first colon of the host part, so "1:2" is kept whole.
        AddSplit("absolute: two port colons", "http://h:1:2/", "http", e, e, "h", "1:2", "/", e, e,
                 e);
        // Backslashes turn only up to the first "?". The query and bookmark keep theirs.
        AddSplit("absolute: backslashes before query only",
                 "http://h\\a\\b.html?x=\\y#\\z", "http", e, e, "h", e, "/a/", "b.html", "x=\\y",
                 "\\z");
        // The "#" ends NormalizePath's range, so the backslash behind it is kept. Since the "#"
        // precedes the "?", it also stays in the document.
        AddSplit("absolute: backslash behind early hash stays", "http://h/a#b\\c?d", "http", e, e,
                 "h", e, "/", "a#b\\c", "d", e);
        // Percent escapes are never decoded by splitting.
        AddSplit("absolute: percent escapes kept", "http://h/%7Ea/b%20c", "http", e, e, "h", e,
                 "/%7Ea/", "b%20c", e, e);

        // User info.
        AddSplit("user info: name and password", "http://u:p@h/", "http", "u", "p", "h", e, "/", e,
                 e, e);
        AddSplit("user info: name only", "http://u@h:81/", "http", "u", e, "h", "81", "/", e, e, e);
        // A password is kept only with a non-empty user name. arbitraryInput checks this rule on
        // random texts.
        AddSplit("user info: empty name drops password", "http://:p@h/", "http", e, e, "h", e, "/",
                 e, e, e);
        AddSplit("user info: empty password", "http://u:@h/", "http", "u", e, "h", e, "/", e, e, e);
        // The name ends at the first colon of the user info; later colons belong to the password.
        AddSplit("user info: password keeps later colons", "http://u:p:q@h/", "http", "u", "p:q",
                 "h", e, "/", e, e, e);
        // The user info ends at the last "@" before the path, so earlier "@" signs stay in the
        // name.
        AddSplit("user info: last at sign ends it", "http://a@b:c@h/", "http", "a@b", "c", "h", e,
                 "/", e, e, e);
        // Only an "@" in front of the first "/" after the scheme starts user info.
        AddSplit("user info: at sign in path is not user info", "http://h/p@q:r", "http", e, e, "h",
                 e, "/", "p@q:r", e, e);
        // Brackets are looked for only in the host part after the user info, so "[u]" is a plain
        // name and the row stays IPv4.
        AddSplit("user info: brackets inside it are no address", "http://[u]@h:1/", "http", "[u]",
                 e, "h", "1", "/", e, e, e);

        // Bracketed addresses.
        AddSplit("ipv6: address and port", "http://[::1]:8080/x", "http", e, e, "::1", "8080", "/",
                 "x", e, e, true);
        // The zone is kept as written; "%25" is not decoded.
        AddSplit("ipv6: zone kept as written", "http://[fe80::1%25eth0]/", "http", e, e,
                 "fe80::1%25eth0", e, "/", e, e, e, true);
        // Text outside the brackets is dropped. The port is whatever follows a colon behind "]".
        AddSplit("ipv6: text around brackets dropped", "http://x[::1]y:81/", "http", e, e, "::1",
                 "81", "/", e, e, e, true);
        // The port is taken only when a colon directly follows "]", so "80" is lost here.
        AddSplit("ipv6: no colon after bracket, no port", "http://[::1]80/", "http", e, e, "::1", e,
                 "/", e, e, e, true);
        // As with plain hosts, the port keeps every colon after the first.
        AddSplit("ipv6: port keeps later colons", "http://[::1]:8080:9/", "http", e, e, "::1",
                 "8080:9", "/", e, e, e, true);
        // A "]" in front of the "[" is no bracketed address, so the host stays as written with the
        // IPv4 marker.
        AddSplit("ipv6: closing bracket first is a plain host", "http://]h[:1/", "http", e, e,
                 "]h[", "1", "/", e, e, e);
    }

    // Checks every field that construction from text fills in. IPVersion is IPv6 exactly for the
    // rows marked v6.
    void split()
    {
        QFETCH(QString, text);
        // Constructing from text splits at once; the test reads only the resulting fields.
        const TIdURI u(text);
        QTEST(u.Protocol, "protocol");
        QTEST(u.Username, "user");
        QTEST(u.Password, "pass");
        QTEST(u.Host, "host");
        QTEST(u.Port, "port");
        QTEST(u.Path, "path");
        QTEST(u.Document, "doc");
        QTEST(u.Params, "params");
        QTEST(u.Bookmark, "mark");
        QFETCH(bool, v6);
        QCOMPARE(u.IPVersion, v6 ? TIdIPVersion::Id_IPv6 : TIdIPVersion::Id_IPv4);
    }

    // By these rows, NormalizePath turns backslashes only in a range. Without a colon the range
    // starts at the beginning. With one, it starts after the colon and after two slash characters
    // of either kind if they follow directly. The range ends before the first "?" or "#".
    void normalizePath_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no colon: from the start to the query") << "a\\b?c\\d#e\\f"
                                                               << "a/b?c\\d#e\\f";
        QTest::newRow("hash ends the range too") << "a\\b#c\\d?e" << "a/b#c\\d?e";
        QTest::newRow("two slashes after colon are skipped") << "x:\\\\a\\b" << "x:\\\\a/b";
        QTest::newRow("mixed slashes after colon are skipped") << "x:/\\a\\b" << "x:/\\a/b";
        // A single slash character after the colon is not skipped, so it is turned.
        QTest::newRow("one backslash after colon is changed") << "x:\\a" << "x:/a";
        QTest::newRow("backslash before the colon stays") << "a\\b:c\\d" << "a\\b:c/d";
        QTest::newRow("colon at the end") << "a\\:" << "a\\:";
        // The colon lies behind the "?", so the range is empty and even the backslash before the
        // "?" is kept.
        QTest::newRow("colon behind the query changes nothing") << "a\\b?x:y\\z" << "a\\b?x:y\\z";
        QTest::newRow("lone backslash") << "\\" << "/";
    }

    // Compares NormalizePath alone, without splitting.
    void normalizePath()
    {
        QFETCH(QString, text);
        QTEST(TIdURI::NormalizePath(text), "expected");
    }

    // Rows for composition after splitting. By these rows, a port is dropped only when it equals
    // the default of the protocol: "80" for http, "443" for https, "21" for ftp. The protocol is
    // matched case-insensitively; the port is matched as exact text.
    void compose_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("auth");
        QTest::addColumn<bool>("mark");
        QTest::addColumn<QString>("expected");

        QTest::newRow("default port: HTTPS 443 dropped") << "HTTPS://h:443/a" << false << false
                                                        << "HTTPS://h/a";
        // The port is compared with its own protocol's default, not with any known default, so
        // https keeps 80.
        QTest::newRow("default port: https with 80 kept") << "https://h:80/a" << false << false
                                                          << "https://h:80/a";
        // The comparison is textual, so "021" is not taken as 21.
        QTest::newRow("default port: ftp 021 kept") << "ftp://h:021/a" << false << false
                                                    << "ftp://h:021/a";
        QTest::newRow("default port: FTP 21 dropped") << "FTP://h:21/" << false << false
                                                      << "FTP://h/";
        QTest::newRow("default port: hTtP 80 dropped") << "hTtP://h:80/x" << false << false
                                                       << "hTtP://h/x";
        QTest::newRow("default port: http 8080 kept") << "http://h:8080/" << false << false
                                                      << "http://h:8080/";
        // The trailing space belongs to the port text, which then no longer equals "80".
        QTest::newRow("default port: trailing space kept") << "http://h:80 /" << false << false
                                                           << "http://h:80 /";
        QTest::newRow("default port: unknown protocol keeps 80") << "gopher://h:80/" << false
                                                                 << false << "gopher://h:80/";
        // U+017F folds to "s" under full Unicode case folding, but the protocol match folds only
        // ASCII, so the port 443 stays.
        QTest::newRow("default port: only ASCII letters fold")
            << QStringLiteral("httpſ://h:443/") << false << false
            << QStringLiteral("httpſ://h:443/");

        // The slash comes from the "/" path set by splitting; composition itself adds none (see
        // composeWithoutSplit).
        QTest::newRow("path: missing path gains slash") << "http://h" << false << false
                                                        << "http://h/";
        QTest::newRow("path: query without path") << "http://h?x=1" << true << true
                                                  << "http://h/?x=1";
        // An empty query writes no "?".
        QTest::newRow("path: empty query dropped") << "http://h/a?" << false << false
                                                   << "http://h/a";
        // The backslashes were turned while splitting, so composition writes slashes.
        QTest::newRow("path: backslashes turned") << "http://h\\a\\b.html" << false << false
                                                  << "http://h/a/b.html";

        QTest::newRow("user info: both with auth") << "http://u:p@h/" << true << false
                                                   << "http://u:p@h/";
        // Without ofAuthInfo the user info is left out even when the bookmark is written.
        QTest::newRow("user info: left out without auth") << "http://u:p@h/" << false << true
                                                          << "http://h/";
        QTest::newRow("user info: name only") << "http://u@h/" << true << false << "http://u@h/";
        // An empty password writes the name without a colon.
        QTest::newRow("user info: empty password loses colon") << "http://u:@h/" << true << false
                                                               << "http://u@h/";
        // Splitting already dropped the password with the empty name, so nothing is written even
        // with ofAuthInfo.
        QTest::newRow("user info: empty name dropped") << "http://:p@h/" << true << true
                                                       << "http://h/";

        QTest::newRow("bookmark: written with option") << "http://h/a#b" << false << true
                                                       << "http://h/a#b";
        QTest::newRow("bookmark: left out without option") << "http://h/a#b" << true << false
                                                           << "http://h/a";
        // An empty bookmark writes no "#", even with ofBookmark.
        QTest::newRow("bookmark: empty one left out") << "http://h/a#" << true << true
                                                      << "http://h/a";

        QTest::newRow("ipv6: brackets and port") << "http://[::1]:8080/x" << false << false
                                                 << "http://[::1]:8080/x";
        // For bracketed hosts the default port is dropped the same way.
        QTest::newRow("ipv6: default port dropped") << "http://[::1]:80/" << false << false
                                                    << "http://[::1]/";
        // Brackets are written back around the kept address; the dropped text around them is gone.
        QTest::newRow("ipv6: text around brackets gone") << "http://x[::1]y:81/" << false << false
                                                         << "http://[::1]:81/";

        // Shows every part together, with the default port 80 left out.
        QTest::newRow("everything") << "http://u:p@h:80/a/b.php?x=1#y" << true << true
                                    << "http://u:p@h/a/b.php?x=1#y";
        // A "#" in front of the first "?" stays in the text. Composing can drop what kept it
        // there (an empty query) or what it kept from being turned (a backslash behind dropped
        // user info), so such texts are no fixed points of split and compose.
        QTest::newRow("hash in host before empty query") << "http://h#x?" << true << true
                                                         << "http://h#x/";
        // The "#" right after the colon ends NormalizePath's range, so the backslash in "h\\x"
        // survives into the host. The user info ":#" has an empty name and is dropped, so the
        // output has no "#". Splitting that output again would turn the backslash.
        QTest::newRow("dropped user info uncovers a backslash") << "http://:#@h\\x?q" << true
                                                                << true << "http://h\\x/?q";
    }

    // GetFullURI with the row's options must give the expected text. URI() is also checked when no
    // optional field is asked for.
    void compose()
    {
        QFETCH(QString, text);
        QFETCH(bool, auth);
        QFETCH(bool, mark);
        const TIdURI u(text);
        QTEST(u.GetFullURI(Fields(auth, mark)), "expected");
        if (!auth && !mark)
            QTEST(u.URI(), "expected");
    }

    // Fields assigned after splitting are what composition writes. The default port is decided
    // from the protocol at the time of composition, not from the text first split.
    void composeWrittenParts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("protocol");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("pass");
        QTest::addColumn<bool>("v6");
        QTest::addColumn<QString>("expected");

        // Aligning the scheme can make a written port the default one.
        QTest::newRow("new protocol makes port default") << "http://h:443/a" << "https" << "" << ""
                                                         << false << "https://h/a";
        QTest::newRow("new protocol makes port non-default") << "https://h:443/a" << "http" << ""
                                                             << "" << false
                                                             << "http://h:443/a";
        // A password without a user name is never written, even with ofAuthInfo.
        QTest::newRow("password without name not written") << "http://h/" << "http" << ""
                                                           << "p" << false << "http://h/";
        QTest::newRow("written name and password") << "http://h/" << "http" << "u" << "p"
                                                   << false << "http://u:p@h/";
        // IPVersion alone decides the brackets; the host text is not inspected.
        QTest::newRow("host marked as IPv6 gets brackets") << "http://h:81/" << "http" << ""
                                                           << "" << true << "http://[h]:81/";
    }

    void composeWrittenParts()
    {
        QFETCH(QString, text);
        TIdURI u(text);
        QFETCH(QString, protocol);
        QFETCH(QString, user);
        QFETCH(QString, pass);
        QFETCH(bool, v6);
        // Only these fields are replaced. Port, Path and the rest keep the values from the split.
        u.Protocol = protocol;
        u.Username = user;
        u.Password = pass;
        if (v6)
            u.IPVersion = TIdIPVersion::Id_IPv6;
        QTEST(u.GetFullURI(kBoth), "expected");
    }

    // Builds a TIdURI field by field, without splitting text.
    void composeWithoutSplit()
    {
        // Composition writes the path as it stands; only splitting supplies the "/".
        TIdURI u;
        u.Protocol = QStringLiteral("http");
        u.Host = QStringLiteral("::1");
        u.IPVersion = TIdIPVersion::Id_IPv6;
        // Path is still empty, so no "/" follows the host.
        QCOMPARE(u.URI(), QStringLiteral("http://[::1]"));
        u.Port = QStringLiteral("8080");
        u.Params = QStringLiteral("a");
        // Port and query follow the host directly, with no slash inserted between them.
        QCOMPARE(u.URI(), QStringLiteral("http://[::1]:8080?a"));
    }

    // Texts whose composition must throw, with the message expected. The empty text gives the
    // protocol message, so the protocol is tested before the host.
    void composeFailures_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty text: protocol checked first") << "" << kNoProtocol;
        QTest::newRow("relative text") << "page.html" << kNoProtocol;
        QTest::newRow("empty scheme") << "://h/x" << kNoProtocol;
        QTest::newRow("nothing after scheme") << "http://" << kNoHost;
        // The port is split off, leaving the host empty.
        QTest::newRow("port only") << "http://:80/" << kNoHost;
        QTest::newRow("user info only") << "http://u:p@/x" << kNoHost;
        // Empty brackets give an empty host, so the IPv6 marker alone does not satisfy the host
        // check.
        QTest::newRow("empty brackets") << "http://[]:81/" << kNoHost;
    }

    void composeFailures()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);
        const TIdURI u(text);
        // Tries both no optional fields and both of them, so the failure must not depend on the
        // options.
        for (const TIdURIOptionalFields f : {TIdURIOptionalFields(), kBoth}) {
            try {
                u.GetFullURI(f);
                QFAIL("composition did not fail");
            } catch (const EIdURIException& ex) {
                // The exception is caught by its URI type, and its message must match the row
                // exactly.
                QCOMPARE(ex.Message(), message);
            }
        }
        // URI() must throw the same type of exception.
        QVERIFY_THROWS_EXCEPTION(EIdURIException, u.URI());
    }

    // By these rows, GetPathAndParams gives path, document and "?" plus the query. It never
    // includes the bookmark or anything before the path, and writes no "?" for an empty query.
    void pathAndParams_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("path, document and query") << "http://h/a/b.php?x=1#y" << "/a/b.php?x=1";
        QTest::newRow("host only") << "http://h" << "/";
        QTest::newRow("empty query") << "http://h/?" << "/";
        // Relative texts work too, since no host is needed.
        QTest::newRow("relative text") << "d/x?y#z" << "d/x?y";
        QTest::newRow("empty text") << "" << "";
    }

    void pathAndParams()
    {
        QFETCH(QString, text);
        QTEST(TIdURI(text).GetPathAndParams(), "expected");
    }

    // By these rows, MergePath returns a rel starting with "/" unchanged. Otherwise it applies
    // rel's items to base's items and ends the result with "/". ".." removes one item but never
    // the first of a relative base or past the root. "." and empty or blank rel items are skipped.
    void mergePath_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("rel");
        QTest::addColumn<QString>("expected");

        QTest::newRow("parent then directory") << "/a/b/" << "../c/" << "/a/c/";
        // An empty base counts as the root "/".
        QTest::newRow("empty base is root") << "" << "x" << "/x/";
        QTest::newRow("empty rel keeps base") << "/a/" << "" << "/a/";
        QTest::newRow("relative base stays relative") << "a/b/" << "c" << "a/b/c/";
        // Empty items inside the base are kept; only rel's empty items are skipped.
        QTest::newRow("empty item inside base survives") << "/a//" << "x" << "/a//x/";
        // The base's last item counts as a directory even without a final slash, unlike a page
        // path in ResolveURL.
        QTest::newRow("base without final slash is a directory") << "/a/b" << "c" << "/a/b/c/";
        QTest::newRow("rooted rel returned unchanged") << "/a/" << "/x/../y" << "/x/../y";
        // A base made only of spaces and tabs counts as empty, so it becomes the root.
        QTest::newRow("blank base is root") << " \t" << "x/" << "/x/";
        // Three ".." on "/a/" remove "a", then stop at the root.
        QTest::newRow("parent never climbs above root") << "/a/" << "../../../" << "/";
        QTest::newRow("parent of root") << "/" << ".." << "/";
        // Items of "a/b/" are "a" and "b". The first ".." removes "b"; the next two cannot remove
        // the first item of a relative base. "x" is then added, giving "a/x/".
        QTest::newRow("relative base keeps its first item") << "a/b/" << "../../../x/" << "a/x/";
        // Items of "/a//" are "a" and an empty one. ".." removes the empty item, then "x" is
        // added.
        QTest::newRow("parent removes empty item of base") << "/a//" << "../x/" << "/a/x/";
        QTest::newRow("double slash base") << "//" << "../../x" << "/x/";
        QTest::newRow("dot skipped") << "/a/" << "./x/./" << "/a/x/";
        QTest::newRow("empty rel items vanish") << "/a/" << "x//y/" << "/a/x/y/";
        // " " and "\t" are blank items and are skipped like empty ones.
        QTest::newRow("blank rel item skipped") << "/a/" << " /\t/x" << "/a/x/";
        // Blank items are recognized by trimming, but "." is matched exactly, so " . " is an
        // ordinary item and is appended.
        QTest::newRow("dot with spaces appended") << "/a/" << " . /" << "/a/ . /";
        // U+3000 is a Unicode space, yet the blank test does not count it, so the item is
        // appended.
        QTest::newRow("ideographic space is no blank")
            << "/a/" << QStringLiteral("\u3000/") << QStringLiteral("/a/\u3000/");
        QTest::newRow("dots in a name appended") << "/a/" << "..x/.../" << "/a/..x/.../";
        // A base that is not wholly blank is not trimmed, so its leading space survives.
        QTest::newRow("leading space base is kept") << " /a/" << "b" << " /a/b/";
    }

    void mergePath()
    {
        QFETCH(QString, base);
        QFETCH(QString, rel);
        QTEST(MergePath(base, rel), "expected");
    }

    // Rows for ResolveURL(page, link). Fragments never reach the result, user info is never
    // carried, and default ports are dropped as in compose.
    void resolveURL_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("expected");
        const QString p = QStringLiteral("http://h/a/b/c.html");

        QTest::newRow("document") << p << "page.html" << "http://h/a/b/page.html";
        QTest::newRow("directory and document") << p << "dir/page.html"
                                                << "http://h/a/b/dir/page.html";
        QTest::newRow("dot directory") << p << "./x.html" << "http://h/a/b/x.html";
        QTest::newRow("dot directory alone") << p << "./" << "http://h/a/b/";
        QTest::newRow("parent directory") << p << "../x.html" << "http://h/a/x.html";
        // Extra ".." stop at the root, as in MergePath.
        QTest::newRow("parents above root") << p << "../../../x.html" << "http://h/x.html";
        QTest::newRow("dots inside relative path") << p << "x/./y/../z.html"
                                                   << "http://h/a/b/x/z.html";
        // The empty item between "a" and "b" is skipped, so "a//b" merges as "a/b".
        QTest::newRow("empty items of relative path") << p << "a//b/c.html"
                                                      << "http://h/a/b/a/b/c.html";
        QTest::newRow("root relative") << p << "/x/y.html" << "http://h/x/y.html";
        // A root-relative link's path is used unchanged, so its ".." stays, matching MergePath.
        QTest::newRow("root relative keeps dots") << p << "/a/../b.html" << "http://h/a/../b.html";
        // After the leading "./" the rest starts with "/", and the result treats it as
        // root-relative.
        QTest::newRow("dot then root") << p << ".//x/y.html" << "http://h/x/y.html";
        QTest::newRow("query only") << p << "?q=1" << "http://h/a/b/c.html?q=1";
        // A link of only a fragment gives the page without its own fragment.
        QTest::newRow("fragment only") << p << "#frag" << "http://h/a/b/c.html";
        QTest::newRow("fragment dropped") << p << "x.html?a=1#b" << "http://h/a/b/x.html?a=1";
        // Splitting gives "//host/p" no host, but resolution reads a leading "//" as naming a host
        // and takes the protocol from the page.
        QTest::newRow("double slash names its own host") << p << "//host/p" << "http://host/p";
        // The network-path link keeps its dots and port, and loses only the fragment.
        QTest::newRow("double slash with a port and a query") << p << "//host:8080/a/../p?x=1#f"
                                                              << "http://host:8080/a/../p?x=1";
        QTest::newRow("double slash takes the page's scheme") << QStringLiteral("HTTPS://h/a/") << "//host/p"
                                                              << "HTTPS://host/p";
        QTest::newRow("absolute link") << p << "http://h2/a/b.php?x=1#y"
                                       << "http://h2/a/b.php?x=1";
        // The link has no "://", so it is a document appended to the page's directory.
        QTest::newRow("mailto is a document") << p << "mailto:a" << "http://h/a/b/mailto:a";
        // The link splits into path " /" and document "path". The blank item " " is skipped while
        // merging, so no space remains.
        QTest::newRow("leading space is not root relative") << p << " /path"
                                                            << "http://h/a/b/path";
        QTest::newRow("trailing space stays") << p << "x.html " << "http://h/a/b/x.html ";
        QTest::newRow("empty link is the page") << p << "" << "http://h/a/b/c.html";
        QTest::newRow("backslashes in link") << p << "..\\x\\y.html" << "http://h/a/x/y.html";
        // NormalizePath keeps the two backslashes after the colon, so the link is relative. Its
        // directory "http:\\\\h2/" is appended as one item.
        QTest::newRow("scheme with backslashes is relative") << p << "http:\\\\h2\\x"
                                                             << "http://h/a/b/http:\\\\h2/x";
        QTest::newRow("absolute link keeps dots and case") << p << "HTTP://H2/a/../B.html"
                                                           << "HTTP://H2/a/../B.html";
        // An absolute link without a path gets "/" before its query, as in compose.
        QTest::newRow("absolute link without path") << p << "http://h2?x" << "http://h2/?x";

        const QString list = QStringLiteral("http://h/list.php?p=2");
        QTest::newRow("page query: fragment link") << list << "#top" << "http://h/list.php";
        // A query-only link replaces the page's query and keeps its document.
        QTest::newRow("page query: query link replaces it") << list << "?p=3"
                                                            << "http://h/list.php?p=3";
        // A document link drops the page's query.
        QTest::newRow("page query: document link") << list << "x.php" << "http://h/x.php";

        // Ports travel with the host they belong to; default ones are left out.
        const QString port = QStringLiteral("http://h:8080/a/b.html");
        QTest::newRow("port: document") << port << "x.html" << "http://h:8080/a/x.html";
        QTest::newRow("port: dot directory") << port << "./x/" << "http://h:8080/a/x/";
        QTest::newRow("port: root relative") << port << "/r.html" << "http://h:8080/r.html";
        QTest::newRow("port: relative path") << port << "d/x.html" << "http://h:8080/a/d/x.html";
        QTest::newRow("port: fragment only") << port << "#f" << "http://h:8080/a/b.html";
        QTest::newRow("port: absolute link keeps its own") << port << "http://h2:81/z"
                                                           << "http://h2:81/z";
        QTest::newRow("port: absolute link without port") << port << "http://h/z" << "http://h/z";
        // The page's default port is not carried into the result.
        QTest::newRow("port: default of page dropped") << "http://h:80/" << "y.html"
                                                       << "http://h/y.html";
        QTest::newRow("port: default by any case") << "HTTPS://h:443/" << "y.html"
                                                   << "HTTPS://h/y.html";
        // 80 is not https's default, so it stays.
        QTest::newRow("port: other protocol's default kept") << "https://h:80/" << "y.html"
                                                             << "https://h:80/y.html";
        QTest::newRow("port: absolute link default dropped") << p << "https://h:443/z"
                                                             << "https://h/z";

        // The page's user info is left out, while its port is kept.
        QTest::newRow("credentials: page's not carried") << "http://u:p@h:8080/a/" << "x"
                                                         << "http://h:8080/a/x";
        QTest::newRow("credentials: link's not carried") << p << "http://u:p@h2/x"
                                                         << "http://h2/x";

        QTest::newRow("ipv6: page with port") << "http://[::1]:8080/a/" << "x"
                                              << "http://[::1]:8080/a/x";
        QTest::newRow("ipv6: page without port") << "http://[::1]/" << "?q" << "http://[::1]/?q";
        QTest::newRow("ipv6: absolute link") << p << "http://[::1]:8080/x"
                                             << "http://[::1]:8080/x";
    }

    // ResolveURL also accepts an already split TIdURI. Both overloads must give the same text for
    // every row.
    void resolveURL()
    {
        QFETCH(QString, page);
        QFETCH(QString, link);
        QTEST(ResolveURL(page, link), "expected");
        // The page split once resolves the same way.
        QTEST(ResolveURL(TIdURI(page), link), "expected");
    }

    // Texts whose full composition must be a fixed point: composing, splitting and composing again
    // gives the same text.
    void recomposition_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("plain") << "http://h/a/b.html";
        QTest::newRow("every part") << "https://u:p@h:8443/a/b.php?x=1#y";
        QTest::newRow("default port and no path") << "HTTP://h:80?q#f";
        QTest::newRow("ipv6 with junk") << "http://x[::1]y:81/d";
        QTest::newRow("empty user name") << "http://:p@h/";
        // Here the "#" follows the first "?"... it stands before it, yet the backslash and
        // bookmark text still come out stable after one pass.
        QTest::newRow("backslashes and early hash") << "http://h\\a#b\\c?d\\e#f";
        // The last "@" before the path ends the user info, and the "@" in the path stays in the
        // document.
        QTest::newRow("at signs") << "http://a@b:c:d@h/p@q";
    }

    // The first composition normalizes; the second must reproduce it exactly.
    void recomposition()
    {
        QFETCH(QString, text);
        const QString once = TIdURI(text).GetFullURI(kBoth);
        QCOMPARE(TIdURI(once).GetFullURI(kBoth), once);
    }

    // Arbitrary text must never make splitting, merging or resolving fail, and the results keep
    // the shapes the harvester relies on.
    void arbitraryInput()
    {
        // Pieces for random texts: URI delimiters, dot items, blanks, default ports, protocol
        // names in several cases, user info, a bracketed address, an escape, and non-ASCII units.
        // These include U+3000, U+017F, U+FFFD and a character outside the BMP, which is stored as
        // a surrogate pair.
        static const char16_t* const tokens[] = {
            u":", u"/", u"//", u"://", u"\\", u"?", u"#", u"@", u"[", u"]", u".", u"..",
            u"./", u"../", u" ", u"\t", u"\r\n", u"a", u"h", u"x.html", u"80", u"443", u"21",
            u"http", u"HTTPS", u"Ftp", u"u:p@", u"[::1]", u"%2F", u"\u3000", u"\u017F",
            u"\uFFFD", u"\U0001F600"};
        // A fixed seed makes a run repeatable. std::uniform_int_distribution is not specified bit
        // for bit, so other standard libraries may generate other texts.
        std::mt19937 rng(20240611u);
        // Returns a uniform value from 0 to n-1; n must be at least 1.
        const auto pick = [&](int n) {
            return int(std::uniform_int_distribution<int>(0, n - 1)(rng));
        };
        const auto randomText = [&](int maxTokens) {
            QString s;
            if (pick(2) == 0)
                s += QStringLiteral("http://");
            const int n = pick(maxTokens + 1);
            for (int i = 0; i < n; ++i) {
                switch (pick(8)) {
                case 0: // any code unit, lone surrogates and NUL included
                    // Any of the 65536 UTF-16 units.
                    s += QChar(char16_t(pick(0x10000)));
                    break;
                case 1: // a control character
                    // Units 0 to 0x20: the control characters plus the space.
                    s += QChar(char16_t(pick(0x21)));
                    break;
                case 2:
                    // One of the 0x800 surrogate units, so unpaired surrogates occur often.
                    s += QChar(char16_t(0xD800 + pick(0x800)));
                    break;
                default:
                    s += QString::fromUtf16(tokens[pick(int(std::size(tokens)))]);
                }
            }
            return s;
        };
        // Appends random texts until at least 100000 units, to check that long inputs do not fail.
        const auto longText = [&]() {
            QString s = randomText(30);
            while (s.size() < 100000)
                s += randomText(30);
            return s;
        };

        // Counts how often the fixed-point check actually ran; the final QVERIFY2 requires more
        // than 500 of the 4000 iterations.
        int roundTrips = 0;
        for (int iter = 0; iter < 4000; ++iter) {
            // Iterations 0, 500, ..., 3500 use a huge first text, and iterations 250, 750, ...,
            // 3750 a huge second one, so 8 of each.
            const bool huge = iter % 500 == 0;
            const QString a = huge ? longText() : randomText(24);
            const QString b = iter % 500 == 250 ? longText() : randomText(24);

            // Built before the try block so that both the checks and the exception handler can
            // report the inputs.
            const QByteArray at = "input: " + Show(a) + " / other: " + Show(b);

            try {
                const TIdURI u(a);
                // The document never holds "/", since the directory is cut at the last slash.
                QVERIFY2(!u.Document.contains(u'/'), at.constData());
                QVERIFY2(!u.Username.isEmpty() || u.Password.isEmpty(), at.constData());
                // The absolute test searches the normalized text, because splitting sees the text
                // after NormalizePath.
                const QString normalized = TIdURI::NormalizePath(a);
                const qsizetype sep = normalized.indexOf(u"://");
                if (sep >= 0) {
                    // An absolute text always has a path that starts and ends with "/", even when
                    // none was written.
                    QVERIFY2(u.Path.startsWith(u'/') && u.Path.endsWith(u'/'), at.constData());
                } else {
                    // A relative text has no host or port, and its directory, if any, ends with
                    // "/".
                    QVERIFY2(u.Path.isEmpty() || u.Path.endsWith(u'/'), at.constData());
                    QVERIFY2(u.Host.isEmpty() && u.Port.isEmpty(), at.constData());
                }

                // Split, compose, split, compose is a fixed point unless a "#" stands in front of
                // the first "?" after the scheme (see the compose test).
                if (!u.Protocol.isEmpty() && !u.Host.isEmpty()) {
                    // The earlier branch showed that texts without "://" have an empty host, so
                    // sep is at least 0 here and the search starts after the scheme separator.
                    const qsizetype q = normalized.indexOf(u'?', sep + 3);
                    const qsizetype h = normalized.indexOf(u'#', sep + 3);
                    // Skips texts where a "#" comes before the first "?", which the compose rows
                    // show need not be fixed points.
                    if (h < 0 || q < 0 || h > q) {
                        const QString once = u.GetFullURI(kBoth);
                        QVERIFY2(TIdURI(once).GetFullURI(kBoth) == once, at.constData());
                        ++roundTrips;
                    }
                }

                // Merges the raw random texts, not only real paths.
                const QString merged = MergePath(a, b);
                if (b.startsWith(u'/'))
                    QVERIFY2(merged == b, at.constData());
                else
                    QVERIFY2(merged.endsWith(u'/'), at.constData());
                // Every merge must agree exactly with ListMergePath for the same inputs.
                QVERIFY2(merged == ListMergePath(a, b), at.constData());
                // Merging the directory part of any split text gives a directory.
                const TIdURI link(b);
                // A split directory part is either empty or ends with "/", so merging it must also
                // give a directory.
                QVERIFY2(MergePath(a, link.Path).endsWith(u'/'), at.constData());

                const QString resolved = ResolveURL(a, b);
                // The result takes the link's protocol when it has one, otherwise the page's. The
                // reference binds to a member of one of the two const objects, which outlive its
                // use.
                const QString& protocol = link.Protocol.isEmpty() ? u.Protocol : link.Protocol;
                // Resolution always yields text starting with a protocol and "://", even for
                // random inputs.
                QVERIFY2(resolved.startsWith(protocol + QStringLiteral("://")), at.constData());
                // The string and pre-split overloads must agree for every input.
                QVERIFY2(resolved == ResolveURL(u, b), at.constData());
            } catch (const Exception& ex) {
                QFAIL((at + " failed with: " + ex.Message().toUtf8()).constData());
            }
        }
        // The fixed-point property must really have been exercised.
        QVERIFY2(roundTrips > 500, QByteArray::number(roundTrips));
    }
};

// Generates a main that runs the tests with a QCoreApplication. The moc include is needed because
// this Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestUri)
#include "tst_uri.moc"
