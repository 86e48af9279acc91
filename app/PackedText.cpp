#include "app/PackedText.h"

#include <cstring>
#include <utility>

namespace PackedText {

namespace {

bool HasLoneSurrogate(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        if (ch.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (ch.isSurrogate())
            return true;
    }
    return false;
}

bool IsLatin1(const QString& text)
{
    const char16_t* s = reinterpret_cast<const char16_t*>(text.constData());
    for (qsizetype i = 0, n = text.size(); i < n; ++i)
        if (s[i] > 0xFF)
            return false;
    return true;
}

quint64 Head(qsizetype size, TTextKind kind)
{
    return quint64(size) << 2 | kind;
}

// The size of text in UTF-8; text holds no lone surrogate.
qsizetype Utf8Size(const QString& text)
{
    const char16_t* s = reinterpret_cast<const char16_t*>(text.constData());
    qsizetype size = 0;
    for (qsizetype i = 0, n = text.size(); i < n; ++i) {
        const char16_t c = s[i];
        if (c < 0x80) {
            size += 1;
        } else if (c < 0x800) {
            size += 2;
        } else if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(s[i + 1])) {
            size += 4;
            ++i;
        } else {
            size += 3;
        }
    }
    return size;
}

// Whether text comes back whole from UTF-8: a lone surrogate has no UTF-8 form, and decoding
// drops a leading U+FEFF as a byte order mark.
bool MayBeUtf8(const QString& text)
{
    return !HasLoneSurrogate(text) && !text.startsWith(QChar(0xFEFF));
}

} // namespace

qsizetype PutSize(const QString& text)
{
    if (IsLatin1(text))
        return VarintSize(Head(text.size(), kLatin1)) + text.size();
    // As Encode() decides, without encoding: Put() encodes once.
    if (MayBeUtf8(text)) {
        const qsizetype utf8 = Utf8Size(text);
        if (utf8 <= text.size() * 2)
            return VarintSize(Head(utf8, kUtf8)) + utf8;
    }
    return VarintSize(Head(text.size() * 2, kUtf16)) + text.size() * 2;
}

char* Put(char* out, const QString& text)
{
    if (IsLatin1(text)) {
        out = PutVarint(out, Head(text.size(), kLatin1));
        const char16_t* s = reinterpret_cast<const char16_t*>(text.constData());
        for (qsizetype i = 0, n = text.size(); i < n; ++i)
            *out++ = char(s[i]);
        return out;
    }
    const TEncoded encoded = Encode(text);
    Q_ASSERT(VarintSize(Head(encoded.Bytes.size(), encoded.Kind)) + encoded.Bytes.size() == PutSize(text));
    out = PutVarint(out, Head(encoded.Bytes.size(), encoded.Kind));
    std::memcpy(out, encoded.Bytes.constData(), size_t(encoded.Bytes.size()));
    return out + encoded.Bytes.size();
}

QString Take(const char*& in)
{
    quint64 head = 0;
    in = GetVarint(in, head);
    const QString text = Decode(in, qsizetype(head >> 2), quint8(head & 3));
    in += head >> 2;
    return text;
}

void Skip(const char*& in)
{
    quint64 head = 0;
    in = GetVarint(in, head);
    in += head >> 2;
}

TEncoded Encode(const QString& text)
{
    if (IsLatin1(text))
        return {text.toLatin1(), kLatin1};
    if (MayBeUtf8(text)) {
        QByteArray utf8 = text.toUtf8();
        if (utf8.size() <= text.size() * 2) // Japanese takes three bytes a character in UTF-8
            return {std::move(utf8), kUtf8};
    }
    return {QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2), kUtf16};
}

QString Decode(const char* data, qsizetype size, quint8 kind)
{
    switch (kind) {
    case kLatin1: return QString::fromLatin1(data, size);
    case kUtf8: return QString::fromUtf8(data, size);
    default: {
        QString text(size / 2, Qt::Uninitialized);
        std::memcpy(text.data(), data, size_t(size));
        return text;
    }
    }
}

qsizetype VarintSize(quint64 value)
{
    qsizetype n = 1;
    while (value >= 0x80) {
        value >>= 7;
        ++n;
    }
    return n;
}

char* PutVarint(char* out, quint64 value)
{
    while (value >= 0x80) {
        *out++ = char(0x80 | (value & 0x7F));
        value >>= 7;
    }
    *out++ = char(value);
    return out;
}

const char* GetVarint(const char* in, quint64& value)
{
    value = 0;
    int shift = 0;
    for (;;) {
        const auto b = static_cast<unsigned char>(*in++);
        value |= quint64(b & 0x7F) << shift;
        if (!(b & 0x80))
            return in;
        shift += 7;
    }
}

namespace {

// Fields of "YYYY-MM-DDThh:mm:ss+hh:mm", each of the widths below.
struct TDateField {
    int Pos;
    int Digits;
    int Bits;
};
constexpr TDateField kDateFields[] = {
    {0, 4, 14}, {5, 2, 4}, {8, 2, 5}, {11, 2, 5}, {14, 2, 6}, {17, 2, 6}, {20, 2, 5}, {23, 2, 6},
};
constexpr char kDateShape[] = "0000-00-00T00:00:00+00:00";

} // namespace

bool PackDate(const QString& text, quint64& packed)
{
    if (text.size() != qsizetype(sizeof kDateShape - 1))
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        const char shape = kDateShape[i];
        if (shape == '0' ? !(c >= u'0' && c <= u'9') : shape == '+' ? c != u'+' && c != u'-' : c != char16_t(shape))
            return false;
    }
    packed = text.at(19) == u'-' ? 1 : 0;
    int shift = 1;
    for (const TDateField& field : kDateFields) {
        int value = 0;
        for (int k = 0; k < field.Digits; ++k)
            value = value * 10 + (text.at(field.Pos + k).unicode() - u'0');
        if (value >= (1 << field.Bits))
            return false;
        packed |= quint64(value) << shift;
        shift += field.Bits;
    }
    return true;
}

QString UnpackDate(quint64 packed)
{
    QString text = QString::fromLatin1(kDateShape);
    text[19] = packed & 1 ? u'-' : u'+';
    int shift = 1;
    for (const TDateField& field : kDateFields) {
        int value = int((packed >> shift) & ((quint64(1) << field.Bits) - 1));
        for (int k = field.Digits - 1; k >= 0; --k) {
            text[field.Pos + k] = QChar(char16_t(u'0' + value % 10));
            value /= 10;
        }
        shift += field.Bits;
    }
    return text;
}


} // namespace PackedText
