#include "url/TUrlNormal.h"

#include "text/TCodePage.h"
#include "url/PercentEncoding.h"

#include <QByteArray>

#include <array>

namespace {

using PercentEncoding::AppendByte;
using PercentEncoding::AppendUtf8;
using PercentEncoding::HexValue;
using PercentEncoding::IsHexDigit;

// ASCII characters that an IRI holds nowhere outside its authority, besides blanks and controls.
// "[" and "]" are allowed in a host only (and the sitemap writer escapes them everywhere else).
constexpr bool IsExcludedAscii(char16_t c)
{
    switch (c) {
    case u'"': case u'<': case u'>': case u'\\': case u'^': case u'`': case u'{': case u'|':
    case u'}': case u'[': case u']':
        return true;
    default:
        return c <= 0x20 || c == 0x7F;
    }
}

// Non-ASCII characters that are escaped as UTF-8 whatever the page's encoding: C1 controls and
// the two noncharacters the sitemap writer escapes.
bool IsExcludedWide(char32_t c)
{
    return c <= 0x9F || c == 0xFFFE || c == 0xFFFF;
}

bool IsUnreserved(uchar b)
{
    return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-'
        || b == '.' || b == '_' || b == '~';
}

// Where the path begins: after "scheme://authority", or 0 for a text without one; hasAuthority
// says which.
qsizetype PathStart(const QString& url, bool& hasAuthority)
{
    const char16_t* s = reinterpret_cast<const char16_t*>(url.constData());
    const qsizetype n = url.size();
    hasAuthority = false;
    qsizetype i = 0;
    while (i < n && s[i] != u':' && s[i] != u'/' && s[i] != u'?' && s[i] != u'#')
        ++i;
    if (i == 0 || i + 2 >= n || s[i] != u':' || s[i + 1] != u'/' || s[i + 2] != u'/')
        return 0;
    hasAuthority = true;
    for (i += 3; i < n && s[i] != u'/' && s[i] != u'?' && s[i] != u'#'; ++i) {
    }
    return i;
}

bool IsSegmentEnd(const char16_t* s, qsizetype i, qsizetype n)
{
    return i >= n || s[i] == u'/' || s[i] == u'?' || s[i] == u'#';
}

// What the one-pass check makes of each ASCII character: nothing, an escape, a look around.
enum : uchar { kPlainChar, kExcludedChar, kSpecialChar };
constexpr auto kAsciiKinds = [] {
    std::array<uchar, 0x80> kinds{};
    for (char16_t c = 0; c < 0x80; ++c)
        kinds[c] = IsExcludedAscii(c) ? kExcludedChar : kPlainChar;
    for (char16_t c : {u'%', u'#', u'?', u'.', u'/'})
        kinds[c] = kSpecialChar;
    return kinds;
}();

// Whether the text from the path on is a row's text already: plain ASCII with no dot segment,
// no character to escape and no stray "%". The common case, checked in one pass.
bool IsAlreadyRowText(const QString& url, qsizetype from, bool hasAuthority)
{
    const char16_t* s = reinterpret_cast<const char16_t*>(url.constData());
    const qsizetype n = url.size();
    if (hasAuthority && (from == n || s[from] == u'?' || s[from] == u'#'))
        return false; // an empty path is "/"
    bool inPath = true;
    bool inFragment = false;
    bool segmentStart = true;
    for (qsizetype i = from; i < n; ++i) {
        const char16_t c = s[i];
        if (c >= 0x80)
            return false;
        const uchar kind = kAsciiKinds[c];
        if (kind == kPlainChar) {
            segmentStart = false;
            continue;
        }
        if (kind == kExcludedChar)
            return false;
        if (c == u'%') {
            if (i + 2 >= n || !IsHexDigit(s[i + 1]) || !IsHexDigit(s[i + 2]))
                return false;
        } else if (c == u'#') {
            if (inFragment)
                return false;
            inFragment = true;
            inPath = false;
        } else if (c == u'?') {
            inPath = false;
        } else if (inPath && segmentStart && c == u'.') {
            if (IsSegmentEnd(s, i + 1, n) || (s[i + 1] == u'.' && IsSegmentEnd(s, i + 2, n)))
                return false;
        }
        segmentStart = c == u'/';
    }
    return true;
}

// The code point at s[i] (a pair read as one, i moved to its second unit); a lone surrogate is
// U+FFFD.
char32_t CodePointAt(const char16_t* s, qsizetype& i, qsizetype n)
{
    const char16_t c = s[i];
    if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(s[i + 1]))
        return QChar::surrogateToUcs4(c, s[++i]);
    if (QChar::isSurrogate(c))
        return QChar::ReplacementCharacter;
    return c;
}

