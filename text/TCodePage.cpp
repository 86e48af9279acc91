#include "text/TCodePage.h"

#include "text/AsciiWiden.h"
#include "text/CpuFeatures.h"
#include "text/Exception.h"
#include "text/TextBuffer.h"

#include <unicode/ucnv.h>

#include <iterator>
#include <limits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <string>
#include <vector>

namespace {

// ICU's names for the converters that follow Microsoft's tables of these code pages.
const char* IcuName(int CodePage)
{
    switch (CodePage) {
    case 932:
        return "windows-31j";
    case 20932:
        return "EUC-JP";
    case 50220:
        return "ISO_2022,locale=ja,version=4";
    default:
        return nullptr;
    }
}

// Where Microsoft's published table for 932 reads a single byte otherwise than ICU's windows-31j,
// the published unit; 0 elsewhere. ICU swaps three control characters the IBM way and leaves
// five bytes unmapped (it gives its substitute for them).
char16_t Published932(uchar b)
{
    switch (b) {
    case 0x1A:
    case 0x1C:
    case 0x7F:
    case 0x80:
        return b;
    case 0xA0:
        return 0xF8F0;
    case 0xFD:
        return 0xF8F1;
    case 0xFE:
        return 0xF8F2;
    case 0xFF:
        return 0xF8F3;
    default:
        return 0;
    }
}

// ucnv_toUChars (same result, status, and length needed when Capacity is short, but nothing
// terminated), with code page 932's single bytes as published when Published is set. None of
// those bytes begins a longer sequence, so a unit whose offset names one of them is that byte
// read as a character of its own: alone, or read again after a lead byte it cannot be the trail
// of. As a trail (0x80 and 0xA0 after a lead) the byte belongs to the pair's unit, which starts
// at the lead.
int32_t ToUChars(UConverter* Cnv, bool Published, UChar* Dest, int32_t Capacity, const char* Source,
                 int32_t Length, UErrorCode* Status)
{
    if (!Published)
        return ucnv_toUChars(Cnv, Dest, Capacity, Source, Length, Status);
    int32_t local[256]; // enough for the short pieces of the split conversion
    std::vector<int32_t> heap;
    int32_t* offsets = local;
    if (Capacity > int32_t(std::size(local))) {
        heap.resize(size_t(Capacity));
        offsets = heap.data();
    }
    ucnv_resetToUnicode(Cnv);
    UChar* target = Dest;
    const char* source = Source;
    ucnv_toUnicode(Cnv, &target, Dest + Capacity, &source, Source + Length, offsets, true, Status);
    if (*Status == U_BUFFER_OVERFLOW_ERROR) {
        // The published units replace ICU's one for one: ICU alone tells the length needed.
        *Status = U_ZERO_ERROR;
        return ucnv_toUChars(Cnv, nullptr, 0, Source, Length, Status);
    }
    if (U_FAILURE(*Status))
        return 0;
    const auto* bytes = reinterpret_cast<const uchar*>(Source);
    const int32_t written = int32_t(target - Dest);
    for (int32_t k = 0; k < written; ++k) {
        if (offsets[k] < 0)
            continue;
        if (const char16_t unit = Published932(bytes[offsets[k]]))
            Dest[k] = unit;
    }
    return written;
}

} // namespace

