#pragma once
// A file that could not be written: what failed, where, and the system's error. The front ends
// word it for their users (the window in its own texts, the tool in the run's language).
#include "app/TOutputTarget.h"

#include <QByteArray>
#include <QString>
#include <exception>

class EFileError : public std::exception {
public:
    enum class TKind {
        Create, // the file (or its temporary) could not be made or opened
        Write,  // writing, closing or putting the file in place failed
    };

    // path as the caller named it; error: the errno value.
    EFileError(TKind kind, const QString& path, int error)
        : fKind(kind), fPath(TOutputTarget(path).FullPath()), fError(error),
          fWhat(QStringLiteral("%1: %2").arg(fPath, Cause()).toUtf8())
    {
    }

    TKind Kind() const noexcept { return fKind; }
    // The errno value behind Cause().
    int Error() const noexcept { return fError; }
    // Kept absolute, with native separators; "-" for standard output.
    const QString& Path() const noexcept { return fPath; }
    bool OnStandardOutput() const { return TOutputTarget(fPath).IsStandardOutput(); }
    // The system's description of Error(), e.g. "No space left on device".
    QString Cause() const { return qt_error_string(fError); }
    // For logs only: the path and the system's description.
    const char* what() const noexcept override { return fWhat.constData(); }

private:
    TKind fKind;
    QString fPath;
    int fError = 0;
    QByteArray fWhat;
};
