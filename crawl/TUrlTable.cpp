#include "crawl/TUrlTable.h"

#include "text/AsciiCase.h"
#include "url/TUrlNormal.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// Lets Matches take its in-place path only for keys made of ASCII bytes; any other key goes
// through StoredKey.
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
    // Three bytes per UTF-16 unit is the most needed: a lone unit encodes to at most three bytes,
    // and a pair of two units to four.
    out.reserve(text.size() * 3);
    const char16_t* s = reinterpret_cast<const char16_t*>(text.constData());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = s[i];
        // Only a high surrogate followed by a low one is joined into one code point; a lone
        // surrogate stays as its own value and takes the three-byte branch, so a lone 0xD800 gives
        // ED A0 80.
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
    // The byte is widened through uchar so that a byte of 0x80 or more does not sign-extend into a
    // different char16_t.
    return char(AsciiUpper(char16_t(uchar(c))));
}

// FNV-1a over the key's bytes; for a plain ASCII URL the key is its upper-cased units, hashed
// here on the fly without building it.
constexpr quint64 kFnvBasis = 14695981039346656037ULL;
constexpr quint64 kFnvPrime = 1099511628211ULL;

// XORs the halves of the 64-bit FNV state into the 32 bits kept in fHashes, so the high bits still
// affect the slot chosen by hash & mask.
quint32 Fold(quint64 h)
{
    return quint32(h ^ (h >> 32));
}

// For a plain URL this must equal HashPlain's result, since a row filed under one hash may be
// looked up under the other, as when "%7E" in one URL and "~" in another give the same key.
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
        // A non-ASCII unit or "%" needs SameFormText and toUpper, so the caller builds the key
        // with Key instead.
        if (c >= 0x80 || c == u'%')
            return false;
        // The same bytes in the same order as Key's plain loop writes, so the hash equals
        // HashKey(Key(url)).
        h = (h ^ quint8(AsciiUpper(c))) * kFnvPrime;
    }
    hash = Fold(h);
    return true;
}

// The length of a row's text, before it in the arena.
char* PutLength(char* out, quint32 value)
{
    // Writes 7 bits a byte, low bits first, with the top bit set on every byte but the last; 300
    // becomes 0xAC 0x02.
    while (value >= 0x80) {
        *out++ = char(0x80 | (value & 0x7F));
        value >>= 7;
    }
    *out++ = char(value);
    return out;
}

// The byte count PutLength writes for the value: 127 needs 1, 128 to 16383 need 2.
int LengthSize(quint32 value)
{
    int n = 1;
    while (value >= 0x80) {
        value >>= 7;
        ++n;
    }
    return n;
}

// Reads what PutLength wrote and returns the first byte after it, where the row's text begins.
const char* GetLength(const char* in, qint32& value)
{
    quint32 v = 0;
    int shift = 0;
    for (;;) {
        const auto b = static_cast<unsigned char>(*in++);
        v |= quint32(b & 0x7F) << shift;
        if (!(b & 0x80))
            break;
        shift += 7;
    }
    value = qint32(v);
    return in;
}

// The length of a URL's "scheme://host:port/", or 0 when it has none.
qsizetype PrefixLength(const char16_t* s, qsizetype n)
{
    qsizetype i = 0;
    while (i < n && s[i] != u':' && s[i] != u'/')
        ++i;
    if (i == 0 || i + 2 >= n || s[i] != u':' || s[i + 1] != u'/' || s[i + 2] != u'/')
        return 0;
    for (i += 3; i < n; ++i)
        if (s[i] == u'/')
            return i + 1;
    return 0;
}

} // namespace

TUrlTable::TText TUrlTable::Text(const TRow& row) const
{
    // Rebuilds the arena place from its two fields: the low kChunkBits bits are the offset within
    // the chunk, the rest the chunk index.
    const quint64 place = quint64(row.PlaceHigh) << 32 | row.Place;
    const char* at = fChunks[size_t(place >> kChunkBits)].get() + (place & (kChunkBytes - 1));
    TText text;
    // Prefix 0 is the empty prefix, so non-ASCII rows and rows without a prefix read their whole
    // URL from Rest.
    text.Prefix = &fPrefixes[row.Prefix];
    text.Upper = &fUpperPrefixes[row.Prefix];
    text.Rest = GetLength(at, text.RestBytes);
    return text;
}

