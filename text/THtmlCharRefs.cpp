#include "text/THtmlCharRefs.h"

#include <algorithm>
#include <iterator>

namespace {

struct TNamedRef {
    const char* Name; // without the "&"; ends with ";" where the table has it
    char32_t First;
    char32_t Second; // 0 when the name stands for one code point
};

// Sorted by bytes: a name comes right before its longer extensions.
constexpr TNamedRef kNamedRefs[] = {
#include "text/THtmlNamedRefs.inc"
};

// What a numeric reference's code point 0x80-0x9F becomes: the Windows-1252 reading, which is
// what pages that write them mean. The five holes of that code page stay as they are.
constexpr char16_t kWindows1252[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kBeyondUnicode = 0x110000; // digit runs saturate here instead of wrapping

bool IsAsciiAlnum(char16_t c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

int DigitValue(char16_t c, bool hex)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (hex && c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (hex && c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

char32_t NumericCodePoint(char32_t value)
{
    if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return kReplacement;
    if (value >= 0x80 && value <= 0x9F)
        return kWindows1252[value - 0x80];
    return value;
}

// The longest name the text at `from` starts with, and its length; nullptr when none. The range
// of names that agree with the characters read so far narrows one character at a time, and a
// name that ends exactly there is the first of that range. No name is longer than 32
// characters, so this reads a bounded stretch.
const TNamedRef* LongestName(const QChar* text, qsizetype from, qsizetype size, qsizetype& length)
{
    const TNamedRef* lo = std::begin(kNamedRefs);
    const TNamedRef* hi = std::end(kNamedRefs);
    const TNamedRef* best = nullptr;
    for (qsizetype k = 0; from + k < size; ++k) {
        const char16_t c = text[from + k].unicode();
        if (!IsAsciiAlnum(c) && c != u';')
            break;
        const char ch = char(c);
        lo = std::lower_bound(lo, hi, ch, [k](const TNamedRef& r, char v) { return r.Name[k] < v; });
        hi = std::upper_bound(lo, hi, ch, [k](char v, const TNamedRef& r) { return v < r.Name[k]; });
        if (lo == hi)
            break;
        if (lo->Name[k + 1] == '\0') {
            best = lo;
            length = k + 1;
        }
        if (c == u';') // no name goes on after its ";"
            break;
    }
    return best;
}

QChar* Put(QChar* out, char32_t cp)
{
    if (QChar::requiresSurrogates(cp)) {
        *out++ = QChar(QChar::highSurrogate(cp));
        *out++ = QChar(QChar::lowSurrogate(cp));
    } else {
        *out++ = QChar(char16_t(cp));
    }
    return out;
}

} // namespace

int NamedCharRefCount()
{
    return int(std::size(kNamedRefs));
}

QString DecodeCharRefs(const QString& text)
{
    qsizetype amp = text.indexOf(u'&');
    if (amp < 0)
        return text;

    const QChar* src = text.constData();
    const qsizetype size = text.size();
    // Made on the first reference that decodes; a reference never takes fewer UTF-16 units than
    // it decodes to, so the result fits in the text's size.
    QString result;
    QChar* out = nullptr;
    qsizetype copied = 0; // the text before this is in the result
    auto replace = [&](qsizetype begin, qsizetype end, char32_t first, char32_t second) {
        if (!out) {
            result = QString(size, Qt::Uninitialized);
            out = result.data();
        }
        out = std::copy(src + copied, src + begin, out);
        out = Put(out, first);
        if (second)
            out = Put(out, second);
        copied = end;
    };

    while (amp >= 0) {
        qsizetype next = amp + 1; // what is not decoded stays as written
        if (next < size && src[next] == u'#') {
            qsizetype p = next + 1;
            const bool hex = p < size && (src[p] == u'x' || src[p] == u'X');
            if (hex)
                ++p;
            const qsizetype digits = p;
            char32_t value = 0;
            for (int d; p < size && (d = DigitValue(src[p].unicode(), hex)) >= 0; ++p)
                value = std::min<char32_t>(value * (hex ? 16 : 10) + char32_t(d), kBeyondUnicode);
            if (p > digits) {
                if (p < size && src[p] == u';')
                    ++p;
                replace(amp, p, NumericCodePoint(value), 0);
                next = p;
            }
        } else {
            qsizetype length = 0;
            if (const TNamedRef* ref = LongestName(src, next, size, length)) {
                const qsizetype end = next + length;
                // Inside an attribute a legacy name running on into "=" or an alphanumeric is
                // part of the value (a query parameter, usually), not a reference.
                const bool runsOn = ref->Name[length - 1] != ';' && end < size
                                    && (src[end] == u'=' || IsAsciiAlnum(src[end].unicode()));
                if (!runsOn) {
                    replace(amp, end, ref->First, ref->Second);
                    next = end;
                }
            }
        }
        amp = text.indexOf(u'&', next);
    }

    if (!out)
        return text;
    out = std::copy(src + copied, src + size, out);
    result.truncate(out - result.constData());
    return result;
}
