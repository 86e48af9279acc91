#include "text/TPageLineList.h"

#include <cstdint>
#include <cstring>
#include <utility>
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

#if defined(__SSE2__)
// The CR and LF units among eight, as a mask of two bits a unit.
inline int BreakMask(__m128i units)
{
    return _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(units, _mm_set1_epi16(u'\r')),
                                          _mm_cmpeq_epi16(units, _mm_set1_epi16(u'\n'))));
}
#endif

// The breaks of s[0, n) that are not CR LF: each becomes CR LF, one unit longer. Every CR and LF
// counts, less two for each CR LF (counted at its CR).
qsizetype LoneBreaks(const char16_t* s, qsizetype n)
{
    qsizetype lone = 0;
    qsizetype i = 0;
#if defined(__SSE2__)
    // Per lane: +1 for a CR or LF, -2 for a CR that an LF follows. A lane changes by at most two
    // a round, so the lanes are added up every few thousand rounds, long before they overflow.
    const __m128i cr = _mm_set1_epi16(u'\r');
    const __m128i lf = _mm_set1_epi16(u'\n');
    const __m128i ones = _mm_set1_epi16(1);
    while (i + 9 <= n) {
        __m128i counts = _mm_setzero_si128();
        for (int round = 0; round < 4096 && i + 9 <= n; ++round, i += 8) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
            const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 1));
            const __m128i isCr = _mm_cmpeq_epi16(x, cr);
            const __m128i pair = _mm_and_si128(isCr, _mm_cmpeq_epi16(next, lf));
            counts = _mm_sub_epi16(counts, _mm_or_si128(isCr, _mm_cmpeq_epi16(x, lf)));
            counts = _mm_add_epi16(counts, _mm_add_epi16(pair, pair));
        }
        const __m128i sums = _mm_madd_epi16(counts, ones); // four 32-bit sums
        alignas(16) int32_t four[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(four), sums);
        lone += qsizetype(four[0]) + four[1] + four[2] + four[3];
    }
#endif
    for (; i < n; ++i) {
        if (s[i] == u'\r') {
            lone += (i + 1 < n && s[i + 1] == u'\n') ? -1 : 1;
        } else if (s[i] == u'\n') {
            ++lone;
        }
    }
    return lone;
}

// The joined form of s[0, n) written to w, front to back: w holds none of s, and has room for
// the joined text and eight units more.
void JoinForward(const char16_t* s, qsizetype n, char16_t* w)
{
    qsizetype at = 0;
    qsizetype i = 0;
    while (i < n) {
#if defined(__SSE2__)
        // Eight units at a time up to the next break.
        while (i + 8 <= n) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
            const int breaks = BreakMask(x);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(w + at), x);
            if (breaks != 0) {
                const int before = __builtin_ctz(unsigned(breaks)) / 2;
                at += before;
                i += before;
                break;
            }
            at += 8;
            i += 8;
        }
        if (i >= n)
            break;
#endif
        const char16_t c = s[i++];
        if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i < n && s[i] == u'\n')
                ++i;
            w[at++] = u'\r';
            w[at++] = u'\n';
        } else {
            w[at++] = c;
        }
    }
}

// The same in place, back to front: s holds n units in a buffer of at least `joined` (the joined
// size, without a break added at the end); the write position never passes the read position.
void JoinBackward(char16_t* s, qsizetype n, qsizetype joined)
{
    qsizetype at = joined; // one past the last unit to write
    qsizetype end = n;     // one past the last unit still to read
    while (end > 0) {
#if defined(__SSE2__)
        while (end >= 8) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + end - 8));
            const int breaks = BreakMask(x);
            if (breaks != 0) {
                // The units after the block's last break, one by one (dest >= source).
                const int after = 7 - (31 - __builtin_clz(unsigned(breaks))) / 2;
                for (int k = 0; k < after; ++k)
                    s[--at] = s[--end];
                break;
            }
            // Nothing unread lies at or above end - 8, so the block can go out whole.
            _mm_storeu_si128(reinterpret_cast<__m128i*>(s + at - 8), x);
            at -= 8;
            end -= 8;
        }
        if (end == 0)
            break;
#endif
        const char16_t c = s[end - 1];
        if (c == u'\r' || c == u'\n') {
            // Each break read, whichever it is, is written as CR LF; a CR LF is one break.
            end -= (c == u'\n' && end >= 2 && s[end - 2] == u'\r') ? 2 : 1;
            s[--at] = u'\n';
            s[--at] = u'\r';
        } else {
            s[--at] = c;
            --end;
        }
    }
}

} // namespace

void TPageLineList::Join(QString& Text)
{
    const qsizetype n = Text.size();
    if (n == 0)
        return;
    const char16_t* s = reinterpret_cast<const char16_t*>(Text.constData());

    // First pass: whether the joined form differs from Text at all (a break other than CR LF, or
    // a last line without a break).
    const qsizetype loneBreaks = LoneBreaks(s, n);
    const bool openEnd = s[n - 1] != u'\r' && s[n - 1] != u'\n';
    if (loneBreaks == 0 && !openEnd)
        return;
    const qsizetype joined = n + loneBreaks + (openEnd ? 2 : 0);

    if (!Text.isDetached() || Text.capacity() < joined) {
        // Into a new buffer, front to back.
        QString out;
        out.reserve(joined + joined / 8 + 8); // room for a slightly larger next page
        out.resize(joined);
        char16_t* w = reinterpret_cast<char16_t*>(out.data());
        JoinForward(s, n, w);
        if (openEnd) {
            w[joined - 2] = u'\r';
            w[joined - 1] = u'\n';
        }
        Text = std::move(out);
        return;
    }

    // In place, back to front.
    Text.resize(joined);
    char16_t* w = reinterpret_cast<char16_t*>(Text.data());
    if (openEnd) {
        w[joined - 2] = u'\r';
        w[joined - 1] = u'\n';
    }
    JoinBackward(w, n, joined - (openEnd ? 2 : 0));
}

void TPageLineList::SetText(const QString& Text)
{
    SetText(QString(Text)); // shared until it must change
}

void TPageLineList::SetText(QString&& Text)
{
    Clear();
    Join(Text);
    fText = std::move(Text);
}

QString TPageLineList::TakeText()
{
    fStarts.clear();
    return std::exchange(fText, QString());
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
