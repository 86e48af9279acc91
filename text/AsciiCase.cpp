/*
 * Changes letter case through AsciiLower and AsciiUpper, and compares text without regard to case
 * by passing each unit of both sides through AsciiLower. Folded returns the input itself when its
 * Fold changes no unit; otherwise it copies the string and folds from the first changed unit on.
 * The equality overloads take UTF-16 views, a UTF-16 view against Latin-1, or byte views, and each
 * gives false on a length mismatch.
 */
#include "text/AsciiCase.h"

namespace {

template <char16_t (*Fold)(char16_t)> QString Folded(const QString& text)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n && Fold(text[i].unicode()) == text[i].unicode())
        ++i;
    if (i == n)
        return text;
    QString out = text;
    char16_t* w = reinterpret_cast<char16_t*>(out.data());
    for (; i < n; ++i)
        w[i] = Fold(w[i]);
    return out;
}

} // namespace

QString AsciiLowered(const QString& text)
{
    return Folded<AsciiLower>(text);
}

QString AsciiUppered(const QString& text)
{
    return Folded<AsciiUpper>(text);
}

bool EqualsAsciiCaseless(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i].unicode()) != AsciiLower(b[i].unicode()))
            return false;
    return true;
}

bool EqualsAsciiCaseless(QStringView a, QLatin1String b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i].unicode()) != AsciiLower(char16_t(uchar(b[i].toLatin1()))))
            return false;
    return true;
}

bool EqualsAsciiCaseless(QByteArrayView a, QByteArrayView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (AsciiLower(char16_t(uchar(a[i]))) != AsciiLower(char16_t(uchar(b[i]))))
            return false;
    return true;
}
