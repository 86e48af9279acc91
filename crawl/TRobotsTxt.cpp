#include "crawl/TRobotsTxt.h"

#include "text/AsciiCase.h"
#include "text/Trimming.h"
#include "url/PercentEncoding.h"

#include <algorithm>
#include <climits>

namespace {

bool IsAsciiLetterOrDigit(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Letters, "-" and "_" make a product token; digits are taken too, so that "bot2" is not read as
// a group for "bot".
bool IsTokenOctet(char c)
{
    return IsAsciiLetterOrDigit(c) || c == '-' || c == '_';
}

bool IsUnreserved(char c)
{
    return IsAsciiLetterOrDigit(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

// Octets that never stand raw in a URI, and the two that are wildcards in patterns: these compare
// in their %XX form only.
bool NeedsEscape(char c)
{
    const uchar u = uchar(c);
    if (u <= 0x20 || u >= 0x7F)
        return true;
    switch (c) {
    case '"': case '<': case '>': case '\\': case '^': case '`': case '{': case '|': case '}':
    case '*': case '$':
        return true;
    default:
        return false;
    }
}

int HexValue(char c)
{
    return PercentEncoding::HexValue(char16_t(uchar(c)));
}

// Crawl-delay: decimal seconds ("10", "0.5", ".5"), nothing else. Milliseconds rounded half up,
// capped at INT_MAX; -1 when the text is no such number.
qint64 ParseDelayMs(QByteArrayView text)
{
    qsizetype i = 0;
    qint64 seconds = 0;
    bool digits = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        digits = true;
        seconds = std::min<qint64>(seconds * 10 + (text[i] - '0'), INT_MAX);
    }
    qint64 ms = 0;
    if (i < text.size() && text[i] == '.') {
        ++i;
        int place = 100;
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
            digits = true;
            if (place > 0)
                ms += (text[i] - '0') * place;
            else if (place == 0 && text[i] >= '5')
                ++ms;
            place = place > 0 ? place / 10 : -1;
        }
    }
    if (!digits || i != text.size())
        return -1;
    return std::min<qint64>(seconds * 1000 + ms, INT_MAX);
}

// Pieces of up to this many octets file the rules.
constexpr qsizetype kKeyLength = 4;

quint64 Key(const char* octets, qsizetype length)
{
    quint64 key = quint64(length) << 32;
    for (qsizetype i = 0; i < length; ++i)
        key |= quint64(uchar(octets[i])) << (8 * i);
    return key;
}

} // namespace

TRobotsTxt TRobotsTxt::AllowAll()
{
    return TRobotsTxt();
}

TRobotsTxt TRobotsTxt::DisallowAll()
{
    TRobotsTxt robots;
    robots.fDisallowAll = true;
    return robots;
}

QString TRobotsTxt::ProductToken(const QString& userAgent)
{
    const QStringView text = TrimmedView(userAgent);
    qsizetype end = 0;
    while (end < text.size() && text[end] != u'/' && text[end].unicode() > 0x20)
        ++end;
    return text.first(end).toString();
}

QByteArray TRobotsTxt::NormalizePath(QByteArrayView octets)
{
    QByteArray out;
    out.reserve(octets.size() + 8);
    const qsizetype n = octets.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = octets[i];
        if (c == '%') {
            const int hi = i + 2 < n ? HexValue(octets[i + 1]) : -1;
            const int lo = hi >= 0 ? HexValue(octets[i + 2]) : -1;
            if (lo < 0) {
                // A lone "%" can only mean itself.
                PercentEncoding::AppendByte(out, '%');
                continue;
            }
            const char decoded = char(hi * 16 + lo);
            if (IsUnreserved(decoded))
                out += decoded;
            else
                PercentEncoding::AppendByte(out, uchar(decoded));
            i += 2;
        } else if (NeedsEscape(c)) {
            PercentEncoding::AppendByte(out, uchar(c));
        } else {
            out += c;
        }
    }
    return out;
}

