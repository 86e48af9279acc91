#include "page/TPageSearch.h"

#include "text/AsciiCase.h"
#include "text/CpuFeatures.h"

#include <cstring>
#include <utility>
#include <vector>
#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace {

// Whether s holds word (given in lower case) at pos, ASCII letters in either case.
bool HasWord(const char16_t* s, qsizetype n, qsizetype pos, const char* word, qsizetype length)
{
    if (pos < 0 || pos + length > n)
        return false;
    for (qsizetype k = 0; k < length; ++k)
        if (AsciiLower(s[pos + k]) != char16_t(word[k]))
            return false;
    return true;
}

template <qsizetype N> bool HasWord(const char16_t* s, qsizetype n, qsizetype pos, const char (&word)[N])
{
    return HasWord(s, n, pos, word, N - 1);
}

#if defined(__x86_64__) && defined(__SSE2__)
// NextPair's loop sixteen units at a time: the index found, or -1 with i where it stopped (fewer
// than seventeen units left).
__attribute__((target("avx2"))) qsizetype NextPairWide(const char16_t* s, qsizetype n, qsizetype& i, char16_t a,
                                                       char16_t b, char16_t c, char16_t fold)
{
    const __m256i va = _mm256_set1_epi16(short(a));
    const __m256i vb = _mm256_set1_epi16(short(b));
    const __m256i vc = _mm256_set1_epi16(short(c));
    const __m256i vf = _mm256_set1_epi16(short(fold));
    while (i + 17 <= n) {
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
        const __m256i y = _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i + 1)), vf);
        const unsigned mask = unsigned(_mm256_movemask_epi8(_mm256_and_si256(
            _mm256_cmpeq_epi16(x, va), _mm256_or_si256(_mm256_cmpeq_epi16(y, vb), _mm256_cmpeq_epi16(y, vc)))));
        if (mask != 0)
            return i + __builtin_ctz(mask) / 2;
        i += 16;
    }
    return -1;
}
#endif

// The first i >= from (i + 1 < n) where s[i] is a and s[i + 1], ORed with fold, is b or c; n when
// there is none. fold 0x20 lets an ASCII letter b match in either case.
qsizetype NextPair(const char16_t* s, qsizetype n, qsizetype from, char16_t a, char16_t b, char16_t c,
                   char16_t fold)
{
    qsizetype i = from;
#if defined(__x86_64__) && defined(__SSE2__)
    if (HasAvx2()) {
        if (const qsizetype found = NextPairWide(s, n, i, a, b, c, fold); found >= 0)
            return found;
    }
#endif
#if defined(__SSE2__)
    const __m128i va = _mm_set1_epi16(short(a));
    const __m128i vb = _mm_set1_epi16(short(b));
    const __m128i vc = _mm_set1_epi16(short(c));
    const __m128i vf = _mm_set1_epi16(short(fold));
    while (i + 9 <= n) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const __m128i y = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 1)), vf);
        const int mask = _mm_movemask_epi8(
            _mm_and_si128(_mm_cmpeq_epi16(x, va), _mm_or_si128(_mm_cmpeq_epi16(y, vb), _mm_cmpeq_epi16(y, vc))));
        if (mask != 0)
            return i + __builtin_ctz(unsigned(mask)) / 2;
        i += 8;
    }
#endif
    for (; i + 1 < n; ++i) {
        const char16_t next = s[i + 1] | fold;
        if (s[i] == a && (next == b || next == c))
            return i;
    }
    return n;
}

// The first i >= from where s[i] is b or c; n when there is none.
qsizetype NextOf(const char16_t* s, qsizetype n, qsizetype from, char16_t b, char16_t c)
{
    qsizetype i = from;
#if defined(__SSE2__)
    const __m128i vb = _mm_set1_epi16(short(b));
    const __m128i vc = _mm_set1_epi16(short(c));
    while (i + 8 <= n) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const int mask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(x, vb), _mm_cmpeq_epi16(x, vc)));
        if (mask != 0)
            return i + __builtin_ctz(unsigned(mask)) / 2;
        i += 8;
    }
#endif
    for (; i < n; ++i)
        if (s[i] == b || s[i] == c)
            return i;
    return n;
}

const char16_t* Units(QStringView text) { return reinterpret_cast<const char16_t*>(text.data()); }

// \<(meta|link)\s[^>]*\>, name given in lower case: the tag runs to its first ">".
template <qsizetype N> void Tags(QStringView text, const char (&name)[N], const TPageSearch::TVisit& visit)
{
    const char16_t* s = Units(text);
    const qsizetype n = text.size();
    constexpr qsizetype length = N - 1;
    qsizetype pos = 0;
    for (;;) {
        qsizetype open = NextPair(s, n, pos, u'<', char16_t(name[0]), char16_t(name[0]), 0x20);
        while (open < n && !(HasWord(s, n, open + 1, name) && open + 1 + length < n && IsPatternSpace(s[open + 1 + length])))
            open = NextPair(s, n, open + 1, u'<', char16_t(name[0]), char16_t(name[0]), 0x20);
        if (open >= n)
            return;
        const qsizetype close = NextOf(s, n, open + 2 + length, u'>', u'>');
        if (close >= n)
            return; // no later tag closes either
        if (!visit({open, close + 1, -1, -1}))
            return;
        pos = close + 1;
    }
}

} // namespace

