#pragma once
// What a page says about itself in its markup: the robots directives of its <meta> tags and its
// canonical link.
#include <QString>

class TSignalReader {
public:
    struct TSignals {
        bool NoIndex = false;
        bool NoFollow = false;
        QString Canonical; // the href of its first rel="canonical" link, references decoded
    };

    // productToken: the name a <meta name="..."> may give besides "robots".
    explicit TSignalReader(const QString& productToken);
    ~TSignalReader();

    // text: the page with its comments removed.
    TSignals Read(const QString& text);

private:
    QString fProductToken;
};
