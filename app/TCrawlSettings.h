#pragma once
// The values of the settings of TSettingsTable, checked by the table's rules, and what they make
// of a crawl and of a sitemap. The tool fills one from its command line, the window from its
// settings dialog; both start their crawls and write their sitemaps through it, so one value
// means one thing in both. Each front end words a problem itself.
#include "app/TSettingsTable.h"
#include "app/TSitemapWriter.h"
#include "crawl/TCrawlParams.h"

#include <QList>
#include <QString>
#include <QVariant>

// What is wrong with a value offered for a setting.
struct TSettingProblem {
    enum class TKind {
        None,
        Number,      // Integer: not a whole number in [Min, Max]
        Blank,       // Text: blank; File: empty
        Pattern,     // PatternList: Text does not compile; Offset and Reason are PCRE2's
        UrlNotHttp,  // Url: not http or https with a host
        UrlSpaces,   // Url: spaces or control characters
        UrlPort,     // Url: a port that is not a number from 1 to 65535
        UrlHost,     // Url: the host is not valid
        UrlInvalid,  // Url: not a valid URL
        Unreadable,  // the CA file cannot be read: Error is errno, Reason the system's words
        HeaderNoColon,   // HeaderList: an item without ":" (Text stays empty: it may be a secret)
        HeaderName,      // HeaderList: the name is empty or not a token; Text is the name
        HeaderLineBreak, // HeaderList: CR or LF in the item; Text is the name
        Zone,            // Zone: not "local", "utc" or an offset from -12:00 to +14:00
    };
    TSettingId Id = TSettingId::Output;
    TKind Kind = TKind::None;
    QString Text;        // the value as offered (for a pattern list: the pattern at fault)
    qsizetype Offset = 0;
    QString Reason;
    int Error = 0;

    bool IsProblem() const { return Kind != TKind::None; }
};

class TCrawlSettings {
public:
    // Nothing given: every setting stands at the table's default.
    TCrawlSettings();

    bool IsGiven(TSettingId id) const { return fGiven.at(qsizetype(id)).isValid(); }
    // The value given, else the table's default (invalid where the table has none). Typed as the
    // table's Default: bool, qint64, QString or QStringList.
    QVariant Value(TSettingId id) const;

    // Takes value as given when the setting's rules accept it: a flag's bool; an Integer's number
    // or text (spaces around it allowed); the text of a Text, Url or File; a PatternList's
    // QStringList. A base URL is kept ending in "/"; the proxy's address is taken as it is (each
    // front end has its own rules for it). Otherwise the setting stays as it was and the
    // problem is returned.
    TSettingProblem Set(TSettingId id, const QVariant& value);
    // Back to not given.
    void Reset(TSettingId id);
    // Whether the value given would still be taken (the CA file may have gone since).
    TSettingProblem Check(TSettingId id) const;

    // The crawl's parameters: base with every setting given applied (a delay not given leaves
    // the pace to robots.txt's Crawl-delay where it is read). The proxy is each front end's own.
    TCrawlParams ToParams(const QString& url, const TProxySetting& proxy,
                          const THttpSettings& base = THttpSettings()) const;
    // The sitemap settings given (priority, lastmod, split, limits, base URL, gzip) applied to
    // options; those not given leave options as they are.
    void ApplyTo(TSitemapWriteOptions& options) const;

    bool operator==(const TCrawlSettings& other) const { return fGiven == other.fGiven; }

private:
    QList<QVariant> fGiven; // by TSettingId; invalid: not given
};
