/*
 * Reads a page's own signals from its tags as found by TPageSearch. Each found tag's text is split
 * into attributes, lower-cased names paired with decoded values, and Attribute picks values from
 * that list. Read makes two passes: meta tags give the first valid refresh and the robots
 * directives, then link tags give the canonical URL. Alternates and ImageSources reuse the same
 * attribute reading with a cap on results; their callbacks return false to stop the search.
 */
#include "page/TSignalReader.h"

#include "page/TPageSearch.h"
#include "page/TRobotsDirectives.h"
#include "text/AsciiCase.h"
#include "text/THtmlCharRefs.h"
#include "text/Trimming.h"

#include <QList>
#include <utility>

namespace {

bool IsTagSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

// The attributes of one start tag ("<meta name=robots content='noindex'>"), names ASCII
// lower-cased, values with their character references decoded, as a browser reads them.
QList<std::pair<QString, QString>> Attributes(QStringView tag)
{
    QList<std::pair<QString, QString>> out;
    // The tag's name is skipped without checking it; TPageSearch has already chosen the tag kind.
    qsizetype i = 1; // past "<"
    while (i < tag.size() && !IsTagSpace(tag[i]) && tag[i] != u'>')
        ++i; // the tag's own name
    for (;;) {
        // Slashes are skipped like blanks, so in "<img src=a />" the "/" is never read as an
        // attribute.
        while (i < tag.size() && (IsTagSpace(tag[i]) || tag[i] == u'/'))
            ++i;
        if (i >= tag.size() || tag[i] == u'>')
            break;
        const qsizetype nameStart = i;
        while (i < tag.size() && !IsTagSpace(tag[i]) && tag[i] != u'=' && tag[i] != u'>' && tag[i] != u'/')
            ++i;
        const QString name = AsciiLowered(tag.sliced(nameStart, i - nameStart).toString());
        while (i < tag.size() && IsTagSpace(tag[i]))
            ++i;
        QString value;
        // An attribute with no "=" ("<link async>") still gets an entry, with an empty value.
        if (i < tag.size() && tag[i] == u'=') {
            ++i;
            while (i < tag.size() && IsTagSpace(tag[i]))
                ++i;
            if (i < tag.size() && (tag[i] == u'"' || tag[i] == u'\'')) {
                const QChar quote = tag[i++];
                const qsizetype start = i;
                while (i < tag.size() && tag[i] != quote)
                    ++i;
                value = tag.sliced(start, i - start).toString();
                // A quote that is never closed takes the value to the end of the tag text.
                if (i < tag.size())
                    ++i;
            } else {
                const qsizetype start = i;
                while (i < tag.size() && !IsTagSpace(tag[i]) && tag[i] != u'>')
                    ++i;
                value = tag.sliced(start, i - start).toString();
            }
        }
        out.append({name, DecodeCharRefs(value)});
    }
    return out;
}

QString Attribute(const QList<std::pair<QString, QString>>& attributes, QLatin1String name)
{
    // With a repeated attribute, the first occurrence wins; an absent one gives an empty string.
    for (const auto& [key, value] : attributes)
        if (key == name)
            return value;
    return QString();
}

// Whether a blank-separated list ("alternate canonical") holds word, ASCII case ignored.
bool HasToken(const QString& list, QLatin1String word)
{
    for (const QStringView token : QStringView(list).split(u' ', Qt::SkipEmptyParts))
        if (EqualsAsciiCaseless(TrimmedView(token), word))
            return true;
    return false;
}

bool IsAsciiSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

} // namespace

bool TSignalReader::ParseRefresh(QStringView content, qint64& seconds, QString& url)
{
    // The steps browsers follow for a declarative refresh.
    qsizetype i = 0;
    const qsizetype n = content.size();
    const auto skipSpace = [&] {
        while (i < n && IsAsciiSpace(content[i]))
            ++i;
    };
    const auto isDigit = [&](qsizetype k) { return k < n && content[k] >= u'0' && content[k] <= u'9'; };
    skipSpace();
    const qsizetype digits = i;
    seconds = 0;
    // Once seconds reaches a billion, later digits are consumed but no longer added. This keeps
    // the value in range: for example, 9999999999 stops at 999999999.
    while (isDigit(i)) {
        if (seconds < 1000000000)
            seconds = seconds * 10 + (content[i].unicode() - u'0');
        ++i;
    }
    // Neither a digit nor a dot: a browser ignores the refresh. ".5" passes here and gives 0
    // seconds.
    if (i == digits && !(i < n && content[i] == u'.'))
        return false;
    while (isDigit(i) || (i < n && content[i] == u'.'))
        ++i; // a fraction counts for nothing
    url.clear();
    if (i >= n)
        return true;
    // Only a separator or a blank may follow the number, so "5x; url=a" is rejected.
    if (content[i] != u';' && content[i] != u',' && !IsAsciiSpace(content[i]))
        return false;
    skipSpace();
    if (i < n && (content[i] == u';' || content[i] == u','))
        ++i;
    skipSpace();
    if (i >= n)
        return true;
    // "url=" in front is optional: a value that only starts like it is the URL as it stands, and
    // quotes open the value only at once or after "url=".
    bool quotes = true;
    // The prefix is "url=" only when an "=" follows. For "0; u'x'" quotes stay off and the URL is
    // "u'x'". "0; url = 'b'" gives b, and "0; 'a.html'" gives a.html.
    if (content[i] == u'u' || content[i] == u'U') {
        quotes = false;
        qsizetype k = i + 1;
        if (k + 2 <= n && EqualsAsciiCaseless(content.sliced(k, 2), QLatin1String("rl"))) {
            k += 2;
            while (k < n && IsAsciiSpace(content[k]))
                ++k;
            if (k < n && content[k] == u'=') {
                ++k;
                while (k < n && IsAsciiSpace(content[k]))
                    ++k;
                i = k;
                quotes = true;
            }
        }
    }
    QStringView rest = content.sliced(i);
    if (quotes && i < n && (content[i] == u'"' || content[i] == u'\'')) {
        const QChar quote = content[i];
        rest = content.sliced(i + 1);
        const qsizetype close = rest.indexOf(quote);
        // With no closing quote, the URL runs to the end of the content.
        if (close >= 0)
            rest = rest.first(close);
    }
    url = Trimmed(rest.toString());
    return true;
}

