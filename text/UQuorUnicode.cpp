#include "text/UQuorUnicode.h"

#include "text/AsciiWiden.h"
#include "text/CpuFeatures.h"
#include "text/TextBuffer.h"

#include <utility>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

inline bool IsContinuation(uchar b) { return (b & 0xC0) == 0x80; }

// Walks the UTF-8 source and hands every accepted character to sink(plane, high, low). Over-long
// forms and C0/C1 leads are refused; surrogate values and values above U+10FFFF are not (their
// forms pass through as they are). A refused lead byte is dropped alone, so whatever follows it
// is examined afresh.
template <class Sink>
inline void DecodeUtf8(const uchar* s, qsizetype n, Sink&& sink)
{
    qsizetype i = 0;
    while (i < n) {
        const uchar b0 = s[i];
        if (b0 < 0x80) {
            sink(0, 0, b0);
            ++i;
            continue;
        }
        if (b0 >= 0xC2 && b0 <= 0xDF) {
            if (i + 1 < n && IsContinuation(s[i + 1])) {
                const uchar b1 = s[i + 1];
                sink(0, (b0 & 0x1C) >> 2, ((b0 & 0x03) << 6) | (b1 & 0x3F));
                i += 2;
                continue;
            }
        } else if (b0 >= 0xE0 && b0 <= 0xEF) {
            if (i + 2 < n && IsContinuation(s[i + 1]) && IsContinuation(s[i + 2])) {
                const uchar b1 = s[i + 1];
                const uchar b2 = s[i + 2];
                if ((b0 & 0x0F) != 0 || (b1 & 0x20) != 0) {
                    sink(0, ((b0 & 0x0F) << 4) | ((b1 & 0x3C) >> 2), ((b1 & 0x03) << 6) | (b2 & 0x3F));
                    i += 3;
                    continue;
                }
            }
        } else if (b0 >= 0xF0 && b0 <= 0xF7) {
            if (i + 3 < n && IsContinuation(s[i + 1]) && IsContinuation(s[i + 2])
                && IsContinuation(s[i + 3])) {
                const uchar b1 = s[i + 1];
                const uchar b2 = s[i + 2];
                const uchar b3 = s[i + 3];
                if ((b0 & 0x07) != 0 || (b1 & 0x30) != 0) {
                    sink(((b0 & 0x07) << 2) | ((b1 & 0x30) >> 4),
                         ((b1 & 0x0F) << 4) | ((b2 & 0x3C) >> 2), ((b2 & 0x03) << 6) | (b3 & 0x3F));
                    i += 4;
                    continue;
                }
            }
        }
        ++i; // dropped
    }
}

// Appends one entry in UTF-16LE at out and returns the position after it. Planes above 16 wrap
// round ((plane - 1) mod 16), so every nonzero plane gives a well-formed surrogate pair.
inline char* PutUtf16(char* out, uint p, uint h, uint l)
{
    if (p == 0) {
        out[0] = char(l);
        out[1] = char(h);
        return out + 2;
    }
    const uint v = (((p - 1) & 0x0F) << 16) | (h << 8) | l;
    const uint hi = 0xD800 + (v >> 10);
    const uint lo = 0xDC00 + (v & 0x3FF);
    out[0] = char(hi & 0xFF);
    out[1] = char(hi >> 8);
    out[2] = char(lo & 0xFF);
    out[3] = char(lo >> 8);
    return out + 4;
}

// The units PutUtf16 writes the bytes of.
inline char16_t* PutUnits(char16_t* out, uint p, uint h, uint l)
{
    if (p == 0) {
        out[0] = char16_t((h << 8) | l);
        return out + 1;
    }
    const uint v = (((p - 1) & 0x0F) << 16) | (h << 8) | l;
    out[0] = char16_t(0xD800 + (v >> 10));
    out[1] = char16_t(0xDC00 + (v & 0x3FF));
    return out + 2;
}

