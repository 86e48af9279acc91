#include "app/TOutputFile.h"

#include "app/EFileError.h"
#include "app/TOutputTarget.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

constexpr qsizetype kBufferSize = 64 * 1024;
constexpr int kNameTries = 100;

QString ErrorText(int error)
{
    return qt_error_string(error);
}

constexpr char kLeftoverPrefix[] = "lintrove-";
constexpr int kRandomLength = 6;

QByteArray FolderOf(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    return slash == 0 ? QByteArrayLiteral("/") : path.left(slash);
}

QByteArray NameOf(const QByteArray& path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

// "lintrove-" + what + "." + six random letters or digits + "." + the name of path, beside it: a
// name no one else gives a file, by which a later run knows what a killed one left behind.
QByteArray SideName(const QByteArray& path, const char* what)
{
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    const qsizetype slash = path.lastIndexOf('/');
    QByteArray name = path.left(slash + 1) + kLeftoverPrefix + what + '.';
    for (int i = 0; i < kRandomLength; ++i)
        name += kChars[QRandomGenerator::global()->bounded(int(sizeof kChars - 1))];
    return name + '.' + NameOf(path);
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

// path with its links followed and its folder's real path; the folder's path as it is when the
// folder is missing.
QByteArray Resolve(const QByteArray& path)
{
    const QByteArray target = FollowLinks(path);
    const QByteArray folder = FolderOf(target);
    char real[PATH_MAX];
    if (realpath(folder.constData(), real) == nullptr)
        return QFile::encodeName(QDir::cleanPath(QFileInfo(QFile::decodeName(target)).absoluteFilePath()));
    const QByteArray base(real);
    return (base.endsWith('/') ? base : base + '/') + NameOf(target);
}

// What an output is on disk: its device and inode when it exists, its resolved path.
struct TIdentity {
    bool Exists = false;
    bool NullDevice = false;
    dev_t Device = 0;
    ino_t Inode = 0;
    QByteArray Resolved; // empty for standard output without a path (a pipe, a socket)
};

TIdentity IdentityOf(const QString& path)
{
    TIdentity id;
    struct stat st {};
    bool found;
    if (TOutputTarget(path).IsStandardOutput()) {
        found = fstat(STDOUT_FILENO, &st) == 0;
        QByteArray target(PATH_MAX, Qt::Uninitialized);
        const ssize_t n = readlink("/proc/self/fd/1", target.data(), size_t(target.size()));
        if (n > 0 && n < target.size() && target.startsWith('/'))
            id.Resolved = target.left(n);
    } else {
        const QByteArray local = QFile::encodeName(path);
        found = stat(local.constData(), &st) == 0;
        id.Resolved = Resolve(local);
    }
    if (found) {
        id.Exists = true;
        id.Device = st.st_dev;
        id.Inode = st.st_ino;
        id.NullDevice = S_ISCHR(st.st_mode) && st.st_rdev == makedev(1, 3);
    }
    return id;
}

// The test hook of CommitAll: LINTROVE_TEST_KILL_AFTER_RENAMES=N kills the process with SIGKILL
// right after the N-th rename, as a crash or a power loss would.
void KillPointAfterRename()
{
    static std::atomic<int> left{qEnvironmentVariableIntValue("LINTROVE_TEST_KILL_AFTER_RENAMES")};
    if (left.load() > 0 && --left == 0)
        raise(SIGKILL);
}

} // namespace

TOutputFile::TOutputFile(const QString& path) : fPath(path) {}

bool TOutputFile::SameFile(const QString& path, const QString& other)
{
    const TIdentity a = IdentityOf(path);
    const TIdentity b = IdentityOf(other);
    if (a.Exists || b.Exists)
        return a.Exists && b.Exists && a.Device == b.Device && a.Inode == b.Inode && !a.NullDevice;
    return !a.Resolved.isEmpty() && a.Resolved == b.Resolved;
}

QString TOutputFile::ResolvedPath(const QString& path)
{
    return QFile::decodeName(IdentityOf(path).Resolved);
}

QString TOutputFile::LeftoverTarget(const QString& fileName)
{
    for (const char* what : {"tmp.", "old."}) {
        const QString prefix = QLatin1String(kLeftoverPrefix) + QLatin1String(what);
        if (fileName.startsWith(prefix) && fileName.size() > prefix.size() + kRandomLength + 1
            && fileName.at(prefix.size() + kRandomLength) == u'.')
            return fileName.mid(prefix.size() + kRandomLength + 1);
    }
    return QString();
}

TOutputFile::~TOutputFile()
{
    Discard();
}

int TOutputFile::CheckTargetError(const QString& path)
{
    if (TOutputTarget(path).IsStandardOutput())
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
    if (TOutputTarget(fPath).IsStandardOutput()) {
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
            // The last file needs no way back: nothing after it can fail. So it is never moved
            // aside either, and a sitemap index given last is never missing for a moment.
            QByteArray backup;
            bool renamedAside = false;
            if (file != files.constLast())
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
            KillPointAfterRename();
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
