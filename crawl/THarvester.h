#pragma once
// Title and link harvesting: the page's last title goes into its row, and every link that looks
// like a page on the start URL's site becomes a new row with the child priority. For an indexable
// crawl it also reads the page's robots directives and canonical link.
#include "page/TPageDecoder.h"
#include "crawl/TUrlTable.h"
#include "page/TSignalReader.h"
#include "text/TRegex.h"
#include "url/TIdURI.h"
#include "url/TUrlNormal.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>


class THarvester {
public:
    // A URL longer than this is neither added nor fetched: a sitemap cannot list it.
    static constexpr qsizetype kMaxUrlLength = 2048;
    // A title is kept up to this many characters, then marked with "…".
    static constexpr qsizetype kMaxTitleLength = 1024;

    // What may be added besides the same-site rules. Patterns: PCRE2, searched anywhere in the
    // absolute URL, case-sensitive unless they say (?i). Throws ERegexError for a bad pattern.
    struct TScope {
        int MaxDepth = -1;
        QStringList Include;
        QStringList Exclude;
    };

    // The page being harvested.
    struct TPage {
        qsizetype Row = 0;
        int ChildPriority = 1;
        int Depth = 0;            // of the page; its links get Depth + 1
        bool FollowLinks = true;  // false: the title only (nofollow)
        bool ReadSignals = false; // read robots directives and the canonical link
        bool ReadAlternates = false; // the page's hreflang alternates, as given
        bool ReadImages = false;     // the src of its images, as given
        // How the page was read: a query's non-ASCII text is sent in a Japanese page's encoding.
        TDecoding Decoding = TDecoding::OwnUtf8;
    };

    // What the page says about itself (ReadSignals).
    using TSignals = TSignalReader::TSignals;

    // What a page offers the table, read without the table (ScanPage), to be put into it in
    // table order (ApplyScan).
    struct TLink {
        QString Url;          // a row's text
        TUrlTable::TKey Key;  // its lookup key
    };
    struct TScan {
        QString Title;            // as kept
        TSignals Said;            // ReadSignals only
        std::vector<TLink> Links; // the page's links on the site, in page order
        std::vector<std::pair<QString, QString>> Alternates; // ReadAlternates: (hreflang, href)
        QStringList Images;                                   // ReadImages: src values
    };
    // The most alternates and image sources read from one page (a sitemap takes at most
    // kMaxImages images a page; what repeats or cannot be listed is dropped afterwards).
    static constexpr qsizetype kMaxAlternatesRead = 4000;
    static constexpr qsizetype kMaxImagesRead = 4000;

    // base: the start URL's parts (host, port and protocol confine the crawl). productToken: the
    // name a <meta name="..."> may give besides "robots".
    explicit THarvester(const TIdURI& base);
    THarvester(const TIdURI& base, const TScope& scope, const QString& productToken);
    ~THarvester();

    // A page text (lines joined, each followed by CR LF) as the page of row ProcCnt.
    void HarvestText(const QString& pageText, qsizetype ProcCnt, int childPriority, TUrlTable& table);
    TSignals HarvestPage(const QString& pageText, const TPage& page, TUrlTable& table);
    // The part of a harvest that needs no table, so that pages can be read on other threads (one
    // harvester each): pageText (consumed: its comments are taken out in place) as the page whose
    // row text is pageUrl. stopping, when set, is asked between links and ends the scan early.
    void ScanPage(QString& pageText, const QString& pageUrl, const TPage& page, TScan& scan,
                  const std::function<bool()>& stopping = {});
    // The rest, in table order: the title into the page's row, the links into the table as
    // HarvestPage adds them (Stopping asked between them). What the page said.
    TSignals ApplyScan(const TScan& scan, const TPage& page, TUrlTable& table);