void TPageSearch::Comments(QStringView text, const TVisit& visit)
{
    // \<\!\-\-.*?\-\-\>: an opener, then the first "-->" that begins after it.
    const char16_t* s = Units(text);
    const qsizetype n = text.size();
    qsizetype pos = 0;
    for (;;) {
        qsizetype open = NextPair(s, n, pos, u'<', u'!', u'!', 0);
        while (open < n && !(open + 3 < n && s[open + 2] == u'-' && s[open + 3] == u'-'))
            open = NextPair(s, n, open + 1, u'<', u'!', u'!', 0);
        if (open >= n)
            return;
        qsizetype close = NextPair(s, n, open + 4, u'-', u'-', u'-', 0);
        while (close < n && !(close + 2 < n && s[close + 2] == u'>'))
            close = NextPair(s, n, close + 1, u'-', u'-', u'-', 0);
        if (close >= n)
            return; // no later opener is closed either
        if (!visit({open, close + 3, -1, -1}))
            return;
        pos = close + 3;
    }
}

bool TPageSearch::RemoveComments(QString& text)
{
    std::vector<std::pair<qsizetype, qsizetype>> found;
    Comments(text, [&](const TFound& m) {
        found.emplace_back(m.Start, m.End);
        return true;
    });
    if (found.empty())
        return false;
    if (!text.isDetached()) {
        QString result;
        result.reserve(text.size());
        qsizetype copied = 0;
        for (const auto& [start, end] : found) {
            result.append(QStringView(text).sliced(copied, start - copied));
            copied = end;
        }
        result.append(QStringView(text).sliced(copied));
        text = std::move(result);
        return true;
    }
    char16_t* w = reinterpret_cast<char16_t*>(text.data());
    qsizetype at = found.front().first;
    for (size_t k = 0; k < found.size(); ++k) {
        const qsizetype from = found[k].second;
        const qsizetype to = k + 1 < found.size() ? found[k + 1].first : text.size();
        std::memmove(w + at, w + from, size_t(to - from) * sizeof(char16_t));
        at += to - from;
    }
    text.truncate(at);
    return true;
}

void TPageSearch::Titles(QStringView text, const TVisit& visit)
{
    // \<title\>(.*?)\<\/title\>: a start tag, then the first end tag after it.
    const char16_t* s = Units(text);
    const qsizetype n = text.size();
    qsizetype pos = 0;
    for (;;) {
        qsizetype open = NextPair(s, n, pos, u'<', u't', u't', 0x20);
        while (open < n && !HasWord(s, n, open + 1, "title>"))
            open = NextPair(s, n, open + 1, u'<', u't', u't', 0x20);
        if (open >= n)
            return;
        const qsizetype value = open + 7;
        qsizetype close = NextPair(s, n, value, u'<', u'/', u'/', 0);
        while (close < n && !HasWord(s, n, close + 2, "title>"))
            close = NextPair(s, n, close + 1, u'<', u'/', u'/', 0);
        if (close >= n)
            return; // no later start tag is closed either
        if (!visit({open, close + 8, value, close}))
            return;
        pos = close + 8;
    }
}

void TPageSearch::Links(QStringView text, const TVisit& visit)
{
    // \<a.*?href\=['"](.*?)['"].*?\>: a "<a", the first href=" after it, the first quote after
    // that, the first ">" after the quote. Where one of them is missing, every later "<a" lacks
    // it too.
    const char16_t* s = Units(text);
    const qsizetype n = text.size();
    qsizetype pos = 0;
    for (;;) {
        const qsizetype open = NextPair(s, n, pos, u'<', u'a', u'a', 0x20);
        if (open >= n)
            return;
        // The "=" of the href, which begins two units after the opener at the earliest.
        qsizetype eq = NextPair(s, n, open + 6, u'=', u'"', u'\'', 0);
        while (eq < n && !HasWord(s, n, eq - 4, "href"))
            eq = NextPair(s, n, eq + 1, u'=', u'"', u'\'', 0);
        if (eq >= n)
            return;
        const qsizetype value = eq + 2;
        const qsizetype quote = NextOf(s, n, value, u'"', u'\'');
        if (quote >= n)
            return;
        const qsizetype close = NextOf(s, n, quote + 1, u'>', u'>');
        if (close >= n)
            return;
        if (!visit({open, close + 1, value, quote}))
            return;
        pos = close + 1;
    }
}

void TPageSearch::MetaTags(QStringView text, const TVisit& visit)
{
    Tags(text, "meta", visit);
}

void TPageSearch::LinkTags(QStringView text, const TVisit& visit)
{
    Tags(text, "link", visit);
}

void TPageSearch::ImgTags(QStringView text, const TVisit& visit)
{
    Tags(text, "img", visit);
}