void TSignalReader::Alternates(const QString& text, std::vector<std::pair<QString, QString>>& out, qsizetype max)
{
    TPageSearch::LinkTags(text, [&](const TPageSearch::TFound& m) {
        // The cap is checked before the tag is parsed, so the search stops once max results are
        // kept. A max of zero reads no tags.
        if (qsizetype(out.size()) >= max)
            return false;
        const auto attributes = Attributes(QStringView(text).sliced(m.Start, m.End - m.Start));
        if (!HasToken(Attribute(attributes, QLatin1String("rel")), QLatin1String("alternate")))
            return true;
        QString lang = Trimmed(Attribute(attributes, QLatin1String("hreflang")));
        QString href = Trimmed(Attribute(attributes, QLatin1String("href")));
        // An alternate missing either hreflang or href is skipped without counting toward max.
        if (!lang.isEmpty() && !href.isEmpty())
            out.emplace_back(std::move(lang), std::move(href));
        return true;
    });
}

void TSignalReader::ImageSources(const QString& text, QStringList& out, qsizetype max)
{
    TPageSearch::ImgTags(text, [&](const TPageSearch::TFound& m) {
        if (out.size() >= max)
            return false;
        const QString src = Trimmed(Attribute(Attributes(QStringView(text).sliced(m.Start, m.End - m.Start)),
                                              QLatin1String("src")));
        if (!src.isEmpty())
            out << src;
        return true;
    });
}

TSignalReader::TSignalReader(const QString& productToken) : fProductToken(productToken) {}

TSignalReader::~TSignalReader() = default;

TSignalReader::TSignals TSignalReader::Read(const QString& text)
{
    TRobotsDirectives robots;
    TSignals said;
    // Set only when ParseRefresh accepts the content. A malformed first refresh is passed over,
    // and a later valid one still counts.
    bool refreshSeen = false;
    TPageSearch::MetaTags(text, [&](const TPageSearch::TFound& m) {
        const auto attributes = Attributes(QStringView(text).sliced(m.Start, m.End - m.Start));
        if (!refreshSeen && EqualsAsciiCaseless(Attribute(attributes, QLatin1String("http-equiv")), QLatin1String("refresh"))) {
            // The first refresh a browser would obey is the one it obeys.
            qint64 seconds = 0;
            QString url;
            if (ParseRefresh(Attribute(attributes, QLatin1String("content")), seconds, url)) {
                refreshSeen = true;
                // A delay written as "0.9" reads as 0 seconds, so it also counts as at once.
                said.RefreshNow = seconds == 0;
                said.RefreshUrl = url;
            }
            // A refresh tag ends here even if it also carries a name, so it never feeds the robots
            // directives.
            return true;
        }
        const QString name = Trimmed(Attribute(attributes, QLatin1String("name")));
        if (!EqualsAsciiCaseless(name, QLatin1String("robots"))
            && (fProductToken.isEmpty() || !EqualsAsciiCaseless(name, fProductToken)))
            return true;
        robots.ReadList(Attribute(attributes, QLatin1String("content")));
        return true;
    });
    // Directives of every matching meta tag accumulate into these two flags.
    said.NoIndex = robots.NoIndex;
    said.NoFollow = robots.NoFollow;
    TPageSearch::LinkTags(text, [&](const TPageSearch::TFound& m) {
        const auto attributes = Attributes(QStringView(text).sliced(m.Start, m.End - m.Start));
        if (!HasToken(Attribute(attributes, QLatin1String("rel")), QLatin1String("canonical")))
            return true;
        said.Canonical = Trimmed(Attribute(attributes, QLatin1String("href")));
        // Links with an empty href do not stop the search; the first canonical link with a
        // non-empty href does.
        return said.Canonical.isEmpty(); // the first one counts
    });
    return said;
}
