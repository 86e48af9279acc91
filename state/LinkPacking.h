#pragma once
// A page's links as the state keeps them. Links of one page share most of their text with the
// link before them (the site's root, the folder), so each is kept as the length of the text it
// shares with the one before it and the rest, in UTF-8: about an eighth of the same list as UTF-16
// strings, and the rows of a page with hundreds of links fit SQLite's pages without overflow.
// The rest of a link goes as UTF-16 when it holds a surrogate, which UTF-8 cannot carry alone, or
// opens with U+FEFF, which decoding UTF-8 drops, so every list comes back exactly as it was given.
#include <QByteArray>
#include <QStringList>

QByteArray PackLinks(const QStringList& links);
// A list cut short gives the links before the cut.
QStringList UnpackLinks(const QByteArray& bytes);
