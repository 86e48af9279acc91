#include "app/SitemapDocument.h"

#include "url/PercentEncoding.h"

#include <QByteArray>

namespace SitemapDocument {

namespace {

// Index of the first "/", "?" or "#" at or after from, or the length of text.
qsizetype AuthorityEnd(const QString& text, qsizetype from)
{
    for (qsizetype i = from; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        if (ch == u'/' || ch == u'?' || ch == u'#')
            return i;
    }
    return text.size();
}

} // namespace

QString SafeText(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        const char16_t c = ch.unicode();
        if (ch.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out += ch;
            out += text.at(++i);
        } else if ((c < 0x20 && c != u'\t') || ch.isSurrogate() || c == 0xFFFE || c == 0xFFFF) {
            out += QChar(QChar::ReplacementCharacter);
        } else {
            out += ch;
        }
    }
    return Escape(out);
}

QString StripUserInfo(const QString& url)
{
    const qsizetype scheme = url.indexOf(u"://");
    if (scheme < 0)
        return url;
    const qsizetype start = scheme + 3;
    const qsizetype end = AuthorityEnd(url, start);
    if (end == start)
        return url;
    const qsizetype at = url.lastIndexOf(u'@', end - 1);
    if (at < start)
        return url;
    return url.left(start) + url.mid(at + 1);
}

QString Escape(const QString& text)
{
    QString out;
    out.reserve(text.size() + 16);
    for (QChar ch : text) {
        switch (ch.unicode()) {
        case u'&': out += u"&amp;"; break;
        case u'<': out += u"&lt;"; break;
        case u'>': out += u"&gt;"; break;
        case u'"': out += u"&quot;"; break;
        case u'\'': out += u"&apos;"; break;
        default: out += ch;
        }
    }
    return out;
}

QString LocValue(const QString& url)
{
    const QString text = StripUserInfo(url);
    const qsizetype scheme = text.indexOf(u"://");
    // The authority is left alone (the crawl only reaches hosts that answered); the rest must
    // parse as a URI reference.
    const qsizetype restStart = scheme < 0 ? 0 : AuthorityEnd(text, scheme + 3);
    bool inFragment = false;
    QString out;
    out.reserve(text.size() + 16);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        const char16_t c = ch.unicode();
        const bool inRest = i >= restStart;
        if (ch.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out += ch;
            out += text.at(++i);
        } else if (ch.isSurrogate()) {
            PercentEncoding::AppendUtf8(out, QChar::ReplacementCharacter);
        } else if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0xFFFE || c == 0xFFFF) {
            PercentEncoding::AppendUtf8(out, c);
        } else if (inRest && c == u'%'
                   && !(i + 2 < text.size() && PercentEncoding::IsHexDigit(text.at(i + 1).unicode())
                         && PercentEncoding::IsHexDigit(text.at(i + 2).unicode()))) {
            out += u"%25";
        } else if (inRest && (c == u'[' || c == u']')) {
            out += c == u'[' ? u"%5B" : u"%5D";
        } else if (inRest && c == u'#') {
            if (inFragment)
                out += u"%23";
            else
                out += ch;
            inFragment = true;
        } else {
            out += ch;
        }
    }
    return out;
}

QString LocText(const QString& url)
{
    return Escape(LocValue(url));
}

} // namespace SitemapDocument