namespace {

// What code page 932 gives (ICU's windows-31j with the published single bytes), in its initial
// state, for each single byte and each lead-trail pair read as one character: the one UTF-16
// unit (a substitute for an unmapped pair), or 0 where the bytes are not read as one character
// (an illegal sequence), which is then left to ICU.
struct TShiftJisTable {
    char16_t single[256] = {};
    std::vector<char16_t> pair = std::vector<char16_t>(65536, 0); // index: lead << 8 | trail
    // A lead byte followed by a byte below 0x80 that cannot be its trail: the lead alone is read
    // as this unit and the next byte as a character of its own; 0 where that does not hold.
    char16_t leadAlone[256] = {};
    bool usable = false;
};

bool IsTrail932(uchar b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }

bool IsLead932(uchar b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// Fills the table from the conversion itself. Every probe stands between line feeds, which are
// characters of their own and leave the converter in its initial state, so one conversion gives
// them all.
TShiftJisTable BuildShiftJisTable()
{
    TShiftJisTable table;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UConverter, void (*)(UConverter*)> cnv(ucnv_open("windows-31j", &status), ucnv_close);
    if (U_FAILURE(status) || !cnv)
        return table;

    std::string probes = "\n";
    std::vector<int> keys; // a byte (0..255) or lead << 8 | trail
    for (int b = 0; b < 256; ++b) {
        if (b == '\n')
            continue; // the separator itself: out[0] shows how it converts
        probes += char(b);
        probes += '\n';
        keys.push_back(b);
    }
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
        if (!IsLead932(uchar(lead)))
            continue;
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            probes += char(lead);
            probes += char(trail);
            probes += '\n';
            keys.push_back(lead << 8 | trail);
        }
    }
    std::vector<UChar> out(probes.size() * 2 + 16);
    const int32_t length = ToUChars(cnv.get(), true, out.data(), int32_t(out.size()), probes.data(),
                                    int32_t(probes.size()), &status);
    if (U_FAILURE(status) || length <= 0 || out[0] != u'\n')
        return table;
    // Cut the result at the line feeds: piece k belongs to probe k.
    size_t k = 0;
    int32_t from = 1;
    bool nulIsItself = false;
    for (int32_t i = 1; i < length && k < keys.size(); ++i) {
        if (out[i] != u'\n')
            continue;
        const int key = keys[k++];
        const bool one = i - from == 1;
        const char16_t unit = one ? out[from] : 0;
        // Exactly one unit means the probe was read as one character, a substitute for an
        // unmapped pair included.
        const bool plain = one && unit != 0;
        if (key == 0)
            nulIsItself = one && unit == 0;
        if (key < 256) {
            if (plain && !IsLead932(uchar(key)))
                table.single[key] = unit;
        } else if (plain) {
            table.pair[size_t(key)] = unit;
        }
        from = i + 1;
    }
    if (k != keys.size())
        return table;
    // The bytes below 0x80, each a character of its own, all map to themselves: the split
    // conversion copies them as they are. Line feed must be itself: it separated the probes.
    if (!nulIsItself || out[0] != u'\n')
        return table;
    {
        char all[0x80];
        for (int b = 0; b < 0x80; ++b)
            all[b] = char(b);
        UChar low[0x80];
        status = U_ZERO_ERROR;
        if (ToUChars(cnv.get(), true, low, 0x80, all, 0x80, &status) != 0x80 || U_FAILURE(status))
            return table;
        for (int b = 0; b < 0x80; ++b) {
            if (low[b] != b || (b != 0 && b != '\n' && table.single[b] != b))
                return table;
            table.single[b] = low[b];
        }
    }

    // Each lead byte before every byte below 0x80 that is no trail, line feed included.
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
        if (!IsLead932(uchar(lead)))
            continue;
        std::string probe;
        std::vector<UChar> expect;
        for (int next = 0; next < 0x80; ++next) {
            if (IsTrail932(uchar(next)))
                continue;
            probe += char(lead);
            probe += char(next);
            expect.push_back(0);
            expect.push_back(table.single[next]);
        }
        std::vector<UChar> got(probe.size() * 2 + 16);
        status = U_ZERO_ERROR;
        const int32_t n = ToUChars(cnv.get(), true, got.data(), int32_t(got.size()), probe.data(),
                                   int32_t(probe.size()), &status);
        if (U_FAILURE(status) || size_t(n) != expect.size() || got[0] == 0)
            continue;
        bool same = true;
        for (size_t i = 0; same && i < expect.size(); i += 2)
            same = got[i] == got[0] && got[i + 1] == expect[i + 1];
        if (same)
            table.leadAlone[lead] = got[0];
    }
    table.usable = true;
    return table;
}

