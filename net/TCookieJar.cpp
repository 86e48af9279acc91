/*
 * Keeps HTTP cookies for the crawl. Store reads Set-Cookie values for a URL and files each as a
 * TEntry in fDomains, a bucket per domain keyed by name and path. CookieHeader builds the Cookie
 * header for a URL from the buckets of the host and its parent domains. Every entry is also in
 * fByAccess and fByExpiry, which Insert, Remove and Touch keep in step with the buckets;
 * TrimDomain and TrimJar use them to drop cookies over fPerDomain and fTotal. fTick orders entries
 * made in the same second, and Cookies and Restore save and reload the jar.
 */
#include "net/TCookieJar.h"

#include <QDate>

#include <algorithm>
#include <limits>
#include <vector>

namespace {

constexpr qint64 kEarliest = std::numeric_limits<qint64>::min();
constexpr qint64 kLatest = std::numeric_limits<qint64>::max();
// The sizes browsers accept: a larger cookie would only bloat every request to its site.
constexpr qsizetype kMaxNameValue = 4096;
constexpr qsizetype kMaxAttributeValue = 1024;

// Strips every byte up to 0x20 at both ends, control bytes as well as spaces and tabs.
QByteArrayView trimmed(QByteArrayView text)
{
    qsizetype b = 0, e = text.size();
    while (b < e && static_cast<unsigned char>(text[b]) <= 0x20)
        ++b;
    while (e > b && static_cast<unsigned char>(text[e - 1]) <= 0x20)
        --e;
    return text.sliced(b, e - b);
}

// ASCII-only lowering: non-ASCII bytes in hosts, names and attributes pass through unchanged.
char lower(char ch)
{
    return ch >= 'A' && ch <= 'Z' ? char(ch + 32) : ch;
}

QByteArray lowered(QByteArrayView text)
{
    QByteArray out(text.data(), text.size());
    for (char& ch : out)
        ch = lower(ch);
    return out;
}

bool sameNoCase(QByteArrayView a, QByteArrayView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i]))
            return false;
    return true;
}

bool isDigit(char ch)
{
    return ch >= '0' && ch <= '9';
}

// Tab is allowed; any other control byte or DEL rejects the name or value.
bool hasControl(QByteArrayView text)
{
    for (char ch : text) {
        const auto b = static_cast<unsigned char>(ch);
        if ((b < 0x20 && b != '\t') || b == 0x7F)
            return true;
    }
    return false;
}

struct TRequest {
    QByteArray Host; // lower case, brackets kept around an IPv6 address
    QByteArray Path; // up to the query, "/" when empty
    bool Secure = false;
    bool IpHost = false;
};

// A host whose last label is a number is an IPv4 address in one of its spellings (as URL
// parsers decide); brackets mean IPv6. No top-level domain is numeric.
bool isIpHost(QByteArrayView host)
{
    // Brackets come only from an IPv6 authority, which splitUrl keeps with them.
    if (host.startsWith('['))
        return true;
    if (host.endsWith('.'))
        host.chop(1);
    const QByteArrayView last = host.sliced(host.lastIndexOf('.') + 1);
    if (last.isEmpty())
        return false;
    if (last.size() > 2 && last[0] == '0' && lower(last[1]) == 'x') {
        for (char ch : last.sliced(2))
            if (!isDigit(ch) && !(lower(ch) >= 'a' && lower(ch) <= 'f'))
                return false;
        return true;
    }
    return std::all_of(last.begin(), last.end(), isDigit);
}

