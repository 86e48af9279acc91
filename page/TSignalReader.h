#pragma once
// What a page says about itself in its markup: the robots directives of its <meta> tags, its
// canonical link and a refresh that sends the reader on at once.
#include <QString>
#include <QStringList>
#include <QStringView>

#include <utility>
#include <vector>

class TSignalReader {
public:
    struct TSignals {
        bool NoIndex = false;
        bool NoFollow = false;
        QString Canonical; // the href of its first rel="canonical" link, references decoded
        // The first <meta http-equiv="refresh"> that a browser obeys has a delay of 0: the page
        // sends the reader on at once, to RefreshUrl (as written; empty: to the page itself).
        bool RefreshNow = false;
        QString RefreshUrl;
    };

    // A refresh's content ("0; url='next.html'") read as browsers read it: false when a browser
    // would ignore it; otherwise its delay in whole seconds (a fraction is dropped) and the URL as
    // written (quotes and a "url=" in front taken off; empty when none is given).
    static bool ParseRefresh(QStringView content, qint64& seconds, QString& url);

    // productToken: the name a <meta name="..."> may give besides "robots".
    explicit TSignalReader(const QString& productToken);
    ~TSignalReader();

    // text: the page with its comments removed.
    TSignals Read(const QString& text);

    // The alternates the page declares (<link rel="alternate" hreflang="..." href="...">) as
    // (hreflang, href), blanks around them taken off, references decoded, in page order; at most
    // max of them.
    static void Alternates(const QString& text, std::vector<std::pair<QString, QString>>& out, qsizetype max);
    // The src of its <img> tags, the same way; at most max of them.
    static void ImageSources(const QString& text, QStringList& out, qsizetype max);

private:
    QString fProductToken;
};