const TShiftJisTable& ShiftJisTable()
{
    static const TShiftJisTable table = BuildShiftJisTable();
    return table;
}

} // namespace

void TCodePage::TConverterClose::operator()(UConverter* p) const
{
    ucnv_close(p);
}

TCodePage::TCodePage(int CodePage) : fCodePage(CodePage)
{
    const char* name = IcuName(CodePage);
    if (!name)
        throw Exception(QStringLiteral("Code page %1 is not supported").arg(CodePage));
    UErrorCode status = U_ZERO_ERROR;
    fConverter.reset(ucnv_open(name, &status));
    if (U_FAILURE(status) || !fConverter)
        throw Exception(QStringLiteral("Code page %1 cannot be opened: %2")
                            .arg(CodePage).arg(QString::fromLatin1(u_errorName(status))));
    // Substitution is ICU's default for unmapped and illegal input: conversion goes on past them.

    // Shift_JIS as Microsoft maps it has no shift states, so most of a page can be converted
    // character by character from a table taken from the conversion itself (ConvertSplit).
    fAsciiRuns = CodePage == 932 && ShiftJisTable().usable;
}

TCodePage::~TCodePage() = default;

QString TCodePage::ToUnicode(const QByteArray& Bytes)
{
    QString text;
    ToUnicode(Bytes, text);
    return text;
}

void TCodePage::ToUnicode(const QByteArray& Bytes, QString& Text)
{
    if (fAsciiRuns && !Bytes.isEmpty() && Bytes.size() <= std::numeric_limits<int32_t>::max()
        && ConvertSplit(Bytes, Text))
        return;
    if (Bytes.isEmpty()) {
        Text.truncate(0);
        return;
    }
    if (Bytes.size() > std::numeric_limits<int32_t>::max())
        throw Exception(QStringLiteral("Text too large for code page %1").arg(fCodePage));
    ConvertWhole(Bytes, Text);
}

QString TCodePage::ToUnicodeWhole(const QByteArray& Bytes)
{
    if (Bytes.isEmpty())
        return QString();
    if (Bytes.size() > std::numeric_limits<int32_t>::max())
        throw Exception(QStringLiteral("Text too large for code page %1").arg(fCodePage));
    QString text;
    ConvertWhole(Bytes, text);
    return text;
}