std::optional<TRequest> splitUrl(QByteArrayView url)
{
    // Only http and https URLs are read; for anything else Store keeps nothing and CookieHeader
    // sends nothing.
    const qsizetype colon = url.indexOf("://");
    if (colon < 0)
        return std::nullopt;
    TRequest request;
    const QByteArrayView scheme = url.first(colon);
    if (sameNoCase(scheme, "https"))
        request.Secure = true;
    else if (!sameNoCase(scheme, "http"))
        return std::nullopt;
    const qsizetype start = colon + 3;
    qsizetype end = start;
    // The authority ends at the first "/", "?" or "#"; the user info before its last "@" is
    // dropped next.
    while (end < url.size() && url[end] != '/' && url[end] != '?' && url[end] != '#')
        ++end;
    QByteArrayView authority = url.sliced(start, end - start);
    authority = authority.sliced(authority.lastIndexOf('@') + 1);
    QByteArrayView host = authority;
    // A bracketed IPv6 host keeps its brackets and loses a port after "]"; otherwise the first ":"
    // starts the port.
    if (host.startsWith('[')) {
        const qsizetype close = host.indexOf(']');
        if (close >= 0)
            host = host.first(close + 1);
    } else if (const qsizetype port = host.indexOf(':'); port >= 0) {
        host = host.first(port);
    }
    if (host.isEmpty())
        return std::nullopt;
    request.Host = lowered(host);
    request.IpHost = isIpHost(request.Host);
    qsizetype pathEnd = end;
    if (end < url.size() && url[end] == '/') {
        while (pathEnd < url.size() && url[pathEnd] != '?' && url[pathEnd] != '#')
            ++pathEnd;
    }
    request.Path = url.sliced(end, pathEnd - end).toByteArray();
    if (request.Path.isEmpty())
        request.Path = "/";
    return request;
}

// The directory of the request path: where a cookie without a usable Path applies.
QByteArray defaultPath(const QByteArray& requestPath)
{
    // Example: "/a/b/c" gives "/a/b"; "/a" and "/" have their last slash at 0 and give "/".
    const qsizetype slash = requestPath.lastIndexOf('/');
    return slash <= 0 ? QByteArray("/") : requestPath.first(slash);
}

bool domainMatches(QByteArrayView host, bool ipHost, QByteArrayView domain)
{
    if (host == domain)
        return true;
    return !ipHost && host.size() > domain.size() && host.endsWith(domain)
        && host[host.size() - domain.size() - 1] == '.';
}

bool pathMatches(QByteArrayView requestPath, QByteArrayView cookiePath)
{
    // With the cookie path "/docs", "/docs" and "/docs/x" match but "/docsx" does not; a cookie
    // path ending in "/" matches anything below it.
    if (!requestPath.startsWith(cookiePath))
        return false;
    return requestPath.size() == cookiePath.size() || cookiePath.endsWith('/')
        || requestPath[cookiePath.size()] == '/';
}

// One Set-Cookie value, read as the user agent reads it; its attributes keep the last of each.
struct TParsed {
    QByteArray Name;
    QByteArray Value;
    std::optional<qint64> MaxAgeExpiry;
    std::optional<qint64> ExpiresExpiry;
    std::optional<QByteArray> Domain; // lower case, leading dot removed; may be empty
    std::optional<QByteArray> Path;   // empty: the default path
    bool Secure = false;
    bool HttpOnly = false;
};

// "+1" and "1x" are no Max-Age; a huge one saturates.
std::optional<qint64> readMaxAge(QByteArrayView value, qint64 now)
{
    // Zero and negative ages give kEarliest: the cookie is already expired, and Store drops it
    // along with any cookie it replaces.
    const bool negative = value.startsWith('-');
    const QByteArrayView digits = negative ? value.sliced(1) : value;
    if (digits.isEmpty() || !std::all_of(digits.begin(), digits.end(), isDigit))
        return std::nullopt;
    if (negative)
        return kEarliest;
    qint64 delta = 0;
    for (char ch : digits) {
        delta = delta * 10 + (ch - '0');
        // Checking against kLatest / 20 before the next digit keeps delta * 10 + 9 from
        // overflowing; anything that large counts as never expiring.
        if (delta > kLatest / 20)
            return kLatest;
    }
    if (delta == 0)
        return kEarliest;
    // now + delta is clamped to kLatest as well.
    return now > kLatest - delta ? kLatest : now + delta;
}

