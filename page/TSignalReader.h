#pragma once
// What a page says about itself in its markup: the robots directives of its <meta> tags and its
// canonical link. The searches are made on the first page that asks.
#include "text/TRegex.h"

#include <QString>
#include <memory>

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
    std::unique_ptr<TRegex> fMetaTag;
    std::unique_ptr<TRegex> fLinkTag;
};