TRobotsTxt TRobotsTxt::Parse(const QByteArray& body, const QString& productToken)
{
    QByteArrayView text(body);
    if (text.size() > MaxBodySize) {
        const char next = text[MaxBodySize];
        text = text.first(MaxBodySize);
        if (next != '\n' && next != '\r') {
            qsizetype end = text.size();
            while (end > 0 && text[end - 1] != '\n' && text[end - 1] != '\r')
                --end;
            text = text.first(end);
        }
    }
    if (text.startsWith("\xEF\xBB\xBF"))
        text = text.sliced(3);

    const QByteArray token = productToken.toUtf8();

    // Rules of the groups naming the token and of the "*" groups, collected side by side until
    // the end tells which of them apply.
    std::vector<TRule> namedRules, starRules;
    qint64 namedDelay = -1, starDelay = -1;
    bool anyNamed = false, anyStar = false;
    bool inGroup = false, agentRun = false, groupNamed = false, groupStar = false;

    qsizetype pos = 0;
    while (pos < text.size()) {
        qsizetype end = pos;
        while (end < text.size() && text[end] != '\n' && text[end] != '\r')
            ++end;
        QByteArrayView line = text.sliced(pos, end - pos);
        pos = end + 1;
        if (end < text.size() && text[end] == '\r' && pos < text.size() && text[pos] == '\n')
            ++pos;

        const qsizetype hash = line.indexOf('#');
        if (hash >= 0)
            line = line.first(hash);
        const qsizetype colon = line.indexOf(':');
        if (colon < 0)
            continue;
        const QByteArrayView key = TrimmedView(line.first(colon));
        const QByteArrayView value = TrimmedView(line.sliced(colon + 1));

        if (EqualsAsciiCaseless(key, "user-agent")) {
            if (!agentRun) {
                // A user-agent line after rules starts the next group.
                agentRun = inGroup = true;
                groupNamed = groupStar = false;
            }
            if (value.startsWith('*') && (value.size() == 1 || !IsTokenOctet(value[1]))) {
                groupStar = anyStar = true;
            } else {
                qsizetype n = 0;
                while (n < value.size() && IsTokenOctet(value[n]))
                    ++n;
                if (!token.isEmpty() && EqualsAsciiCaseless(value.first(n), token))
                    groupNamed = anyNamed = true;
            }
            continue;
        }

        const bool allow = EqualsAsciiCaseless(key, "allow");
        const bool disallow = EqualsAsciiCaseless(key, "disallow");
        const bool delay = EqualsAsciiCaseless(key, "crawl-delay");
        if (!allow && !disallow && !delay)
            continue; // sitemap and unknown keys belong to no group and end none
        agentRun = false;
        if (!inGroup || (!groupNamed && !groupStar))
            continue;

        if (delay) {
            const qint64 ms = ParseDelayMs(value);
            if (groupNamed)
                namedDelay = std::max(namedDelay, ms);
            if (groupStar)
                starDelay = std::max(starDelay, ms);
            continue;
        }

        // An empty value is no rule; a value that starts with neither "/" nor "*" can match no
        // path.
        if (value.isEmpty() || (value[0] != '/' && value[0] != '*'))
            continue;
        TRule rule;
        rule.Allow = allow;
        QByteArrayView pattern = value;
        if (pattern.endsWith('$')) {
            rule.Anchored = true;
            pattern.chop(1);
            ++rule.Length;
        }
        qsizetype from = 0;
        while (true) {
            const qsizetype star = pattern.indexOf('*', from);
            const QByteArrayView literal =
                pattern.sliced(from, (star < 0 ? pattern.size() : star) - from);
            rule.Parts.push_back(NormalizePath(literal));
            rule.Length += rule.Parts.back().size();
            if (star < 0)
                break;
            ++rule.Length;
            from = star + 1;
        }
        if (groupNamed)
            namedRules.push_back(rule);
        if (groupStar)
            starRules.push_back(std::move(rule));
    }

    TRobotsTxt robots;
    if (anyNamed) {
        robots.fRules = std::move(namedRules);
        robots.fCrawlDelayMs = namedDelay;
    } else if (anyStar) {
        robots.fRules = std::move(starRules);
        robots.fCrawlDelayMs = starDelay;
    }
    std::stable_sort(robots.fRules.begin(), robots.fRules.end(),
                     [](const TRule& a, const TRule& b) {
                         if (a.Length != b.Length)
                             return a.Length > b.Length;
                         return a.Allow && !b.Allow;
                     });
    robots.BuildIndex();
    return robots;
}