std::optional<TParsed> parseSetCookie(QByteArrayView text, qint64 now)
{
    // Only the text before the first ";" is the name=value pair; a pair without "=" is no cookie.
    const qsizetype semicolon = text.indexOf(';');
    const QByteArrayView pair = semicolon < 0 ? text : text.first(semicolon);
    const qsizetype equals = pair.indexOf('=');
    if (equals < 0)
        return std::nullopt;
    const QByteArrayView name = trimmed(pair.first(equals));
    const QByteArrayView value = trimmed(pair.sliced(equals + 1));
    // An empty name, an oversized pair or a control byte rejects the whole cookie.
    if (name.isEmpty() || name.size() + value.size() > kMaxNameValue || hasControl(name)
        || hasControl(value))
        return std::nullopt;
    TParsed cookie;
    cookie.Name = name.toByteArray();
    cookie.Value = value.toByteArray();

    QByteArrayView rest = semicolon < 0 ? QByteArrayView() : text.sliced(semicolon + 1);
    while (!rest.isEmpty()) {
        const qsizetype next = rest.indexOf(';');
        const QByteArrayView av = next < 0 ? rest : rest.first(next);
        rest = next < 0 ? QByteArrayView() : rest.sliced(next + 1);
        const qsizetype eq = av.indexOf('=');
        const QByteArrayView attr = trimmed(eq < 0 ? av : av.first(eq));
        const QByteArrayView val = eq < 0 ? QByteArrayView() : trimmed(av.sliced(eq + 1));
        // An oversized attribute value is skipped on its own, leaving any earlier value of that
        // attribute in place.
        if (val.size() > kMaxAttributeValue)
            continue;
        if (sameNoCase(attr, "expires")) {
            if (const auto date = TCookieJar::ParseDate(val))
                cookie.ExpiresExpiry = *date;
        } else if (sameNoCase(attr, "max-age")) {
            if (const auto expiry = readMaxAge(val, now))
                cookie.MaxAgeExpiry = *expiry;
        } else if (sameNoCase(attr, "domain")) {
            // An empty Domain is ignored. A leading dot is dropped, so ".a.com" and "a.com" act
            // alike.
            if (!val.isEmpty())
                cookie.Domain = lowered(val.startsWith('.') ? val.sliced(1) : val);
        } else if (sameNoCase(attr, "path")) {
            // A Path not starting with "/" resets to empty, which Store turns into the default
            // path.
            cookie.Path = val.startsWith('/') ? val.toByteArray() : QByteArray();
        } else if (sameNoCase(attr, "secure")) {
            cookie.Secure = true;
        } else if (sameNoCase(attr, "httponly")) {
            cookie.HttpOnly = true;
        }
    }
    return cookie;
}

// The four kinds of date token; each takes digits where the rule has DIGIT and lets anything
// follow after a non-digit.
bool readDigits(QByteArrayView token, qsizetype& i, int minCount, int maxCount, int& value)
{
    // Stops after maxCount digits even if more follow; endsField then rejects the token.
    const qsizetype start = i;
    value = 0;
    while (i < token.size() && isDigit(token[i]) && i - start < maxCount)
        value = value * 10 + (token[i++] - '0');
    return i - start >= minCount;
}

bool endsField(QByteArrayView token, qsizetype i)
{
    // A field ends at the token's end or at a non-digit, so "06th" gives day 6 but "123" is no
    // day.
    return i == token.size() || !isDigit(token[i]);
}

bool readTime(QByteArrayView token, int& hour, int& minute, int& second)
{
    qsizetype i = 0;
    // Takes one or two digits per part, as in "8:5:3" or "08:49:37".
    if (!readDigits(token, i, 1, 2, hour) || i == token.size() || token[i++] != ':')
        return false;
    if (!readDigits(token, i, 1, 2, minute) || i == token.size() || token[i++] != ':')
        return false;
    return readDigits(token, i, 1, 2, second) && endsField(token, i);
}

bool readNumber(QByteArrayView token, int minCount, int maxCount, int& value)
{
    qsizetype i = 0;
    return readDigits(token, i, minCount, maxCount, value) && endsField(token, i);
}

bool readMonth(QByteArrayView token, int& month)
{
    static const char* const names[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                        "jul", "aug", "sep", "oct", "nov", "dec"};
    // Only the first three letters count, so "November" and "Nov" are both month 11.
    if (token.size() < 3)
        return false;
    for (int m = 0; m < 12; ++m) {
        if (sameNoCase(token.first(3), names[m])) {
            month = m + 1;
            return true;
        }
    }
    return false;
}

bool isDateDelimiter(char ch)
{
    const auto b = static_cast<unsigned char>(ch);
    // Digits, letters and ":" are never delimiters, so a time such as "08:49:37" stays one token
    // while spaces, commas and "-" split.
    return b == 0x09 || (b >= 0x20 && b <= 0x2F) || (b >= 0x3B && b <= 0x40)
        || (b >= 0x5B && b <= 0x60) || (b >= 0x7B && b <= 0x7E);
}

} // namespace

