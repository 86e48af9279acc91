/*
 * Packs a list of strings as a count followed, for each string, by the length it shares with the
 * previous string and then its remaining text. Every number is a little-endian base-128 varint.
 * The length of the remaining text carries a low bit: 0 for one byte per unit (ASCII or UTF-8), 1
 * for UTF-16LE pairs. UnpackLinks walks the same layout, rebuilding each string from the start of
 * the one it just produced.
 */
#include "state/LinkPacking.h"

#include <algorithm>

namespace {

void PutNumber(QByteArray& out, quint64 n)
{
    // Seven bits per byte, lowest first, with the high bit marking that more bytes follow. For
    // example, 300 is written as 0xAC 0x02.
    while (n >= 0x80) {
        out.append(char((n & 0x7F) | 0x80));
        n >>= 7;
    }
    out.append(char(n));
}

bool TakeNumber(const QByteArray& in, qsizetype& at, quint64& n)
{
    n = 0;
    // Gives false if the bytes run out mid-number, or after ten bytes without an end, where shift
    // would reach 64.
    for (int shift = 0; at < in.size() && shift < 64; shift += 7) {
        const auto byte = quint8(in[at++]);
        n |= quint64(byte & 0x7F) << shift;
        if (!(byte & 0x80))
            return true;
    }
    return false;
}

} // namespace

QByteArray PackLinks(const QStringList& links)
{
    QByteArray out;
    // Mostly ASCII: the rests are written straight into one buffer of about their size.
    qsizetype estimate = 10;
    for (const QString& link : links)
        estimate += link.size() / 2 + 4;
    out.reserve(estimate);
    PutNumber(out, quint64(links.size()));
    QStringView previous;
    for (const QString& link : links) {
        const QStringView text(link);
        qsizetype shared = std::mismatch(text.begin(), text.begin() + std::min(text.size(), previous.size()),
                                         previous.begin())
                               .first
            - text.begin();
        // Never between the two halves of a pair.
        if (shared > 0 && text[shared - 1].isHighSurrogate())
            --shared;
        const QStringView rest = text.mid(shared);
        previous = text;
        PutNumber(out, quint64(shared));
        const char16_t* const begin = rest.utf16();
        const char16_t* const end = begin + rest.size();
        const char16_t* const nonAscii = std::find_if(begin, end, [](char16_t c) { return c >= 0x80; });
        if (nonAscii == end) {
            // ASCII is its own UTF-8, so this shorter path uses the same low bit 0 and is read
            // back by fromUtf8.
            PutNumber(out, quint64(rest.size()) << 1);
            const qsizetype at = out.size();
            out.resize(at + rest.size());
            std::copy(begin, end, out.data() + at); // each unit fits its byte
            continue;
        }
        // UTF-16 where UTF-8 would not bring the rest back whole: a surrogate, or a leading U+FEFF
        // (which decoding UTF-8 drops as a byte order mark).
        const bool wide = rest.startsWith(QChar(0xFEFF))
            || std::any_of(nonAscii, end, [](char16_t c) { return QChar::isSurrogate(c); });
        QByteArray bytes;
        if (wide) {
            for (QChar c : rest) // little-endian, whatever the machine
                bytes.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
        } else {
            bytes = rest.toUtf8();
        }
        // The size counts bytes, so a UTF-16 rest always has an even size before the wide bit is
        // added.
        PutNumber(out, quint64(bytes.size()) << 1 | quint64(wide));
        out.append(bytes);
    }
    return out;
}

QStringList UnpackLinks(const QByteArray& bytes)
{
    QStringList links;
    qsizetype at = 0;
    quint64 count = 0;
    if (!TakeNumber(bytes, at, count))
        return links;
    // The reserve is capped at the byte count, so a damaged count cannot reserve more entries than
    // the bytes could hold.
    links.reserve(qsizetype(std::min<quint64>(count, quint64(bytes.size()))));
    QString previous;
    for (quint64 i = 0; i < count; ++i) {
        quint64 shared = 0, size = 0;
        // A shared length longer than the previous link means the bytes are inconsistent. Reading
        // stops and keeps the links already read.
        if (!TakeNumber(bytes, at, shared) || !TakeNumber(bytes, at, size) || shared > quint64(previous.size()))
            break;
        const bool wide = size & 1;
        size >>= 1;
        // A size beyond the remaining bytes, or an odd number of bytes for UTF-16, also ends the
        // list there.
        if (size > quint64(bytes.size() - at) || (wide && size % 2))
            break;
        QString link = previous.left(qsizetype(shared));
        if (wide) {
            for (qsizetype k = at; k < at + qsizetype(size); k += 2)
                link.append(QChar(char16_t(quint8(bytes[k]) | quint8(bytes[k + 1]) << 8)));
        } else
            link.append(QString::fromUtf8(bytes.constData() + at, qsizetype(size)));
        at += qsizetype(size);
        links.append(link);
        previous = std::move(link);
    }
    return links;
}
