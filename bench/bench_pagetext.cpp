// Decoding speed of a 1 MB page, in Shift_JIS and in UTF-8: the whole page decoding step and the
// UTF-8 decoder alone. Prints milliseconds per page (best and median of several runs).
#include "page/TPageDecoder.h"
#include "text/TCodePage.h"
#include "text/TPageLineList.h"
#include "text/UQuorUnicode.h"

#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

constexpr qsizetype kPageSize = 1024 * 1024;
constexpr int kRuns = 25;

// One stretch of an ordinary Japanese page in Shift_JIS: tags, links, a comment, text.
QByteArray ShiftJisStretch()
{
    QByteArray s = "<div class=\"entry\"><h2><a href=\"/news/item.html\">";
    s += QByteArray::fromHex("93fa967b8cea82cc91e896bc"); // 日本語の題名
    s += "</a></h2>\n<!-- entry -->\n<p>";
    for (int i = 0; i < 6; ++i)
        s += QByteArray::fromHex("82b182ea82cd8e8e8cb182cc95b68fcd82c582b78142"); // これは試験の文章です。
    s += "</p>\n<p><a href=\"page.php?id=2\">";
    s += QByteArray::fromHex("8e9f82d6"); // 次へ
    s += "</a></p></div>\n";
    return s;
}

QByteArray Page(const QByteArray& head, const QByteArray& stretch)
{
    QByteArray page = head;
    page.reserve(kPageSize + stretch.size());
    while (page.size() < kPageSize)
        page += stretch;
    page += "</body></html>\n";
    return page;
}

void Measure(const char* what, qsizetype bytes, const std::function<void()>& run)
{
    run(); // warm up: converters, JIT, allocations
    QList<double> ms;
    for (int i = 0; i < kRuns; ++i) {
        QElapsedTimer timer;
        timer.start();
        run();
        ms << timer.nsecsElapsed() / 1e6;
    }
    std::sort(ms.begin(), ms.end());
    std::printf("%-40s %8.2f MB  best %7.2f ms  median %7.2f ms\n", what, bytes / 1048576.0, ms.first(),
                ms.at(ms.size() / 2));
}

} // namespace

int main()
{
    const QByteArray stretch = ShiftJisStretch();
    const QByteArray sjisPage = Page("<html><head>\n<meta http-equiv=\"Content-Type\" content=\"text/html; "
                                     "charset=Shift_JIS\">\n<title>bench</title></head><body>\n",
                                     stretch);
    TCodePage sjis(932);
    const QByteArray utf8Stretch = sjis.ToUnicode(stretch).toUtf8();
    const QByteArray utf8Page = Page("<html><head>\n<meta charset=\"utf-8\">\n<title>bench</title></head><body>\n",
                                     utf8Stretch);

    TPageDecoder decoder;
    TPageLineList lines;
    Measure("decode page, Shift_JIS", sjisPage.size(), [&] { decoder.Decode(sjisPage, lines); });
    std::printf("    %lld lines, charset %s\n", qlonglong(lines.Count()), qPrintable(decoder.LastCharset()));
    Measure("decode page, UTF-8", utf8Page.size(), [&] { decoder.Decode(utf8Page, lines); });
    std::printf("    %lld lines, charset %s\n", qlonglong(lines.Count()), qPrintable(decoder.LastCharset()));
    QString text;
    Measure("  then: read back as one text", utf8Page.size(), [&] { text = lines.Text(); });
    QByteArray out;
    Measure("UTF8ToUTF16Bytes alone", utf8Page.size(), [&] { UTF8ToUTF16Bytes(utf8Page, out); });
    Measure("code page 932 alone", sjisPage.size(), [&] { text = sjis.ToUnicode(sjisPage); });
    return 0;
}
