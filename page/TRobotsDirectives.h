#pragma once
// Robots directives, read in one place for both places a site gives them: the content of a
// <meta name="robots"> tag and X-Robots-Tag header values. Only noindex, nofollow and none
// concern a sitemap; the rest are known so that they are not taken for a crawler's name.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>

struct TRobotsDirectives {
    bool NoIndex = false;
    bool NoFollow = false;

    // A comma list whose every item is for us ("noindex, nofollow"): a meta tag's content, which
    // its name already addressed.
    void ReadList(QStringView list);
    // X-Robots-Tag header values, read as search engines read them: "name:" in front of an item,
    // where name is no directive of its own, addresses the items from there to the next such
    // prefix to that user agent; items before any prefix are for everyone. Items for token (our
    // product token) count, those for others do not.
    void ReadHeaders(const QList<QByteArray>& values, const QString& token);

private:
    void Read(QStringView directive);
};
