/*
 * Turns robots directive text into the NoIndex and NoFollow flags. Both list readers split on
 * commas, trim each item and hand it to Read, which sets one flag, both, or nothing for any other
 * word. ReadHeaders also tracks user-agent prefixes: a flag, reset for each header value, decides
 * whether items count, and each prefix that is not a known directive switches it.
 */
#include "page/TRobotsDirectives.h"

#include "text/AsciiCase.h"
#include "text/Trimming.h"

#include <algorithm>
#include <iterator>

void TRobotsDirectives::Read(QStringView directive)
{
    // The whole trimmed item must match, ASCII case ignored. So "max-snippet: 20" or "noindex;"
    // set nothing. Flags are only ever set, never cleared, so further lists can only add
    // restrictions.
    if (EqualsAsciiCaseless(directive, QLatin1String("noindex")))
        NoIndex = true;
    else if (EqualsAsciiCaseless(directive, QLatin1String("nofollow")))
        NoFollow = true;
    else if (EqualsAsciiCaseless(directive, QLatin1String("none")))
        NoIndex = NoFollow = true;
}

void TRobotsDirectives::ReadList(QStringView list)
{
    for (const QStringView part : list.split(u','))
        Read(TrimmedView(part));
}

void TRobotsDirectives::ReadHeaders(const QList<QByteArray>& values, const QString& token)
{
    static const QLatin1String known[] = {
        QLatin1String("all"), QLatin1String("noindex"), QLatin1String("nofollow"), QLatin1String("none"),
        QLatin1String("noarchive"), QLatin1String("nosnippet"), QLatin1String("notranslate"),
        QLatin1String("noimageindex"), QLatin1String("unavailable_after"), QLatin1String("max-snippet"),
        QLatin1String("max-image-preview"), QLatin1String("max-video-preview"),
        QLatin1String("indexifembedded")};
    for (const QByteArray& value : values) {
        const QString text = QString::fromLatin1(value);
        bool forUs = true; // no prefix yet: for everyone
        for (const QStringView part : QStringView(text).split(u',')) {
            QStringView directive = TrimmedView(part);
            const qsizetype colon = directive.indexOf(u':');
            if (colon >= 0) {
                const QStringView name = TrimmedView(directive.left(colon));
                const bool isDirective = std::any_of(std::begin(known), std::end(known),
                                                     [&](QLatin1String d) { return EqualsAsciiCaseless(name, d); });
                // A known name before the colon ("unavailable_after: ...") leaves the item whole,
                // and Read ignores it. An unknown name is a prefix. With token "ourbot",
                // "otherbot: noindex, nofollow" turns forUs off at the first item, and it stays
                // off for "nofollow" too.
                if (!isDirective) {
                    forUs = EqualsAsciiCaseless(name, token);
                    directive = TrimmedView(directive.sliced(colon + 1));
                }
            }
            if (forUs) // else meant for another crawler
                Read(directive);
        }
    }
}