void TRobotsTxt::BuildIndex()
{
    // The pieces a rule could be filed under: every run of k octets inside one of its literals,
    // k as long as its longest literal allows, up to kKeyLength.
    const auto keysOf = [](const TRule& rule) {
        qsizetype k = 0;
        for (const QByteArray& part : rule.Parts)
            k = std::max(k, std::min(kKeyLength, part.size()));
        std::vector<quint64> keys;
        if (k == 0)
            return keys;
        for (const QByteArray& part : rule.Parts)
            for (qsizetype i = 0; i + k <= part.size(); ++i)
                keys.push_back(Key(part.constData() + i, k));
        std::sort(keys.begin(), keys.end());
        keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
        return keys;
    };
    std::unordered_map<quint64, quint32> shared; // how many rules each piece could file
    for (const TRule& rule : fRules)
        for (quint64 key : keysOf(rule))
            ++shared[key];
    for (quint32 r = 0; r < quint32(fRules.size()); ++r) {
        const std::vector<quint64> keys = keysOf(fRules[r]);
        if (keys.empty()) {
            fUnkeyed.push_back(r);
            continue;
        }
        const quint64 rarest = *std::min_element(keys.begin(), keys.end(), [&](quint64 a, quint64 b) {
            return shared.at(a) < shared.at(b);
        });
        fByKey[rarest].push_back(r);
        fKeyLengths |= 1u << (rarest >> 32);
    }
}

bool TRobotsTxt::Matches(const TRule& rule, QByteArrayView path)
{
    // Each literal is taken at its leftmost place after the one before: that leaves the most room
    // for the rest, so one pass decides, whatever the number of wildcards.
    const std::vector<QByteArray>& parts = rule.Parts;
    if (!path.startsWith(parts.front()))
        return false;
    if (parts.size() == 1)
        return !rule.Anchored || path.size() == parts.front().size();
    qsizetype at = parts.front().size();
    for (size_t i = 1; i + 1 < parts.size(); ++i) {
        if (parts[i].isEmpty())
            continue; // "**"
        const qsizetype found = path.indexOf(parts[i], at);
        if (found < 0)
            return false;
        at = found + parts[i].size();
    }
    const QByteArray& last = parts.back();
    if (rule.Anchored)
        return path.size() - at >= last.size() && path.endsWith(last);
    return last.isEmpty() || path.indexOf(last, at) >= 0;
}

bool TRobotsTxt::IsAllowed(const QString& pathAndQuery) const
{
    if (fRules.empty() && !fDisallowAll)
        return true;
    QByteArray octets = pathAndQuery.toUtf8();
    if (!octets.startsWith('/'))
        octets.prepend('/');
    const QByteArray path = NormalizePath(octets);
    if (path == "/robots.txt")
        return true;
    if (fDisallowAll)
        return false;
    // The pieces of the path that file rules, each once; then their rules, in rule order.
    std::vector<quint64> keys;
    for (qsizetype k = 1; k <= kKeyLength; ++k) {
        if (!(fKeyLengths & (1u << k)))
            continue;
        for (qsizetype i = 0; i + k <= path.size(); ++i) {
            const quint64 key = Key(path.constData() + i, k);
            if (fByKey.count(key))
                keys.push_back(key);
        }
    }
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    std::vector<quint32> candidates = fUnkeyed;
    for (quint64 key : keys) {
        const std::vector<quint32>& rules = fByKey.at(key);
        candidates.insert(candidates.end(), rules.begin(), rules.end());
    }
    std::sort(candidates.begin(), candidates.end());
    for (quint32 r : candidates) {
        if (Matches(fRules[r], path))
            return fRules[r].Allow;
    }
    return true;
}
