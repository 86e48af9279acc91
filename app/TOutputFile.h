#pragma once
// One output file (the sitemap, a part of a split sitemap, the crawl report), written so that
// what was there before survives any failure.
//
// A regular file, or a path where nothing is yet, is written to a temporary file in the same
// folder ("lintrove-tmp.XXXXXX.<name>"), which replaces the target only on Commit (a rename, so readers see the old file or the
// new one, never half of it). The new file keeps the old one's permission bits (and, where the
// process may, its owner and group); a new file gets 0666 less the umask. A symbolic link to a
// regular file is followed: the file it names is replaced, the link stays.
//
// A target that exists and is not a regular file (a character device such as /dev/null, a FIFO,
// /dev/stdout, a symbolic link to one of these) is opened and written in place: it is never
// replaced or removed, and what was written there cannot be taken back. "-" is standard output.
//
// Every write is checked: bytes are collected in a small buffer and handed to write(2) in a
// loop, so a short write (disk full, file-size limit) fails as an EFileError instead of being
// lost in a flush nobody looks at.
#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <sys/types.h>

class TOutputFile {
public:
    explicit TOutputFile(const QString& path);
    // Without Commit the temporary file is removed and the target stays as it was.
    ~TOutputFile();
    TOutputFile(const TOutputFile&) = delete;
    TOutputFile& operator=(const TOutputFile&) = delete;

    // Empty when path can be written as Open would write it; otherwise the reason, in the
    // system's words (no such folder, permission denied, is a directory, ...). Costs nothing and
    // leaves nothing behind, so it is asked before a crawl starts. A FIFO is not opened here (its
    // reader would see the end of the stream), only checked for write permission.
    static QString CheckTarget(const QString& path);
    // The same as an errno value; 0 when path can be written.
    static int CheckTargetError(const QString& path);

    // Creates the temporary file, or opens the non-regular target. Blocks on a FIFO until its
    // reader opens it. Throws EFileError (Create).
    void Open();
    // Throws EFileError (Write).
    void Write(QByteArrayView bytes);
    // Every byte written and the file closed, the target not touched yet. Throws EFileError
    // (Write). Commit and CommitAll call it; a writer of many files calls it as soon as a file is
    // complete so that only one of them holds a descriptor at a time.
    void Finish();
    // Finish, then the temporary replaces the target. Throws EFileError (Write).
    void Commit();
    // Closes the file and removes the temporary; the target stays as it was. Never throws.
    void Discard();

    // Puts several files in place together, in the order given (a sitemap index last, so that
    // it never names a part that is not there yet). Each target that exists, but the last, is
    // first kept as a hard link "lintrove-old.XXXXXX.<name>" beside it; if any rename fails, the
    // files already renamed are put back from those links (or removed when they are new) and the
    // error is thrown, so no target changes. Once every rename succeeded the links are removed.
    // The window of risk: a crash or power loss between the first rename and the last leaves
    // some targets new and some old, with the old ones' links and the temporaries not yet
    // renamed beside them (TSitemapWriter writes a set's parts under names the old index does
    // not use, so that this never mixes two sets). Where a file system has no hard links a
    // target is renamed aside instead, so for a moment that one is missing; never the last.
    // Files written in place were written before this call and are not taken back.
    static void CommitAll(const QList<TOutputFile*>& files);

    // path and other are the same file: the same device and inode where both exist (through
    // links, "/dev/stdout", "/proc/self/fd/1"), else the same path once links and the folder are
    // resolved. "-" is standard output. The null device is never the same as anything: nothing
    // written there is kept, so nothing can be lost.
    static bool SameFile(const QString& path, const QString& other);
    // The absolute path behind path, its links followed and its folder resolved; for "-" the
    // file behind standard output, when it has a path. Empty when there is none (a pipe).
    static QString ResolvedPath(const QString& path);
    // For a file name that Open's temporary or CommitAll's link carries
    // ("lintrove-tmp.XXXXXX.<name>", "lintrove-old.XXXXXX.<name>"), the name of the target it was
    // made for; empty for any other name. What a killed process leaves is found by these names.
    static QString LeftoverTarget(const QString& fileName);

    // The path given.
    const QString& Path() const { return fPath; }

private:
    void FlushBuffer();
    void WriteAll(const char* data, qsizetype size);
    [[noreturn]] void ThrowWrite(int error) const;
    void Backup(QByteArray& backup, bool& renamedAside);
    void Replace();

    QString fPath;
    QByteArray fTarget;   // the file the rename replaces (links followed), local encoding
    QByteArray fTemp;     // the temporary beside it; empty once renamed or removed
    QByteArray fBuffer;
    int fFd = -1;
    bool fOwnsFd = false; // standard output is written but never closed
    bool fInPlace = false; // written where it is (TOutputTarget::InPlace when opened)
    bool fFinished = false;
};
