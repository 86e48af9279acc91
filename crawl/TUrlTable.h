#pragma once
// The crawl's record of discovered URLs, one row per URL in discovery order; rows are only
// appended. The URL column has a lookup that compares URLs in one percent-encoded form
// (TUrlNormal::SameFormText: "/%7Eu" is "/~u", "/%E6%97%A5" is "/日") and ignores letter case over
// the whole of Unicode (both sides upper-cased).
//
// Built for large sites: URLs live in an arena of fixed chunks that never move (ASCII ones a byte a
// character, without their scheme://host:port/, which the table keeps once for all its rows),
// each row is a small fixed record kept in blocks that never move either, and the lookup is an
// open-addressing hash over the upper-cased URLs, so its cost does not grow with the table. The
// date and title cells are needed only until a row has been reported, so they are kept for those
// rows alone.
#include <QHash>
#include <QString>
#include <deque>
#include <memory>
#include <vector>

class TUrlTable {
public:
    qsizetype Count() const { return qsizetype(fRows.size()); }

    QString URL(qsizetype row) const;
    int Priority(qsizetype row) const { return qint8(fRows[size_t(row)].Priority); } // 1 to 10
    int Depth(qsizetype row) const { return fRows[size_t(row)].Depth; }       // the start URL: 0
    // The row whose page first linked to this one; -1 for rows nobody linked to (the start URL).
    qsizetype Referrer(qsizetype row) const { return fRows[size_t(row)].Referrer; }

    QString GMT(qsizetype row) const { return fCells.value(row).GMT; }
    QString Title(qsizetype row) const { return fCells.value(row).Title; }
    void SetGMT(qsizetype row, const QString& gmt) { fCells[row].GMT = gmt; }
    void SetTitle(qsizetype row, const QString& title) { fCells[row].Title = title; }
    // The row has been reported: its date and title are not needed any more.
    void ReleaseCells(qsizetype row) { fCells.remove(row); }

    // What the lookup hashes and compares for a URL, worked out without the table (any thread),
    // so that a page's links can be made ready on the thread that read it.
    struct TKey {
        quint32 Hash = 0;
        bool Plain = false; // ASCII without "%": the key is the URL's units upper-cased
        QByteArray Bytes;   // the key, when not plain
    };
    static TKey LookupKey(const QString& url);

    // Appends a row with an empty date and title; returns its index.
    qsizetype Append(const QString& url, int priority, int depth = 0, qsizetype referrer = -1);
    // The same with url's LookupKey.
    qsizetype Append(const QString& url, const TKey& key, int priority, int depth, qsizetype referrer);
    // Index of the row whose URL is url to the lookup, or -1.
    qsizetype IndexOf(const QString& url) const;
    // The same with url's LookupKey.
    qsizetype IndexOf(const QString& url, const TKey& key) const;
    // Whether the lookup takes two URLs for the same: both in the one form, upper-cased, are equal.
    static bool SameURL(const QString& a, const QString& b);

private:
    // 16 bytes a row: where its text is, and what the crawl needs of it. The text is in the arena
    // at chunk << kChunkBits | offset (Place, then PlaceHigh above its 32 bits), its length first.
    struct TRow {
        quint32 Place = 0;
        qint32 Referrer = -1;
        qint32 Depth = 0;
        quint32 PlaceHigh : 6 = 0;
        quint32 Prefix : 16 = 0;  // the row's scheme://host:port/, 0 for none
        quint32 Ascii : 1 = 0;    // the text a byte a character; else its UTF-16 units
        quint32 Plain : 1 = 0;    // ASCII without "%": the key is the URL's bytes upper-cased
        quint32 Priority : 8 = 0; // as a qint8
    };
    static_assert(sizeof(TRow) == 16);
    // A row's URL as stored: its prefix, then the rest (ASCII bytes or UTF-16 units).
    struct TText {
        const QByteArray* Prefix; // the prefix as written
        const QByteArray* Upper;  // the prefix upper-cased
        const char* Rest;
        qint32 RestBytes;
        qint32 Length() const { return qint32(Prefix->size()) + RestBytes; } // of an ASCII URL
    };
    struct TCells {
        QString GMT;
        QString Title;
    };
    // The URL in the one form, upper-cased, as UTF-8 (lone surrogates kept): what the lookup
    // hashes and compares.
    static QByteArray Key(const QString& url);
    TText Text(const TRow& row) const;
    QByteArray StoredKey(const TRow& row) const;
    bool Matches(const TRow& row, const QByteArray& key, bool keyAscii) const;
    void Grow();
    quint16 PrefixId(const char16_t* url, qsizetype length);
    void Insert(quint32 row, quint32 hash);

    // The arena grows a chunk at a time: nothing is copied, and a large table never holds its
    // old and new arena at once. A text longer than a chunk gets a chunk of its own.
    static constexpr int kChunkBits = 20;
    static constexpr qint32 kChunkBytes = 1 << kChunkBits;
    static constexpr size_t kMaxPrefixes = 0xFFFF; // ids 1 to 65,535; further hosts keep theirs
    std::vector<std::unique_ptr<char[]>> fChunks;
    qint32 fChunkSize = 0; // of the last chunk
    qint32 fChunkUsed = 0;
    std::vector<QByteArray> fPrefixes{QByteArray()};      // id 0: no prefix
    std::vector<QByteArray> fUpperPrefixes{QByteArray()};
    QHash<QByteArray, quint16> fPrefixIds;
    quint16 fLastPrefix = 0; // the prefix of the last row added, tried first
    std::deque<TRow> fRows;
    std::vector<quint32> fSlots;  // row + 1; 0 is free
    std::vector<quint32> fHashes; // the key's hash of each slot, to skip most comparisons
    QHash<qsizetype, TCells> fCells;
};
