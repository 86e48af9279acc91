#pragma once
// Percent-encoding, the one place that writes and reads "%XX" for the crawl: hex digits, a byte
// or a character's UTF-8 bytes in percent form, and an IRI made a URI for the wire.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace PercentEncoding {

inline bool IsHexDigit(char16_t c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// The value of a hex digit; -1 for anything else.
inline int HexValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// "%XX", upper-case hex.
void AppendByte(QString& out, uchar byte);
void AppendByte(QByteArray& out, uchar byte);
// Every byte as "%XX".
void AppendBytes(QString& out, QByteArrayView bytes);
// ASCII letters, digits and the bytes of keep as they are, every other byte as "%XX".
QString EncodedExcept(QByteArrayView bytes, const char* keep);
// The character's UTF-8 bytes, each as "%XX".
void AppendUtf8(QString& out, char32_t c);

// The text as curl takes it: blanks, controls and non-ASCII characters as their UTF-8 bytes in
// percent form (a lone surrogate as U+FFFD's), everything else as written. On a row's text this
// is exactly the IRI-to-URI mapping, which changes no identity.
QByteArray IriToUri(const QString& iri);

} // namespace PercentEncoding
