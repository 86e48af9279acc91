// Page decoding on any body bytes.
//
// The charset name is what the plain patterns find, run exactly as the steps say: the body read
// in the ANSI code page, loaded into a page line list and read back as one text, same-line
// comments removed, then the first charset declaration and the first content-type declaration
// (which wins), group 1 with A to Z lower-cased. The decoding is the one the name selects. The
// line list holds no line break inside a line, and reads back as its lines each followed by
// CR LF. A UTF-8 page holds exactly what the own decoder gives for the body, loaded as lines.
// A decoding that fails falls back to the ANSI reading; a failure of the ANSI reading itself is
// allowed (a body that yields no characters at all).
#include "FuzzSupport.h"

#include "page/TPageDecoder.h"
#include "page/TPagePatterns.h"
#include "text/Exception.h"
#include "text/TCodePage.h"
#include "text/TPageLineList.h"
#include "text/TRegex.h"
#include "text/UQuorUnicode.h"

namespace {

QString AsciiLower(QString s)
{
    for (QChar& c : s)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 32);
    return s;
}

// The declared charset as the steps find it, with the plain patterns.
QString DeclaredCharset(const QString& ansiText)
{
    static TRegex comment(TPagePatterns::Comment);
    static TRegex charset(TPagePatterns::MetaCharset);
    static TRegex contentType(TPagePatterns::MetaContentType);
    TPageLineList lines;
    lines.SetText(ansiText);
    const QString text = comment.ReplaceAll(lines.Text());
    QString name;
    TRegex::TMatch m;
    if (charset.FindFirst(text, m))
        name = AsciiLower(m.Captured(1));
    if (contentType.FindFirst(text, m))
        name = AsciiLower(m.Captured(1));
    return name;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 65536)
        return 0;
    const QByteArray body(reinterpret_cast<const char*>(data), qsizetype(size));
    const QByteArray at = "body " + body.toHex(' ');

    static TPageDecoder decoder;
    static TCodePage ansi(TCodePage::kAnsiCodePage);
    TPageLineList lines;
    QString ansiText;
    try {
        ansiText = ansi.ToUnicode(body);
    } catch (const Exception&) {
        FUZZ_CHECK(!body.isEmpty(), at);
        return 0; // no characters at all: not handled by the decoding step
    }
    decoder.Decode(body, lines);

    FUZZ_CHECK(decoder.LastCharset() == DeclaredCharset(ansiText), at + " charset " + fuzz::Show(decoder.LastCharset()));
    FUZZ_CHECK(decoder.LastDecoding() == TPageDecoder::DecodingFor(decoder.LastCharset()), at);

    const QString text = lines.Text();
    FUZZ_CHECK(body.isEmpty() == lines.IsEmpty(), at);
    QString joined;
    for (qsizetype i = 0; i < lines.Count(); ++i) {
        const QString line = lines.Line(i);
        FUZZ_CHECK(!line.contains(u'\r') && !line.contains(u'\n'), at);
        joined += line + QStringLiteral("\r\n");
    }
    FUZZ_CHECK(joined == text, at);

    TPageLineList expected;
    if (decoder.LastFellBack()) {
        expected.SetText(ansiText);
    } else if (decoder.LastDecoding() == TDecoding::OwnUtf8) {
        QByteArray units;
        UTF8ToUTF16Bytes(body, units);
        expected.SetText(QString(reinterpret_cast<const QChar*>(units.constData()), units.size() / 2));
    } else if (int(decoder.LastDecoding()) == TCodePage::kAnsiCodePage) {
        expected.SetText(ansiText);
    } else {
        TCodePage converter(int(decoder.LastDecoding()));
        expected.SetText(converter.ToUnicode(body));
    }
    FUZZ_CHECK(expected.Text() == text, at);
    return 0;
}
