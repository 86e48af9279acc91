#pragma once
// A decoder's output buffer, kept from page to page.
#include <QString>

// Makes text n units long (contents undefined) in its own buffer when that is large enough and
// not shared; otherwise in a new one, with room to spare for a slightly larger next page.
inline void SizeTextBuffer(QString& text, qsizetype n)
{
    if (text.isDetached() && text.capacity() >= n) {
        text.resize(n);
        return;
    }
    text = QString();
    text.reserve(n + n / 8);
    text.resize(n);
}
