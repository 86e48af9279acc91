#include "text/TPageLineList.h"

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

    // First pass: whether the joined form differs from Text at all (a break other than CR LF, or
    // a last line without a break).
    qsizetype loneBreaks = 0;
    for (qsizetype i = NextBreak(s, 0, n); i < n; i = NextBreak(s, i, n)) {
        if (s[i] == u'\r' && i + 1 < n && s[i + 1] == u'\n') {
            i += 2;
        } else {
            ++loneBreaks;
            ++i;
        }
    }
    const bool openEnd = s[n - 1] != u'\r' && s[n - 1] != u'\n';

    // Second pass: the joined form, unless Text already is it (then it is shared, not copied).
    // Where the lines start is worked out only when somebody asks for single lines.
    if (loneBreaks == 0 && !openEnd) {
        fText = Text;
        return;
    }
    fText.resize(n + loneBreaks + (openEnd ? 2 : 0));
    char16_t* w = reinterpret_cast<char16_t*>(fText.data());
    qsizetype out = 0;
    auto addLine = [&](qsizetype from, qsizetype to) {
        std::memcpy(w + out, s + from, size_t(to - from) * sizeof(char16_t));
        out += to - from;
        w[out++] = u'\r';
        w[out++] = u'\n';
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

const QList<qsizetype>& TPageLineList::Starts() const
{
    // The joined text puts CR LF after every line and holds no other CR or LF: each line starts
    // after a CR LF.
    if (fStarts.isEmpty() && !fText.isEmpty()) {
        const char16_t* s = reinterpret_cast<const char16_t*>(fText.constData());
        const qsizetype n = fText.size();
        fStarts.append(0);
        for (qsizetype i = NextBreak(s, 0, n); i + 2 < n; i = NextBreak(s, i, n)) {
            i += 2;
            fStarts.append(i);
        }
    }
    return fStarts;
}

void TPageLineList::Clear()
{
    fText.clear();
    fStarts.clear();
}

QString TPageLineList::Line(qsizetype i) const
{
    const QList<qsizetype>& starts = Starts();
    const qsizetype start = starts.at(i);
    const qsizetype next = i + 1 < starts.size() ? starts.at(i + 1) : fText.size();
    return fText.mid(start, next - 2 - start);
}

QStringList TPageLineList::Lines() const
{
    QStringList lines;
    const qsizetype count = Count();
    lines.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        lines.append(Line(i));
    return lines;
}
