#include "text/TRegex.h"

#include "text/Exception.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

namespace {

struct TCodeFree {
    void operator()(pcre2_code* p) const { pcre2_code_free(p); }
};
struct TCompileContextFree {
    void operator()(pcre2_compile_context* p) const { pcre2_compile_context_free(p); }
};
struct TMatchContextFree {
    void operator()(pcre2_match_context* p) const { pcre2_match_context_free(p); }
};
struct TMatchDataFree {
    void operator()(pcre2_match_data* p) const { pcre2_match_data_free(p); }
};
struct TJitStackFree {
    void operator()(pcre2_jit_stack* p) const { pcre2_jit_stack_free(p); }
};

// JIT matching of lazy repeats over whole pages can outgrow the default 32 KiB machine stack.
constexpr size_t kJitStackStart = 32 * 1024;
constexpr size_t kJitStackMax = 4 * 1024 * 1024;

// The match limit stops runaway backtracking. A lazy repeat spends one step of it on every code
// unit it passes, so a fixed limit would also end a match that is merely long (a comment or a
// link that runs over more than ten million units of a huge page) and lose it; the limit grows
// with the subject, which keeps every search that does linear work exact.
constexpr quint64 kBaseMatchLimit = 10'000'000;

uint32_t MatchLimit(qsizetype subjectSize)
{
    return uint32_t(std::min<quint64>(kBaseMatchLimit + 2 * quint64(subjectSize), UINT32_MAX));
}

PCRE2_SPTR Units(const QString& s) { return reinterpret_cast<PCRE2_SPTR>(s.utf16()); }

QString ErrorText(int code)
{
    PCRE2_UCHAR buffer[256];
    const int n = pcre2_get_error_message(code, buffer, sizeof buffer / sizeof buffer[0]);
    return n > 0 ? QString::fromUtf16(reinterpret_cast<const char16_t*>(buffer), n)
                 : QStringLiteral("error %1").arg(code);
}

} // namespace

struct TRegex::TState {
    std::unique_ptr<pcre2_code, TCodeFree> fCode;
    std::unique_ptr<pcre2_match_data, TMatchDataFree> fMatchData;
    std::unique_ptr<pcre2_match_context, TMatchContextFree> fMatchContext;
    std::unique_ptr<pcre2_jit_stack, TJitStackFree> fJitStack;
};

QStringView TRegex::TMatch::CapturedView(int n) const
{
    const qsizetype s = CapturedStart(n);
    const qsizetype e = CapturedEnd(n);
    if (s < 0 || e < s)
        return {};
    return QStringView(fSubject).sliced(s, e - s);
}

TRegex::TRegex(const QString& Pattern, int Options) : fPattern(Pattern), fState(std::make_unique<TState>())
{
    std::unique_ptr<pcre2_compile_context, TCompileContextFree> cctx(pcre2_compile_context_create(nullptr));
    if (!cctx)
        throw std::bad_alloc();
    // Every Unicode line ending ends a line. No PCRE2_UTF: the subject is matched unit by unit and
    // never validated, so text with lone surrogates matches without an error. No PCRE2_UCP: \s \d
    // \w stay ASCII, and caseless folds ASCII letters only.
    // PCRE2_USE_OFFSET_LIMIT lets a bounded search stop trying starts past its window.
    uint32_t options = PCRE2_USE_OFFSET_LIMIT;
    if (!(Options & Plain)) {
        pcre2_set_newline(cctx.get(), PCRE2_NEWLINE_ANY);
        options |= PCRE2_CASELESS | PCRE2_MULTILINE;
    }
    if (Options & DotAll)
        options |= PCRE2_DOTALL;

    int error = 0;
    PCRE2_SIZE errorOffset = 0;
    fState->fCode.reset(pcre2_compile(Units(fPattern), PCRE2_SIZE(fPattern.size()), options, &error,
                                      &errorOffset, cctx.get()));
    if (!fState->fCode)
        throw ERegexError(fPattern, qsizetype(errorOffset), ErrorText(error));

    fState->fMatchData.reset(pcre2_match_data_create_from_pattern(fState->fCode.get(), nullptr));
    fState->fMatchContext.reset(pcre2_match_context_create(nullptr));
    if (!fState->fMatchData || !fState->fMatchContext)
        throw std::bad_alloc();

    // JIT when this build has it and the pattern compiles for it; otherwise the interpreter.
    if (!(Options & NoJit) && pcre2_jit_compile(fState->fCode.get(), PCRE2_JIT_COMPLETE) == 0) {
        fJit = true;
        fState->fJitStack.reset(pcre2_jit_stack_create(kJitStackStart, kJitStackMax, nullptr));
        if (fState->fJitStack)
            pcre2_jit_stack_assign(fState->fMatchContext.get(), nullptr, fState->fJitStack.get());
    }
}

