/*
 * Builds the status line the tool redraws on a terminal, measuring text in terminal columns rather
 * than in characters. Width gives each code point zero, one or two columns, and Columns sums them.
 * Fit shortens a text around a middle ellipsis. Render assembles counts, rate, elapsed time, the
 * current page and a wait note, then fits the whole line once more.
 */
#include "tools/TProgressLine.h"

#include "app/VisibleText.h"
#include "tools/TToolText.h"

namespace {

bool IsWide(char32_t c)
{
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) || (c >= 0x3041 && c <= 0x33FF)
        || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF)
        || (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F)
        || (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1F64F)
        || (c >= 0x1F900 && c <= 0x1F9FF) || (c >= 0x20000 && c <= 0x3FFFD);
}

int Width(char32_t c)
{
    if (c < 0x20 || (c >= 0x7F && c < 0xA0))
        return 0;
    return IsWide(c) ? 2 : 1;
}

QString Elapsed(qint64 ms)
{
    // Whole seconds, truncated: 3725000 ms shows "1:02:05" and 65000 ms shows "1:05".
    const qint64 seconds = ms / 1000;
    if (seconds >= 3600)
        return QStringLiteral("%1:%2:%3")
            .arg(seconds / 3600)
            .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
            .arg(seconds % 60, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// text cut to at most columns, its middle replaced by "…" (the host and the page's own name
// are what tell pages apart).
QString Fit(const QString& text, int columns)
{
    if (columns <= 0)
        return QString();
    if (TProgressLine::Columns(text) <= columns)
        return text;
    if (columns == 1)
        return QStringLiteral("…");
    const QList<uint> units = text.toUcs4();
    // The ellipsis takes one column and the head gets the larger half of the rest: for 7 columns,
    // "abcdefghij" becomes "abc…hij".
    const int keep = columns - 1;
    const int headBudget = (keep + 1) / 2;
    int tailBudget = keep - headBudget;
    QString head, tail;
    int used = 0;
    for (uint c : units) {
        const int w = Width(c);
        if (used + w > headBudget)
            break;
        head += QString::fromUcs4(reinterpret_cast<const char32_t*>(&c), 1);
        used += w;
    }
    // Columns the head left unused pass to the tail, as when a wide character would have
    // overflowed the head.
    tailBudget += headBudget - used;
    used = 0;
    for (qsizetype i = units.size() - 1; i >= 0; --i) {
        const int w = Width(units[i]);
        if (used + w > tailBudget)
            break;
        tail.prepend(QString::fromUcs4(reinterpret_cast<const char32_t*>(&units[i]), 1));
        used += w;
    }
    return head + QStringLiteral("…") + tail;
}

} // namespace

int TProgressLine::Columns(const QString& text)
{
    int columns = 0;
    for (uint c : text.toUcs4())
        columns += Width(c);
    return columns;
}

QString TProgressLine::Render(const TProgressState& state, int width)
{
    // One column short so the cursor never wraps: width 80 gives 79, and width 0 still gives 1.
    const int room = std::max(1, width - 1);
    const double seconds = double(state.ElapsedMs) / 1000.0;
    // Under 50 ms elapsed the rate stays 0 instead of dividing by a near-zero time.
    const double rate = seconds > 0.05 ? double(state.Processed) / seconds : 0.0;
    QString line = TToolText::tr("%1/%2 pages  %3/s  %4")
                       .arg(state.Processed)
                       .arg(state.Found)
                       .arg(rate, 0, 'f', rate < 10 ? 1 : 0)
                       .arg(Elapsed(state.ElapsedMs));
    if (!state.Current.isEmpty()) {
        QString suffix;
        if (state.WaitingMs >= kShowWaitAfterMs)
            suffix = TToolText::tr("  (waiting %1 s)").arg(state.WaitingMs / 1000);
        const int left = room - Columns(line) - 2 - Columns(suffix);
        // With fewer than 8 free columns the page is dropped, and the wait note stays only if it
        // still fits.
        if (left >= 8)
            line += QStringLiteral("  ") + Fit(VisibleText::ForTerminal(state.Current), left) + suffix;
        else if (Columns(line) + Columns(suffix) <= room)
            line += suffix;
    }
    return Fit(line, room);
}