// A valid UTF-8 sequence escaped from s[i] on (a lead byte from 0xC2 on): its code point and the
// units it takes; 0 units when there is none.
qsizetype DecodeEscapedUtf8(const char16_t* s, qsizetype i, qsizetype n, char32_t& c)
{
    auto byteAt = [&](qsizetype k) -> int {
        if (k + 2 >= n || s[k] != u'%')
            return -1;
        const int hi = HexValue(s[k + 1]);
        const int lo = HexValue(s[k + 2]);
        return hi < 0 || lo < 0 ? -1 : hi << 4 | lo;
    };
    const int lead = byteAt(i);
    int length = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        c = char32_t(lead & 0x1F);
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        c = char32_t(lead & 0x0F);
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        c = char32_t(lead & 0x07);
    } else {
        return 0;
    }
    for (int k = 1; k < length; ++k) {
        const int b = byteAt(i + 3 * k);
        if (b < 0x80 || b > 0xBF)
            return 0;
        // No overlong form, no surrogate, nothing above U+10FFFF.
        if (k == 1
            && ((lead == 0xE0 && b < 0xA0) || (lead == 0xED && b > 0x9F) || (lead == 0xF0 && b < 0x90)
                || (lead == 0xF4 && b > 0x8F)))
            return 0;
        c = c << 6 | char32_t(b & 0x3F);
    }
    return 3 * length;
}

} // namespace

TUrlNormal::TUrlNormal() = default;
TUrlNormal::~TUrlNormal() = default;

TCodePage* TUrlNormal::CodePage(int codePage)
{
    if (codePage == kUtf8)
        return nullptr;
    std::unique_ptr<TCodePage>& slot = fCodePages[codePage];
    if (!slot)
        slot = std::make_unique<TCodePage>(codePage);
    return slot.get();
}

QString TUrlNormal::RowText(const QString& url, int queryCodePage)
{
    bool hasAuthority = false;
    const qsizetype from = PathStart(url, hasAuthority);
    if (IsAlreadyRowText(url, from, hasAuthority))
        return url;
    return Normalized(url, CodePage(queryCodePage));
}

QString TUrlNormal::RowText(const QString& url)
{
    bool hasAuthority = false;
    const qsizetype from = PathStart(url, hasAuthority);
    if (IsAlreadyRowText(url, from, hasAuthority))
        return url;
    return Normalized(url, nullptr);
}

QString TUrlNormal::RemoveDotSegments(QStringView path)
{
    QString out;
    out.reserve(path.size());
    QStringView in = path;
    auto dropLastSegment = [&out] { out.truncate(std::max<qsizetype>(0, out.lastIndexOf(u'/'))); };
    while (!in.isEmpty()) {
        if (in.startsWith(u"../")) {
            in = in.sliced(3);
        } else if (in.startsWith(u"./")) {
            in = in.sliced(2);
        } else if (in.startsWith(u"/./")) {
            in = in.sliced(2);
        } else if (in == u"/.") {
            in = u"/";
        } else if (in.startsWith(u"/../")) {
            in = in.sliced(3);
            dropLastSegment();
        } else if (in == u"/..") {
            in = u"/";
            dropLastSegment();
        } else if (in == u"." || in == u"..") {
            in = QStringView();
        } else {
            qsizetype end = in.indexOf(u'/', 1);
            if (end < 0)
                end = in.size();
            out += in.first(end);
            in = in.sliced(end);
        }
    }
    return out;
}

QString TUrlNormal::Normalized(const QString& url, TCodePage* queryCodePage)
{
    bool hasAuthority = false;
    const qsizetype pathStart = PathStart(url, hasAuthority);
    const QStringView whole(url);
    qsizetype pathEnd = pathStart;
    while (pathEnd < url.size() && url[pathEnd] != u'?' && url[pathEnd] != u'#')
        ++pathEnd;
    QString path = RemoveDotSegments(whole.sliced(pathStart, pathEnd - pathStart));
    if (path.isEmpty() && hasAuthority)
        path = QStringLiteral("/"); // what is requested for it

    QString out;
    out.reserve(url.size() + 16);
    out += whole.first(pathStart);
    const QStringView rest = whole.sliced(pathEnd);
    // The path, then the query and the fragment, each with its leading "?" or "#".
    const char16_t* s = reinterpret_cast<const char16_t*>(path.constData());
    qsizetype n = path.size();
    enum { Path, Query, Fragment } part = Path;
    for (int round = 0; round < 2; ++round) {
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t c = s[i];
            if (round == 1 && c == u'#' && part != Fragment) {
                part = Fragment;
                out += c;
                continue;
            }
            if (round == 1 && c == u'?' && i == 0 && part == Path) {
                part = Query;
                out += c;
                continue;
            }
            if (c < 0x80) {
                if (IsExcludedAscii(c) || (c == u'#' && part == Fragment))
                    AppendByte(out, uchar(c));
                else if (c == u'%' && (i + 2 >= n || !IsHexDigit(s[i + 1]) || !IsHexDigit(s[i + 2])))
                    out += u"%25";
                else
                    out += QChar(c);
                continue;
            }
            const qsizetype first = i;
            const char32_t cp = CodePointAt(s, i, n);
            if (IsExcludedWide(cp) || (QChar::isSurrogate(s[first]) && i == first)) {
                AppendUtf8(out, cp); // a lone surrogate as U+FFFD
            } else if (part == Query && queryCodePage) {
                // A run of such characters goes through the code page at once: a stateful
                // encoding shifts in and out once for it.
                qsizetype end = i + 1;
                while (end < n && s[end] >= 0x80) {
                    qsizetype k = end;
                    const char32_t next = CodePointAt(s, k, n);
                    if (IsExcludedWide(next) || (QChar::isSurrogate(s[end]) && k == end))
                        break;
                    end = k + 1;
                }
                AppendLegacy(out, QStringView(s + first, end - first), *queryCodePage);
                i = end - 1;
            } else {
                out.append(QStringView(s + first, i - first + 1));
            }
        }
        s = reinterpret_cast<const char16_t*>(rest.data());
        n = rest.size();
    }
    return out;
}