quint16 TUrlTable::PrefixId(const char16_t* url, qsizetype length)
{
    const qsizetype n = PrefixLength(url, length);
    if (n == 0)
        return 0;
    // Consecutive URLs mostly share a host, so the last id is tried first by comparing units to
    // bytes, before a QByteArray is built for the hash lookup.
    const QByteArray& last = fPrefixes[fLastPrefix];
    if (last.size() == n && std::equal(url, url + n, last.constData(), [](char16_t a, char b) { return a == char16_t(uchar(b)); }))
        return fLastPrefix;
    // Only ASCII URLs call this, so narrowing each unit to a char keeps it whole.
    QByteArray prefix(n, Qt::Uninitialized);
    for (qsizetype i = 0; i < n; ++i)
        prefix[i] = char(url[i]);
    if (const auto found = fPrefixIds.constFind(prefix); found != fPrefixIds.cend())
        return fLastPrefix = found.value();
    // fPrefixes holds id 0 too, so new ids run up to 65,535; after that a new host gets 0 and its
    // prefix stays in the row's Rest.
    if (fPrefixes.size() > kMaxPrefixes)
        return 0;
    const auto id = quint16(fPrefixes.size());
    // The upper-cased copy lets Matches and IndexOf compare a plain row's prefix without
    // upper-casing it on every probe.
    QByteArray upper = prefix;
    for (char& c : upper)
        c = AsciiUpperByte(c);
    fPrefixes.push_back(prefix);
    fUpperPrefixes.push_back(upper);
    fPrefixIds.insert(prefix, id);
    return fLastPrefix = id;
}

QByteArray TUrlTable::Key(const QString& url)
{
    // A plain URL (ASCII without "%") is in the one form already, and its only case mapping is
    // a-z to A-Z, which needs no toUpper() (slow, and it runs for every link of every page).
    const char16_t* s = reinterpret_cast<const char16_t*>(url.constData());
    const qsizetype n = url.size();
    // Written in place; if a non-ASCII unit or "%" turns up partway, the partial key is dropped
    // and the full form built instead.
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
    const TText text = Text(row);
    // A non-plain row's key is rebuilt from the text as stored: Latin-1 of prefix plus rest when
    // its units were ASCII (it then holds a "%"), else the UTF-16 units kept whole, then Key as
    // for a lookup.
    if (!row.Plain)
        return Key(row.Ascii ? QString::fromLatin1(*text.Prefix + QByteArray(text.Rest, text.RestBytes))
                             : QString(reinterpret_cast<const QChar*>(text.Rest), text.RestBytes / 2));
    // A plain row needs no Key call: its stored upper-cased prefix followed by the rest
    // upper-cased byte by byte is what Key would give.
    QByteArray key = *text.Upper;
    key.resize(text.Length());
    char* w = key.data() + text.Prefix->size();
    for (qint32 i = 0; i < text.RestBytes; ++i)
        w[i] = AsciiUpperByte(text.Rest[i]);
    return key;
}

bool TUrlTable::Matches(const TRow& row, const QByteArray& key, bool keyAscii) const
{
    // Only a plain row against an ASCII key is compared in place; a lookup of "/%7Eu" has the
    // ASCII key "/~U" and can match a plain row stored as "/~u".
    if (row.Plain && keyAscii) {
        const TText text = Text(row);
        // Lengths compare directly because both a plain row and an ASCII key are a byte a
        // character.
        if (text.Length() != key.size())
            return false;
        const qsizetype p = text.Upper->size();
        if (std::memcmp(text.Upper->constData(), key.constData(), size_t(p)) != 0)
            return false;
        const char* k = key.constData() + p;
        for (qint32 i = 0; i < text.RestBytes; ++i)
            if (AsciiUpperByte(text.Rest[i]) != k[i])
                return false;
        return true;
    }
    // Every other case builds the row's key, which for a non-plain row means SameFormText and
    // toUpper.
    return StoredKey(row) == key;
}

QString TUrlTable::URL(qsizetype row) const
{
    const TRow& r = fRows[size_t(row)];
    const TText text = Text(r);
    // Non-ASCII rows are stored whole as UTF-16 with prefix 0, so their bytes are read back as
    // units.
    if (!r.Ascii)
        return QString(reinterpret_cast<const QChar*>(text.Rest), text.RestBytes / 2);
    // ASCII rows are widened a byte to a unit: the shared prefix first, then the rest.
    QString url(text.Length(), Qt::Uninitialized);
    char16_t* w = reinterpret_cast<char16_t*>(url.data());
    for (char c : *text.Prefix)
        *w++ = char16_t(uchar(c));
    for (qint32 i = 0; i < text.RestBytes; ++i)
        *w++ = char16_t(uchar(text.Rest[i]));
    return url;
}

void TUrlTable::Insert(quint32 row, quint32 hash)
{
    // Used only by Grow: the rows being refiled are distinct, so probing stops at the first free
    // slot without comparing keys. The slot count is a power of two, so the mask wraps the probe.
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
    // Starts at 1024 slots and doubles, keeping the size a power of two for the mask.
    const size_t size = fSlots.empty() ? 1024 : fSlots.size() * 2;
    std::vector<quint32> oldSlots(size, 0);
    std::vector<quint32> hashes(size, 0);
    // After the swaps the members are the new zeroed tables and the locals hold the old ones, so
    // Insert fills the new from the old.
    oldSlots.swap(fSlots);
    hashes.swap(fHashes);
    // Stored hashes are reused, so no key is rebuilt and row indices stay as they were.
    for (size_t i = 0; i < oldSlots.size(); ++i)
        if (oldSlots[i] != 0)
            Insert(oldSlots[i] - 1, hashes[i]);
}

