#pragma once
// A file that could not be written. Message() is the text the window shows as it is; the
// headless tool composes its own line from Kind(), Path() and Cause().
#include "text/Exception.h"

#include <QDir>
#include <QFileInfo>
#include <QString>

class EFileError : public Exception {
public:
    enum class TKind {
        Create, // the file (or its temporary) could not be made or opened
        Write,  // writing, closing or putting the file in place failed
    };

    // path as the caller named it; kept absolute, with native separators.
    EFileError(TKind kind, const QString& path, const QString& cause)
        : Exception(Compose(kind, FullPath(path), cause)), fKind(kind), fPath(FullPath(path)),
          fCause(cause)
    {
    }

    // cause: the system's description of errno value error.
    EFileError(TKind kind, const QString& path, int error)
        : EFileError(kind, path, qt_error_string(error))
    {
        fError = error;
    }

    TKind Kind() const noexcept { return fKind; }
    // The errno value behind Cause(), when there is one; 0 otherwise.
    int Error() const noexcept { return fError; }
    const QString& Path() const noexcept { return fPath; }
    // The system's description of what went wrong, e.g. "No space left on device".
    const QString& Cause() const noexcept { return fCause; }

private:
    static QString FullPath(const QString& path)
    {
        return path == u"-" ? path : QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    }
    static QString Compose(TKind kind, const QString& fullPath, const QString& cause)
    {
        if (kind == TKind::Create)
            return QStringLiteral("ファイル \"%1\" を作成できません。%2").arg(fullPath, cause);
        return QStringLiteral("ストリームへの書き込みエラー");
    }

    TKind fKind;
    QString fPath;
    QString fCause;
    int fError = 0;
};
