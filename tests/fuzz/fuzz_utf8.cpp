// The UTF-8 decoder on any bytes.
//
// The code point array is a whole number of three-byte entries, the result a whole number of
// UTF-16 units, and UTF8ToUTF16Bytes is exactly the second stage applied to the first. Every
// entry comes from a sequence in its shortest form, so writing the entries back as UTF-8 gives the
// accepted sequences in order: a subsequence of the input, which decodes to the same entries.
// ASCII bytes always decode to themselves. Well-formed UTF-8 decodes as any UTF-8 decoder reads
// it, a byte-order mark included. Without the three-byte forms of surrogates the result is
// well-formed UTF-16. The second stage, fed the input itself as an array of entries, writes one
// unit for plane 0 and a surrogate pair for every other plane, planes above 16 wrapping round.
#include "FuzzSupport.h"

#include "text/UQuorUnicode.h"

#include <QStringDecoder>

namespace {

uint Entry(const QByteArray& a, qsizetype k)
{
    const auto* p = reinterpret_cast<const uchar*>(a.constData()) + 3 * k;
    return (uint(p[0]) << 16) | (uint(p[1]) << 8) | p[2];
}

char16_t Unit(const QByteArray& a, qsizetype i)
{
    const auto* p = reinterpret_cast<const uchar*>(a.constData()) + 2 * i;
    return char16_t(p[0] | (p[1] << 8));
}

// The shortest UTF-8 form of a value up to 0x1FFFFF (four bytes at most).
void AppendUtf8(QByteArray& out, uint v)
{
    if (v < 0x80) {
        out += char(v);
    } else if (v < 0x800) {
        out += char(0xC0 | (v >> 6));
        out += char(0x80 | (v & 0x3F));
    } else if (v < 0x10000) {
        out += char(0xE0 | (v >> 12));
        out += char(0x80 | ((v >> 6) & 0x3F));
        out += char(0x80 | (v & 0x3F));
    } else {
        out += char(0xF0 | (v >> 18));
        out += char(0x80 | ((v >> 12) & 0x3F));
        out += char(0x80 | ((v >> 6) & 0x3F));
        out += char(0x80 | (v & 0x3F));
    }
}

bool IsSubsequence(const QByteArray& part, const QByteArray& whole)
{
    qsizetype j = 0;
    for (qsizetype i = 0; i < whole.size() && j < part.size(); ++i)
        if (whole[i] == part[j])
            ++j;
    return j == part.size();
}

bool HasSurrogateForm(const QByteArray& s)
{
    for (qsizetype i = 0; i + 1 < s.size(); ++i)
        if (uchar(s[i]) == 0xED && uchar(s[i + 1]) >= 0xA0 && uchar(s[i + 1]) <= 0xBF)
            return true;
    return false;
}

void CheckSecondStage(const QByteArray& entries, const QByteArray& at)
{
    QByteArray units;
    CodePoints24ToUTF16(entries, units);
    FUZZ_CHECK(units.size() % 2 == 0, at);
    qsizetype u = 0;
    for (qsizetype k = 0; k < entries.size() / 3; ++k) {
        const uint v = Entry(entries, k);
        const uint plane = v >> 16;
        FUZZ_CHECK(u < units.size() / 2, at);
        if (plane == 0) {
            FUZZ_CHECK(Unit(units, u) == v, at);
            ++u;
            continue;
        }
        FUZZ_CHECK(u + 1 < units.size() / 2, at);
        const char16_t hi = Unit(units, u);
        const char16_t lo = Unit(units, u + 1);
        FUZZ_CHECK(hi >= 0xD800 && hi <= 0xDBFF && lo >= 0xDC00 && lo <= 0xDFFF, at);
        const uint decoded = 0x10000 + ((uint(hi) - 0xD800) << 10) + (uint(lo) - 0xDC00);
        const uint wrapped = ((((plane - 1) % 16) + 1) << 16) | (v & 0xFFFF);
        FUZZ_CHECK(decoded == wrapped, at);
        u += 2;
    }
    FUZZ_CHECK(u == units.size() / 2, at);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray source(reinterpret_cast<const char*>(data), qsizetype(size));
    const QByteArray at = "bytes " + source.toHex(' ');

    QByteArray entries;
    UTF8ToCodePoints24(source, entries);
    FUZZ_CHECK(entries.size() % 3 == 0, at);
    FUZZ_CHECK(entries.size() <= 3 * source.size(), at);

    QByteArray units;
    UTF8ToUTF16Bytes(source, units);
    FUZZ_CHECK(units.size() % 2 == 0, at);
    FUZZ_CHECK(units.size() / 2 <= source.size(), at);
    QByteArray staged;
    CodePoints24ToUTF16(entries, staged);
    FUZZ_CHECK(staged == units, at);

    // Every entry is a value its own shortest form stands for, and those forms, in order, are
    // what the decoder took from the input.
    QByteArray reencoded;
    for (qsizetype k = 0; k < entries.size() / 3; ++k) {
        const uint v = Entry(entries, k);
        FUZZ_CHECK(v <= 0x1FFFFF, at);
        AppendUtf8(reencoded, v);
    }
    FUZZ_CHECK(IsSubsequence(reencoded, source), at);
    QByteArray again;
    UTF8ToCodePoints24(reencoded, again);
    FUZZ_CHECK(again == entries, at);

    // ASCII bytes are never part of another sequence and are never dropped.
    QByteArray asciiIn, asciiOut;
    for (const char b : source)
        if (uchar(b) < 0x80)
            asciiIn += b;
    for (qsizetype i = 0; i < units.size() / 2; ++i)
        if (Unit(units, i) < 0x80)
            asciiOut += char(Unit(units, i));
    FUZZ_CHECK(asciiIn == asciiOut, at);

    // Well-formed input: the standard reading, byte-order mark kept.
    QStringDecoder strict(QStringDecoder::Utf8,
                          QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    const QString standard = strict(source);
    if (!strict.hasError()) {
        FUZZ_CHECK(units.size() / 2 == standard.size(), at);
        for (qsizetype i = 0; i < standard.size(); ++i)
            FUZZ_CHECK(Unit(units, i) == standard[i].unicode(), at);
    }

    if (!HasSurrogateForm(source)) {
        const qsizetype n = units.size() / 2;
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t c = Unit(units, i);
            if (c >= 0xD800 && c <= 0xDBFF) {
                FUZZ_CHECK(i + 1 < n && Unit(units, i + 1) >= 0xDC00 && Unit(units, i + 1) <= 0xDFFF, at);
                ++i;
            } else {
                FUZZ_CHECK(c < 0xDC00 || c > 0xDFFF, at);
            }
        }
    }

    CheckSecondStage(source, at);
    return 0;
}