TRegex::~TRegex() = default;

TRegex::TVerdict TRegex::Test(const QString& Subject)
{
    pcre2_match_context* context = fState->fMatchContext.get();
    pcre2_set_offset_limit(context, PCRE2_UNSET);
    pcre2_set_match_limit(context, MatchLimit(Subject.size()));
    const int rc = pcre2_match(fState->fCode.get(), Units(Subject), PCRE2_SIZE(Subject.size()), 0, 0,
                               fState->fMatchData.get(), context);
    if (rc > 0)
        return TVerdict::Match;
    return rc == PCRE2_ERROR_NOMATCH ? TVerdict::NoMatch : TVerdict::Undecided;
}

bool TRegex::MatchAt(const QString& Subject, qsizetype Offset, bool NotEmptyAnchored, TMatch& Match,
                     qsizetype LastStart)
{
    uint32_t options = 0;
    if (NotEmptyAnchored)
        options = PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED; // JIT hands such calls to the interpreter
    pcre2_match_context* context = fState->fMatchContext.get();
    pcre2_set_offset_limit(context, LastStart < 0 ? PCRE2_UNSET : PCRE2_SIZE(LastStart));
    pcre2_set_match_limit(context, MatchLimit(Subject.size()));
    const int rc = pcre2_match(fState->fCode.get(), Units(Subject), PCRE2_SIZE(Subject.size()),
                               PCRE2_SIZE(Offset), options, fState->fMatchData.get(), context);
    // A negative result is no match, and so is every other failure: a match, depth or heap limit
    // or an exhausted JIT stack (pathological backtracking on a huge page) ends the search quietly
    // instead of failing the page. rc == 0 cannot happen: the match data fits the pattern.
    if (rc <= 0)
        return false;

    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(fState->fMatchData.get());
    const uint32_t pairs = pcre2_get_ovector_count(fState->fMatchData.get());
    Match.fOffsets.resize(qsizetype(pairs) * 2);
    for (uint32_t k = 0; k < pairs * 2; ++k) {
        // Groups beyond rc did not take part; their slots may hold stale values.
        const bool set = k / 2 < uint32_t(rc) && ovector[k] != PCRE2_UNSET;
        Match.fOffsets[k] = set ? qsizetype(ovector[k]) : -1;
    }
    return true;
}

bool TRegex::MatchBounded(const QString& Subject, qsizetype Offset, const TBounds& Bounds, TMatch& Match)
{
    const qsizetype n = Subject.size();
    qsizetype from = Offset;
    while (from <= n) {
        const TWindow window = Bounds(from);
        if (window.First < 0 || window.First > n)
            return false;
        const qsizetype first = std::max(window.First, from);
        const qsizetype last = std::min(window.Last, n);
        if (last >= first && MatchAt(Subject, first, false, Match, last))
            return true;
        from = std::max(first, last) + 1; // an empty window goes on after its first offset
    }
    return false;
}

