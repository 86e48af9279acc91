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
    qsizetype i = 1; // past "<"
    while (i < tag.size() && !IsTagSpace(tag[i]) && tag[i] != u'>')
        ++i; // the tag's own name
    for (;;) {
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

} // namespace

TSignalReader::TSignalReader(const QString& productToken) : fProductToken(productToken) {}

TSignalReader::~TSignalReader() = default;

TSignalReader::TSignals TSignalReader::Read(const QString& text)
{
    TRobotsDirectives robots;
    TPageSearch::MetaTags(text, [&](const TPageSearch::TFound& m) {
        const auto attributes = Attributes(QStringView(text).sliced(m.Start, m.End - m.Start));
        const QString name = Trimmed(Attribute(attributes, QLatin1String("name")));
        if (!EqualsAsciiCaseless(name, QLatin1String("robots"))
            && (fProductToken.isEmpty() || !EqualsAsciiCaseless(name, fProductToken)))
            return true;
        robots.ReadList(Attribute(attributes, QLatin1String("content")));
        return true;
    });
    TSignals said;
    said.NoIndex = robots.NoIndex;
    said.NoFollow = robots.NoFollow;
    TPageSearch::LinkTags(text, [&](const TPageSearch::TFound& m) {
        const auto attributes = Attributes(QStringView(text).sliced(m.Start, m.End - m.Start));
        if (!HasToken(Attribute(attributes, QLatin1String("rel")), QLatin1String("canonical")))
            return true;
        said.Canonical = Trimmed(Attribute(attributes, QLatin1String("href")));
        return said.Canonical.isEmpty(); // the first one counts
    });
    return said;
}
