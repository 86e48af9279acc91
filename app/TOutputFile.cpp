#include "app/TOutputFile.h"

#include "app/EFileError.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qsizetype kBufferSize = 64 * 1024;
constexpr int kNameTries = 100;

QString ErrorText(int error)
{
    return qt_error_string(error);
}

// path + "." + what + "." + six random letters or digits.
QByteArray SideName(const QByteArray& path, const char* what)
{
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray name = path + '.' + what + '.';
    for (int i = 0; i < 6; ++i)
        name += kChars[QRandomGenerator::global()->bounded(int(sizeof kChars - 1))];
    return name;
}

QByteArray FolderOf(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    return slash == 0 ? QByteArrayLiteral("/") : path.left(slash);
}

// The path at the end of a chain of symbolic links (which need not exist yet).
QByteArray FollowLinks(QByteArray path)
{
    for (int depth = 0; depth < 40; ++depth) {
        struct stat st {};
        if (lstat(path.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
            return path;
        QByteArray target(PATH_MAX, Qt::Uninitialized);
        const ssize_t n = readlink(path.constData(), target.data(), size_t(target.size()));
        if (n <= 0 || n >= target.size())
            return path;
        target.truncate(n);
        if (!target.startsWith('/'))
            target = FolderOf(path) + '/' + target;
        path = target;
    }
    return path;
}

// A new, empty file beside target, created with 0666 less the umask like any new file.
// Returns the descriptor, or -1 with errno set.
int CreateTemp(const QByteArray& target, QByteArray& temp)
{
    for (int i = 0; i < kNameTries; ++i) {
        const QByteArray name = SideName(target, "tmp");
        const int fd = open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            temp = name;
            return fd;
        }
        if (errno != EEXIST && errno != EINTR)
            return -1;
    }
    return -1;
}

int OpenForWriting(const QByteArray& path, int flags)
{
    int fd;
    do {
        fd = open(path.constData(), O_WRONLY | O_NOCTTY | O_CLOEXEC | flags);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

} // namespace

TOutputFile::TOutputFile(const QString& path) : fPath(path) {}

TOutputFile::~TOutputFile()
{
    Discard();
}

int TOutputFile::CheckTargetError(const QString& path)
{
    if (path == u"-")
        return 0;
    if (path.isEmpty())
        return ENOENT;
    const QByteArray local = QFile::encodeName(path);
    struct stat st {};
    if (stat(local.constData(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return EISDIR;
        if (S_ISFIFO(st.st_mode))
            return access(local.constData(), W_OK) == 0 ? 0 : errno;
        if (!S_ISREG(st.st_mode)) {
            const int fd = OpenForWriting(local, O_NONBLOCK);
            if (fd < 0)
                return errno;
            close(fd);
            return 0;
        }
    } else if (errno != ENOENT) {
        return errno;
    }
    // The same temporary Open would make, made and removed at once.
    QByteArray temp;
    const int fd = CreateTemp(FollowLinks(local), temp);
    if (fd < 0)
        return errno;
    close(fd);
    unlink(temp.constData());
    return 0;
}

QString TOutputFile::CheckTarget(const QString& path)
{
    const int error = CheckTargetError(path);
    return error == 0 ? QString() : ErrorText(error);
}

void TOutputFile::Open()
{
    if (fPath == u"-") {
        std::fflush(stdout); // whatever stdio still holds goes first
        fFd = STDOUT_FILENO;
        fOwnsFd = false;
        fInPlace = true;
        return;
    }
    if (fPath.isEmpty())
        throw EFileError(EFileError::TKind::Create, fPath, ENOENT);
    const QByteArray local = QFile::encodeName(fPath);
    struct stat st {};
    if (stat(local.constData(), &st) == 0 && !S_ISREG(st.st_mode)) {
        if (S_ISDIR(st.st_mode))
            throw EFileError(EFileError::TKind::Create, fPath, EISDIR);
        const int fd = OpenForWriting(local, 0);
        if (fd < 0)
            throw EFileError(EFileError::TKind::Create, fPath, errno);
        struct stat now {};
        if (fstat(fd, &now) == 0 && S_ISREG(now.st_mode)) {
            close(fd); // became a regular file meanwhile: replace it like one
        } else {
            fFd = fd;
            fOwnsFd = true;
            fInPlace = true;
            return;
        }
    }
    fTarget = FollowLinks(local);
    const int fd = CreateTemp(fTarget, fTemp);
    if (fd < 0)
        throw EFileError(EFileError::TKind::Create, fPath, errno);
    fFd = fd;
    fOwnsFd = true;
    struct stat old {};
    struct stat mine {};
    if (stat(fTarget.constData(), &old) == 0 && S_ISREG(old.st_mode) && fstat(fd, &mine) == 0) {
        // Owner first: a change of owner clears set-user-ID bits that fchmod then restores.
        // Only root may give a file away; elsewhere the new file is the writer's own.
        if ((old.st_uid != mine.st_uid || old.st_gid != mine.st_gid) && fchown(fd, old.st_uid, old.st_gid) != 0) {
        }
        if (fchmod(fd, old.st_mode & 07777) != 0) {
        }
    }
}

void TOutputFile::Write(QByteArrayView bytes)
{
    if (fFd < 0 || fFinished)
        ThrowWrite(EBADF);
    if (bytes.size() >= kBufferSize) {
        FlushBuffer();
        WriteAll(bytes.data(), bytes.size());
        return;
    }
    if (fBuffer.capacity() < kBufferSize)
        fBuffer.reserve(kBufferSize);
    fBuffer.append(bytes);
    if (fBuffer.size() >= kBufferSize)
        FlushBuffer();
}

void TOutputFile::FlushBuffer()
{
    if (fBuffer.isEmpty())
        return;
    WriteAll(fBuffer.constData(), fBuffer.size());
    fBuffer.resize(0);
}

void TOutputFile::WriteAll(const char* data, qsizetype size)
{
    while (size > 0) {
        const ssize_t n = ::write(fFd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ThrowWrite(errno);
        }
        if (n == 0)
            ThrowWrite(EIO);
        data += n;
        size -= n;
    }
}

void TOutputFile::ThrowWrite(int error) const
{
    throw EFileError(EFileError::TKind::Write, fPath, error);
}

void TOutputFile::Finish()
{
    if (fFinished)
        return;
    if (fFd < 0)
        ThrowWrite(EBADF);
    FlushBuffer();
    fBuffer = QByteArray();
    if (!fInPlace && fsync(fFd) != 0 && errno != EINVAL && errno != EROFS)
        ThrowWrite(errno);
    if (fOwnsFd) {
        const int fd = fFd;
        fFd = -1; // closed even when close reports an error
        if (close(fd) != 0 && errno != EINTR)
            ThrowWrite(errno);
    }
    fFinished = true;
}

void TOutputFile::Commit()
{
    Finish();
    if (fInPlace || fTemp.isEmpty())
        return;
    Replace();
}

void TOutputFile::Replace()
{
    if (rename(fTemp.constData(), fTarget.constData()) != 0)
        ThrowWrite(errno);
    fTemp.clear();
}

void TOutputFile::Discard()
{
    if (fFd >= 0 && fOwnsFd)
        close(fFd);
    fFd = -1;
    if (!fTemp.isEmpty()) {
        unlink(fTemp.constData());
        fTemp.clear();
    }
    fBuffer = QByteArray();
}

void TOutputFile::Backup(QByteArray& backup, bool& renamedAside)
{
    struct stat st {};
    if (lstat(fTarget.constData(), &st) != 0 || !(S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)))
        return; // nothing there to keep (a folder there makes the rename fail, as it should)
    for (int i = 0; i < kNameTries; ++i) {
        const QByteArray name = SideName(fTarget, "old");
        if (link(fTarget.constData(), name.constData()) == 0) {
            backup = name;
            return;
        }
        if (errno == EEXIST)
            continue;
        // No hard links on this file system: move the old file aside instead.
        struct stat taken {};
        if (lstat(name.constData(), &taken) == 0)
            continue;
        if (rename(fTarget.constData(), name.constData()) != 0)
            ThrowWrite(errno);
        backup = name;
        renamedAside = true;
        return;
    }
    ThrowWrite(EEXIST);
}

void TOutputFile::CommitAll(const QList<TOutputFile*>& files)
{
    for (TOutputFile* file : files)
        file->Finish();

    struct TDone {
        TOutputFile* File;
        QByteArray Backup;
    };
    QList<TDone> done;
    try {
        for (TOutputFile* file : files) {
            if (file->fInPlace || file->fTemp.isEmpty())
                continue;
            QByteArray backup;
            bool renamedAside = false;
            file->Backup(backup, renamedAside);
            try {
                file->Replace();
            } catch (...) {
                if (renamedAside)
                    rename(backup.constData(), file->fTarget.constData());
                else if (!backup.isEmpty())
                    unlink(backup.constData());
                throw;
            }
            done.append({file, backup});
        }
    } catch (...) {
        // Back to the old files, newest change first. Should putting one back fail, the old file
        // stays beside the target under its backup name rather than being lost.
        for (auto it = done.crbegin(); it != done.crend(); ++it) {
            if (it->Backup.isEmpty())
                unlink(it->File->fTarget.constData());
            else
                rename(it->Backup.constData(), it->File->fTarget.constData());
        }
        throw;
    }
    for (const TDone& item : done) {
        if (!item.Backup.isEmpty())
            unlink(item.Backup.constData());
    }
}
