#pragma once
// A Perl-compatible pattern compiled once and matched many times over UTF-16 text.
//
// Matching always runs caseless and multi-line, optionally dot-all; every Unicode line ending
// (CR, LF, CR LF, VT, FF, NEL, LS, PS) ends a line; \s, \d and \w are ASCII classes; caseless
// folds ASCII letters only. The subject is matched code unit by code unit and never validated,
// so lone surrogates and NUL characters are ordinary units.
//
// An object keeps its own match scratch space: use one object per thread.
#include "text/Exception.h"

#include <QList>
#include <QString>
#include <QStringView>
#include <functional>
#include <memory>

// A pattern that does not compile: the pattern, where, and PCRE2's own message.
class ERegexError : public Exception {
public:
    ERegexError(const QString& pattern, qsizetype offset, const QString& reason)
        : Exception(QStringLiteral("Invalid pattern %1 at %2: %3").arg(pattern).arg(offset).arg(reason)),
          fPattern(pattern), fOffset(offset), fReason(reason) {}
    const QString& Pattern() const { return fPattern; }
    qsizetype Offset() const { return fOffset; }
    const QString& Reason() const { return fReason; }

private:
    QString fPattern;
    qsizetype fOffset;
    QString fReason;
};

class TRegex {
public:
    enum Option {
        NoOption = 0,
        DotAll = 0x1, // "." matches line endings too
        NoJit = 0x2,  // never use the JIT compiler, always the interpreter
        // A user's pattern as PCRE2 reads it by default: case-sensitive unless it says (?i),
        // "^" and "$" at the ends of the subject only.
        Plain = 0x4,
    };

    // One match: offsets in code units into the subject, end exclusive.
    class TMatch {
    public:
        qsizetype Start() const { return fOffsets.value(0, -1); }
        qsizetype End() const { return fOffsets.value(1, -1); }
        // Number of capture groups of the pattern (group 0, the whole match, not counted).
        int GroupCount() const { return int(fOffsets.size() / 2) - 1; }
        // Whether group n took part in the match; group 0 always does.
        bool HasGroup(int n) const { return CapturedStart(n) >= 0; }
        qsizetype CapturedStart(int n) const { return fOffsets.value(2 * qsizetype(n), -1); }
        qsizetype CapturedEnd(int n) const { return fOffsets.value(2 * qsizetype(n) + 1, -1); }
        // The text of group n; empty when it did not take part.
        QString Captured(int n = 0) const { return CapturedView(n).toString(); }
        QStringView CapturedView(int n = 0) const;

    private:
        friend class TRegex;
        QString fSubject;
        QList<qsizetype> fOffsets; // start, end per group; -1 when unset
    };

    // Throws ERegexError when the pattern does not compile.
    explicit TRegex(const QString& Pattern, int Options = NoOption);
    ~TRegex();
    TRegex(const TRegex&) = delete;
    TRegex& operator=(const TRegex&) = delete;

    const QString& Pattern() const { return fPattern; }
    // Whether matching runs through the JIT compiler (false when it is unavailable or refused
    // this pattern; the interpreter gives the same results).
    bool UsesJit() const { return fJit; }

    // Where the next match can start, as its caller knows from the subject (for example: a match
    // must end at a "-->", so none starts after the last one). Asked with the offset the search
    // starts from, it names the first and the last offset at which a match can start; the search
    // tries only the starts in between, and when it finds none there it asks again from Last + 1.
    // First < 0 means that no match starts at or after the offset. The window must never leave
    // out a start at which the pattern matches: then the bounded searches find exactly what the
    // plain ones find, without trying the starts that cannot lead to a match.
    struct TWindow {
        qsizetype First = -1;
        qsizetype Last = -1;
    };
    using TBounds = std::function<TWindow(qsizetype Offset)>;

    // Every non-overlapping match, left to right, replaced by Replacement taken literally.
    QString ReplaceAll(const QString& Subject, const QString& Replacement = QString());
    QString ReplaceAll(const QString& Subject, const QString& Replacement, const TBounds& Bounds);
    // ReplaceAll with an empty replacement, in place: Subject keeps its buffer unless something
    // else shares it. Bounds is dropped before Subject changes, so a window that holds the
    // subject does not keep it shared; an empty Bounds tries every start. Whether anything was
    // removed.
    bool RemoveAll(QString& Subject, TBounds Bounds);
    // The first (leftmost) match; false when there is none.
    bool FindFirst(const QString& Subject, TMatch& Match);
    bool FindFirst(const QString& Subject, TMatch& Match, const TBounds& Bounds);
    // Every non-overlapping match, left to right; Visit may return false to stop early.
    void ForEachMatch(const QString& Subject, const std::function<bool(const TMatch&)>& Visit);
    void ForEachMatch(const QString& Subject, const TBounds& Bounds,
                      const std::function<bool(const TMatch&)>& Visit);
    // The matches of ForEachMatch, collected.
    QList<TMatch> FindAll(const QString& Subject);

    // Whether the pattern matches anywhere in Subject. Undecided when PCRE2 gave up before it
    // knew (its match, depth or heap limit, or the JIT stack: runaway backtracking); the searches
    // above take that for "no match", which is wrong for a caller that must not guess.
    enum class TVerdict { NoMatch, Match, Undecided };
    TVerdict Test(const QString& Subject);

private:
    struct TState;
    // Runs one match attempt from Offset whose match starts at LastStart at the latest (no such
    // limit when it is negative); fills Match and returns true on a match.
    bool MatchAt(const QString& Subject, qsizetype Offset, bool NotEmptyAnchored, TMatch& Match,
                 qsizetype LastStart = -1);
    // The first match that starts at or after Offset, trying only the starts that Bounds allows.
    bool MatchBounded(const QString& Subject, qsizetype Offset, const TBounds& Bounds, TMatch& Match);
    QString Replace(const QString& Subject, const QString& Replacement, const TBounds* Bounds);
    // Drives the left-to-right scan shared by ForEachMatch and ReplaceAll; Bounds may be null.
    template <class Visit> void Scan(const QString& Subject, const TBounds* Bounds, Visit&& visit);

    QString fPattern;
    bool fJit = false;
    std::unique_ptr<TState> fState;
};
