/*
 * Splits a URI text into protocol, user, password, host, port, directory Path, last segment
 * Document, query Params and fragment Bookmark, and composes those parts back into text. The
 * constructor first turns backslashes before the query into slashes. It then cuts off the query
 * and fragment, and splits what remains around "://" and the authority. Part returns the source
 * string itself when a part covers all of it, so Qt's implicit sharing avoids a copy. HostAndPort
 * is used both by GetFullURI and by outside callers, and it drops a port equal to the protocol's
 * default.
 */
#include "url/TIdURI.h"

#include "text/AsciiCase.h"
#include "text/Exception.h"

#include <QStringView>

namespace {

// A part of src, sharing src's buffer when the part is all of it (common for plain link values).
QString Part(const QString& src, qsizetype pos, qsizetype len)
{
    // An empty or negative length gives a null QString, so an absent part stays empty.
    if (len <= 0)
        return QString();
    if (pos == 0 && len == src.size())
        return src;
    return QString(src.constData() + pos, len);
}

bool IsSlash(QChar c) { return c == u'/' || c == u'\\'; }

// Cuts the query and the fragment off text[from, end) and stores them. The query is cut first,
// so a "#" in front of the first "?" stays in the text. Returns the new end.
qsizetype CutQueryAndFragment(const QString& text, qsizetype from, qsizetype end, QString& params,
                              QString& bookmark)
{
    const QStringView rem = QStringView(text).sliced(from, end - from);
    const qsizetype q = rem.indexOf(u'?');
    if (q >= 0) {
        const qsizetype pStart = from + q + 1;
        // The fragment is looked for only after the "?". So "a?b#c" gives params "b" and bookmark
        // "c", while "a#x?y" gives query "y" and leaves "a#x" as the text.
        const qsizetype h = QStringView(text).sliced(pStart, end - pStart).indexOf(u'#');
        if (h >= 0) {
            params = Part(text, pStart, h);
            bookmark = Part(text, pStart + h + 1, end - (pStart + h + 1));
        } else {
            params = Part(text, pStart, end - pStart);
        }
        return from + q;
    }
    const qsizetype h = rem.indexOf(u'#');
    if (h >= 0) {
        bookmark = Part(text, from + h + 1, end - (from + h + 1));
        return from + h;
    }
    return end;
}

} // namespace

QString TIdURI::NormalizePath(const QString& text)
{
    qsizetype start = 0;
    // Scanning starts after the first ":" plus two slashes or backslashes directly after it; a
    // text with no colon is scanned from its start.
    const qsizetype colon = text.indexOf(u':');
    if (colon >= 0) {
        start = colon + 1;
        if (colon + 2 < text.size() && IsSlash(text[colon + 1]) && IsSlash(text[colon + 2]))
            start = colon + 3;
    }
    // The first "?" or "#" of the whole text ends the range; one in front of the start leaves
    // nothing to change, so a query is never touched.
    qsizetype end = text.size();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'?' || c == u'#') {
            end = i;
            break;
        }
    }
    qsizetype first = -1;
    for (qsizetype i = start; i < end; ++i) {
        if (text[i] == u'\\') {
            first = i;
            break;
        }
    }
    if (first < 0)
        return text; // shared, no copy
    // data() detaches the copy only here, once a backslash is known to exist, so text without one
    // costs a scan and no allocation.
    QString out = text;
    QChar* data = out.data();
    for (qsizetype i = first; i < end; ++i) {
        if (data[i] == u'\\')
            data[i] = u'/';
    }
    return out;
}