// Limits below 1 are raised to 1.
TCookieJar::TCookieJar(int perDomain, int total)
    : fPerDomain(std::max(1, perDomain)), fTotal(std::max(1, total))
{
}

TCookieJar::~TCookieJar() = default;

std::optional<qint64> TCookieJar::ParseDate(QByteArrayView text)
{
    bool foundTime = false, foundDay = false, foundMonth = false, foundYear = false;
    int hour = 0, minute = 0, second = 0, day = 0, month = 0, year = 0;
    qsizetype i = 0;
    // Each token fills the first of time, day, month and year that is still missing and that it
    // fits. In "Sun, 06 Nov 1994 08:49:37 GMT", "06" is the day, "Nov" the month, "1994" the year
    // (too long for a day) and "08:49:37" the time; "Sun" and "GMT" fill nothing.
    while (i < text.size()) {
        while (i < text.size() && isDateDelimiter(text[i]))
            ++i;
        const qsizetype start = i;
        while (i < text.size() && !isDateDelimiter(text[i]))
            ++i;
        const QByteArrayView token = text.sliced(start, i - start);
        // An empty token occurs only at the end of the text, after trailing delimiters.
        if (token.isEmpty())
            break;
        if (!foundTime && readTime(token, hour, minute, second))
            foundTime = true;
        else if (!foundDay && readNumber(token, 1, 2, day))
            foundDay = true;
        else if (!foundMonth && readMonth(token, month))
            foundMonth = true;
        else if (!foundYear && readNumber(token, 2, 4, year))
            foundYear = true;
    }
    // Two-digit years 70 to 99 become 1970 to 1999 and 0 to 69 become 2000 to 2069; any year still
    // below 1601 is then rejected.
    if (year >= 70 && year <= 99)
        year += 1900;
    else if (year >= 0 && year <= 69)
        year += 2000;
    if (!foundTime || !foundDay || !foundMonth || !foundYear || day < 1 || day > 31
        || year < 1601 || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    // QDate rejects days past the month's end, such as 30 February, which the 1-to-31 check lets
    // through.
    const QDate date(year, month, day);
    if (!date.isValid())
        return std::nullopt;
    constexpr qint64 epochJulianDay = 2440588; // 1970-01-01
    // Julian days give whole days since 1970; the time of day is added in seconds.
    return (date.toJulianDay() - epochJulianDay) * 86400 + hour * 3600 + minute * 60 + second;
}

void TCookieJar::Store(const QByteArray& url, const QList<QByteArray>& setCookies, qint64 now)
{
    const std::optional<TRequest> request = splitUrl(url);
    if (!request)
        return;
    for (const QByteArray& text : setCookies) {
        std::optional<TParsed> parsed = parseSetCookie(text, now);
        if (!parsed)
            continue;
        ++fChanges; // at worst a cookie replaced by its equal: saved once more for nothing
        auto entry = std::make_unique<TEntry>();
        TCookie& c = entry->Cookie;
        c.Name = std::move(parsed->Name);
        c.Value = std::move(parsed->Value);
        // Max-Age wins over Expires whatever their order. Without either the cookie is not
        // persistent and has Expiry kLatest.
        if (parsed->MaxAgeExpiry || parsed->ExpiresExpiry) {
            c.Persistent = true;
            c.Expiry = parsed->MaxAgeExpiry ? *parsed->MaxAgeExpiry : *parsed->ExpiresExpiry;
        } else {
            c.Expiry = kLatest;
        }
        QByteArray domain = parsed->Domain.value_or(QByteArray());
        // A dotless Domain other than the host itself is rejected.
        if (!domain.isEmpty() && !domain.contains('.') && domain != request->Host)
            continue; // a top-level domain, as far as we can tell
        if (domain.isEmpty() || domain == request->Host) {
            // An IP address or a single label given as its own domain reaches no other host.
            c.HostOnly = domain.isEmpty() || request->IpHost || !domain.contains('.');
            c.Domain = request->Host;
        } else if (domainMatches(request->Host, request->IpHost, domain)) {
            c.HostOnly = false;
            c.Domain = std::move(domain);
        } else {
            continue; // a domain the host does not belong to
        }
        // A non-empty Path is kept as given; otherwise the cookie gets the directory of the
        // request path.
        c.Path = parsed->Path && !parsed->Path->isEmpty() ? *parsed->Path
                                                          : defaultPath(request->Path);
        c.Secure = parsed->Secure;
        c.HttpOnly = parsed->HttpOnly;
        // A Secure cookie is accepted only from an https URL.
        if (c.Secure && !request->Secure)
            continue;
        c.Creation = now;
        // fTick orders cookies created in the same second.
        entry->CreationTick = ++fTick;

        const TKey key(c.Name, c.Path);
        // A cookie with the same domain, name and path takes over the old one's creation time and
        // tick, so its place in header order and save order does not change.
        if (auto bucket = fDomains.find(c.Domain); bucket != fDomains.end()) {
            if (auto old = bucket->second.find(key); old != bucket->second.end()) {
                c.Creation = old->second->Cookie.Creation;
                entry->CreationTick = old->second->CreationTick;
                Remove(old->second.get());
            }
        }
        if (c.Expiry <= now)
            continue; // it only deleted the cookie it replaces
        Insert(std::move(entry), now);
    }
}

QByteArray TCookieJar::CookieHeader(const QByteArray& url, qint64 now)
{
    const std::optional<TRequest> request = splitUrl(url);
    if (!request)
        return QByteArray();
    std::vector<TEntry*> hits, expired;
    // Only the host and its parent domains can hold a cookie for it; an IP address has no parents.
    auto scan = [&](const QByteArray& domain) {
        const auto bucket = fDomains.find(domain);
        if (bucket == fDomains.end())
            return;
        for (const auto& [key, entry] : bucket->second) {
            const TCookie& c = entry->Cookie;
            // Expired entries are only collected here and removed after the scan, since Remove
            // would erase from the bucket being iterated.
            if (c.Expiry <= now)
                expired.push_back(entry.get());
            else if ((!c.HostOnly || c.Domain == request->Host)
                     && pathMatches(request->Path, c.Path) && (!c.Secure || request->Secure))
                hits.push_back(entry.get());
        }
    };
    scan(request->Host);
    // For "a.b.com" the buckets of "a.b.com", "b.com" and "com" are scanned.
    if (!request->IpHost) {
        for (qsizetype dot = request->Host.indexOf('.'); dot >= 0;
             dot = request->Host.indexOf('.', dot + 1))
            scan(request->Host.sliced(dot + 1));
    }
    for (TEntry* entry : expired)
        Remove(entry);
    // Longer paths come first, then older cookies, with the tick breaking ties of equal creation
    // time.
    std::sort(hits.begin(), hits.end(), [](const TEntry* a, const TEntry* b) {
        if (a->Cookie.Path.size() != b->Cookie.Path.size())
            return a->Cookie.Path.size() > b->Cookie.Path.size();
        if (a->Cookie.Creation != b->Cookie.Creation)
            return a->Cookie.Creation < b->Cookie.Creation;
        return a->CreationTick < b->CreationTick;
    });
    QByteArray header;
    for (TEntry* entry : hits) {
        // Each cookie sent counts as used now, moving it later in access order.
        Touch(entry, now);
        if (!header.isEmpty())
            header += "; ";
        header += entry->Cookie.Name + '=' + entry->Cookie.Value;
    }
    return header;
}

void TCookieJar::Clear()
{
    // fTick and fChanges are left as they are.
    fByAccess.clear();
    fByExpiry.clear();
    fDomains.clear();
    fCount = 0;
}

QList<TCookie> TCookieJar::Cookies() const
{
    // Entries are listed as stored, with no expiry check, and sorted by creation time and tick,
    // the order Restore keeps.
    std::vector<const TEntry*> all;
    all.reserve(size_t(fCount));
    for (const auto& [domain, bucket] : fDomains)
        for (const auto& [key, entry] : bucket)
            all.push_back(entry.get());
    std::sort(all.begin(), all.end(), [](const TEntry* a, const TEntry* b) {
        return std::pair(a->Cookie.Creation, a->CreationTick)
            < std::pair(b->Cookie.Creation, b->CreationTick);
    });
    QList<TCookie> out;
    out.reserve(qsizetype(all.size()));
    for (const TEntry* entry : all)
        out.append(entry->Cookie);
    return out;
}

void TCookieJar::Restore(const QList<TCookie>& cookies, qint64 now)
{
    for (const TCookie& cookie : cookies) {
        // Expired cookies are dropped, and a cookie already in the jar with the same domain, name
        // and path is kept over the restored one.
        if (cookie.Expiry <= now)
            continue;
        if (auto bucket = fDomains.find(cookie.Domain); bucket != fDomains.end()
            && bucket->second.count(TKey(cookie.Name, cookie.Path)))
            continue;
        auto entry = std::make_unique<TEntry>();
        entry->Cookie = cookie;
        // New ticks in list order keep cookies of equal Creation in the saved order.
        entry->CreationTick = ++fTick;
        Insert(std::move(entry), now); // counts as used now, in the order given
    }
    // Counted once per call, even when nothing was added.
    ++fChanges;
}

void TCookieJar::Insert(std::unique_ptr<TEntry> entry, qint64 now)
{
    TEntry* e = entry.get();
    e->Cookie.LastAccess = now; // a new cookie counts as just used
    e->AccessTick = ++fTick;
    // StoreTick takes the same tick as AccessTick.
    e->StoreTick = fTick;
    // A copy, not a reference: TrimDomain below may remove this very entry and free its Domain.
    const QByteArray domain = e->Cookie.Domain;
    TDomain& bucket = fDomains[domain];
    // Store removes, and Restore skips, any cookie with the same key before calling this.
    bucket.emplace(TKey(e->Cookie.Name, e->Cookie.Path), std::move(entry));
    fByAccess.emplace(AccessOrder(*e), e);
    fByExpiry.emplace(ExpiryOrder(*e), e);
    ++fCount;
    // The per-domain limit is applied first, then the jar total.
    if (bucket.size() > size_t(fPerDomain))
        TrimDomain(domain, now);
    if (fCount > fTotal)
        TrimJar(now);
}

void TCookieJar::Remove(TEntry* entry)
{
    // Both indexes are updated before the bucket erase, since that frees the entry their keys are
    // read from.
    fByAccess.erase(AccessOrder(*entry));
    fByExpiry.erase(ExpiryOrder(*entry));
    // The entry's bucket has to exist here; a bucket left empty is dropped, so CookieHeader never
    // scans an empty one.
    const auto bucket = fDomains.find(entry->Cookie.Domain);
    bucket->second.erase(TKey(entry->Cookie.Name, entry->Cookie.Path)); // frees entry
    if (bucket->second.empty())
        fDomains.erase(bucket);
    --fCount;
}

void TCookieJar::Touch(TEntry* entry, qint64 now)
{
    // The entry leaves fByAccess under its old key before LastAccess and AccessTick change, or it
    // could not be found there again.
    fByAccess.erase(AccessOrder(*entry));
    entry->Cookie.LastAccess = now;
    entry->AccessTick = ++fTick;
    fByAccess.emplace(AccessOrder(*entry), entry);
}

// Expired cookies of the domain go first, then the least recently used until it is at its limit.
void TCookieJar::TrimDomain(const QByteArray& domain, qint64 now)
{
    std::vector<TEntry*> expired, live;
    // Pointers are gathered first, because Remove changes the bucket being walked.
    for (const auto& [key, entry] : fDomains.at(domain))
        (entry->Cookie.Expiry <= now ? expired : live).push_back(entry.get());
    // Called only when the bucket is over fPerDomain, so excess is at least 1. Example: with limit
    // 50 and 53 cookies of which 1 expired, the expired one goes, then the 2 first in access
    // order.
    const size_t excess = expired.size() + live.size() - size_t(fPerDomain);
    for (TEntry* entry : expired)
        Remove(entry);
    if (excess <= expired.size())
        return;
    const size_t more = excess - expired.size();
    // partial_sort brings only the first more entries in access order to the front.
    std::partial_sort(live.begin(), live.begin() + qsizetype(more), live.end(),
                      [](const TEntry* a, const TEntry* b) {
                          return AccessOrder(*a) < AccessOrder(*b);
                      });
    for (size_t i = 0; i < more; ++i)
        Remove(live[i]);
}

void TCookieJar::TrimJar(qint64 now)
{
    // Expired cookies go first, earliest expiry first, as the first part of fByExpiry's key is the
    // expiry; then entries first in fByAccess until the count is within fTotal.
    while (!fByExpiry.empty() && fByExpiry.begin()->first.first <= now)
        Remove(fByExpiry.begin()->second);
    while (fCount > fTotal)
        Remove(fByAccess.begin()->second);
}
