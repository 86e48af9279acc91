#include "page/TPatternStarts.h"

#include "text/AsciiCase.h"
#include "text/CpuFeatures.h"

#include <QList>
#include <QStringView>

#include <algorithm>
#include <map>
#include <memory>
#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace {

// The classes the patterns use besides \s (IsPatternSpace): "." without dot-all stops at every
// line ending, CR, LF, VT, FF, NEL, LS and PS; caseless folds ASCII letters only.
bool IsLineEnd(char16_t c) { return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029; }
bool IsQuote(char16_t c) { return c == u'"' || c == u'\''; }

// Whether text holds word (given in lower case) at pos, ASCII letters in either case.
bool HasWord(QStringView text, qsizetype pos, QLatin1String word)
{
    if (pos < 0 || pos + word.size() > text.size())
        return false;
    for (qsizetype i = 0; i < word.size(); ++i) {
        if (AsciiLower(text[pos + i].unicode()) != char16_t(word[i].unicode()))
            return false;
    }
    return true;
}

// Moves pos over word; false (pos unchanged) when the word is not there.
bool Expect(QStringView text, qsizetype& pos, QLatin1String word)
{
    if (!HasWord(text, pos, word))
        return false;
    pos += word.size();
    return true;
}

// Moves pos over a run of \s; false when the run is shorter than min.
bool Spaces(QStringView text, qsizetype& pos, int min)
{
    const qsizetype start = pos;
    while (pos < text.size() && IsPatternSpace(text[pos].unicode()))
        ++pos;
    return pos - start >= min;
}

bool Quote(QStringView text, qsizetype& pos)
{
    if (pos >= text.size() || !IsQuote(text[pos].unicode()))
        return false;
    ++pos;
    return true;
}

// Index of the last p at or before from (from + 2 < text.size()) where the units p, p + 1 and
// p + 2 are a, b and c, each unit first ORed with the matching fold (0x20 lets an ASCII letter
// match in either case, 0 asks for the unit itself), or -1. Eight places at a time.
qsizetype LastTriple(QStringView text, qsizetype from, char16_t a, char16_t b, char16_t c,
                     char16_t foldB, char16_t foldC)
{
    const char16_t* s = reinterpret_cast<const char16_t*>(text.data());
    qsizetype i = from;
#if defined(__SSE2__)
    const __m128i va = _mm_set1_epi16(short(a));
    const __m128i vb = _mm_set1_epi16(short(b));
    const __m128i vc = _mm_set1_epi16(short(c));
    const __m128i fb = _mm_set1_epi16(short(foldB));
    const __m128i fc = _mm_set1_epi16(short(foldC));
    while (i >= 7) {
        const char16_t* base = s + i - 7;
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base));
        const __m128i y = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(base + 1)), fb);
        const __m128i z = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(base + 2)), fc);
        const int mask = _mm_movemask_epi8(_mm_and_si128(
            _mm_cmpeq_epi16(x, va), _mm_and_si128(_mm_cmpeq_epi16(y, vb), _mm_cmpeq_epi16(z, vc))));
        if (mask != 0)
            return i - 7 + (31 - __builtin_clz(unsigned(mask))) / 2;
        i -= 8;
    }
#endif
    for (; i >= 0; --i)
        if (s[i] == a && (s[i + 1] | foldB) == b && (s[i + 2] | foldC) == c)
            return i;
    return -1;
}

#if defined(__x86_64__) && defined(__SSE2__)
// NextOpener's loop sixteen units at a time: the index found, or -1 with i where it stopped
// (fewer than seventeen units left).
__attribute__((target("avx2"))) qsizetype NextOpenerWide(const char16_t* s, qsizetype n, qsizetype& i, char16_t second)
{
    const __m256i lt = _mm256_set1_epi16(u'<');
    const __m256i want = _mm256_set1_epi16(short(second));
    const __m256i bit = _mm256_set1_epi16(0x20);
    while (i + 17 <= n) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
        const __m256i b = _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i + 1)), bit);
        const unsigned mask = unsigned(_mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi16(a, lt), _mm256_cmpeq_epi16(b, want))));
        if (mask != 0)
            return i + __builtin_ctz(mask) / 2;
        i += 16;
    }
    return -1;
}
#endif

// Index of the first "<" at or after from whose next unit, with 0x20 set, is second (an ASCII
// letter in either case, or a character that 0x20 leaves alone), or -1. A filter only: callers
// check what they need at the index found. Eight units at a time.
qsizetype NextOpener(QStringView text, qsizetype from, char16_t second)
{
    const char16_t* s = reinterpret_cast<const char16_t*>(text.data());
    const qsizetype n = text.size();
    qsizetype i = std::max<qsizetype>(from, 0);
#if defined(__x86_64__) && defined(__SSE2__)
    if (HasAvx2()) {
        if (const qsizetype found = NextOpenerWide(s, n, i, second); found >= 0)
            return found;
    }
#endif
#if defined(__SSE2__)
    const __m128i lt = _mm_set1_epi16(u'<');
    const __m128i want = _mm_set1_epi16(short(second));
    const __m128i bit = _mm_set1_epi16(0x20);
    while (i + 9 <= n) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const __m128i b = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 1)), bit);
        const int mask = _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi16(a, lt), _mm_cmpeq_epi16(b, want)));
        if (mask != 0)
            return i + __builtin_ctz(unsigned(mask)) / 2;
        i += 8;
    }
