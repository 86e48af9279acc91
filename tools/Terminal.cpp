/*
 * Thin wrappers over POSIX calls that write a buffer completely to a descriptor and check standard
 * error and standard output for being terminals, for sharing one device and for their column
 * count.
 */
#include "tools/Terminal.h"

#include <cerrno>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

bool Terminal::WriteAll(int fd, const QByteArray& bytes)
{
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        // A partial write advances the pointer and loops, and a write interrupted by a signal is
        // retried.
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

bool Terminal::ErrorIsTerminal()
{
    return ::isatty(STDERR_FILENO) == 1;
}

bool Terminal::SameTerminal()
{
    if (::isatty(STDOUT_FILENO) != 1 || ::isatty(STDERR_FILENO) != 1)
        return false;
    struct stat out {};
    struct stat err {};
    // Both descriptors are terminals here, and equal device numbers mean they are the same one.
    return ::fstat(STDOUT_FILENO, &out) == 0 && ::fstat(STDERR_FILENO, &err) == 0 && out.st_rdev == err.st_rdev;
}

int Terminal::Width()
{
    struct winsize size {};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return 80;
}
