#include "url/LinkResolution.h"

#include "text/Trimming.h"
#include "url/TIdURI.h"

#include <QStringView>

QString MergePath(const QString& Base, const QString& Rel)
{
    if (!Rel.isEmpty() && Rel.front() == u'/')
        return Rel;

    // The base list is kept as its own concatenation: every item followed by "/". A base that
    // ends with "/" already is that text (its empty last item dropped); any other gets a "/".
    QString out;
    out.reserve(Base.size() + Rel.size() + 2);
    if (IsBlank(Base)) {
        out += u'/';
    } else {
        out += Base;
        if (out.back() != u'/')
            out += u'/';
    }

    const QStringView rel(Rel);
    qsizetype i = 0;
    while (i < rel.size()) {
        qsizetype j = rel.indexOf(u'/', i);
        if (j < 0)
            j = rel.size();
        const QStringView item = rel.sliced(i, j - i);
        i = j + 1;
        if (item == u"." || IsBlank(item))
            continue;
        if (item == u"..") {
            // Only a list of more than one item loses its last one, so a leading "/" survives.
            if (out.size() >= 2) {
                const qsizetype prev = out.lastIndexOf(u'/', out.size() - 2);
                if (prev >= 0)
                    out.truncate(prev + 1);
            }
            continue;
        }
        out += item;
        out += u'/';
    }
    return out;
}

QString ResolveURL(const QString& PageURL, const QString& Link)
{
    return ResolveURL(TIdURI(PageURL), Link);
}

QString ResolveURL(const TIdURI& Page, const QString& Link)
{
    return ResolveURL(Page, TIdURI(Link));
}

QString ResolveURL(const TIdURI& Page, const TIdURI& link)
{
    // A link that begins with "//" names a host of its own and takes the page's scheme (a
    // network-path reference); split as a relative text it would be a path on the page's host.
    if (link.Protocol.isEmpty() && link.Path.startsWith(u"//")) {
        QString absolute = Page.Protocol + u':' + link.Path + link.Document;
        if (!link.Params.isEmpty())
            absolute += u'?' + link.Params;
        return ResolveURL(Page, TIdURI(absolute));
    }
    // Scheme and authority: the link's own for an absolute link, the page's otherwise. Ports
    // travel with the host; user names and passwords never do.
    const TIdURI& origin = link.Protocol.isEmpty() ? Page : link;
    const QString hostAndPort = origin.HostAndPort();

    QString dir;
    const QString* doc = &link.Document;
    if (!link.Protocol.isEmpty())
        dir = MergePath(QStringLiteral("/"), link.Path);
    else if (link.Path.startsWith(u"./"))
        dir = MergePath(Page.Path, link.Path.sliced(2));
    else if (link.Path.startsWith(u'/'))
        dir = MergePath(QStringLiteral("/"), link.Path);
    else if (!link.Path.isEmpty())
        dir = MergePath(Page.Path, link.Path);
    else {
        dir = Page.Path;
        if (link.Document.isEmpty())
            doc = &Page.Document;
    }

    QString out;
    out.reserve(origin.Protocol.size() + hostAndPort.size() + dir.size() + doc->size()
                + link.Params.size() + 4);
    out += origin.Protocol;
    out += u"://";
    out += hostAndPort;
    out += dir;
    out += *doc;
    if (!link.Params.isEmpty()) {
        out += u'?';
        out += link.Params;
    }
    return out;
}
