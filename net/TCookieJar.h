#pragma once
// The crawl's cookies, kept the way RFC 6265 has a user agent keep them: the Set-Cookie values of
// every response go in, the Cookie header of every request comes out. The jar is bounded (per
// domain and in all, least recently used out first) and indexed by domain, then by name and path,
// so a call only looks at the cookies of the request host's own domains: a site that sets new
// cookies on every page costs as much on its ten-thousandth page as on its first.
// Used by one thread at a time; nothing inside locks.
//
// Choices where the rules leave room or browsers differ:
// - A Set-Cookie without "=" before its first ";" is dropped whole, and so is one with an empty
//   name: a nameless cookie would go out as a bare value that servers read in different ways.
// - A name or value with a control character (other than tab) is dropped whole; so is a cookie
//   whose name and value exceed 4096 bytes together. An attribute value over 1024 bytes is ignored.
// - Secure cookies are taken from https responses only.
// - A Domain attribute equal to an IP-address host makes a host-only cookie; any other Domain on
//   an IP-address host drops the cookie. With no list of public suffixes at hand, a Domain of one
//   label ("com") is refused unless it is the host itself, which makes a host-only cookie.
// - Hosts are compared as the wire URL spells them, ASCII letter case ignored; ports do not count.
#include <QByteArray>
#include <QByteArrayView>
#include <QHashFunctions>
#include <QList>

#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>

struct TCookie {
    QByteArray Name;
    QByteArray Value;     // as sent, quotes included
    QByteArray Domain;    // lower case, no leading dot; the request host for a host-only cookie
    QByteArray Path;
    qint64 Expiry = 0;    // seconds since the epoch; the largest qint64 for a session cookie
    qint64 Creation = 0;  // seconds since the epoch; kept when a cookie is replaced
    qint64 LastAccess = 0;
    bool Persistent = false; // had Max-Age or a readable Expires
    bool HostOnly = true;
    bool Secure = false;
    bool HttpOnly = false;
};

class TCookieJar {
public:
    // Limits below 1 count as 1. The defaults are the least RFC 6265 asks a jar to hold.
    explicit TCookieJar(int perDomain = 50, int total = 3000);
    ~TCookieJar();
    TCookieJar(const TCookieJar&) = delete;
    TCookieJar& operator=(const TCookieJar&) = delete;

    // Stores the cookies of one response. url: the absolute request URL as sent on the wire
    // ("http://host:port/path?query"); a URL that is not http or https, or has no host, stores
    // nothing. setCookies: the response's Set-Cookie values, in order. now: seconds since the
    // epoch.
    void Store(const QByteArray& url, const QList<QByteArray>& setCookies, qint64 now);
    // The Cookie header value for a request to url ("a=1; b=2"), longer paths first, then older
    // cookies first; empty when no cookie applies. Expired cookies met on the way are dropped, and
    // the ones sent count as used now.
    QByteArray CookieHeader(const QByteArray& url, qint64 now);
    // Cookies held, expired ones that no call has met yet included.
    int Count() const { return fCount; }
    void Clear();
    // A copy of every cookie held, oldest first; for diagnostics, tests and a crawl's saved state.
    QList<TCookie> Cookies() const;
    // Puts cookies back as Cookies() gave them (a crawl resumed from its saved state), in that
    // order; expired ones and ones already held under the same domain, name and path are skipped.
    void Restore(const QList<TCookie>& cookies, qint64 now);
    // Counts every Store that changed the jar: whether it needs saving again.
    quint64 Changes() const { return fChanges; }

    // The cookie date of RFC 6265 (RFC 1123, RFC 850, asctime and the looser forms servers send)
    // as seconds since the epoch, UTC; nothing for a text that is no date or a day that does not
    // exist. Two-digit years 70-99 are 19xx, 00-69 are 20xx.
    static std::optional<qint64> ParseDate(QByteArrayView text);

private:
    struct TEntry {
        TCookie Cookie;
        quint64 CreationTick = 0; // creation order within one second
        quint64 StoreTick = 0;    // unique while stored
        quint64 AccessTick = 0;   // use order within one second
    };
    using TKey = std::pair<QByteArray, QByteArray>; // name, path
    struct TBytesHash {
        size_t operator()(const QByteArray& b) const noexcept { return qHash(b); }
    };
    struct TKeyHash {
        size_t operator()(const TKey& k) const noexcept { return qHashMulti(0, k.first, k.second); }
    };
    using TDomain = std::unordered_map<TKey, std::unique_ptr<TEntry>, TKeyHash>;
    using TOrder = std::pair<qint64, quint64>; // a time, then a tick

    static TOrder AccessOrder(const TEntry& e) { return {e.Cookie.LastAccess, e.AccessTick}; }
    static TOrder ExpiryOrder(const TEntry& e) { return {e.Cookie.Expiry, e.StoreTick}; }
    void Insert(std::unique_ptr<TEntry> entry, qint64 now);
    void Remove(TEntry* entry);
    void Touch(TEntry* entry, qint64 now);
    void TrimDomain(const QByteArray& domain, qint64 now);
    void TrimJar(qint64 now);

    int fPerDomain;
    int fTotal;
    int fCount = 0;
    quint64 fTick = 0;
    quint64 fChanges = 0;
    std::unordered_map<QByteArray, TDomain, TBytesHash> fDomains; // by the cookies' Domain
    // Across the whole jar, for the total limit: next to expire, and least recently used.
    std::map<TOrder, TEntry*> fByExpiry;
    std::map<TOrder, TEntry*> fByAccess;
};
