/*
 * Answers questions about an output target from its path: "-" alone decides standard output, and
 * otherwise the file system is asked with stat and, for a character device, a brief open.
 */
#include "app/TOutputTarget.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool TOutputTarget::InPlace() const
{
    if (IsStandardOutput())
        return true;
    struct stat st {};
    // A path that does not exist yet fails stat, so it counts as not in place.
    return ::stat(QFile::encodeName(fPath).constData(), &st) == 0 && !S_ISREG(st.st_mode);
}

bool TOutputTarget::IsTerminal() const
{
    if (IsStandardOutput())
        return ::isatty(STDOUT_FILENO) == 1;
    const QByteArray local = QFile::encodeName(fPath);
    struct stat st {};
    if (::stat(local.constData(), &st) != 0 || !S_ISCHR(st.st_mode))
        return false;
    // O_NONBLOCK keeps the open from waiting on the device, and O_NOCTTY keeps a terminal from
    // becoming the controlling one.
    const int fd = ::open(local.constData(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool terminal = ::isatty(fd) == 1;
    ::close(fd);
    return terminal;
}

QString TOutputTarget::FullPath() const
{
    return IsStandardOutput() ? fPath : QDir::toNativeSeparators(QFileInfo(fPath).absoluteFilePath());
}
