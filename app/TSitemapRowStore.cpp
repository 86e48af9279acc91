#include "app/TSitemapRowStore.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr qsizetype kChunkSize = 256 * 1024; // arena block; a longer row gets a block of its own
constexpr qsizetype kRecordsPerBlock = 8192;
// A row's URL is kept as the bytes it shares with the row before it and the rest; every
// kRestart-th row keeps its whole URL, so reading a row decodes at most kRestart URLs.
constexpr qsizetype kRestart = 16;

enum TTextKind : quint8 { kLatin1 = 0, kUtf8 = 1, kUtf16 = 2 };
enum TDateKind : quint8 { kNoDate = 0, kPackedDate = 1, kTextDate = 2 };
constexpr qsizetype kPackedDateSize = 7;

// A text ready to be copied into the arena.
struct TEncoded {
    QByteArray Bytes;
    TTextKind Kind = kLatin1;
};

bool HasLoneSurrogate(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        if (ch.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (ch.isSurrogate())
            return true;
    }
    return false;
}

TEncoded Encode(const QString& text)
{
    bool latin1 = true;
    for (QChar ch : text) {
        if (ch.unicode() > 0xFF) {
            latin1 = false;
            break;
        }
    }
    if (latin1)
        return {text.toLatin1(), kLatin1};
    if (!HasLoneSurrogate(text))
        return {text.toUtf8(), kUtf8};
    return {QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2), kUtf16};
}

QString Decode(const char* data, qsizetype size, quint8 kind)
{
    switch (kind) {
    case kLatin1: return QString::fromLatin1(data, size);
    case kUtf8: return QString::fromUtf8(data, size);
    default: {
        QString text(size / 2, Qt::Uninitialized);
        std::memcpy(text.data(), data, size_t(size));
        return text;
    }
    }
}

qsizetype VarintSize(quint64 value)
{
    qsizetype n = 1;
    while (value >= 0x80) {
        value >>= 7;
        ++n;
    }
    return n;
}

char* PutVarint(char* out, quint64 value)
{
    while (value >= 0x80) {
        *out++ = char(0x80 | (value & 0x7F));
        value >>= 7;
    }
    *out++ = char(value);
    return out;
}

const char* GetVarint(const char* in, quint64& value)
{
    value = 0;
    int shift = 0;
    for (;;) {
        const auto b = static_cast<unsigned char>(*in++);
        value |= quint64(b & 0x7F) << shift;
        if (!(b & 0x80))
            return in;
        shift += 7;
    }
}

// Fields of "YYYY-MM-DDThh:mm:ss+hh:mm", each of the widths below; false when the text is
// anything else or a field does not fit (the text is then kept as it is).
struct TDateField {
    int Pos;
    int Digits;
    int Bits;
};
constexpr TDateField kDateFields[] = {
    {0, 4, 14}, {5, 2, 4}, {8, 2, 5}, {11, 2, 5}, {14, 2, 6}, {17, 2, 6}, {20, 2, 5}, {23, 2, 6},
};
constexpr char kDateShape[] = "0000-00-00T00:00:00+00:00";

bool PackDate(const QString& text, quint64& packed)
{
    if (text.size() != qsizetype(sizeof kDateShape - 1))
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        const char shape = kDateShape[i];
        if (shape == '0' ? !(c >= u'0' && c <= u'9') : shape == '+' ? c != u'+' && c != u'-' : c != char16_t(shape))
            return false;
    }
    packed = text.at(19) == u'-' ? 1 : 0;
    int shift = 1;
    for (const TDateField& field : kDateFields) {
        int value = 0;
        for (int k = 0; k < field.Digits; ++k)
            value = value * 10 + (text.at(field.Pos + k).unicode() - u'0');
        if (value >= (1 << field.Bits))
            return false;
        packed |= quint64(value) << shift;
        shift += field.Bits;
    }
    return true;
}

QString UnpackDate(quint64 packed)
{
    QString text = QString::fromLatin1(kDateShape);
    text[19] = packed & 1 ? u'-' : u'+';
    int shift = 1;
    for (const TDateField& field : kDateFields) {
        int value = int((packed >> shift) & ((quint64(1) << field.Bits) - 1));
        for (int k = field.Digits - 1; k >= 0; --k) {
            text[field.Pos + k] = QChar(char16_t(u'0' + value % 10));
            value /= 10;
        }
        shift += field.Bits;
    }
    return text;
}

} // namespace

// Where the row's bytes are: [length << 2 | kind][shared][URL's bytes after the shared ones] then, by DateKind, nothing, the packed
// date, or [length << 2 | kind][text].
struct TSitemapRowStore::TRecord {
    quint64 Chunk : 24;
    quint64 Offset : 24;
    quint64 Priority : 4;
    quint64 Failed : 1;
    quint64 DateKind : 2;
};
static_assert(kChunkSize < (1 << 24), "offsets within a block fit Offset");

TSitemapRowStore::TSitemapRowStore() = default;
TSitemapRowStore::~TSitemapRowStore() = default;

