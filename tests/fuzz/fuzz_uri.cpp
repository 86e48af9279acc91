// The URI splitter and its composition, on any text.
//
// Splitting never fails, and its parts put back together give the normalised text again (every
// cut is at the place the splitting rules name). Composing fails exactly when Protocol or Host
// is empty, with the splitter's messages. Split, composed with user info and fragment, and split
// again, a text keeps every part except a default port and a password without user name; so
// composing again gives the same text. The one exception: a "#" in front of the first "?" after
// "://" stays in the text, and composing can drop what kept it there (an empty query), so such
// texts are no fixed points. Composing can also make such a text: an empty query is not written,
// so a fragment that holds a "?" comes to stand in front of it (http://h/c?#? composes as
// http://h/c#?).
#include "FuzzSupport.h"

#include "text/Exception.h"
#include "url/TIdURI.h"

namespace {

const TIdURIOptionalFields kBoth = ofAuthInfo | ofBookmark;

// Checks that Path + Document, Params and Bookmark are the cuts of rest by the query and fragment
// rules: the first "?" opens the query, a "#" after it the fragment; without "?", the first "#".
void CheckQueryAndFragment(const TIdURI& u, const QString& rest, const QString& pathAndDocument,
                           const QByteArray& at)
{
    const qsizetype q = rest.indexOf(u'?');
    if (q >= 0) {
        FUZZ_CHECK(pathAndDocument == rest.left(q), at);
        const QString query = rest.mid(q + 1);
        const qsizetype h = query.indexOf(u'#');
        FUZZ_CHECK(u.Params == (h >= 0 ? query.left(h) : query), at);
        FUZZ_CHECK(u.Bookmark == (h >= 0 ? query.mid(h + 1) : QString()), at);
    } else {
        const qsizetype h = rest.indexOf(u'#');
        FUZZ_CHECK(pathAndDocument == (h >= 0 ? rest.left(h) : rest), at);
        FUZZ_CHECK(u.Params.isEmpty(), at);
        FUZZ_CHECK(u.Bookmark == (h >= 0 ? rest.mid(h + 1) : QString()), at);
    }
}

void CheckSplit(const TIdURI& u, const QString& text, const QByteArray& at)
{
    const QString normalized = TIdURI::NormalizePath(text);
    FUZZ_CHECK(normalized.size() == text.size(), at);
    FUZZ_CHECK(!u.Document.contains(u'/'), at);
    FUZZ_CHECK(!u.Username.isEmpty() || u.Password.isEmpty(), at);

    const qsizetype sep = normalized.indexOf(u"://");
    if (sep < 0) {
        FUZZ_CHECK(u.Protocol.isEmpty() && u.Host.isEmpty() && u.Port.isEmpty(), at);
        FUZZ_CHECK(u.Username.isEmpty() && u.Password.isEmpty(), at);
        FUZZ_CHECK(u.IPVersion == TIdIPVersion::Id_IPv4, at);
        FUZZ_CHECK(u.Path.isEmpty() || u.Path.endsWith(u'/'), at);
        CheckQueryAndFragment(u, normalized, u.Path + u.Document, at);
        return;
    }

    FUZZ_CHECK(u.Protocol == normalized.left(sep), at);
    FUZZ_CHECK(u.Path.startsWith(u'/') && u.Path.endsWith(u'/'), at);
    const QString afterScheme = normalized.mid(sep + 3);
    // What is left once query and fragment are cut: the authority, then "/" and the path.
    qsizetype end = afterScheme.indexOf(u'?');
    if (end < 0)
        end = afterScheme.indexOf(u'#');
    const QString remaining = end >= 0 ? afterScheme.left(end) : afterScheme;
    const qsizetype slash = remaining.indexOf(u'/');
    const QString pathAndDocument = slash >= 0 ? remaining.mid(slash) : QString();
    CheckQueryAndFragment(u, afterScheme, remaining, at);
    if (slash < 0)
        FUZZ_CHECK(u.Path == u"/" && u.Document.isEmpty(), at);
    else
        FUZZ_CHECK(u.Path + u.Document == pathAndDocument, at);

    // The authority holds the user info up to its last "@", then the host and the port.
    const QString authority = slash >= 0 ? remaining.left(slash) : remaining;
    const qsizetype lastAt = authority.lastIndexOf(u'@');
    const QString userInfo = lastAt >= 0 ? authority.left(lastAt) : QString();
    const QString hostPart = authority.mid(lastAt + 1);
    const qsizetype colon = userInfo.indexOf(u':');
    FUZZ_CHECK(u.Username == (colon >= 0 ? userInfo.left(colon) : userInfo), at);
    if (!u.Username.isEmpty())
        FUZZ_CHECK(u.Password == (colon >= 0 ? userInfo.mid(colon + 1) : QString()), at);
    if (u.IPVersion == TIdIPVersion::Id_IPv4) {
        FUZZ_CHECK(hostPart == (hostPart.contains(u':') ? u.Host + u':' + u.Port : u.Host), at);
    } else {
        FUZZ_CHECK(hostPart.contains(u'[' + u.Host + u']') && hostPart.endsWith(u.Port), at);
        FUZZ_CHECK(!u.Host.contains(u']'), at);
    }
}

// Whether a "#" stands in front of the first "?" after the first "://".
bool HashBeforeQuery(const QString& text)
{
    const qsizetype sep = text.indexOf(u"://");
    const qsizetype q = text.indexOf(u'?', sep + 3);
    const qsizetype h = text.indexOf(u'#', sep + 3);
    return h >= 0 && q >= 0 && h < q;
}

void CheckCompose(const TIdURI& u, const QString& text, const QByteArray& at)
{
    // Composing fails exactly for an empty protocol or host, with these messages.
    QString once;
    try {
        once = u.GetFullURI(kBoth);
        FUZZ_CHECK(!u.Protocol.isEmpty() && !u.Host.isEmpty(), at);
    } catch (const EIdURIException& ex) {
        FUZZ_CHECK(u.Protocol.isEmpty() || u.Host.isEmpty(), at);
        FUZZ_CHECK(ex.Message() == (u.Protocol.isEmpty() ? QStringLiteral("プロトコル フィールドが空です")
                                                          : QStringLiteral("ホスト フィールドが空です")),
                   at);
        return;
    }
    FUZZ_CHECK(once.startsWith(u.Protocol + QStringLiteral("://")), at);
    FUZZ_CHECK(u.URI() == u.GetFullURI({}), at);
    FUZZ_CHECK(once.endsWith(u.GetPathAndParams() + (u.Bookmark.isEmpty() ? QString() : u'#' + u.Bookmark)),
               at);
    FUZZ_CHECK(u.GetPathAndParams() == u.Path + u.Document + (u.Params.isEmpty() ? QString() : u'?' + u.Params),
               at);

    if (HashBeforeQuery(TIdURI::NormalizePath(text)) || HashBeforeQuery(once))
        return; // the known exception (see the top of this file)

    const TIdURI again(once);
    FUZZ_CHECK(again.Protocol == u.Protocol, at);
    FUZZ_CHECK(again.Host == u.Host, at);
    FUZZ_CHECK(again.IPVersion == u.IPVersion, at);
    FUZZ_CHECK(again.Port == (u.Port == TIdURI::DefaultPort(u.Protocol) ? QString() : u.Port), at);
    FUZZ_CHECK(again.Username == u.Username, at);
    FUZZ_CHECK(again.Password == u.Password, at);
    FUZZ_CHECK(again.Path == u.Path && again.Document == u.Document, at);
    FUZZ_CHECK(again.Params == u.Params && again.Bookmark == u.Bookmark, at);
    FUZZ_CHECK(again.GetFullURI(kBoth) == once, at);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = fuzz::Text(data, size);
    const QByteArray at = "text " + fuzz::Show(text);
    const TIdURI u(text);
    CheckSplit(u, text, at);
    CheckCompose(u, text, at);
    return 0;
}
