/*
 * Copies leading ASCII bytes into UTF-16 units 32 at a time and returns how many it copied. Builds
 * without x86-64 SSE2 get a version that copies nothing and returns 0, so callers' narrower loops
 * do all the work.
 */
#include "text/AsciiWiden.h"

#if defined(__x86_64__) && defined(__SSE2__)
#include <immintrin.h>

__attribute__((target("avx2"))) qsizetype WidenAscii32(const uchar* s, qsizetype n, char16_t* w, bool breaks)
{
    const __m256i cr = _mm256_set1_epi8('\r');
    const __m256i lf = _mm256_set1_epi8('\n');
    qsizetype i = 0;
    while (i + 32 <= n) {
        const __m256i chunk = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
        // Bit k is set where byte k is 0x80 or above.
        unsigned stop = unsigned(_mm256_movemask_epi8(chunk));
        if (breaks)
            stop |= unsigned(_mm256_movemask_epi8(_mm256_or_si256(_mm256_cmpeq_epi8(chunk, cr), _mm256_cmpeq_epi8(chunk, lf))));
        // All 32 units are stored before the stop check; units past the stop are written over by
        // the caller's later output.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(w + i), _mm256_cvtepu8_epi16(_mm256_castsi256_si128(chunk)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(w + i + 16), _mm256_cvtepu8_epi16(_mm256_extracti128_si256(chunk, 1)));
        // The lowest set bit is the first stopping byte: a bit at 5 returns i + 5.
        if (stop != 0)
            return i + __builtin_ctz(stop);
        i += 32;
    }
    return i;
}
#else
qsizetype WidenAscii32(const uchar*, qsizetype, char16_t*, bool)
{
    return 0;
}
#endif
