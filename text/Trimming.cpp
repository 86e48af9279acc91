/*
 * Strips every character up to U+0020 from both ends of text or bytes by moving two indices
 * inward, returning a view into the input; Trimmed and IsBlank build on the string form.
 */
#include "text/Trimming.h"

QStringView TrimmedView(QStringView text)
{
    qsizetype b = 0, e = text.size();
    while (b < e && text[b].unicode() <= 0x20)
        ++b;
    while (e > b && text[e - 1].unicode() <= 0x20)
        --e;
    return text.mid(b, e - b);
}

QByteArrayView TrimmedView(QByteArrayView bytes)
{
    qsizetype b = 0, e = bytes.size();
    while (b < e && uchar(bytes[b]) <= 0x20)
        ++b;
    while (e > b && uchar(bytes[e - 1]) <= 0x20)
        --e;
    return bytes.sliced(b, e - b);
}

QString Trimmed(const QString& text)
{
    const QStringView view = TrimmedView(text);
    // An unchanged size means nothing was trimmed, so the original string is returned instead of a
    // copy.
    return view.size() == text.size() ? text : view.toString();
}

bool IsBlank(QStringView text)
{
    return TrimmedView(text).isEmpty();
}