TUrlTable::TKey TUrlTable::LookupKey(const QString& url)
{
    TKey key;
    // A plain URL leaves Bytes empty; its hash comes straight from its units.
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
    // Stored as the byte of its two's-complement value; Priority() reads it back through qint8, so
    // -1 stays -1.
    row.Priority = quint8(qint8(priority));
    const char16_t* s = reinterpret_cast<const char16_t*>(url.constData());
    const bool ascii = std::all_of(s, s + url.size(), [](char16_t c) { return c < 0x80; });
    row.Ascii = ascii;
    row.Plain = ascii && !url.contains(u'%');
    // Non-ASCII URLs are rare enough to be kept as they are, units and all.
    qsizetype skip = 0;
    if (ascii) {
        // Only ASCII rows share prefixes, since the arena keeps a prefix a byte a character.
        row.Prefix = PrefixId(s, url.size());
        skip = fPrefixes[row.Prefix].size();
    } else {
        row.Prefix = 0;
    }
    // The ASCII rest is a byte a character after the prefix; a non-ASCII URL is stored whole at
    // two bytes a unit.
    const auto restBytes = quint32(ascii ? url.size() - skip : url.size() * 2);
    const qint32 size = qint32(LengthSize(restBytes) + restBytes);
    // A new chunk starts when the length and text do not fit what is left. A text larger than
    // kChunkBytes gets a chunk of exactly its size, which the next Append then leaves, as nothing
    // more fits.
    if (fChunks.empty() || fChunkUsed + size > fChunkSize) {
        fChunkSize = std::max(kChunkBytes, size);
        fChunks.emplace_back(new char[size_t(fChunkSize)]);
        fChunkUsed = 0;
    }
    // Offsets stay below kChunkBytes in normal chunks and are 0 in a chunk of its own, so the
    // offset never spills into the chunk bits.
    const quint64 place = quint64(fChunks.size() - 1) << kChunkBits | quint64(fChunkUsed);
    // The place has to fit the 32 bits of Place and the 6 of PlaceHigh.
    if (place >> 38)
        throw std::bad_alloc(); // 256 GiB of URLs
    row.Place = quint32(place);
    row.PlaceHigh = quint32(place >> 32);
    char* w = PutLength(fChunks.back().get() + fChunkUsed, restBytes);
    fChunkUsed += size;
    if (ascii) {
        for (qsizetype i = skip; i < url.size(); ++i)
            *w++ = char(s[i]);
    } else {
        std::memcpy(w, s, size_t(restBytes));
    }
    const qsizetype index = qsizetype(fRows.size());
    fRows.push_back(row);

    // Growing before filing keeps fewer than half the slots in use, so linear probing always
    // reaches a free slot and probe runs stay short.
    if ((fRows.size() + 1) * 2 > fSlots.size())
        Grow();
    // A plain TKey carries no Bytes, so Matches needs the key built here.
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
            // fHashes[i] keeps its value, since equal keys have equal hashes.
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
        // A free slot ends the probe: rows are filed at the first free slot of their run and slots
        // are never emptied.
        for (size_t i = asciiHash & mask;; i = (i + 1) & mask) {
            const quint32 slot = fSlots[i];
            if (slot == 0)
                return -1;
            if (fHashes[i] != asciiHash)
                continue;
            const TRow& row = fRows[slot - 1];
            if (row.Plain) {
                const TText text = Text(row);
                // A plain row has one byte per unit, so a different length rules it out before any
                // byte is compared.
                if (text.Length() != url.size())
                    continue;
                // The prefix is compared with the stored upper-cased prefix, the rest by
                // upper-casing both sides; k counts matching units.
                const char* p = text.Upper->constData();
                const qint32 n = qint32(text.Upper->size());
                qint32 k = 0;
                while (k < n && p[k] == char(AsciiUpper(u[k])))
                    ++k;
                if (k < n)
                    continue;
                const char16_t* v = u + n;
                k = 0;
                while (k < text.RestBytes && AsciiUpperByte(text.Rest[k]) == char(AsciiUpper(v[k])))
                    ++k;
                if (k == text.RestBytes)
                    return qsizetype(slot - 1);
            } else if (StoredKey(row) == Key(url)) {
                return qsizetype(slot - 1);
            }
        }
    }
    // Reached only for non-plain keys, since the plain loop returns from inside.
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
    // Two URLs with the same key are found by IndexOf as one row.
    return Key(a) == Key(b);
}
