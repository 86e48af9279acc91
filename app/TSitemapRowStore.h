#pragma once
// The rows of a crawl kept compactly until the sitemap is written: hundreds of thousands of
// rows must not cost a QString per cell. Each row is one small fixed record (where its bytes
// start, priority, failed flag) plus its URL and date in a byte arena, packed as PackedText
// says. A URL keeps only the bytes that differ from the row before it (a crawl's rows share
// their site and mostly their folders). 100,000 rows of 60-character URLs of one folder with
// dates take about 3.5 MB.
#include "app/TSitemapWriter.h"

#include <memory>
#include <vector>

class TSitemapRowStore : public TSitemapRowSource {
public:
    TSitemapRowStore();
    ~TSitemapRowStore() override;
    TSitemapRowStore(const TSitemapRowStore&) = delete;
    TSitemapRowStore& operator=(const TSitemapRowStore&) = delete;

    // The priority is kept within 0..10 (what the file can tell apart), the texts exactly.
    // extras, kept only when there are any, cost a row without them nothing.
    void Append(const TSitemapRow& row, const TSitemapExtras& extras = {});
    // Every row gone and the memory given back.
    void Clear();

    qsizetype Count() const override { return fCount; }
    TSitemapRow Row(qsizetype i) const override;
    TSitemapExtras Extras(qsizetype i) const override;

private:
    struct TRecord;
    struct TChunk {
        std::unique_ptr<char[]> Data;
        qsizetype Size = 0;
        qsizetype Used = 0;
    };

    char* Reserve(qsizetype size, quint64& chunk, quint64& offset);
    const char* At(qsizetype i) const;
    // Row i's URL and the bytes after it (its date, then its extras).
    QByteArray UrlBytes(qsizetype i, quint64& head, const char*& after) const;

    std::vector<TChunk> fChunks;
    std::vector<std::unique_ptr<TRecord[]>> fRecords; // fixed blocks: no regrowth copies
    qsizetype fCount = 0;
    QByteArray fLastUrl; // the last row's URL, encoded
};
