#include "crawl/TUrlTable.h"

#include "text/AsciiCase.h"
#include "url/TUrlNormal.h"

#include <algorithm>
#include <cstring>

namespace {

bool IsAsciiBytes(const char* s, qsizetype n)
{
    for (qsizetype i = 0; i < n; ++i)
        if (static_cast<unsigned char>(s[i]) >= 0x80)
            return false;
    return true;
}

// UTF-8 that also carries lone surrogates (as three bytes each), so that two different texts
// never give the same bytes.
QByteArray Wtf8(const QString& text)
{
    QByteArray out;
    out.reserve(text.size() * 3);
    const char16_t* s = reinterpret_cast<const char16_t*>(text.constData());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = s[i];
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(s[i + 1]))
            c = QChar::surrogateToUcs4(char16_t(c), s[++i]);
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// An ASCII byte of the arena upper-cased.
inline char AsciiUpperByte(char c)
{
    return char(AsciiUpper(char16_t(uchar(c))));
}

// FNV-1a over the key's bytes; for a plain ASCII URL the key is its upper-cased units, hashed
// here on the fly without building it.
constexpr quint64 kFnvBasis = 14695981039346656037ULL;
constexpr quint64 kFnvPrime = 1099511628211ULL;

quint32 Fold(quint64 h)
{
    return quint32(h ^ (h >> 32));
}

quint32 HashKey(const QByteArray& key)
{
    quint64 h = kFnvBasis;
    for (char c : key)
        h = (h ^ quint8(c)) * kFnvPrime;
    return Fold(h);
}

// The key's hash of a plain URL (ASCII without "%"), or false when the URL is not plain.
bool HashPlain(const QString& url, quint32& hash)
{
    const char16_t* s = reinterpret_cast<const char16_t*>(url.constData());
    quint64 h = kFnvBasis;
    for (qsizetype i = 0, n = url.size(); i < n; ++i) {
        const char16_t c = s[i];
        if (c >= 0x80 || c == u'%')
            return false;
        h = (h ^ quint8(AsciiUpper(c))) * kFnvPrime;
    }
    hash = Fold(h);
    return true;
}

} // namespace

QByteArray TUrlTable::Key(const QString& url)
{
    // A plain URL (ASCII without "%") is in the one form already, and its only case mapping is
    // a-z to A-Z, which needs no toUpper() (slow, and it runs for every link of every page).
    const char16_t* s = reinterpret_cast<const char16_t*>(url.constData());
    const qsizetype n = url.size();
    QByteArray key(n, Qt::Uninitialized);
    char* w = key.data();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = s[i];
        if (c >= 0x80 || c == u'%')
            return Wtf8(TUrlNormal::SameFormText(url).toUpper());
        w[i] = char(AsciiUpper(c));
    }
    return key;
}

QByteArray TUrlTable::StoredKey(const TRow& row) const
{
    const char* s = Text(row);
    if (!row.Plain)
        return Key(row.Ascii ? QString::fromLatin1(s, row.Length)
                             : QString(reinterpret_cast<const QChar*>(s), row.Length / 2));
    QByteArray key(row.Length, Qt::Uninitialized);
    for (qint32 i = 0; i < row.Length; ++i)
        key[i] = AsciiUpperByte(s[i]);
    return key;
}

bool TUrlTable::Matches(const TRow& row, const QByteArray& key, bool keyAscii) const
{
    if (row.Plain && keyAscii) {
        if (row.Length != key.size())
            return false;
        const char* s = Text(row);
        const char* k = key.constData();
        for (qint32 i = 0; i < row.Length; ++i)
            if (AsciiUpperByte(s[i]) != k[i])
                return false;
        return true;
    }
    return StoredKey(row) == key;
}

QString TUrlTable::URL(qsizetype row) const
{
    const TRow& r = fRows[size_t(row)];
    const char* s = Text(r);
    return r.Ascii ? QString::fromLatin1(s, r.Length)
                   : QString(reinterpret_cast<const QChar*>(s), r.Length / 2);
}

void TUrlTable::Insert(quint32 row, quint32 hash)
{
    const size_t mask = fSlots.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        if (fSlots[i] == 0) {
            fSlots[i] = row + 1;
            fHashes[i] = hash;
            return;
        }
    }
}

void TUrlTable::Grow()
{
    const size_t size = fSlots.empty() ? 1024 : fSlots.size() * 2;
    std::vector<quint32> oldSlots(size, 0);
    std::vector<quint32> hashes(size, 0);
    oldSlots.swap(fSlots);
    hashes.swap(fHashes);
    for (size_t i = 0; i < oldSlots.size(); ++i)
        if (oldSlots[i] != 0)
            Insert(oldSlots[i] - 1, hashes[i]);
}