bool TCodePage::FromUnicode(QStringView Text, QByteArray& Bytes)
{
    if (Text.size() > std::numeric_limits<int32_t>::max() / 8)
        return false;
    UConverter* cnv = fConverter.get();
    UErrorCode status = U_ZERO_ERROR;
    // Only this direction stops at a character it lacks; reading keeps substituting.
    ucnv_setFromUCallBack(cnv, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    if (U_FAILURE(status))
        return false;
    const auto* source = reinterpret_cast<const UChar*>(Text.data());
    QByteArray out(Text.size() * 4 + 8, Qt::Uninitialized);
    int32_t length = ucnv_fromUChars(cnv, out.data(), int32_t(out.size()), source, int32_t(Text.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) { // shifts between character sets take room of their own
        status = U_ZERO_ERROR;
        out.resize(length);
        length = ucnv_fromUChars(cnv, out.data(), int32_t(out.size()), source, int32_t(Text.size()), &status);
    }
    if (U_FAILURE(status))
        return false;
    out.truncate(length);
    Bytes = out;
    return true;
}

bool TCodePage::ConvertSplit(const QByteArray& Bytes, QString& Text)
{
    // Characters that the table knows are written directly; the rest, up to the next byte below
    // 0x80 (after which the converter is in its initial state again), goes through ICU. Windows-31j
    // has no shift states, so the pieces give what one conversion of the whole would.
    const TShiftJisTable& table = ShiftJisTable();
    const qsizetype n = Bytes.size();
    const auto* s = reinterpret_cast<const uchar*>(Bytes.constData());
    SizeTextBuffer(Text, n);
    char16_t* const w = reinterpret_cast<char16_t*>(Text.data());
    qsizetype out = 0;
    qsizetype i = 0;
    while (i < n) {
        const uchar b = s[i];
        if (b < 0x80) {
            // Bytes below 0x80 map to themselves (the table is not used otherwise).
#if defined(__SSE2__)
            if (HasAvx2()) {
                const qsizetype ascii = WidenAscii32(s + i, n - i, w + out, false);
                i += ascii;
                out += ascii;
            }
            // Sixteen at a time.
            while (i + 16 <= n) {
                const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
                const int high = _mm_movemask_epi8(chunk);
                // All sixteen are written; where a byte from 0x80 on stands, only the ASCII
                // before it counts and the rest is written over. Output never runs ahead of
                // input, so the sixteen fit.
                const __m128i zero = _mm_setzero_si128();
                _mm_storeu_si128(reinterpret_cast<__m128i*>(w + out), _mm_unpacklo_epi8(chunk, zero));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(w + out + 8), _mm_unpackhi_epi8(chunk, zero));
                if (high != 0) {
                    const int ascii = __builtin_ctz(unsigned(high));
                    i += ascii;
                    out += ascii;
                    break;
                }
                i += 16;
                out += 16;
            }
            if (i >= n || s[i] >= 0x80)
                continue;
#endif
            w[out++] = s[i];
            ++i;
            continue;
        }
        if (const char16_t unit = table.single[b]) {
            w[out++] = unit;
            ++i;
            continue;
        }
        if (i + 1 < n) {
            const uchar next = s[i + 1];
            if (const char16_t unit = table.pair[size_t(b) << 8 | next]) {
                w[out++] = unit;
                i += 2;
                continue;
            }
            if (next < 0x80 && !IsTrail932(next)) {
                if (const char16_t unit = table.leadAlone[b]) {
                    w[out++] = unit;
                    ++i;
                    continue;
                }
            }
        }
        qsizetype j = i + 1;
        while (j < n && s[j - 1] >= 0x80)
            ++j;
        // A piece yields at most one unit a byte; should one ever yield more, the whole
        // conversion takes over.
        UErrorCode status = U_ZERO_ERROR;
        const int32_t length = ToUChars(fConverter.get(), true, reinterpret_cast<UChar*>(w + out),
                                        int32_t(j - i), Bytes.constData() + i, int32_t(j - i), &status);
        if (U_FAILURE(status))
            return false;
        out += length;
        i = j;
    }
    if (out <= 0)
        return false;
    Text.truncate(out);
    return true;
}

void TCodePage::ConvertWhole(const QByteArray& Bytes, QString& text)
{
    const int32_t n = int32_t(Bytes.size());

    // One byte never yields more than one UTF-16 unit in these code pages; the retry covers a
    // converter that does better than that.
    SizeTextBuffer(text, n);
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = ToUChars(fConverter.get(), fCodePage == 932, reinterpret_cast<UChar*>(text.data()), n,
                              Bytes.constData(), n, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        SizeTextBuffer(text, length);
        status = U_ZERO_ERROR;
        length = ToUChars(fConverter.get(), fCodePage == 932, reinterpret_cast<UChar*>(text.data()), length,
                          Bytes.constData(), n, &status);
    }
    if (U_FAILURE(status))
        throw Exception(QStringLiteral("Conversion from code page %1 failed: %2")
                            .arg(fCodePage).arg(QString::fromLatin1(u_errorName(status))));
    if (length <= 0)
        throw Exception(QStringLiteral("Conversion from code page %1 yielded no text").arg(fCodePage));
    text.truncate(length);
}