    // url as the site's row it would become: same site (scheme aligned to the start URL's), the
    // row's text (RowURL), not in the table yet and within the scope; empty when it is not to be
    // added. Counts and reports a URL over the length limit. The table is asked before the scope
    // patterns, which may be costly.
    QString SiteURL(const QString& url, const TPage& page, const TUrlTable& table);
    // The same for a URL that is a row's text already (RowURL's result; empty gives empty).
    QString SiteRow(const QString& rowText, const TPage& page, const TUrlTable& table);
    // url as the text of its row, were it found on page: OnSite, then TUrlNormal's row text in the
    // page's encoding; empty when it is on another site. No length or scope limits.
    QString RowURL(const QString& url, const TPage& page);
    // url on the start URL's site, its scheme aligned to the start URL's; empty when it is on
    // another site. No length or scope limits.
    QString OnSite(const QString& url) const;
    // Adds a URL found elsewhere than in a link (a redirect's target, a canonical link) when it
    // is on the site, within the scope and new; its row index, or -1.
    qsizetype AddFound(const QString& url, const TPage& page, TUrlTable& table);
    // The same for a URL that is a row's text already.
    qsizetype AddRow(const QString& rowText, const TPage& page, TUrlTable& table);

    // Called for a link whose URL is over kMaxUrlLength: the URL, the row of the page, its depth.
    std::function<void(const QString& url, qsizetype referrer, int depth)> OnTooLong;
    // Called when a scope pattern gave up on a URL (runaway backtracking), which is then left
    // out: the pattern, whether it is an exclude pattern, the URL, the row of the page. Once per
    // pattern.
    std::function<void(const QString& pattern, bool exclude, const QString& url, qsizetype referrer)>
        OnPatternLimit;
    // Asked between links; true ends the page's link harvest early.
    std::function<bool()> Stopping;

    // The five page extensions let a last path segment through; so does one without ".".
    static bool IsPageDocument(const QString& document);
    // The title as kept: cut to kMaxTitleLength characters (never inside a surrogate pair), "…"
    // after a cut.
    static QString KeptTitle(const QString& title);

private:
    // Text of the URLs remembered as left out by the patterns, in UTF-16 units (2 MiB).
    static constexpr qsizetype kMaxLeftOutUnits = 1024 * 1024;

    QString SiteRow(const QString& rowText, const TUrlTable::TKey* key, const TPage& page, const TUrlTable& table);
    bool SameSite(const TIdURI& link) const;
    bool InScope(const QString& url, const TPage& page);
    bool PatternsLetIn(const QString& url, qsizetype referrer);
    void TellPatternLimit(const TRegex& pattern, bool exclude, const QString& url, qsizetype referrer);

    TIdURI fBase;
    QString fBaseHost; // ASCII lower-cased
    QString fBasePort; // empty when it is the protocol's default
    // For telling a URL of the site without splitting it: "<protocol>://", ":<port>" or empty.
    QString fSchemePrefix;
    QString fPortSuffix;
    bool fFastPath = false;
    int fMaxDepth = -1;
    std::vector<std::unique_ptr<TRegex>> fInclude;
    std::vector<std::unique_ptr<TRegex>> fExclude;
    TSignalReader fSignalReader;
    // Links resolved on the earlier pages of one directory (the same base to resolve against and
    // the same decoding), which mostly link to the same places: their row texts and keys, by the
    // value as it decides where it leads. A value that leads to its page's own document is not
    // kept. Emptied when the directory changes or it grows past kMaxBaseLinks.
    static constexpr qsizetype kMaxBaseLinks = 2048;
    QString fLinkBase;
    std::unordered_map<QString, TLink> fBaseLinks; // not QHash: see ScanPage
    QSet<size_t> fToldTooLong; // hashes of the over-long URLs told already
    QSet<const TRegex*> fToldPatternLimit;
    // URLs the scope patterns left out, so that a page that links to one many times pays for the
    // patterns once; bounded by fLeftOutUnits.
    QSet<QString> fLeftOut;
    qsizetype fLeftOutUnits = 0;
    TUrlNormal fUrlNormal;
};
