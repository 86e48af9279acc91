#pragma once
// Texts kept compactly in byte arenas (the sitemap rows, the window's rows): Latin-1 where the
// text allows, else UTF-8 or UTF-16, whichever is shorter (UTF-16 for the rare text with a lone
// surrogate, which UTF-8 cannot carry); lengths as varints; a date of the form
// "YYYY-MM-DDThh:mm:ss+hh:mm" in 7 bytes.
#include <QByteArray>
#include <QString>

namespace PackedText {

enum TTextKind : quint8 { kLatin1 = 0, kUtf8 = 1, kUtf16 = 2 };
constexpr qsizetype kPackedDateSize = 7;

struct TEncoded {
    QByteArray Bytes;
    TTextKind Kind = kLatin1;
};

TEncoded Encode(const QString& text);
// The size Put() writes for text: its varint head and bytes.
qsizetype PutSize(const QString& text);
// Writes text as Encode() would pack it, its head first; returns the end. Latin-1 text goes
// straight in, with no encoded copy on the way.
char* Put(char* out, const QString& text);
// Reads a text written by Put(); `in` moves past it.
QString Take(const char*& in);
// Moves `in` past a text written by Put().
void Skip(const char*& in);
QString Decode(const char* data, qsizetype size, quint8 kind);

qsizetype VarintSize(quint64 value);
char* PutVarint(char* out, quint64 value);
const char* GetVarint(const char* in, quint64& value);

// A date of the form above as kPackedDateSize bytes' worth; false when the text is anything else
// or a field does not fit (the text is then kept as it is).
bool PackDate(const QString& text, quint64& packed);
QString UnpackDate(quint64 packed);

} // namespace PackedText