#endif
    for (; i + 1 < n; ++i)
        if (s[i] == u'<' && (s[i + 1] | 0x20) == second)
            return i;
    return -1;
}

// A window from the scan position up to last, or none once the position has passed it.
TRegex::TBounds StartsUpTo(qsizetype last)
{
    return [last](qsizetype offset) {
        return offset <= last ? TRegex::TWindow{offset, last} : TRegex::TWindow{};
    };
}

// The lines of the text, cut at every line ending (CR LF gives an empty line between the two),
// each measured when first asked for and then kept: where it starts, where it ends (its line
// ending, or the text's end), and the last quote in it that has a ">" after it in the same line
// (-1 for none). A "quote, anything but a line ending, >" tail of the meta patterns can end at
// a ">" of the line only after such a quote. Only lines that hold a candidate tag are measured,
// each once, so the work stays linear however many candidates a page holds.
class TLines {
public:
    struct TLine {
        qsizetype start = 0;
        qsizetype end = 0;
        qsizetype closable = -1;
        qsizetype lastCharset = -2; // for the content-type pattern; -2 while not worked out
    };

    explicit TLines(const QString& text) : fText(text) {}

    // The line that holds pos; pos must not be a line ending.
    TLine& LineOf(qsizetype pos)
    {
        auto it = fLines.upper_bound(pos);
        if (it != fLines.begin()) {
            --it;
            if (pos < it->second.end)
                return it->second;
        }
        const QStringView text(fText);
        TLine line;
        line.start = pos;
        while (line.start > 0 && !IsLineEnd(text[line.start - 1].unicode()))
            --line.start;
        line.end = pos;
        while (line.end < text.size() && !IsLineEnd(text[line.end].unicode()))
            ++line.end;
        qsizetype gt = line.end - 1;
        while (gt >= line.start && text[gt] != u'>')
            --gt;
        qsizetype quote = gt - 1;
        while (quote >= line.start && !IsQuote(text[quote].unicode()))
            --quote;
        line.closable = quote >= line.start ? quote : -1;
        return fLines.emplace(line.start, line).first->second;
    }

private:
    QString fText;
    std::map<qsizetype, TLine> fLines; // by start
};

// Whether `(.+?)["'].*?\>` matches when its group starts at one of first..last, all of them on
// one line (first <= last): a closing quote must stand at first + 1 or later, with a ">" after
// it on the line.
bool ValueCloses(TLines& lines, QStringView text, qsizetype first, qsizetype last)
{
    if (last >= text.size() || IsLineEnd(text[last].unicode()))
        return false;
    return lines.LineOf(last).closable >= first + 1;
}

// The search for the next start of a meta pattern: every "<meta" from the offset on, tested
// exactly, until one matches. Each test costs the length of the tag's fixed part plus a lookup.
class TMetaStarts {
public:
    explicit TMetaStarts(const QString& text) : fText(text), fLines(std::make_shared<TLines>(text)) {}

    template <class Test> TRegex::TWindow Next(qsizetype offset, Test&& matchesAt) const
    {
        const QStringView text(fText);
        for (qsizetype s = NextOpener(text, offset, u'm'); s >= 0; s = NextOpener(text, s + 1, u'm')) {
            if (HasWord(text, s + 1, QLatin1String("meta")) && matchesAt(s))
                return {s, s};
        }
        return {};
    }

    QString fText;
    std::shared_ptr<TLines> fLines;
};

} // namespace

TRegex::TBounds TPatternStarts::Comment(const QString& Text)
{
    const QStringView text(Text);
    const qsizetype close = LastTriple(text, text.size() - 3, u'-', u'-', u'>', 0, 0); // the last "-->"
    return StartsUpTo(close < 0 ? -1 : close - 4);
}

TRegex::TBounds TPatternStarts::Title(const QString& Text)
{
    // The last end tag.
    const QLatin1String endTag("</title>");
    const QStringView text(Text);
    qsizetype close = text.size() - endTag.size();
    // Only a "</" followed by a t can begin one.
    if (close >= 0)
        close = LastTriple(text, close, u'<', u'/', u't', 0, 0x20);
    while (close >= 0 && !HasWord(text, close, endTag))
        close = LastTriple(text, close - 1, u'<', u'/', u't', 0, 0x20);
    return StartsUpTo(close < 0 ? -1 : close - 7);
}

TRegex::TBounds TPatternStarts::Link(const QString& Text)
{
    // The quote that ends the value comes before the match's ">", so before the text's last
    // ">"; the href comes at least six units before that quote, the "<a" two units before it.
    const QStringView text(Text);
    const qsizetype gt = text.lastIndexOf(u'>');
    qsizetype quote = gt - 1;
    while (quote >= 0 && !IsQuote(text[quote].unicode()))
        --quote;
    qsizetype eq = quote - 2; // the "=" of href=, with its quote at eq + 1 <= quote - 1
    for (; eq >= 4; --eq) {
        if (text[eq] == u'=' && IsQuote(text[eq + 1].unicode()) && HasWord(text, eq - 4, QLatin1String("href")))
            break;
    }
    return StartsUpTo(eq < 4 ? -1 : eq - 4 - 2);
}