void TUrlNormal::AppendLegacy(QString& out, QStringView run, TCodePage& codePage)
{
    // Characters the code page has go out as its bytes, each escaped; one it lacks as "&#N;"
    // escaped the way browsers write it ("%26%23" N "%3B").
    QByteArray bytes;
    qsizetype mapped = 0; // the start of the run still to be converted
    auto flush = [&](qsizetype end) {
        if (end <= mapped)
            return;
        if (codePage.FromUnicode(run.sliced(mapped, end - mapped), bytes)) {
            for (char b : bytes)
                AppendByte(out, uchar(b));
        } else {
            // Each character converted alone but not all together: cannot happen with these
            // code pages; UTF-8 at least keeps the characters.
            const QByteArray utf8 = run.sliced(mapped, end - mapped).toUtf8();
            for (char b : utf8)
                AppendByte(out, uchar(b));
        }
        mapped = end;
    };
    const char16_t* s = reinterpret_cast<const char16_t*>(run.data());
    const qsizetype n = run.size();
    for (qsizetype i = 0; i < n; ++i) {
        const qsizetype first = i;
        const char32_t c = CodePointAt(s, i, n);
        if (codePage.FromUnicode(run.sliced(first, i - first + 1), bytes))
            continue;
        flush(first);
        out += u"%26%23";
        out += QString::number(uint(c));
        out += u"%3B";
        mapped = i + 1;
    }
    flush(n);
}

QString TUrlNormal::SameFormText(const QString& url)
{
    const qsizetype firstEscape = url.indexOf(u'%');
    if (firstEscape < 0)
        return url;
    const char16_t* s = reinterpret_cast<const char16_t*>(url.constData());
    const qsizetype n = url.size();
    QString out;
    out.reserve(n);
    out += QStringView(url).first(firstEscape);
    for (qsizetype i = firstEscape; i < n; ++i) {
        if (s[i] != u'%' || i + 2 >= n || !IsHexDigit(s[i + 1]) || !IsHexDigit(s[i + 2])) {
            out += QChar(s[i]);
            continue;
        }
        const uchar b = uchar(HexValue(s[i + 1]) << 4 | HexValue(s[i + 2]));
        char32_t c = 0;
        if (IsUnreserved(b)) {
            out += QChar(b);
            i += 2;
        } else if (const qsizetype units = b >= 0x80 ? DecodeEscapedUtf8(s, i, n, c) : 0) {
            out += QString::fromUcs4(&c, 1);
            i += units - 1;
        } else {
            AppendByte(out, b);
            i += 2;
        }
    }
    return out;
}

QString TUrlNormal::MaskPassword(const QString& url)
{
    // Every row's URLs pass here: one walk over the scheme and the authority, no searches.
    const char16_t* s = reinterpret_cast<const char16_t*>(url.constData());
    const qsizetype n = url.size();
    qsizetype start = -1;
    for (qsizetype i = 0; i + 2 < n; ++i) {
        if (s[i] == u':' && s[i + 1] == u'/' && s[i + 2] == u'/') {
            start = i + 3;
            break;
        }
    }
    if (start < 0)
        return url;
    // The user information ends at the authority's last "@"; its password after its first ":".
    qsizetype at = -1;
    qsizetype colon = -1;
    for (qsizetype i = start; i < n && s[i] != u'/' && s[i] != u'?' && s[i] != u'#'; ++i) {
        if (s[i] == u'@')
            at = i;
        else if (s[i] == u':' && colon < 0)
            colon = i;
    }
    if (at < 0 || colon < 0 || colon + 1 >= at)
        return url;
    return url.left(colon + 1) + QStringLiteral("****") + url.mid(at);
}
