// ResolveURL on any page URL and link value (input: page URL 0xFF link value).
//
// It never fails; both overloads give the same text, and that text is the first of the six
// compositions whose test holds (the link's own scheme and authority for an absolute link, the
// page's otherwise; ports travel with the host, user info never does). A resolved URL whose
// scheme is not empty, and that holds no "#" and no "\", resolves to itself against any page:
// every cut of the splitter falls where it fell when the URL was put together.
#include "FuzzSupport.h"

#include "url/LinkResolution.h"
#include "url/TIdURI.h"

namespace {

// The case table, composed from the two splits.
QString Expected(const TIdURI& P, const TIdURI& H)
{
    const QString slash = QStringLiteral("/");
    // A network-path reference: the page's scheme, then the link's own host and path.
    if (H.Protocol.isEmpty() && H.Path.startsWith(u"//")) {
        QString absolute = P.Protocol + u':' + H.Path + H.Document;
        if (!H.Params.isEmpty())
            absolute += u'?' + H.Params;
        return Expected(P, TIdURI(absolute));
    }
    QString out;
    if (!H.Protocol.isEmpty())
        out = H.Protocol + QStringLiteral("://") + H.HostAndPort() + MergePath(slash, H.Path) + H.Document;
    else if (H.Path.startsWith(u"./"))
        out = P.Protocol + QStringLiteral("://") + P.HostAndPort() + MergePath(P.Path, H.Path.mid(2)) + H.Document;
    else if (H.Path.startsWith(u'/'))
        out = P.Protocol + QStringLiteral("://") + P.HostAndPort() + MergePath(slash, H.Path) + H.Document;
    else if (!H.Path.isEmpty())
        out = P.Protocol + QStringLiteral("://") + P.HostAndPort() + MergePath(P.Path, H.Path) + H.Document;
    else if (!H.Document.isEmpty())
        out = P.Protocol + QStringLiteral("://") + P.HostAndPort() + P.Path + H.Document;
    else
        out = P.Protocol + QStringLiteral("://") + P.HostAndPort() + P.Path + P.Document;
    if (!H.Params.isEmpty())
        out += u'?' + H.Params;
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QList<QString> args = fuzz::Texts(data, size, 2);
    const QString& pageURL = args[0];
    const QString& link = args[1];
    const QByteArray at = "page " + fuzz::Show(pageURL) + " link " + fuzz::Show(link);

    const TIdURI P(pageURL);
    const TIdURI H(link);
    const QString resolved = ResolveURL(pageURL, link);
    FUZZ_CHECK(ResolveURL(P, link) == resolved, at);
    FUZZ_CHECK(resolved == Expected(P, H), at);

    const QString& protocol = H.Protocol.isEmpty() ? P.Protocol : H.Protocol;
    FUZZ_CHECK(resolved.startsWith(protocol + QStringLiteral("://")), at);
    if (!H.Params.isEmpty())
        FUZZ_CHECK(resolved.endsWith(u'?' + H.Params), at);

    if (!protocol.isEmpty() && !resolved.contains(u'#') && !resolved.contains(u'\\')) {
        const QByteArray again = at + " resolved " + fuzz::Show(resolved);
        FUZZ_CHECK(ResolveURL(P, resolved) == resolved, again);
        FUZZ_CHECK(ResolveURL(QStringLiteral("https://other.example/x/y.html?q"), resolved) == resolved,
                   again);
    }
    return 0;
}