TRegex::TBounds TPatternStarts::LineComment(const QString& Text)
{
    // The line last looked at, from the first opener seen in it: where it ends, and where its
    // last "-->" begins (-1 for none). Each line is measured once however many openers it holds.
    struct TLine {
        qsizetype from = 0;
        qsizetype end = -1;
        qsizetype lastClose = -1;
    };
    return [Text, line = TLine()](qsizetype Offset) mutable -> TRegex::TWindow {
        const QStringView text(Text);
        qsizetype from = Offset;
        for (;;) {
            qsizetype open = NextOpener(text, from, u'!');
            while (open >= 0 && !(open + 4 <= text.size() && text[open + 1] == u'!'
                                  && text[open + 2] == u'-' && text[open + 3] == u'-'))
                open = NextOpener(text, open + 1, u'!');
            if (open < 0)
                return {};
            if (open < line.from || open >= line.end) {
                qsizetype end = open + 4;
                while (end < text.size() && !IsLineEnd(text[end].unicode()))
                    ++end;
                const qsizetype close = text.sliced(open, end - open).lastIndexOf(u"-->");
                line = {open, end, close < 0 ? -1 : open + close};
            }
            if (line.lastClose >= open + 4)
                return {open, line.lastClose - 4};
            from = line.end + 1; // no comment starts anywhere else on this line
        }
    };
}

TRegex::TBounds TPatternStarts::MetaCharset(const QString& Text)
{
    const TMetaStarts starts(Text);
    return [starts](qsizetype Offset) {
        const QStringView text(starts.fText);
        TLines& lines = *starts.fLines;
        return starts.Next(Offset, [&](qsizetype s) {
            // \<meta\s+charset\s*\=\s*["'] has one way to match; the group starts after it.
            qsizetype pos = s + 5;
            if (!(Spaces(text, pos, 1) && Expect(text, pos, QLatin1String("charset")) && Spaces(text, pos, 0)
                  && Expect(text, pos, QLatin1String("=")) && Spaces(text, pos, 0) && Quote(text, pos)))
                return false;
            return ValueCloses(lines, text, pos, pos);
        });
    };
}

TRegex::TBounds TPatternStarts::MetaContentType(const QString& Text)
{
    // For every line, from the right: the last "charset" in it from which
    // \s*\=\s*(.+?)["'].*?\> matches (-1 for none), worked out when first asked for.
    const TMetaStarts starts(Text);
    return [starts](qsizetype Offset) {
        const QStringView text(starts.fText);
        TLines& lines = *starts.fLines;

        // \s*\=\s*(.+?)["'].*?\> from just after a "charset". The blanks after "=" may give
        // back the ones on the group's line (tabs and spaces, which "." matches), so the group
        // starts anywhere from just after the last line ending among them to the first
        // non-blank; the closing quote stands after the group's first unit.
        const auto valueAfter = [&](qsizetype h) {
            qsizetype pos = h + 7;
            if (!(Spaces(text, pos, 0) && Expect(text, pos, QLatin1String("="))))
                return false;
            qsizetype first = pos;
            while (pos < text.size() && IsPatternSpace(text[pos].unicode())) {
                if (IsLineEnd(text[pos].unicode()))
                    first = pos + 1;
                ++pos;
            }
            return ValueCloses(lines, text, first, pos);
        };
        const auto lastCharset = [&](qsizetype pos) {
            TLines::TLine& line = lines.LineOf(pos);
            if (line.lastCharset == -2) {
                const qsizetype start = line.start;
                const qsizetype end = line.end;
                qsizetype last = -1;
                for (qsizetype h = end - 7; h >= start; --h) {
                    if (HasWord(text, h, QLatin1String("charset")) && valueAfter(h)) {
                        last = h;
                        break;
                    }
                }
                lines.LineOf(pos).lastCharset = last; // valueAfter may have measured other lines
            }
            return lines.LineOf(pos).lastCharset;
        };

        return starts.Next(Offset, [&](qsizetype s) {
            qsizetype pos = s + 5;
            if (!(Spaces(text, pos, 1) && Expect(text, pos, QLatin1String("http-equiv")) && Spaces(text, pos, 0)
                  && Expect(text, pos, QLatin1String("=")) && Spaces(text, pos, 0) && Quote(text, pos)
                  && Expect(text, pos, QLatin1String("content-type")) && Quote(text, pos)
                  && Spaces(text, pos, 1) && Expect(text, pos, QLatin1String("content")) && Spaces(text, pos, 0)
                  && Expect(text, pos, QLatin1String("=")) && Spaces(text, pos, 0) && Quote(text, pos)))
                return false;
            // .*? then "charset": on this line, at pos or later.
            if (pos >= text.size() || IsLineEnd(text[pos].unicode()))
                return false;
            return lastCharset(pos) >= pos;
        });
    };
}
