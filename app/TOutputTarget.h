#pragma once
// Where an output goes: standard output, or a file named by its path. The one place that knows
// "-" stands for standard output, and the facts about a target the writers and the tool ask.
#include <QString>

class TOutputTarget {
public:
    // path as the user gave it; "-" is standard output.
    explicit TOutputTarget(const QString& path) : fPath(path) {}

    bool IsStandardOutput() const { return fPath == u"-"; }
    // The path as given ("-" for standard output).
    const QString& Path() const { return fPath; }

    // Written where it is, never through a temporary that replaces it: standard output, or a
    // target that exists and is not a regular file (a device, a FIFO, a link to one of these).
    bool InPlace() const;
    // A terminal: standard output on one, or a path naming one.
    bool IsTerminal() const;
    // The absolute path with native separators, as messages name a file; "-" as it is.
    QString FullPath() const;

    // How a path names standard output.
    static QString StandardOutputPath() { return QStringLiteral("-"); }

private:
    QString fPath;
};
