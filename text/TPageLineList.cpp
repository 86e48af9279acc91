#include "text/TPageLineList.h"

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

// Index of the last CR or LF before i, or -1.
inline qsizetype PrevBreak(const char16_t* s, qsizetype i)
{
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi16(u'\r');
    const __m128i lf = _mm_set1_epi16(u'\n');
    while (i >= 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i - 8));
        const int mask = _mm_movemask_epi8(
            _mm_or_si128(_mm_cmpeq_epi16(units, cr), _mm_cmpeq_epi16(units, lf)));
        if (mask != 0)
            return i - 8 + (31 - __builtin_clz(unsigned(mask))) / 2;
        i -= 8;
    }
#endif
    while (i > 0 && s[i - 1] != u'\r' && s[i - 1] != u'\n')
        --i;
    return i - 1;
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
    if (loneBreaks == 0 && !openEnd)
        return;
    const qsizetype joined = n + loneBreaks + (openEnd ? 2 : 0);

    if (!Text.isDetached() || Text.capacity() < joined) {
        // Into a new buffer, front to back.
        QString out;
        out.reserve(joined + joined / 8); // room for a slightly larger next page
        out.resize(joined);
        char16_t* w = reinterpret_cast<char16_t*>(out.data());
        qsizetype at = 0;
        auto addLine = [&](qsizetype from, qsizetype to) {
            std::memcpy(w + at, s + from, size_t(to - from) * sizeof(char16_t));
            at += to - from;
            w[at++] = u'\r';
            w[at++] = u'\n';
        };
        qsizetype lineStart = 0;
        for (qsizetype i = NextBreak(s, 0, n); i < n; i = NextBreak(s, lineStart, n)) {
            addLine(lineStart, i);
            i += (s[i] == u'\r' && i + 1 < n && s[i + 1] == u'\n') ? 2 : 1;
            lineStart = i;
        }
        if (lineStart < n)
            addLine(lineStart, n);
        Text = std::move(out);
        return;
    }

    // In place, back to front: the write position never passes the read position.
    Text.resize(joined);
    char16_t* w = reinterpret_cast<char16_t*>(Text.data());
    s = w;
    qsizetype at = joined; // one past the last unit to write
    qsizetype end = n;     // one past the last unit still to read
    if (openEnd) {
        w[--at] = u'\n';
        w[--at] = u'\r';
    }
    while (end > 0) {
        const qsizetype b = PrevBreak(s, end);
        const qsizetype run = end - (b + 1);
        at -= run;
        std::memmove(w + at, s + b + 1, size_t(run) * sizeof(char16_t));
        if (b < 0)
            break;
        // Each break read, whichever it is, is written as CR LF; a CR LF is one break.
        const qsizetype breakStart = (s[b] == u'\n' && b > 0 && s[b - 1] == u'\r') ? b - 1 : b;
        w[--at] = u'\n';
        w[--at] = u'\r';
        end = breakStart;
    }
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