template <class Visit> void TRegex::Scan(const QString& Subject, const TBounds* Bounds, Visit&& visit)
{
    const qsizetype n = Subject.size();
    TMatch match;
    match.fSubject = Subject;
    qsizetype offset = 0;
    bool lastEmpty = false;
    while (offset <= n) {
        if (lastEmpty) {
            // After an empty match, first look for a non-empty one at the same place; failing
            // that, move on by one unit (over CR LF as a whole) so the scan always advances.
            if (offset >= n)
                break;
            if (!MatchAt(Subject, offset, true, match)) {
                qsizetype next = offset + 1;
                if (Subject.at(offset) == u'\r' && next < n && Subject.at(next) == u'\n')
                    ++next;
                offset = next;
                lastEmpty = false;
                continue;
            }
        } else if (!(Bounds ? MatchBounded(Subject, offset, *Bounds, match)
                            : MatchAt(Subject, offset, false, match))) {
            break;
        }
        // A match that lies before the scan position or ends before its start (\K games) cannot
        // be replaced sensibly; the scan ends there.
        if (match.Start() < offset || match.End() < match.Start())
            break;
        if (!visit(match))
            break;
        lastEmpty = match.Start() == match.End();
        offset = match.End();
    }
}

QString TRegex::Replace(const QString& Subject, const QString& Replacement, const TBounds* Bounds)
{
    QString result;
    qsizetype copied = 0;
    bool replaced = false;
    Scan(Subject, Bounds, [&](const TMatch& m) {
        if (!replaced) {
            result.reserve(Subject.size());
            replaced = true;
        }
        result.append(QStringView(Subject).sliced(copied, m.Start() - copied));
        result.append(Replacement);
        copied = m.End();
        return true;
    });
    if (!replaced)
        return Subject; // shares the text, no copy
    result.append(QStringView(Subject).sliced(copied));
    return result;
}

QString TRegex::ReplaceAll(const QString& Subject, const QString& Replacement)
{
    return Replace(Subject, Replacement, nullptr);
}

QString TRegex::ReplaceAll(const QString& Subject, const QString& Replacement, const TBounds& Bounds)
{
    return Replace(Subject, Replacement, &Bounds);
}

bool TRegex::RemoveAll(QString& Subject, TBounds Bounds)
{
    std::vector<std::pair<qsizetype, qsizetype>> found; // start, end of each match
    Scan(Subject, Bounds ? &Bounds : nullptr, [&](const TMatch& m) {
        found.emplace_back(m.Start(), m.End());
        return true;
    });
    Bounds = nullptr;
    if (found.empty())
        return false;
    if (!Subject.isDetached()) {
        QString result;
        result.reserve(Subject.size());
        qsizetype copied = 0;
        for (const auto& [start, end] : found) {
            result.append(QStringView(Subject).sliced(copied, start - copied));
            copied = end;
        }
        result.append(QStringView(Subject).sliced(copied));
        Subject = std::move(result);
        return true;
    }
    char16_t* w = reinterpret_cast<char16_t*>(Subject.data());
    qsizetype at = found.front().first;
    for (size_t k = 0; k < found.size(); ++k) {
        const qsizetype from = found[k].second;
        const qsizetype to = k + 1 < found.size() ? found[k + 1].first : Subject.size();
        std::memmove(w + at, w + from, size_t(to - from) * sizeof(char16_t));
        at += to - from;
    }
    Subject.truncate(at);
    return true;
}

bool TRegex::FindFirst(const QString& Subject, TMatch& Match)
{
    Match.fSubject = Subject;
    if (MatchAt(Subject, 0, false, Match))
        return true;
    Match.fOffsets.clear();
    return false;
}

bool TRegex::FindFirst(const QString& Subject, TMatch& Match, const TBounds& Bounds)
{
    Match.fSubject = Subject;
    if (MatchBounded(Subject, 0, Bounds, Match))
        return true;
    Match.fOffsets.clear();
    return false;
}

void TRegex::ForEachMatch(const QString& Subject, const std::function<bool(const TMatch&)>& Visit)
{
    Scan(Subject, nullptr, [&](const TMatch& m) { return Visit(m); });
}

void TRegex::ForEachMatch(const QString& Subject, const TBounds& Bounds,
                          const std::function<bool(const TMatch&)>& Visit)
{
    Scan(Subject, &Bounds, [&](const TMatch& m) { return Visit(m); });
}

QList<TRegex::TMatch> TRegex::FindAll(const QString& Subject)
{
    QList<TMatch> all;
    Scan(Subject, nullptr, [&](const TMatch& m) {
        all.append(m);
        return true;
    });
    return all;
}
