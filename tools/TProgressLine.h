#pragma once
// The progress line the headless tool keeps on a terminal: count, rate, elapsed time and the page
// being fetched, fitted to the terminal's width.
#include <QString>

struct TProgressState {
    qsizetype Processed = 0;
    qsizetype Found = 0;
    qint64 ElapsedMs = 0;
    QString Current;      // the URL being fetched; empty when none is
    qint64 WaitingMs = 0; // how long its answer has been awaited
};

class TProgressLine {
public:
    // An answer awaited longer than this is shown as a wait.
    static constexpr qint64 kShowWaitAfterMs = 3000;

    // The line for a terminal of width columns: never wider than width - 1 (so the cursor never
    // wraps), East Asian wide characters counted as two columns, the URL cut in its middle to fit.
    // The URL comes from a site: its control characters are shown as escapes ("\x1b"), never
    // sent to the terminal.
    static QString Render(const TProgressState& state, int width);
    // Columns a text takes on a terminal.
    static int Columns(const QString& text);
};