TUrlTable::TKey TUrlTable::LookupKey(const QString& url)
{
    TKey key;
    if (HashPlain(url, key.Hash)) {
        key.Plain = true;
        return key;
    }
    key.Bytes = Key(url);
    key.Hash = HashKey(key.Bytes);
    return key;
}

qsizetype TUrlTable::Append(const QString& url, int priority, int depth, qsizetype referrer)
{
    return Append(url, LookupKey(url), priority, depth, referrer);
}

qsizetype TUrlTable::Append(const QString& url, const TKey& lookupKey, int priority, int depth, qsizetype referrer)
{
    TRow row;
    row.Referrer = qint32(referrer);
    row.Depth = qint32(depth);
    row.Priority = qint8(priority);
    const char16_t* s = reinterpret_cast<const char16_t*>(url.constData());
    row.Ascii = std::all_of(s, s + url.size(), [](char16_t c) { return c < 0x80; });
    row.Plain = row.Ascii && !url.contains(u'%');
    // Non-ASCII URLs are rare enough to be kept as they are, units and all.
    row.Length = qint32(row.Ascii ? url.size() : url.size() * 2);
    if (fChunks.empty() || fChunkUsed + row.Length > fChunkSize) {
        fChunkSize = std::max(kChunkBytes, row.Length);
        fChunks.emplace_back(new char[size_t(fChunkSize)]);
        fChunkUsed = 0;
    }
    row.Chunk = qint32(fChunks.size() - 1);
    row.At = fChunkUsed;
    char* w = fChunks.back().get() + fChunkUsed;
    fChunkUsed += row.Length;
    if (row.Ascii) {
        for (qsizetype i = 0; i < url.size(); ++i)
            w[i] = char(s[i]);
    } else {
        std::memcpy(w, s, size_t(row.Length));
    }
    const qsizetype index = qsizetype(fRows.size());
    fRows.push_back(row);

    if ((fRows.size() + 1) * 2 > fSlots.size())
        Grow();
    const QByteArray key = lookupKey.Plain ? Key(url) : lookupKey.Bytes;
    const quint32 hash = lookupKey.Hash;
    // Harvesting appends only after IndexOf gave -1; a URL listed again takes over the lookup, as
    // the newest entry of its key.
    const bool keyAscii = IsAsciiBytes(key.constData(), key.size());
    const size_t mask = fSlots.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        if (fSlots[i] == 0) {
            fSlots[i] = quint32(index) + 1;
            fHashes[i] = hash;
            break;
        }
        if (fHashes[i] == hash && Matches(fRows[fSlots[i] - 1], key, keyAscii)) {
            fSlots[i] = quint32(index) + 1;
            break;
        }
    }
    return index;
}

qsizetype TUrlTable::IndexOf(const QString& url) const
{
    return fSlots.empty() ? -1 : IndexOf(url, LookupKey(url));
}

qsizetype TUrlTable::IndexOf(const QString& url, const TKey& lookupKey) const
{
    if (fSlots.empty())
        return -1;
    const size_t mask = fSlots.size() - 1;
    if (lookupKey.Plain) {
        // Plain ASCII, the common case: no key is built; stored plain URLs are compared unit by
        // unit, others by their keys.
        const quint32 asciiHash = lookupKey.Hash;
        const char16_t* u = reinterpret_cast<const char16_t*>(url.constData());
        for (size_t i = asciiHash & mask;; i = (i + 1) & mask) {
            const quint32 slot = fSlots[i];
            if (slot == 0)
                return -1;
            if (fHashes[i] != asciiHash)
                continue;
            const TRow& row = fRows[slot - 1];
            if (row.Plain) {
                if (row.Length != url.size())
                    continue;
                const char* s = Text(row);
                qint32 k = 0;
                while (k < row.Length && AsciiUpperByte(s[k]) == char(AsciiUpper(u[k])))
                    ++k;
                if (k == row.Length)
                    return qsizetype(slot - 1);
            } else if (StoredKey(row) == Key(url)) {
                return qsizetype(slot - 1);
            }
        }
    }
    const QByteArray& key = lookupKey.Bytes;
    const quint32 hash = lookupKey.Hash;
    const bool keyAscii = IsAsciiBytes(key.constData(), key.size());
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const quint32 slot = fSlots[i];
        if (slot == 0)
            return -1;
        if (fHashes[i] == hash && Matches(fRows[slot - 1], key, keyAscii))
            return qsizetype(slot - 1);
    }
}

bool TUrlTable::SameURL(const QString& a, const QString& b)
{
    return Key(a) == Key(b);
}