char* TSitemapRowStore::Reserve(qsizetype size, quint64& chunk, quint64& offset)
{
    if (fChunks.empty() || fChunks.back().Size - fChunks.back().Used < size) {
        TChunk block;
        block.Size = std::max(size, kChunkSize);
        block.Data = std::make_unique_for_overwrite<char[]>(size_t(block.Size));
        fChunks.push_back(std::move(block));
    }
    TChunk& block = fChunks.back();
    chunk = fChunks.size() - 1;
    offset = quint64(block.Used);
    block.Used += size;
    return block.Data.get() + offset;
}

void TSitemapRowStore::Append(const TSitemapRow& row)
{
    static_assert(sizeof(TRecord) == 8);
    const TEncoded url = Encode(row.Url);
    // Rows come in crawl order, so a URL mostly repeats its predecessor's site and folders.
    qsizetype shared = 0;
    if (fCount % kRestart != 0) {
        const qsizetype most = std::min(url.Bytes.size(), fLastUrl.size());
        const char* a = url.Bytes.constData();
        const char* b = fLastUrl.constData();
        while (shared < most && a[shared] == b[shared])
            ++shared;
    }
    const qsizetype rest = url.Bytes.size() - shared;
    const quint64 urlHead = quint64(rest) << 2 | url.Kind;
    qsizetype size = VarintSize(urlHead) + VarintSize(quint64(shared)) + rest;

    quint64 packed = 0;
    TEncoded date;
    quint64 dateHead = 0;
    TDateKind dateKind = kNoDate;
    if (PackDate(row.LastMod, packed)) {
        dateKind = kPackedDate;
        size += kPackedDateSize;
    } else if (!row.LastMod.isEmpty()) {
        dateKind = kTextDate;
        date = Encode(row.LastMod);
        dateHead = quint64(date.Bytes.size()) << 2 | date.Kind;
        size += VarintSize(dateHead) + date.Bytes.size();
    }

    if (fCount == qsizetype(fRecords.size()) * kRecordsPerBlock)
        fRecords.push_back(std::make_unique_for_overwrite<TRecord[]>(kRecordsPerBlock));
    TRecord& record = fRecords[size_t(fCount / kRecordsPerBlock)][fCount % kRecordsPerBlock];
    quint64 chunk = 0;
    quint64 offset = 0;
    char* out = Reserve(size, chunk, offset); // a row longer than a block gets one of its own, at 0
    record.Chunk = chunk;
    record.Offset = offset;
    record.Priority = quint64(std::clamp(row.Priority, 0, 10));
    record.Failed = row.Failed ? 1 : 0;
    record.DateKind = dateKind;

    out = PutVarint(out, urlHead);
    out = PutVarint(out, quint64(shared));
    std::memcpy(out, url.Bytes.constData() + shared, size_t(rest));
    out += rest;
    if (dateKind == kPackedDate) {
        for (qsizetype k = 0; k < kPackedDateSize; ++k)
            *out++ = char((packed >> (8 * k)) & 0xFF);
    } else if (dateKind == kTextDate) {
        out = PutVarint(out, dateHead);
        std::memcpy(out, date.Bytes.constData(), size_t(date.Bytes.size()));
    }
    fLastUrl = url.Bytes;
    ++fCount;
}

void TSitemapRowStore::Clear()
{
    std::vector<TChunk>().swap(fChunks);
    std::vector<std::unique_ptr<TRecord[]>>().swap(fRecords);
    fLastUrl = QByteArray();
    fCount = 0;
}

const char* TSitemapRowStore::At(qsizetype i) const
{
    const TRecord& record = fRecords[size_t(i / kRecordsPerBlock)][i % kRecordsPerBlock];
    return fChunks[size_t(record.Chunk)].Data.get() + record.Offset;
}

TSitemapRow TSitemapRowStore::Row(qsizetype i) const
{
    // The URL's bytes, built up from the last row that keeps its whole URL.
    QByteArray url;
    quint64 head = 0;
    const char* in = nullptr;
    for (qsizetype j = i - i % kRestart; j <= i; ++j) {
        in = GetVarint(At(j), head);
        quint64 shared = 0;
        in = GetVarint(in, shared);
        url.truncate(qsizetype(shared));
        url.append(in, qsizetype(head >> 2));
        in += head >> 2;
    }
    const TRecord& record = fRecords[size_t(i / kRecordsPerBlock)][i % kRecordsPerBlock];
    TSitemapRow row;
    row.Failed = record.Failed;
    row.Priority = int(record.Priority);
    row.Url = Decode(url.constData(), url.size(), quint8(head & 3));
    if (record.DateKind == kPackedDate) {
        quint64 packed = 0;
        for (qsizetype k = 0; k < kPackedDateSize; ++k)
            packed |= quint64(static_cast<unsigned char>(in[k])) << (8 * k);
        row.LastMod = UnpackDate(packed);
    } else if (record.DateKind == kTextDate) {
        in = GetVarint(in, head);
        row.LastMod = Decode(in, qsizetype(head >> 2), quint8(head & 3));
    }
    return row;
}
