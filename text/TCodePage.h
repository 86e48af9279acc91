#pragma once
// Conversion of bytes in a Windows code page to text, and of text back to bytes. Knows the code pages that pages are read
// in: 932 (Shift_JIS as Microsoft maps it), 20932 (EUC-JP) and 50220 (ISO-2022-JP).
#include <QByteArray>
#include <QString>
#include <QStringView>
#include <memory>

struct UConverter;

class TCodePage {
public:
    // The system's ANSI code page: pages are first read in it, and read in it again when their
    // declared decoding fails.
    static constexpr int kAnsiCodePage = 932;

    // Opens the converter; throws Exception for a code page without one.
    explicit TCodePage(int CodePage);
    ~TCodePage();
    TCodePage(const TCodePage&) = delete;
    TCodePage& operator=(const TCodePage&) = delete;


    // Converts all of Bytes. No byte-order mark is recognised or skipped; a byte sequence that the
    // code page does not map becomes a substitute character. Single bytes of 932 read as Microsoft
    // publishes them, where ICU reads a few otherwise. Throws Exception when a non-empty input
    // yields no characters at all.
    QString ToUnicode(const QByteArray& Bytes);
    // The same into Text, in Text's own buffer when it is large enough and not shared: a worker
    // that reads page after page allocates nothing once its buffer has grown.
    void ToUnicode(const QByteArray& Bytes, QString& Text);
    // The same result, always through ICU over all of Bytes, never from the table that ToUnicode
    // takes for most of 932: the reference that table is checked against.
    QString ToUnicodeWhole(const QByteArray& Bytes);
    // Text in the code page, from and back to its initial state, into Bytes; false when a
    // character of Text has no mapping there (no substitute is taken).
    bool FromUnicode(QStringView Text, QByteArray& Bytes);

private:
    // ICU over all of Bytes at once.
    void ConvertWhole(const QByteArray& Bytes, QString& Text);
    // The same result, with runs of plain ASCII copied directly and ICU run only on the rest;
    // false when that cannot be done (the caller then converts whole).
    bool ConvertSplit(const QByteArray& Bytes, QString& Text);

    struct TConverterClose {
        void operator()(UConverter* p) const;
    };
    int fCodePage;
    std::unique_ptr<UConverter, TConverterClose> fConverter;
    bool fAsciiRuns = false; // ConvertSplit may be used
};