TIdURI::TIdURI(const QString& AURI)
{
    if (AURI.isEmpty())
        return;
    const QString text = NormalizePath(AURI);
    const QStringView view(text);

    // Whether the text has a protocol is decided by the first "://" anywhere in it, before the
    // query is cut.
    const qsizetype sep = view.indexOf(u"://");
    if (sep < 0) {
        // Relative text: no protocol, no host; the directory part keeps whatever it begins with.
        const qsizetype end = CutQueryAndFragment(text, 0, text.size(), Params, Bookmark);
        // For "a/b/c.html" the last "/" is at 3, giving Path "a/b/" and Document "c.html". With no
        // "/", slash is -1, so Path is empty and Document is the whole text.
        const qsizetype slash = view.first(end).lastIndexOf(u'/');
        Path = Part(text, 0, slash + 1);
        Document = Part(text, slash + 1, end - (slash + 1));
        return;
    }

    Protocol = Part(text, 0, sep);
    const qsizetype from = sep + 3;
    const qsizetype end = CutQueryAndFragment(text, from, text.size(), Params, Bookmark);

    // Authority up to the first "/", the rest after it is the path.
    const QStringView remaining = view.sliced(from, end - from);
    const qsizetype slash = remaining.indexOf(u'/');
    qsizetype aStart = from;
    const qsizetype aEnd = slash >= 0 ? from + slash : end;

    // The last "@" ends the user information, so an "@" inside a password stays part of it. The
    // first ":" before that "@" splits the user name from the password.
    const qsizetype at = view.sliced(aStart, aEnd - aStart).lastIndexOf(u'@');
    if (at >= 0) {
        const qsizetype uEnd = aStart + at;
        const qsizetype colon = view.sliced(aStart, at).indexOf(u':');
        if (colon >= 0) {
            Username = Part(text, aStart, colon);
            // With an empty user name, as in ":pw@host", the password is dropped too.
            if (!Username.isEmpty())
                Password = Part(text, aStart + colon + 1, uEnd - (aStart + colon + 1));
        } else {
            Username = Part(text, aStart, at);
        }
        aStart = uEnd + 1;
    }

    const QStringView authority = view.sliced(aStart, aEnd - aStart);
    // A "[" followed later by "]" marks an IPv6 literal, so for "[::1]:8080" Host is "::1" and
    // Port "8080". The brackets are stripped here and HostAndPort writes them back.
    const qsizetype open = authority.indexOf(u'[');
    const qsizetype close = authority.indexOf(u']');
    if (open >= 0 && close > open) {
        Host = Part(text, aStart + open + 1, close - open - 1);
        IPVersion = TIdIPVersion::Id_IPv6;
        // Whatever stands between "]" and the next ":" is dropped; no ":" leaves no port.
        const qsizetype colon = authority.sliced(close + 1).indexOf(u':');
        if (colon >= 0) {
            const qsizetype pStart = aStart + close + 1 + colon + 1;
            Port = Part(text, pStart, aEnd - pStart);
        }
    } else {
        // Without brackets the first ":" splits host from port, so "h:1:2" gives Host "h" and Port
        // "1:2".
        const qsizetype colon = authority.indexOf(u':');
        if (colon >= 0) {
            Host = Part(text, aStart, colon);
            Port = Part(text, aStart + colon + 1, aEnd - (aStart + colon + 1));
        } else {
            Host = Part(text, aStart, aEnd - aStart);
        }
    }

    if (slash < 0) {
        Path = QStringLiteral("/");
        return;
    }
    // The path keeps the "/" that ended the authority: from it up to the last "/".
    const qsizetype pStart = from + slash;
    // The path is searched from its leading "/", so "/a/b.html" splits into Path "/a/" and
    // Document "b.html".
    const qsizetype last = view.sliced(pStart, end - pStart).lastIndexOf(u'/');
    Path = Part(text, pStart, last + 1);
    Document = Part(text, pStart + last + 1, end - (pStart + last + 1));
}

QString TIdURI::DefaultPort(const QString& protocol)
{
    // Letter case is ignored, so "Http" gives "80". An unknown protocol gives empty text, which no
    // non-empty Port equals.
    if (EqualsAsciiCaseless(protocol, QLatin1String("HTTP")))
        return QStringLiteral("80");
    if (EqualsAsciiCaseless(protocol, QLatin1String("HTTPS")))
        return QStringLiteral("443");
    if (EqualsAsciiCaseless(protocol, QLatin1String("FTP")))
        return QStringLiteral("21");
    return QString();
}

QString TIdURI::HostAndPort() const
{
    const bool writePort = !Port.isEmpty() && Port != DefaultPort(Protocol);
    const bool bracket = IPVersion == TIdIPVersion::Id_IPv6;
    if (!writePort && !bracket)
        return Host;
    QString out;
    out.reserve(Host.size() + Port.size() + 3);
    if (bracket)
        out += u'[';
    out += Host;
    if (bracket)
        out += u']';
    if (writePort) {
        out += u':';
        out += Port;
    }
    return out;
}

QString TIdURI::GetPathAndParams() const
{
    QString out;
    out.reserve(Path.size() + Document.size() + Params.size() + 1);
    out += Path;
    out += Document;
    if (!Params.isEmpty()) {
        out += u'?';
        out += Params;
    }
    return out;
}

QString TIdURI::GetFullURI(TIdURIOptionalFields AOptionalFields) const
{
    // Both checks run before any text is built. A relative split never has a protocol, so
    // composing it always throws here.
    if (Protocol.isEmpty())
        throw EIdURIException(QStringLiteral("プロトコル フィールドが空です"));
    if (Host.isEmpty())
        throw EIdURIException(QStringLiteral("ホスト フィールドが空です"));

    // User information is written only when it is requested and a user name exists, so a password
    // without a user name is never written.
    const bool auth = AOptionalFields.testFlag(ofAuthInfo) && !Username.isEmpty();
    const bool mark = AOptionalFields.testFlag(ofBookmark) && !Bookmark.isEmpty();
    QString out;
    out.reserve(Protocol.size() + Username.size() + Password.size() + Host.size() + Port.size()
                + Path.size() + Document.size() + Params.size() + Bookmark.size() + 10);
    out += Protocol;
    out += u"://";
    if (auth) {
        out += Username;
        if (!Password.isEmpty()) {
            out += u':';
            out += Password;
        }
        out += u'@';
    }
    out += HostAndPort();
    out += Path;
    out += Document;
    if (!Params.isEmpty()) {
        out += u'?';
        out += Params;
    }
    if (mark) {
        out += u'#';
        out += Bookmark;
    }
    return out;
}
