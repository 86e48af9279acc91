#include "crawl/TUrlTable.h"

#include <QLocale>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

bool IsAscii(const QString& text)
{
    const char16_t* s = reinterpret_cast<const char16_t*>(text.constData());
    for (qsizetype i = 0, n = text.size(); i < n; ++i)
        if (s[i] >= 0x80)
            return false;
    return true;
}

inline char16_t AsciiUpper(char16_t c)
{
    return (c >= u'a' && c <= u'z') ? char16_t(c - (u'a' - u'A')) : c;
}

// The URL upper-cased over the whole of Unicode. A plain ASCII URL's only case mapping is a-z to
// A-Z, which needs no toUpper() (slow, and it runs for every link of every page).
QString UpperKey(const QString& url)
{
    if (!IsAscii(url))
        return url.toUpper();
    const qsizetype n = url.size();
    const char16_t* s = reinterpret_cast<const char16_t*>(url.constData());
    QString key(n, Qt::Uninitialized);
    char16_t* w = reinterpret_cast<char16_t*>(key.data());
    for (qsizetype i = 0; i < n; ++i)
        w[i] = AsciiUpper(s[i]);
    return key;
}

// A multiplicative hash over the units of the upper-cased URL, a unit a step; an ASCII URL is
// folded on the fly.
size_t UpperHash(const QString& url)
{
    quint64 h = 14695981039346656037ULL;
    auto mix = [&h](char16_t u) { h = (h ^ u) * 0x100000001B3ULL; };
    const char16_t* s = reinterpret_cast<const char16_t*>(url.constData());
    const qsizetype n = url.size();
    qsizetype i = 0;
    for (; i < n && s[i] < 0x80; ++i)
        mix(AsciiUpper(s[i]));
    if (i == n)
        return size_t(h);
    h = 14695981039346656037ULL; // not plain ASCII: hash the full upper-casing instead
    const QString key = url.toUpper();
    for (QChar c : key)
        mix(c.unicode());
    return size_t(h);
}

// Whether both URLs upper-case to the same text.
bool SameUpper(const QString& a, const QString& b)
{
    const char16_t* x = reinterpret_cast<const char16_t*>(a.constData());
    const char16_t* y = reinterpret_cast<const char16_t*>(b.constData());
    const qsizetype n = a.size();
    if (n == b.size()) {
        qsizetype i = 0;
#if defined(__SSE2__)
        // Eight units at a time while both are ASCII and equal once a-z are folded.
        const __m128i lowA = _mm_set1_epi16(u'a' - 1);
        const __m128i highZ = _mm_set1_epi16(u'z' + 1);
        const __m128i caseBit = _mm_set1_epi16(0x20);
        const __m128i nonAscii = _mm_set1_epi16(short(0xFF80));
        auto fold = [&](__m128i v) {
            const __m128i lower = _mm_and_si128(_mm_cmpgt_epi16(v, lowA), _mm_cmplt_epi16(v, highZ));
            return _mm_sub_epi16(v, _mm_and_si128(lower, caseBit));
        };
        for (; i + 8 <= n; i += 8) {
            const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(x + i));
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(y + i));
            const __m128i wide = _mm_and_si128(_mm_or_si128(u, v), nonAscii);
            const __m128i same = _mm_cmpeq_epi16(fold(u), fold(v));
            if (_mm_movemask_epi8(_mm_cmpeq_epi16(wide, _mm_setzero_si128())) != 0xFFFF
                || _mm_movemask_epi8(same) != 0xFFFF)
                break; // the plain loop below sorts out these eight
        }
#endif
        for (; i < n && (x[i] | y[i]) < 0x80; ++i)
            if (AsciiUpper(x[i]) != AsciiUpper(y[i]))
                break;
        if (i == n)
            return true;
        if ((x[i] | y[i]) < 0x80 && IsAscii(a) && IsAscii(b))
            return false; // plain ASCII both, and they differ
    } else if (IsAscii(a) && IsAscii(b)) {
        return false;
    }
    return UpperKey(a) == UpperKey(b);
}

} // namespace

qsizetype TUrlTable::Append(const QString& url, const QString& priority)
{
    const qsizetype row = fURLList.size();
    fURLList.append(url);
    fPriorityList.append(priority);
    fGMTList.append(QString());
    fTitleList.append(QString());
    // Harvesting appends only after IndexOf gave -1; a URL listed again takes over the lookup,
    // as the newest entry of its key.
    const size_t hash = UpperHash(url);
    const auto it = fIndex.find(hash);
    if (it == fIndex.end())
        fIndex.insert(hash, row);
    else if (SameUpper(fURLList.at(*it), url))
        *it = row;
    else
        fCollisions.insert(UpperKey(url), row);
    return row;
}

bool TUrlTable::SameURL(const QString& a, const QString& b)
{
    return SameUpper(a, b);
}

qsizetype TUrlTable::IndexOf(const QString& url) const
{
    const auto it = fIndex.constFind(UpperHash(url));
    if (it == fIndex.cend())
        return -1;
    if (SameUpper(fURLList.at(*it), url))
        return *it;
    return fCollisions.isEmpty() ? -1 : fCollisions.value(UpperKey(url), -1);
}

QString TUrlTable::DisplayPriority(const QString& priority)
{
    bool ok = false;
    double value = priority.trimmed().toDouble(&ok);
    if (!ok)
        value = 10;
    // "%3.1f": one decimal, at least three characters, the locale's decimal separator.
    return QLocale().toString(value / 10.0, 'f', 1).rightJustified(3, u' ');
}
