#pragma once
// Turns a fetched page body into the page line list, in the character set that the page declares
// in a meta tag: EUC-JP, UTF-8, Shift_JIS or ISO-2022-JP; any other declaration, or none, is read
// as Shift_JIS. The body is first read in the ANSI code page only to find the declaration.
//
// One object per thread: it compiles its patterns once and keeps its converters. The text is made
// in the caller's buffer, which a caller that keeps it reuses page after page.
#include "text/TCodePage.h"
#include "text/TPageLineList.h"
#include "text/TRegex.h"

#include <QByteArray>
#include <QString>
#include <map>
#include <memory>
#include <utility>
#include <vector>

// How a page is read: a code page (its number), or the program's own UTF-8 decoder.
enum class TDecoding : int {
    ShiftJis = 932,   // also the ANSI code page: undeclared pages and every other name
    EucJp = 20932,
    Iso2022Jp = 50220,
    OwnUtf8 = 65001,
};

class TPageDecoder {
public:

    TPageDecoder();
    ~TPageDecoder();
    TPageDecoder(const TPageDecoder&) = delete;
    TPageDecoder& operator=(const TPageDecoder&) = delete;

    // Replaces the contents of Lines with the decoded page. Throws when the first reading in the
    // ANSI code page fails or a needed converter cannot be opened; a failure of the declared
    // decoding itself falls back to the ANSI code page silently.
    void Decode(const QByteArray& Body, TPageLineList& Lines);
    // The same, the lines joined (TPageLineList::Text()) into Text, in Text's own buffer when it
    // is large enough and not shared. The first reading is made in that buffer too, so the page
    // is never held twice.
    void Decode(const QByteArray& Body, QString& Text);

    // The charset name that the last page declared, ASCII letters lower-cased; empty for none.
    QString LastCharset() const { return fCharset; }
    // The decoding chosen for the last page.
    TDecoding LastDecoding() const { return fDecoding; }
    // Whether the last page was read in the ANSI code page after its chosen decoding failed.
    bool LastFellBack() const { return fFellBack; }
    // The decoding the last page's text was read in: the chosen one, or the ANSI code page's
    // after a fall-back.
    TDecoding LastRead() const { return fFellBack ? TDecoding(TCodePage::kAnsiCodePage) : fDecoding; }

    // The decoding for a charset name (exact comparison of the lower-cased name).
    static TDecoding DecodingFor(const QString& Charset);

private:
    TCodePage& Converter(int CodePage);
    // The one-line comments out of Text, in place, kept aside; and put back where they were.
    void CutComments(QString& Text);
    void RestoreComments(QString& Text);

    TRegex fComment;
    TRegex fMetaCharset;
    TRegex fMetaContentType;
    std::map<int, std::unique_ptr<TCodePage>> fConverters;
    std::vector<std::pair<qsizetype, qsizetype>> fCuts; // start and end of each, in the whole text
    QString fCutText;                                  // their text, one after another
    QString fCharset;
    TDecoding fDecoding = TDecoding::ShiftJis;
    bool fFellBack = false;
};
