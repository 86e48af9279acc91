// The bounded searches against the plain ones, for every page pattern, on any text.
//
// TPatternStarts names the windows where each pattern can start; a search that tries only those
// starts must find exactly the matches (positions and groups) that the plain search finds, for
// every kind of search the program runs: replacing comments, visiting titles and links, and the
// first match of the two meta declarations (also all their matches, which is stricter). The
// scans of TPageSearch must find exactly the plain search's matches of their patterns too.
#include "FuzzSupport.h"

#include "page/TPagePatterns.h"
#include "page/TPageSearch.h"
#include "page/TPatternStarts.h"
#include "text/TRegex.h"

#include <QStringList>

#include <memory>
#include <vector>

namespace {

struct TPattern {
    const char* name;
    const QString* text;
    int options;
    TRegex::TBounds (*bounds)(const QString&);
};

// The patterns as harvesting and charset detection use them, character for character.
const TPattern kPatterns[] = {
    {"comment, dot-all", &TPagePatterns::Comment, TRegex::DotAll, &TPatternStarts::Comment},
    {"title", &TPagePatterns::Title, TRegex::DotAll, &TPatternStarts::Title},
    {"link", &TPagePatterns::Link, TRegex::DotAll, &TPatternStarts::Link},
    {"comment, one line", &TPagePatterns::Comment, TRegex::NoOption, &TPatternStarts::LineComment},
    {"meta charset", &TPagePatterns::MetaCharset, TRegex::NoOption,
     &TPatternStarts::MetaCharset},
    {"meta content-type",
     &TPagePatterns::MetaContentType,
     TRegex::NoOption, &TPatternStarts::MetaContentType},
};

// The patterns that TPageSearch scans for without the engine.
struct TScanned {
    const char* name;
    const QString* text;
    int options;
    void (*scan)(QStringView, const TPageSearch::TVisit&);
};

const TScanned kScanned[] = {
    {"comment, scanned", &TPagePatterns::Comment, TRegex::DotAll, &TPageSearch::Comments},
    {"title, scanned", &TPagePatterns::Title, TRegex::DotAll, &TPageSearch::Titles},
    {"link, scanned", &TPagePatterns::Link, TRegex::DotAll, &TPageSearch::Links},
    {"meta tag, scanned", &TPagePatterns::MetaTag, TRegex::NoOption, &TPageSearch::MetaTags},
    {"link tag, scanned", &TPagePatterns::LinkTag, TRegex::NoOption, &TPageSearch::LinkTags},
};

QString Describe(const TRegex::TMatch& m)
{
    QString d = QStringLiteral("%1-%2").arg(m.Start()).arg(m.End());
    for (int g = 1; g <= m.GroupCount(); ++g)
        d += QStringLiteral(" %1-%2").arg(m.CapturedStart(g)).arg(m.CapturedEnd(g));
    return d;
}

QStringList All(TRegex& re, const QString& text, const TRegex::TBounds* bounds)
{
    QStringList all;
    const auto visit = [&](const TRegex::TMatch& m) {
        all << Describe(m);
        return true;
    };
    if (bounds)
        re.ForEachMatch(text, *bounds, visit);
    else
        re.ForEachMatch(text, visit);
    return all;
}

QStringList Scanned(const TScanned& p, const QString& text)
{
    QStringList all;
    p.scan(text, [&](const TPageSearch::TFound& m) {
        QString d = QStringLiteral("%1-%2").arg(m.Start).arg(m.End);
        if (m.GroupStart >= 0)
            d += QStringLiteral(" %1-%2").arg(m.GroupStart).arg(m.GroupEnd);
        all << d;
        return true;
    });
    return all;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0; // the plain searches are what may be slow; small texts show every difference
    static std::vector<std::unique_ptr<TRegex>> compiled = [] {
        std::vector<std::unique_ptr<TRegex>> all;
        for (const TPattern& p : kPatterns)
            all.push_back(std::make_unique<TRegex>(*p.text, p.options));
        return all;
    }();

    static std::vector<std::unique_ptr<TRegex>> scannedCompiled = [] {
        std::vector<std::unique_ptr<TRegex>> all;
        for (const TScanned& p : kScanned)
            all.push_back(std::make_unique<TRegex>(*p.text, p.options));
        return all;
    }();

    const QString text = fuzz::Text(data, size);
    for (size_t i = 0; i < std::size(kScanned); ++i) {
        const TScanned& p = kScanned[i];
        const QStringList plain = All(*scannedCompiled[i], text, nullptr);
        const QStringList scanned = Scanned(p, text);
        FUZZ_CHECK(scanned == plain, QByteArray("pattern ") + p.name + ", text " + fuzz::Show(text)
                                         + "\n  plain:   " + plain.join(u", ").toUtf8()
                                         + "\n  scanned: " + scanned.join(u", ").toUtf8());
    }
    QString removed = text;
    TPageSearch::RemoveComments(removed);
    FUZZ_CHECK(removed == scannedCompiled[0]->ReplaceAll(text), "comments removed, text " + fuzz::Show(text));
    for (size_t i = 0; i < std::size(kPatterns); ++i) {
        const TPattern& p = kPatterns[i];
        TRegex& re = *compiled[i];
        const QByteArray at = QByteArray("pattern ") + p.name + ", text " + fuzz::Show(text);

        const TRegex::TBounds bounds = p.bounds(text);
        const QStringList plain = All(re, text, nullptr);
        const QStringList bounded = All(re, text, &bounds);
        FUZZ_CHECK(bounded == plain, at + "\n  plain:   " + plain.join(u", ").toUtf8() + "\n  bounded: "
                                         + bounded.join(u", ").toUtf8());
        FUZZ_CHECK(re.ReplaceAll(text, QStringLiteral("#"), p.bounds(text))
                       == re.ReplaceAll(text, QStringLiteral("#")),
                   at);
        TRegex::TMatch first, firstBounded;
        const bool found = re.FindFirst(text, first);
        FUZZ_CHECK(re.FindFirst(text, firstBounded, p.bounds(text)) == found, at);
        if (found)
            FUZZ_CHECK(Describe(firstBounded) == Describe(first), at);
    }
    return 0;
}