// The stretch of bytes from 0x80 on that starts at s[i], written from w through put; i ends at
// the byte after it. Mostly two- and three-byte characters that the decoder accepts, written
// here. At the first other byte the decoder takes the rest of the stretch, up to the next byte
// below 0x80: no sequence goes on through such a byte, so it reads or drops what lies before it
// exactly as it would within the whole.
template <class Unit, class Put>
Unit* DecodeHighStretch(const uchar* s, qsizetype n, qsizetype& i, Unit* w, Put&& put)
{
    while (i < n && s[i] >= 0x80) {
        const uchar b0 = s[i];
        if (b0 >= 0xE0 && b0 <= 0xEF && i + 2 < n && IsContinuation(s[i + 1])
            && IsContinuation(s[i + 2]) && ((b0 & 0x0F) != 0 || (s[i + 1] & 0x20) != 0)) {
            const uchar b1 = s[i + 1];
            const uchar b2 = s[i + 2];
            w = put(w, 0, ((b0 & 0x0F) << 4) | ((b1 & 0x3C) >> 2), ((b1 & 0x03) << 6) | (b2 & 0x3F));
            i += 3;
        } else if (b0 >= 0xC2 && b0 <= 0xDF && i + 1 < n && IsContinuation(s[i + 1])) {
            const uchar b1 = s[i + 1];
            w = put(w, 0, (b0 & 0x1C) >> 2, ((b0 & 0x03) << 6) | (b1 & 0x3F));
            i += 2;
        } else {
            qsizetype j = i + 1;
            while (j < n && s[j] >= 0x80)
                ++j;
            DecodeUtf8(s + i, j - i, [&w, &put](uint p, uint h, uint l) { w = put(w, p, h, l); });
            i = j;
        }
    }
    return w;
}

// Both stages in one pass over s: runs of ASCII bytes sixteen at a time (pages are mostly
// markup), everything else through the decoder, one stretch between ASCII bytes at a time.
// Unit is char (two bytes per unit, low first) or char16_t.
template <class Unit, class Put>
Unit* DecodeRuns(const uchar* s, qsizetype n, Unit* w, Put&& put)
{
#if defined(__SSE2__)
    constexpr int kStep = sizeof(char16_t) / sizeof(Unit) * 8; // units of w per eight characters
    qsizetype i = 0;
    while (i < n) {
        while (i + 16 <= n) {
            const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
            const int high = _mm_movemask_epi8(chunk);
            // All sixteen are written; where a byte from 0x80 on stands, only the ASCII before it
            // counts, and the rest is written over. The output never runs ahead of the input, so
            // the sixteen fit.
            const __m128i zero = _mm_setzero_si128();
            _mm_storeu_si128(reinterpret_cast<__m128i*>(w), _mm_unpacklo_epi8(chunk, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(w + kStep), _mm_unpackhi_epi8(chunk, zero));
            if (high != 0) {
                const int ascii = __builtin_ctz(unsigned(high));
                i += ascii;
                w += ascii * (2 * kStep / 16);
                break;
            }
            i += 16;
            w += 2 * kStep;
        }
        if (i >= n)
            break;
        if (s[i] < 0x80) {
            w = put(w, 0, 0, s[i]);
            ++i;
            continue;
        }
        w = DecodeHighStretch(s, n, i, w, put);
    }
#else
    DecodeUtf8(s, n, [&w, &put](uint p, uint h, uint l) { w = put(w, p, h, l); });
#endif
    return w;
}

} // namespace

void UTF8ToCodePoints24(const QByteArray& Source, QByteArray& Dest)
{
    const qsizetype n = Source.size();
    QByteArray out;
    out.resize(n * 3); // one entry per source byte at most
    char* const begin = out.data();
    char* w = begin;
    DecodeUtf8(reinterpret_cast<const uchar*>(Source.constData()), n, [&w](uint p, uint h, uint l) {
        w[0] = char(p);
        w[1] = char(h);
        w[2] = char(l);
        w += 3;
    });
    out.resize(w - begin);
    Dest = std::move(out);
}

void CodePoints24ToUTF16(const QByteArray& Source, QByteArray& Dest)
{
    const qsizetype entries = Source.size() / 3;
    QByteArray out;
    out.resize(entries * 4); // a surrogate pair per entry at most
    char* const begin = out.data();
    char* w = begin;
    const uchar* s = reinterpret_cast<const uchar*>(Source.constData());
    for (qsizetype k = 0; k < entries; ++k, s += 3)
        w = PutUtf16(w, s[0], s[1], s[2]);
    out.resize(w - begin);
    Dest = std::move(out);
}

void UTF8ToUTF16Bytes(const QByteArray& Source, QByteArray& Dest)
{
    // Both stages in one pass: the same entries go straight into their UTF-16 form, which spares
    // the intermediate array on every page.
    const qsizetype n = Source.size();
    QByteArray out;
    out.resize(n * 2); // every source byte yields at most one code unit
    char* const begin = out.data();
    char* const w = DecodeRuns(reinterpret_cast<const uchar*>(Source.constData()), n, begin,
                               [](char* out, uint p, uint h, uint l) { return PutUtf16(out, p, h, l); });
    out.resize(w - begin);
    Dest = std::move(out);
}

