#pragma once
// Letter case over ASCII only: URLs, header names, tag and attribute names never fold other
// scripts (no "ſ" = "s", no Kelvin sign = "K").
#include <QByteArrayView>
#include <QLatin1String>
#include <QString>
#include <QStringView>

inline char16_t AsciiLower(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? char16_t(c + (u'a' - u'A')) : c;
}

inline char16_t AsciiUpper(char16_t c)
{
    return (c >= u'a' && c <= u'z') ? char16_t(c - (u'a' - u'A')) : c;
}

// \s of the page patterns: HT, LF, VT, FF, CR and space (no Unicode spaces).
inline bool IsPatternSpace(char16_t c)
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x20;
}

// text with A-Z lower-cased; shares text when there is nothing to change.
QString AsciiLowered(const QString& text);
// text with a-z upper-cased; shares text when there is nothing to change.
QString AsciiUppered(const QString& text);

// Whether a and b are equal once ASCII letters are folded.
bool EqualsAsciiCaseless(QStringView a, QStringView b);
bool EqualsAsciiCaseless(QStringView a, QLatin1String b);
// The same over bytes (header names, robots.txt keys); bytes from 0x80 up match only themselves.
bool EqualsAsciiCaseless(QByteArrayView a, QByteArrayView b);
