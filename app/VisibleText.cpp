#include "app/VisibleText.h"

namespace VisibleText {

namespace {

// "\x1b" for a control up to U+00FF, "\u202e" above: lower-case hexadecimal.
void AppendEscape(QString& out, char16_t c)
{
    static const char kHex[] = "0123456789abcdef";
    out += u'\\';
    if (c <= 0xFF) {
        out += u'x';
    } else {
        out += u'u';
        out += QLatin1Char(kHex[(c >> 12) & 0xF]);
        out += QLatin1Char(kHex[(c >> 8) & 0xF]);
    }
    out += QLatin1Char(kHex[(c >> 4) & 0xF]);
    out += QLatin1Char(kHex[c & 0xF]);
}

enum class TChange { Keep, Escape, Replace };

TChange ForTerminalChange(char16_t c, bool loneSurrogate)
{
    if (loneSurrogate)
        return TChange::Replace;
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || IsBidiControl(c))
        return TChange::Escape;
    return TChange::Keep;
}

TChange BidiChange(char16_t c, bool)
{
    return IsBidiControl(c) ? TChange::Escape : TChange::Keep;
}

QString Visible(const QString& text, TChange (*change)(char16_t, bool))
{
    QString out;
    bool changed = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        if (ch.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            if (changed) {
                out += ch;
                out += text.at(i + 1);
            }
            ++i;
            continue;
        }
        const TChange what = change(ch.unicode(), ch.isSurrogate());
        if (what != TChange::Keep && !changed) {
            changed = true; // the usual text has nothing to change and is not copied
            out.reserve(text.size() + 16);
            out += QStringView(text).left(i);
        }
        if (!changed)
            continue;
        if (what == TChange::Escape)
            AppendEscape(out, ch.unicode());
        else if (what == TChange::Replace)
            out += QChar(QChar::ReplacementCharacter);
        else
            out += ch;
    }
    return changed ? out : text;
}

} // namespace

bool IsBidiControl(char16_t c)
{
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

QString ForTerminal(const QString& text)
{
    return Visible(text, ForTerminalChange);
}

QString WithVisibleBidi(const QString& text)
{
    return Visible(text, BidiChange);
}

} // namespace VisibleText
