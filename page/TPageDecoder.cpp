#include "page/TPageDecoder.h"

#include "page/TPagePatterns.h"
#include "page/TPatternStarts.h"
#include "text/AsciiCase.h"
#include "text/UQuorUnicode.h"

#include <cstring>
#include <utility>


TPageDecoder::TPageDecoder()
    : fComment(TPagePatterns::Comment), // only comments on one line: no dot-all
      fMetaCharset(TPagePatterns::MetaCharset), fMetaContentType(TPagePatterns::MetaContentType)
{
}

TPageDecoder::~TPageDecoder() = default;

TDecoding TPageDecoder::DecodingFor(const QString& Charset)
{
    if (Charset == u"euc-jp")
        return TDecoding::EucJp;
    if (Charset == u"utf-8")
        return TDecoding::OwnUtf8;
    if (Charset == u"shift_jis")
        return TDecoding::ShiftJis;
    if (Charset == u"iso-2022-jp")
        return TDecoding::Iso2022Jp;
    return TDecoding::ShiftJis;
}

TCodePage& TPageDecoder::Converter(int CodePage)
{
    // Converters are opened on first use and kept for the next pages; every conversion starts
    // from a reset state, so a page never sees what the previous one left behind.
    std::unique_ptr<TCodePage>& slot = fConverters[CodePage];
    if (!slot)
        slot = std::make_unique<TCodePage>(CodePage);
    return *slot;
}

void TPageDecoder::CutComments(QString& Text)
{
    fCuts.clear();
    fCutText.truncate(0);
    // Each search tries only the starts from which a match is still possible, so a page full of
    // unclosed comments or tags cannot make it try every start against the rest of its line.
    fComment.ForEachMatch(Text, TPatternStarts::LineComment(Text), [&](const TRegex::TMatch& m) {
        fCuts.emplace_back(m.Start(), m.End());
        return true;
    });
    if (fCuts.empty())
        return;
    char16_t* w = reinterpret_cast<char16_t*>(Text.data()); // the searches' hold on it is gone
    qsizetype at = fCuts.front().first;
    for (size_t k = 0; k < fCuts.size(); ++k) {
        const auto [start, end] = fCuts[k];
        fCutText.append(QStringView(w + start, end - start));
        const qsizetype to = k + 1 < fCuts.size() ? fCuts[k + 1].first : Text.size();
        std::memmove(w + at, w + end, size_t(to - end) * sizeof(char16_t));
        at += to - end;
    }
    Text.truncate(at);
}

void TPageDecoder::RestoreComments(QString& Text)
{
    if (fCuts.empty())
        return;
    qsizetype cut = 0;
    for (const auto& [start, end] : fCuts)
        cut += end - start;
    qsizetype kept = Text.size(); // one past the last kept unit not yet moved
    Text.resize(Text.size() + cut);
    char16_t* w = reinterpret_cast<char16_t*>(Text.data());
    const char16_t* pieces = reinterpret_cast<const char16_t*>(fCutText.constData());
    qsizetype piecesEnd = fCutText.size();
    qsizetype whole = Text.size(); // one past the last unit not yet in place
    // Back to front: each comment's following run moves up to its place, then the comment goes in.
    for (size_t k = fCuts.size(); k-- > 0;) {
        const auto [start, end] = fCuts[k];
        const qsizetype run = whole - end;
        std::memmove(w + end, w + kept - run, size_t(run) * sizeof(char16_t));
        kept -= run;
        piecesEnd -= end - start;
        std::memcpy(w + start, pieces + piecesEnd, size_t(end - start) * sizeof(char16_t));
        whole = start;
    }
}

void TPageDecoder::Decode(const QByteArray& Body, TPageLineList& Lines)
{
    QString text = Lines.TakeText();
    Decode(Body, text);
    Lines.SetText(std::move(text)); // joined already: nothing to change
}

void TPageDecoder::Decode(const QByteArray& Body, QString& Text)
{
    Text.truncate(0);
    fCharset.clear();
    fDecoding = TDecoding(TCodePage::kAnsiCodePage);
    fFellBack = false;

    // First pass: the declared character set, read from the page taken in the ANSI code page.
    // The searches run on the converted text itself rather than on its line list read back: the
    // two differ only in CR, LF and CR LF standing for one another and in a final CR LF, and
    // both are line ends and white space alike to these patterns.
    TCodePage& ansi = Converter(TCodePage::kAnsiCodePage);
    ansi.ToUnicode(Body, Text);
    CutComments(Text);
    {
        TRegex::TMatch match; // holds the text: gone before the text is written again
        if (fMetaCharset.FindFirst(Text, match, TPatternStarts::MetaCharset(Text)))
            fCharset = AsciiLowered(match.Captured(1));
        // Beats a charset declaration, wherever it stands.
        if (fMetaContentType.FindFirst(Text, match, TPatternStarts::MetaContentType(Text)))
            fCharset = AsciiLowered(match.Captured(1));
    }

    // The converter is obtained before the guarded reload: failing to open one is not a
    // decoding failure and is left to the caller.
    fDecoding = DecodingFor(fCharset);
    TCodePage* converter = fDecoding == TDecoding::OwnUtf8 ? nullptr : &Converter(int(fDecoding));

    // Second pass. Reading in the ANSI code page again would give what the first pass read: that
    // text is kept, its comments put back.
    bool joined = false;
    if (int(fDecoding) == TCodePage::kAnsiCodePage) {
        RestoreComments(Text);
    } else {
        try {
            if (converter) {
                converter->ToUnicode(Body, Text);
            } else {
                UTF8ToUTF16Lines(Body, Text); // joined as it is decoded: one pass over the text less
                joined = true;
            }
        } catch (...) {
            // Whatever went wrong, the page is taken as the first pass read it and the crawl goes on.
            fFellBack = true;
            ansi.ToUnicode(Body, Text);
        }
    }
    if (!joined)
        TPageLineList::Join(Text);
}
