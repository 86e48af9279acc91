#pragma once
// One output file (the sitemap, a part of a split sitemap, the crawl report), written so that
// what was there before survives any failure.
//
// A regular file, or a path where nothing is yet, is written to a temporary file in the same
// folder, which replaces the target only on Commit (a rename, so readers see the old file or the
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
    // it never names a part that is not there yet). Each target that exists is first kept as a
    // hard link "<name>.old.XXXXXX" beside it; if any rename fails, the files already renamed
    // are put back from those links (or removed when they are new) and the error is thrown, so
    // no target changes. Once every rename succeeded the links are removed.
    // The window of risk: a crash or power loss between the first rename and the last leaves
    // some targets new and some old, with the old ones' "<name>.old.XXXXXX" links beside them.
    // Where a file system has no hard links the target is renamed aside instead, so for a
    // moment that one target is missing. Files written in place were written before this call
    // and are not taken back.
    static void CommitAll(const QList<TOutputFile*>& files);

    // The path given.
    const QString& Path() const { return fPath; }
    // The target is written where it is (device, FIFO, standard output).
    bool InPlace() const { return fInPlace; }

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
    bool fInPlace = false;
    bool fFinished = false;
};
