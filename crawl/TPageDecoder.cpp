#include "crawl/TPageDecoder.h"

#include "crawl/TPatternStarts.h"
#include "text/UQuorUnicode.h"

namespace {

// Comments that open and close on one line (no dot-all here), so a declaration inside a comment
// that spans lines is still seen.
const QString kCommentPattern = QStringLiteral(R"(\<\!\-\-.*?\-\-\>)");
const QString kMetaCharsetPattern = QStringLiteral(R"(\<meta\s+charset\s*\=\s*["'](.+?)["'].*?\>)");
const QString kMetaContentTypePattern = QStringLiteral(
    R"(\<meta\s+http\-equiv\s*=\s*["']content\-type["']\s+content\s*\=\s*["'].*?charset\s*\=\s*(.+?)["'].*?\>)");

QString AsciiLower(QString s)
{
    for (QChar& c : s) {
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + (u'a' - u'A'));
    }
    return s;
}

} // namespace

TPageDecoder::TPageDecoder()
    : fComment(kCommentPattern), fMetaCharset(kMetaCharsetPattern), fMetaContentType(kMetaContentTypePattern)
{
}

TPageDecoder::~TPageDecoder() = default;

int TPageDecoder::DecodingFor(const QString& Charset)
{
    if (Charset == u"euc-jp")
        return 20932;
    if (Charset == u"utf-8")
        return kOwnUtf8Decoder;
    if (Charset == u"shift_jis")
        return 932;
    if (Charset == u"iso-2022-jp")
        return 50220;
    return 932;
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

void TPageDecoder::Decode(const QByteArray& Body, TPageLineList& Lines)
{
    Lines.Clear();
    fCharset.clear();
    fDecoding = TCodePage::kAnsiCodePage;
    fFellBack = false;

    // First pass: the declared character set, read from the page taken in the ANSI code page.
    // The searches run on the converted text itself rather than on its line list read back: the
    // two differ only in CR, LF and CR LF standing for one another and in a final CR LF, and
    // both are line ends and white space alike to these patterns.
    const QString ansiText = Converter(TCodePage::kAnsiCodePage).ToUnicode(Body);
    // Each search tries only the starts from which a match is still possible, so a page full of
    // unclosed comments or tags cannot make it try every start against the rest of its line.
    const QString text = fComment.ReplaceAll(ansiText, QString(), TPatternStarts::LineComment(ansiText));
    TRegex::TMatch match;
    if (fMetaCharset.FindFirst(text, match, TPatternStarts::MetaCharset(text)))
        fCharset = AsciiLower(match.Captured(1));
    // Beats a charset declaration, wherever it stands.
    if (fMetaContentType.FindFirst(text, match, TPatternStarts::MetaContentType(text)))
        fCharset = AsciiLower(match.Captured(1));

    // The converter is obtained before the guarded reload: failing to open one is not a
    // decoding failure and is left to the caller.
    fDecoding = DecodingFor(fCharset);
    TCodePage* converter = fDecoding == kOwnUtf8Decoder ? nullptr : &Converter(fDecoding);

    // Second pass. Reading in the ANSI code page again would give what the first pass read.
    if (fDecoding == TCodePage::kAnsiCodePage) {
        Lines.SetText(ansiText);
        return;
    }
    try {
        if (converter) {
            Lines.SetText(converter->ToUnicode(Body));
        } else {
            Lines.SetText(UTF8ToUTF16Text(Body));
        }
    } catch (...) {
        // Whatever went wrong, the page is taken as the first pass read it and the crawl goes on.
        fFellBack = true;
        Lines.SetText(ansiText);
    }
}