QString UTF8ToUTF16Text(const QByteArray& Source)
{
    QString out;
    UTF8ToUTF16Text(Source, out);
    return out;
}

void UTF8ToUTF16Lines(const QByteArray& Source, QString& Dest)
{
    const qsizetype n = Source.size();
    if (n == 0) {
        Dest.truncate(0);
        return;
    }
    const uchar* const s = reinterpret_cast<const uchar*>(Source.constData());
    // Every byte yields at most one unit, and a CR or LF byte two (its CR LF); two more for a last
    // line without a break.
    qsizetype breaks = 0;
    qsizetype i = 0;
#if defined(__SSE2__)
    // Each lane counts its breaks (a match is -1, subtracted) for up to 255 blocks, then the lanes
    // are summed: no popcount instruction is needed.
    while (i + 16 <= n) {
        __m128i lanes = _mm_setzero_si128();
        for (int block = 0; block < 255 && i + 16 <= n; ++block, i += 16) {
            const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
            lanes = _mm_sub_epi8(lanes, _mm_or_si128(_mm_cmpeq_epi8(chunk, _mm_set1_epi8('\r')),
                                                     _mm_cmpeq_epi8(chunk, _mm_set1_epi8('\n'))));
        }
        const __m128i sums = _mm_sad_epu8(lanes, _mm_setzero_si128());
        breaks += _mm_cvtsi128_si64(sums) + _mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums));
    }
#endif
    for (; i < n; ++i)
        breaks += s[i] == '\r' || s[i] == '\n';
    SizeTextBuffer(Dest, n + breaks + 2);
    char16_t* const begin = reinterpret_cast<char16_t*>(Dest.data());
    char16_t* w = begin;
    // Whether the last unit written ended a break made from a CR: an LF right after it (dropped
    // bytes between them count for nothing, as in the decoded text) is the same break.
    bool afterCr = false;
    i = 0;
    while (i < n) {
#if defined(__SSE2__)
        // Sixteen at a time up to the next byte from 0x80 on or break, as in DecodeRuns.
        if (HasAvx2()) {
            const qsizetype plain = WidenAscii32(s + i, n - i, w, true);
            if (plain > 0)
                afterCr = false;
            i += plain;
            w += plain;
        }
        while (i + 16 <= n) {
            const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
            const int stop = _mm_movemask_epi8(chunk)
                | _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(chunk, _mm_set1_epi8('\r')),
                                                 _mm_cmpeq_epi8(chunk, _mm_set1_epi8('\n'))));
            const __m128i zero = _mm_setzero_si128();
            _mm_storeu_si128(reinterpret_cast<__m128i*>(w), _mm_unpacklo_epi8(chunk, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(w + 8), _mm_unpackhi_epi8(chunk, zero));
            const int plain = stop == 0 ? 16 : __builtin_ctz(unsigned(stop));
            if (plain > 0)
                afterCr = false;
            i += plain;
            w += plain;
            if (plain < 16)
                break;
        }
        if (i >= n)
            break;
#endif
        const uchar b = s[i];
        if (b == '\r') {
            *w++ = u'\r';
            *w++ = u'\n';
            afterCr = true;
            ++i;
        } else if (b == '\n') {
            if (!afterCr) {
                *w++ = u'\r';
                *w++ = u'\n';
            }
            afterCr = false;
            ++i;
        } else if (b < 0x80) {
            *w++ = char16_t(b);
            afterCr = false;
            ++i;
        } else {
            // A stretch of bytes from 0x80 on; what it yields is never a break.
            char16_t* const from = w;
            w = DecodeHighStretch(s, n, i, w, PutUnits);
            if (w != from)
                afterCr = false;
        }
    }
    if (w != begin && w[-1] != u'\n') {
        *w++ = u'\r';
        *w++ = u'\n';
    }
    Dest.truncate(w - begin);
}

void UTF8ToUTF16Text(const QByteArray& Source, QString& Dest)
{
    const qsizetype n = Source.size();
    if (n == 0) {
        Dest.truncate(0);
        return;
    }
    SizeTextBuffer(Dest, n); // every source byte yields at most one unit
    char16_t* const begin = reinterpret_cast<char16_t*>(Dest.data());
    char16_t* const w = DecodeRuns(reinterpret_cast<const uchar*>(Source.constData()), n, begin,
                                   [](char16_t* out, uint p, uint h, uint l) { return PutUnits(out, p, h, l); });
    Dest.truncate(w - begin);
}
