#include "crawl/TPageLineList.h"

#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Index of the first CR or LF at or after i, or n. Pages have long stretches without either.
inline qsizetype NextBreak(const char16_t* s, qsizetype i, qsizetype n)
{
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi16(u'\r');
    const __m128i lf = _mm_set1_epi16(u'\n');
    while (i + 8 <= n) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const int mask = _mm_movemask_epi8(
            _mm_or_si128(_mm_cmpeq_epi16(units, cr), _mm_cmpeq_epi16(units, lf)));
        if (mask != 0)
            return i + __builtin_ctz(unsigned(mask)) / 2;
        i += 8;
    }
#endif
    while (i < n && s[i] != u'\r' && s[i] != u'\n')
        ++i;
    return i;
}

} // namespace

void TPageLineList::SetText(const QString& Text)
{
    Clear();
    const qsizetype n = Text.size();
    if (n == 0)
        return;
    const char16_t* s = reinterpret_cast<const char16_t*>(Text.constData());

    // First pass: how many lines, and whether the joined form differs from Text at all (a break
    // other than CR LF, or a last line without a break).
    qsizetype lines = 0;
    qsizetype loneBreaks = 0;
    for (qsizetype i = NextBreak(s, 0, n); i < n; i = NextBreak(s, i, n)) {
        ++lines;
        if (s[i] == u'\r' && i + 1 < n && s[i + 1] == u'\n') {
            i += 2;
        } else {
            ++loneBreaks;
            ++i;
        }
    }
    const bool openEnd = s[n - 1] != u'\r' && s[n - 1] != u'\n';
    if (openEnd)
        ++lines;
    fStarts.reserve(lines);

    // Second pass: the line starts, and the joined form unless Text already is it (then it is
    // shared, not copied).
    const bool build = loneBreaks > 0 || openEnd;
    char16_t* w = nullptr;
    if (build) {
        fText.resize(n + loneBreaks + (openEnd ? 2 : 0));
        w = reinterpret_cast<char16_t*>(fText.data());
    } else {
        fText = Text;
    }
    qsizetype out = 0;
    auto addLine = [&](qsizetype from, qsizetype to) {
        fStarts.append(out);
        if (build) {
            std::memcpy(w + out, s + from, size_t(to - from) * sizeof(char16_t));
            out += to - from;
            w[out++] = u'\r';
            w[out++] = u'\n';
        } else {
            out += to - from + 2;
        }
    };
    qsizetype lineStart = 0;
    for (qsizetype i = NextBreak(s, 0, n); i < n; i = NextBreak(s, lineStart, n)) {
        addLine(lineStart, i);
        i += (s[i] == u'\r' && i + 1 < n && s[i + 1] == u'\n') ? 2 : 1;
        lineStart = i;
    }
    if (lineStart < n)
        addLine(lineStart, n);
}

void TPageLineList::Clear()
{
    fText.clear();
    fStarts.clear();
}

QString TPageLineList::Line(qsizetype i) const
{
    const qsizetype start = fStarts.at(i);
    const qsizetype next = i + 1 < fStarts.size() ? fStarts.at(i + 1) : fText.size();
    return fText.mid(start, next - 2 - start);
}

QStringList TPageLineList::Lines() const
{
    QStringList lines;
    lines.reserve(fStarts.size());
    for (qsizetype i = 0; i < fStarts.size(); ++i)
        lines.append(Line(i));
    return lines;
}
