#pragma once
// Reads a fetched page into what the worker needs to put it into the URL table: its decoding, its
// title and signals, its links on the site as row texts, the row texts of a redirect's target and
// of a canonical link. Nothing of it asks the table, so pages can be read on several threads at
// once while the table still grows in table order on the worker's (TThreadSearchURL).
//
// One object per thread: its decoder, patterns and converters are its own, and so is its text
// buffer, which keeps its capacity from page to page up to kKeepTextUnits.
#include "crawl/BodyDigest.h"
#include "crawl/THarvester.h"
#include "net/THttpFetcher.h"
#include "page/TPageDecoder.h"

#include "crawl/TCrawlEvents.h"
#include "url/TUrlNormal.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>

// One page: what it was fetched as, and what a scan read from it.
struct TPageScan {
    // The input.
    qsizetype Row = -1;
    QString URL;        // the row's text
    THttpAnswer Answer; // its body buffer goes back to the fetcher once the page is applied

    // What the scan read.
    bool Failed = false; // no answer, or a status over 399: nothing was read
    QByteArray BodyHash; // when asked for: a digest of the body, before anything else was read
    bool Html = true;    // indexable crawls: a text/html or XHTML answer
    bool HeaderNoIndex = false;
    bool HeaderNoFollow = false;
    TDecoding Decoding = TDecoding::OwnUtf8; // how the page was read
    THarvester::TScan Page;                  // title, signals, links
    QString RedirectRow;                     // indexable crawls: the target of a redirect as a row's text
    bool MetaRefresh = false;                // ... a refresh of delay 0 sends on to another URL (RedirectRow
                                             // when it is on the site)
    // Indexable crawls: the canonical link of a page that may be listed.
    enum class TCanonical { None, Own, OffSite, Other };
    TCanonical Canonical = TCanonical::None;
    QString CanonicalRow; // Other: the canonical page's row text
    QString CanonicalAdd; // ... and the row text it would be added as
    // What the page declares for a sitemap's extensions (alternates, images), when asked for and
    // any; used only if the row is listed.
    std::shared_ptr<const TPageExtras> Extras;

    // Memory the page holds now (body and what was read), for a budget.
    qint64 Bytes() const;
};

class TPageScanner {
public:
    // A text buffer above this many units is let go after its page.
    static constexpr qsizetype kKeepTextUnits = 1024 * 1024;

    // base: the start URL's parts; productToken: ours, for robots directives; indexable: read
    // what an indexable crawl decides with (headers, signals, canonical, redirect); alternates,
    // images: read what the page declares of these (TPageScan::Extras). digest: when given, every
    // page read gets its BodyHash, of this kind.
    TPageScanner(const TIdURI& base, const QString& productToken, bool indexable, bool alternates = false,
                 bool images = false, std::optional<TBodyDigest> digest = std::nullopt);

    // The most images a sitemap lists for one page.
    static constexpr qsizetype kMaxImages = 1000;
    ~TPageScanner();
    TPageScanner(const TPageScanner&) = delete;
    TPageScanner& operator=(const TPageScanner&) = delete;

    // Reads page.Answer into page. stopping, asked between links, ends the link harvest early.
    // A body buffer over THttpFetcher::kRecycleUpTo is let go afterwards (nothing needs the body
    // then). Throws as the decoder does (a converter that cannot be opened, no memory).
    void Scan(TPageScan& page, const std::function<bool()>& stopping);

private:
    // Lets the buffers of a page over the kept sizes go.
    void ReleaseLarge(TPageScan& page);
    // page's alternates (markup and Link headers) and images, resolved, in TPageScan::Extras.
    void ReadExtras(TPageScan& page, TDecoding decoding);
    QString Resolved(const QString& pageUrl, const QString& value, TDecoding decoding);

    bool fIndexable;
    bool fAlternates;
    bool fImages;
    std::optional<TBodyDigest> fDigest;
    TUrlNormal fUrlNormal;
    QString fProductToken;
    TPageDecoder fDecoder;
    THarvester fHarvester;
    QString fText;
};
