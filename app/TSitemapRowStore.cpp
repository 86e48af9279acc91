#include "app/TSitemapRowStore.h"

#include "app/PackedText.h"

#include <algorithm>
#include <cstring>

namespace {

using namespace PackedText;

constexpr qsizetype kChunkSize = 256 * 1024; // arena block; a longer row gets a block of its own
constexpr qsizetype kRecordsPerBlock = 8192;
// A row's URL is kept as the bytes it shares with the row before it and the rest; every
// kRestart-th row keeps its whole URL, so reading a row decodes at most kRestart URLs.
constexpr qsizetype kRestart = 16;

enum TDateKind : quint8 { kNoDate = 0, kPackedDate = 1, kTextDate = 2 };

} // namespace

// Where the row's bytes are: [length << 2 | kind][shared][the URL's bytes after the shared ones]
// then, by DateKind, nothing, the packed date, or [length << 2 | kind][text]; then, for a row with
// Extras only, [alternates][each hreflang and URL as PackedText puts them][images][each URL].
struct TSitemapRowStore::TRecord {
    quint64 Chunk : 24;
    quint64 Offset : 24;
    quint64 Priority : 4;
    quint64 Failed : 1;
    quint64 DateKind : 2;
    quint64 Extras : 1;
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

void TSitemapRowStore::Append(const TSitemapRow& row, const TSitemapExtras& more)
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

    // Alternates and images cost nothing on a row that has none.
    const bool extras = !more.IsEmpty();
    if (extras) {
        size += VarintSize(more.Alternates.size()) + VarintSize(quint64(more.Images.size()));
        for (const TSitemapExtras::TAlternate& alternate : more.Alternates)
            size += PutSize(alternate.HrefLang) + PutSize(alternate.Url);
        for (const QString& image : more.Images)
            size += PutSize(image);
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
    record.Extras = extras ? 1 : 0;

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
        out += date.Bytes.size();
    }
    if (extras) {
        out = PutVarint(out, more.Alternates.size());
        for (const TSitemapExtras::TAlternate& alternate : more.Alternates) {
            out = Put(out, alternate.HrefLang);
            out = Put(out, alternate.Url);
        }
        out = PutVarint(out, quint64(more.Images.size()));
        for (const QString& image : more.Images)
            out = Put(out, image);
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

QByteArray TSitemapRowStore::UrlBytes(qsizetype i, quint64& head, const char*& after) const
{
    // The URL's bytes, built up from the last row that keeps its whole URL.
    QByteArray url;
    const char* in = nullptr;
    for (qsizetype j = i - i % kRestart; j <= i; ++j) {
        in = GetVarint(At(j), head);
        quint64 shared = 0;
        in = GetVarint(in, shared);
        url.truncate(qsizetype(shared));
        url.append(in, qsizetype(head >> 2));
        in += head >> 2;
    }
    after = in;
    return url;
}

TSitemapRow TSitemapRowStore::Row(qsizetype i) const
{
    quint64 head = 0;
    const char* in = nullptr;
    const QByteArray url = UrlBytes(i, head, in);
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
        in += kPackedDateSize;
    } else if (record.DateKind == kTextDate) {
        in = GetVarint(in, head);
        row.LastMod = Decode(in, qsizetype(head >> 2), quint8(head & 3));
        in += head >> 2;
    }
    return row;
}

TSitemapExtras TSitemapRowStore::Extras(qsizetype i) const
{
    TSitemapExtras extras;
    const TRecord& record = fRecords[size_t(i / kRecordsPerBlock)][i % kRecordsPerBlock];
    if (!record.Extras)
        return extras;
    // Past the URL and the date.
    const char* in = At(i);
    quint64 head = 0;
    in = GetVarint(in, head);
    quint64 shared = 0;
    in = GetVarint(in, shared);
    in += head >> 2;
    if (record.DateKind == kPackedDate) {
        in += kPackedDateSize;
    } else if (record.DateKind == kTextDate) {
        in = GetVarint(in, head);
        in += head >> 2;
    }
    quint64 count = 0;
    in = GetVarint(in, count);
    extras.Alternates.resize(size_t(count));
    for (TSitemapExtras::TAlternate& alternate : extras.Alternates) {
        alternate.HrefLang = Take(in);
        alternate.Url = Take(in);
    }
    in = GetVarint(in, count);
    extras.Images.reserve(qsizetype(count));
    for (quint64 k = 0; k < count; ++k)
        extras.Images << Take(in);
    return extras;
}
