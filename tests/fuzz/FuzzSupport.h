#pragma once
// Shared by the fuzz targets: turning the fuzzer's bytes into texts, and checking properties.
//
// A text is the bytes read as UTF-8 (ill-formed sequences become U+FFFD), or, when its first
// byte is 0xFE, the bytes after it read as UTF-16LE code units, so that lone surrogates and NUL
// reach the code too. Targets that take several texts split the input at every 0xFF byte, a byte
// that never occurs in UTF-8.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QtEndian>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace fuzz {

// Printable form of a text for failure messages: ASCII as it is, every other unit as \uXXXX.
inline QByteArray Show(const QString& text)
{
    QByteArray out = "\"";
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x20 && u < 0x7F && u != u'\\' && u != u'"')
            out += char(u);
        else
            out += "\\u" + QByteArray::number(u, 16).rightJustified(4, '0');
    }
    return out + "\"";
}

[[noreturn]] inline void Fail(const char* file, int line, const char* what, const QByteArray& context)
{
    std::fprintf(stderr, "%s:%d: property violated: %s\n", file, line, what);
    if (!context.isEmpty())
        std::fprintf(stderr, "  %s\n", context.constData());
    std::fflush(stderr);
    std::abort();
}

inline QString Text(const uint8_t* data, size_t size)
{
    if (size > 0 && data[0] == 0xFE) {
        const size_t units = (size - 1) / 2;
        QString text(qsizetype(units), Qt::Uninitialized);
        for (size_t i = 0; i < units; ++i)
            text[qsizetype(i)] = QChar(char16_t(qFromLittleEndian<quint16>(data + 1 + 2 * i)));
        return text;
    }
    return QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
}

// The input cut at every 0xFF byte into at least `count` texts (missing ones are empty).
inline QList<QString> Texts(const uint8_t* data, size_t size, int count)
{
    QList<QString> texts;
    size_t start = 0;
    for (size_t i = 0; i <= size; ++i) {
        if (i == size || data[i] == 0xFF) {
            texts.append(Text(data + start, i - start));
            start = i + 1;
        }
    }
    while (texts.size() < count)
        texts.append(QString());
    return texts;
}

} // namespace fuzz

// Aborts with the condition's text (and an optional description of the input) when cond is false.
#define FUZZ_CHECK(cond, ...)                                                                      \
    do {                                                                                           \
        if (!(cond))                                                                               \
            ::fuzz::Fail(__FILE__, __LINE__, #cond, QByteArray(__VA_ARGS__));                      \
    } while (0)
