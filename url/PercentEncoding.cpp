/*
 * Writes bytes as upper-case "%XX" triples into a QString or a QByteArray, and every other
 * function here builds on AppendByte. Bytes are escaped except for ASCII letters, digits and a set
 * the caller keeps, or code points are turned into their escaped UTF-8 bytes. IriToUri walks
 * UTF-16 text, keeping printable ASCII and escaping everything else through AppendUtf8.
 */
#include "url/PercentEncoding.h"

#include <cstring>

namespace PercentEncoding {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

} // namespace

void AppendByte(QString& out, uchar byte)
{
    // The high nibble picks the first digit and the low nibble the second, so byte 0xE3 becomes
    // "%E3".
    const char16_t triple[3] = {u'%', char16_t(kHex[byte >> 4]), char16_t(kHex[byte & 0xF])};
    out.append(reinterpret_cast<const QChar*>(triple), 3);
}

void AppendByte(QByteArray& out, uchar byte)
{
    const char triple[3] = {'%', kHex[byte >> 4], kHex[byte & 0xF]};
    out.append(triple, 3);
}

void AppendBytes(QString& out, QByteArrayView bytes)
{
    for (const char byte : bytes)
        AppendByte(out, uchar(byte));
}

QString EncodedExcept(QByteArrayView bytes, const char* keep)
{
    QString out;
    for (const char byte : bytes) {
        const auto b = uchar(byte);
        const bool plain = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9')
                           || (b != 0 && std::strchr(keep, b) != nullptr);
        if (plain)
            out += QLatin1Char(char(b));
        else
            AppendByte(out, b);
    }
    return out;
}

void AppendUtf8(QString& out, char32_t c)
{
    // Each branch writes a lead byte carrying the length marker, then 6-bit continuation bytes.
    // For example, U+00E9 is below 0x800, so it gives 0xC0|3 = 0xC3 and 0x80|0x29 = 0xA9, which is
    // written as "%C3%A9".
    if (c < 0x80) {
        AppendByte(out, uchar(c));
    } else if (c < 0x800) {
        AppendByte(out, uchar(0xC0 | (c >> 6)));
        AppendByte(out, uchar(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        AppendByte(out, uchar(0xE0 | (c >> 12)));
        AppendByte(out, uchar(0x80 | ((c >> 6) & 0x3F)));
        AppendByte(out, uchar(0x80 | (c & 0x3F)));
    } else {
        AppendByte(out, uchar(0xF0 | (c >> 18)));
        AppendByte(out, uchar(0x80 | ((c >> 12) & 0x3F)));
        AppendByte(out, uchar(0x80 | ((c >> 6) & 0x3F)));
        AppendByte(out, uchar(0x80 | (c & 0x3F)));
    }
}

QByteArray IriToUri(const QString& iri)
{
    QByteArray out;
    out.reserve(iri.size());
    const char16_t* s = reinterpret_cast<const char16_t*>(iri.constData());
    const qsizetype n = iri.size();
    QString encoded;
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = s[i];
        // Printable ASCII other than space passes through unchanged. Space, controls, DEL and
        // every non-ASCII unit go on to be escaped as UTF-8.
        if (c > 0x20 && c < 0x7F) {
            out.append(char(c));
            continue;
        }
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(s[i + 1]))
            c = QChar::surrogateToUcs4(char16_t(c), s[++i]);
        else if (QChar::isSurrogate(c))
            c = QChar::ReplacementCharacter;
        encoded.clear();
        AppendUtf8(encoded, c);
        // The escaped text is pure ASCII, so toLatin1 copies it into the byte array unchanged.
        out.append(encoded.toLatin1());
    }
    return out;
}

} // namespace PercentEncoding
