#pragma once
// A site's robots.txt, reduced to the rules of the one group that applies to this crawler.
//
// Parsing is done once per site; IsAllowed then runs for every URL of the crawl, so the patterns
// are normalised and cut at their wildcards beforehand and the rules kept longest first.
// Paths and patterns compare as octets: non-ASCII characters and characters that never stand raw
// in a URI (blanks, controls, '"', '<', '>', '\', '^', '`', '{', '|', '}') as upper-case %XX of
// their UTF-8 octets, a literal '*' or '$' as %2A / %24, %XX of an unreserved character decoded,
// other %XX upper-cased, a '%' that starts no %XX as %25.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <unordered_map>
#include <vector>

class TRobotsTxt {
public:
    // Everything allowed: no robots.txt, or one that answered 4xx.
    static TRobotsTxt AllowAll();
    // Nothing allowed: robots.txt answered 5xx or could not be fetched.
    static TRobotsTxt DisallowAll();
    // The rules of the group for productToken from a robots.txt body (octets as received). The
    // groups that name the token are combined; when none does, the "*" groups are; when there is
    // neither, everything is allowed. Only the first MaxBodySize octets count, and a line the cut
    // falls into is dropped (a shortened pattern would shut out more than the site meant).
    static TRobotsTxt Parse(const QByteArray& body, const QString& productToken);
    // The product token of a User-Agent header value: the part before the first "/" and before
    // any blank, e.g. "Lintrove/1.0" -> "Lintrove".
    static QString ProductToken(const QString& userAgent);

    // Whether a path with its query ("/a/b.php?x=1") may be fetched: the longest matching rule
    // wins (octets of its normalised pattern), Allow wins a tie, no matching rule allows.
    // "/robots.txt" is always allowed.
    bool IsAllowed(const QString& pathAndQuery) const;
    // Crawl-delay of the chosen group in milliseconds, or -1 when it has none or no valid one.
    // Combined groups give the largest valid value. Capped at INT_MAX so that timers can take it.
    qint64 CrawlDelayMs() const { return fCrawlDelayMs; }

    static constexpr qsizetype MaxBodySize = 512 * 1024;
    // The longest pause between requests a site's Crawl-delay may impose on a crawl: a larger
    // one ("Crawl-delay: 99999999", 24 days) is applied as this.
    static constexpr qint64 kMaxCrawlDelayMs = 60 * 1000;

    // The normalised octet form described above; public for the tests.
    static QByteArray NormalizePath(QByteArrayView octets);

private:
    struct TRule {
        // The pattern cut at its wildcards: one literal more than there are "*".
        std::vector<QByteArray> Parts;
        // A final "$": the last part must end the path.
        bool Anchored = false;
        bool Allow = false;
        // Octets of the normalised pattern, "*" and "$" included.
        qsizetype Length = 0;
    };

    static bool Matches(const TRule& rule, QByteArrayView path);
    // Files every rule under one key (below) once the rules are in their final order.
    void BuildIndex();

    // Longest first, Allow before Disallow of the same length.
    std::vector<TRule> fRules;
    // A site may give tens of thousands of rules; most cannot match a given path. Each rule is
    // filed under one piece of up to four octets of its literals (the one fewest rules share),
    // which every path it matches holds, so a path tries only the rules filed under the pieces it
    // holds, in their order. Key: the piece's octets and its length (see Key()).
    std::unordered_map<quint64, std::vector<quint32>> fByKey;
    std::vector<quint32> fUnkeyed; // rules without a literal octet ("*", "*$")
    unsigned fKeyLengths = 0;      // bit k: some rule is filed under a piece of k octets
    bool fDisallowAll = false;
    qint64 fCrawlDelayMs = -1;
};
