// Output files: atomic replacement that keeps permission bits, devices and FIFOs written in
// place and left as they are, checks before a crawl, checked writes, nothing left behind, sets
// of files committed together or not at all, and the CSV crawl report.
#include "app/EFileError.h"
#include "app/TCrawlReport.h"
#include "app/TOutputFile.h"
#include "app/TSitemapWriter.h"
#include "support/SitemapText.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <csignal>
#include <cstring>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>
#include <zlib.h>

namespace {

using SitemapText::TListSource;

// Returns a marker instead of empty bytes when the file cannot be opened, so a missing file fails
// a comparison against an empty expectation too.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// The QTest macros here return only from this helper: the failure is recorded, but the calling
// test goes on.
void WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Hidden and system entries are listed too, so a dot-named leftover, FIFO, socket or device node
// still shows. Sorting by name keeps comparisons with literal lists stable.
QStringList Listing(const QString& dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// lstat describes a symlink itself, not its target, which symlinkStays relies on. On failure the
// struct stays zero-filled, so the S_IS* checks come out false.
struct stat Stat(const QString& path)
{
    struct stat st {};
    lstat(QFile::encodeName(path).constData(), &st);
    return st;
}

// A window-bits value of 15 plus 16 makes zlib expect a gzip wrapper. A single inflate with
// Z_FINISH into a 16 MiB buffer gives "<not gzip>" for a truncated stream and for output larger
// than the buffer.
QByteArray Gunzip(const QByteArray& bytes)
{
    z_stream z{};
    inflateInit2(&z, 15 + 16);
    QByteArray out(16 * 1024 * 1024, Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData()));
    z.avail_in = uInt(bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    const int result = inflate(&z, Z_FINISH);
    // avail_out counts the unused tail, so this keeps only the inflated bytes.
    out.truncate(out.size() - qsizetype(z.avail_out));
    inflateEnd(&z);
    return result == Z_STREAM_END ? out : QByteArray("<not gzip>");
}

// The non-ASCII path exercises UTF-8 encoding. The third field cycles through 1 to 10; for
// example, row 12 gets 1 + 12 % 10 = 3.
QList<TSitemapRow> SomeRows(int count)
{
    QList<TSitemapRow> rows;
    for (int i = 0; i < count; ++i)
        rows.append({u"http://example.jp/ページ/%1.html"_qs.arg(i), false, 1 + i % 10, u"2024-03-01T12:00:00+09:00"_qs});
    return rows;
}

// Reads a FIFO to its end on its own thread. Should the writer never come, the destructor opens
// the FIFO for a moment itself so that the reader's open returns.
class TFifoReader {
public:
    // The thread starts at once. Opening a FIFO for reading blocks until some writer opens it, so
    // the reader must run before the code under test opens the path.
    explicit TFifoReader(const QString& path) : fPath(QFile::encodeName(path))
    {
        fThread = std::thread([this] {
            const int fd = open(fPath.constData(), O_RDONLY | O_CLOEXEC);
            // This is set only after open has returned, so Join can tell whether the thread is
            // still stuck waiting for a writer.
            fOpened = true;
            char buffer[65536];
            ssize_t n;
            // Reading ends when the writer closes its end (read returns 0) or on an error; a
            // failed open skips the loop and leaves the bytes empty.
            while (fd >= 0 && (n = read(fd, buffer, sizeof buffer)) > 0)
                fBytes.append(buffer, n);
            if (fd >= 0)
                close(fd);
        });
    }
    ~TFifoReader() { Join(); }
    // This can be called more than once: later calls find the thread already joined and return the
    // same bytes. The destructor uses it too.
    QByteArray Join()
    {
        if (fThread.joinable()) {
            if (!fOpened) {
                // The write end is opened without blocking and closed at once. The blocked
                // reader's open then returns, it reads end of file, and the thread finishes.
                const int fd = open(fPath.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0)
                    close(fd);
            }
            fThread.join();
        }
        return fBytes;
    }

private:
    QByteArray fPath;
    std::thread fThread;
    // This is atomic because the reader thread writes it and Join reads it on the test thread.
    std::atomic<bool> fOpened{false};
    // Only the reader thread appends here. Join reads it after join(), which orders the two
    // accesses.
    QByteArray fBytes;
};

// A file-size limit for the calling process while it lives (SIGXFSZ ignored, so that the write
// fails with EFBIG instead of killing the process).
class TSizeLimit {
public:
    // The signal handler is swapped in the initializer, before the limit is lowered; the previous
    // handler is kept for the destructor.
    explicit TSizeLimit(rlim_t bytes) : fPrevious(std::signal(SIGXFSZ, SIG_IGN))
    {
        getrlimit(RLIMIT_FSIZE, &fSaved);
        rlimit small = fSaved;
        // Only the soft limit is lowered and the hard limit is kept, so an unprivileged process
        // can raise it back later.
        small.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &small);
    }
    // The limit is restored before the old handler, so no SIGXFSZ can arrive after the default
    // action is back.
    ~TSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &fSaved);
        std::signal(SIGXFSZ, fPrevious);
    }

private:
    rlimit fSaved{};
    void (*fPrevious)(int);
};

} // namespace

// Each private slot is a test case. A slot ending in _data supplies the rows for the slot of the
// same name.
class TstOutputFile : public QObject {
    Q_OBJECT

private slots:
    void replaceKeepsPermissions();
    void newFileGetsUmask();
    void symlinkStays();
    void discardLeavesOldFile();
    void createFailure();
    void writeFailure_data();
    void writeFailure();
    void checkTarget_data();
    void checkTarget();
    void fifoTarget_data();
    void fifoTarget();
    void charDeviceTarget();
    void commitAll_data();
    void commitAll();
    void report();
    void reportCellsAreText_data();
    void reportCellsAreText();
};

// The old file is given mode 0640 and its inode is noted. The new content must appear only at
// Commit, with the old mode but a new inode, and with no other entry left in the folder.
void TstOutputFile::replaceKeepsPermissions()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"sitemap.xml"_qs);
    WriteAll(path, "old");
    QCOMPARE(chmod(QFile::encodeName(path).constData(), 0640), 0);
    const ino_t oldInode = Stat(path).st_ino;

    TOutputFile file(path);
    file.Open();
    file.Write("new ");
    file.Write(QByteArray(200000, 'x')); // past the buffer
    file.Write(" end");
    QCOMPARE(ReadAll(path), QByteArray("old")); // untouched until the commit
    file.Commit();

    QCOMPARE(ReadAll(path), "new " + QByteArray(200000, 'x') + " end");
    const struct stat st = Stat(path);
    QCOMPARE(st.st_mode & 07777, mode_t(0640));
    QVERIFY(S_ISREG(st.st_mode));
    QVERIFY(st.st_ino != oldInode); // replaced, not rewritten in place
    QCOMPARE(Listing(dir.path()), QStringList{u"sitemap.xml"_qs});
}

void TstOutputFile::newFileGetsUmask()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // umask returns the previous mask. The expected 0640 is 0666 with the 027 bits cleared.
    const mode_t mask = umask(027);
    const QString path = dir.filePath(u"new.xml"_qs);
    TOutputFile file(path);
    file.Open();
    file.Write("x");
    file.Commit();
    // The mask is restored before the check, because a failing QCOMPARE returns and would
    // otherwise leave it changed for later tests.
    umask(mask);
    QCOMPARE(Stat(path).st_mode & 07777, mode_t(0640));
}

void TstOutputFile::symlinkStays()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir(u"real"_qs));
    const QString real = dir.filePath(u"real/sitemap.xml"_qs);
    const QString link = dir.filePath(u"link.xml"_qs);
    WriteAll(real, "old");
    // The relative link target resolves against the link's folder, not the working directory.
    // After the commit the link must still be a link and the real folder must hold only its one
    // file.
    QVERIFY(QFile::link(u"real/sitemap.xml"_qs, link)); // relative, as people make them
    TOutputFile file(link);
    file.Open();
    file.Write("new");
    file.Commit();
    QVERIFY(S_ISLNK(Stat(link).st_mode));
    QCOMPARE(ReadAll(real), QByteArray("new"));
    QCOMPARE(Listing(dir.filePath(u"real"_qs)), QStringList{u"sitemap.xml"_qs});
}

// Both objects are destroyed at the end of the block without Commit. The old content stays,
// fresh.xml never appears, and nothing else is left.
void TstOutputFile::discardLeavesOldFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString old = dir.filePath(u"old.xml"_qs);
    WriteAll(old, "old");
    {
        TOutputFile file(old);
        file.Open();
        file.Write(QByteArray(100000, 'x'));
        TOutputFile fresh(dir.filePath(u"fresh.xml"_qs));
        fresh.Open();
        fresh.Write("x");
        fresh.Finish(); // complete but never committed
    }
    QCOMPARE(ReadAll(old), QByteArray("old"));
    QCOMPARE(Listing(dir.path()), QStringList{u"old.xml"_qs});
}

void TstOutputFile::createFailure()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"missing/sitemap.xml"_qs);
    try {
        TOutputFile file(path);
        file.Open();
        // QFAIL returns rather than throws, so reaching it ends the test and the catch below is
        // not entered.
        QFAIL("no exception");
    } catch (const EFileError& e) {
        QCOMPARE(e.Kind(), EFileError::TKind::Create);
        QCOMPARE(e.Path(), QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()));
        // A failed Open and the check made before a crawl must give the same text for the same
        // path.
        QCOMPARE(e.Cause(), TOutputFile::CheckTarget(path));
        QCOMPARE(e.Error(), ENOENT);
    }
    QCOMPARE(Listing(dir.path()), QStringList());
}

// Both sizes exceed the 64-byte limit set in writeFailure; the row names say where the failure is
// expected to surface.
void TstOutputFile::writeFailure_data()
{
    QTest::addColumn<int>("size");
    QTest::newRow("short write at the final flush") << 100;
    QTest::newRow("short write of a large block") << 300000;
}

void TstOutputFile::writeFailure()
{
    QFETCH(int, size);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"keep.xml"_qs);
    WriteAll(path, "old");
    // The error is copied out so that its checks run after the block has closed and the file's
    // destructor has cleaned up.
    std::optional<EFileError> error;
    {
        TOutputFile file(path);
        file.Open();
        // The limit is set after Open and declared after the file. It is lifted first at the
        // block's end, so the file's destructor runs without it.
        TSizeLimit limit(64);
        try {
            file.Write(QByteArray(size, 'x'));
            file.Commit();
        } catch (const EFileError& e) {
            error = e;
        }
    }
    QVERIFY(error);
    QCOMPARE(error->Kind(), EFileError::TKind::Write);
    QCOMPARE(error->Error(), EFBIG);
    // The cause is Qt's text for the errno.
    QCOMPARE(error->Cause(), qt_error_string(EFBIG));
    QCOMPARE(ReadAll(path), QByteArray("old"));
    QCOMPARE(Listing(dir.path()), QStringList{u"keep.xml"_qs});
}

void TstOutputFile::checkTarget_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("error"); // 0: writable

    QTest::newRow("new file") << QString() << u"new.xml"_qs << 0;
    QTest::newRow("existing file") << u"file"_qs << u"file"_qs << 0;
    QTest::newRow("standard output") << QString() << u"-"_qs << 0;
    QTest::newRow("link to a file yet to be made") << u"dangling"_qs << u"dangling"_qs << 0;
    QTest::newRow("FIFO without a reader (not opened)") << u"fifo"_qs << u"fifo"_qs << 0;
    QTest::newRow("missing folder") << QString() << u"missing/new.xml"_qs << ENOENT;
    QTest::newRow("folder as target") << u"folder"_qs << u"folder"_qs << EISDIR;
    QTest::newRow("file as folder") << u"file"_qs << u"file/new.xml"_qs << ENOTDIR;
    QTest::newRow("socket: cannot be opened") << u"socket"_qs << u"socket"_qs << ENXIO;
    QTest::newRow("unwritable folder") << u"readonly"_qs << u"readonly/new.xml"_qs << EACCES;
}

// setup names the object created before the probe; an empty setup creates nothing.
void TstOutputFile::checkTarget()
{
    QFETCH(QString, setup);
    QFETCH(QString, path);
    QFETCH(int, error);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray at = QFile::encodeName(dir.filePath(setup));
    int sock = -1;
    if (setup == u"file") {
        WriteAll(dir.filePath(setup), "old");
    } else if (setup == u"dangling") {
        QVERIFY(QFile::link(u"target.xml"_qs, dir.filePath(setup)));
    } else if (setup == u"fifo") {
        QCOMPARE(mkfifo(at.constData(), 0644), 0);
    } else if (setup == u"folder") {
        QVERIFY(QDir(dir.path()).mkdir(setup));
    } else if (setup == u"socket") {
        // A bound AF_UNIX socket leaves a socket file in the folder, and opening such a file fails
        // with ENXIO.
        sock = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The path must leave room for the terminating NUL, which the zero-initialised address
        // supplies.
        QVERIFY(size_t(at.size()) < sizeof address.sun_path);
        std::memcpy(address.sun_path, at.constData(), size_t(at.size()));
        QCOMPARE(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    } else if (setup == u"readonly") {
        // Root ignores permission bits, so the EACCES row could not fail as expected.
        if (geteuid() == 0)
            QSKIP("permission bits do not stop root");
        QVERIFY(QDir(dir.path()).mkdir(setup));
        QCOMPARE(chmod(at.constData(), 0500), 0);
    }
    const QStringList before = Listing(dir.path());

    // "-" is passed as it is, not joined to the folder.
    const QString target = path == u"-" ? path : dir.filePath(path);
    const QString cause = TOutputFile::CheckTarget(target);
    // The socket is closed and the folder's write bit is restored before any assertion can return
    // early, so QTemporaryDir can still remove everything.
    if (sock >= 0)
        close(sock);
    if (setup == u"readonly")
        chmod(at.constData(), 0700);
    QCOMPARE(cause, error == 0 ? QString() : qt_error_string(error));
    QCOMPARE(Listing(dir.path()), before); // the probe left nothing
    // The FIFO row is left out because opening it with no reader would block. "-" is left out
    // because it would write to the test's own standard output.
    if (error == 0 && setup != u"fifo" && path != u"-") {
        // What the check allowed, Open does.
        TOutputFile file(target);
        file.Open();
        file.Write("ok");
        file.Commit();
        QCOMPARE(ReadAll(target), QByteArray("ok"));
    }
}

void TstOutputFile::fifoTarget_data()
{
    QTest::addColumn<bool>("gzip");
    QTest::newRow("plain") << false;
    QTest::newRow("gzip: the FIFO's name is kept") << true;
}

void TstOutputFile::fifoTarget()
{
    QFETCH(bool, gzip);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"fifo"_qs);
    QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0644), 0);
    // The check passes for a FIFO without opening it, so no reader is needed yet.
    QCOMPARE(TOutputFile::CheckTarget(path), QString());

    const QList<TSitemapRow> rows = SomeRows(3000); // more than a pipe holds at once
    TSitemapWriteOptions options;
    options.Gzip = gzip;
    options.Split = true; // no parts beside a FIFO: one document
    // With 10 URLs per file, 3000 rows would normally split. A FIFO gets one document instead, so
    // only the FIFO is listed as a file, and the measure reports the limits as exceeded.
    options.Limits.MaxUrls = 10;
    // The reader starts before the write, because opening a FIFO for writing blocks until a reader
    // has it open.
    TFifoReader reader(path);
    const TSitemapWriteResult result = WriteSitemap(path, TListSource(rows), options);
    QByteArray got = reader.Join();
    if (gzip)
        got = Gunzip(got);
    QTemporaryDir other;
    QVERIFY(other.isValid());
    const QString plain = other.filePath(u"sitemap.xml"_qs);
    // The reference is written with default options to a regular file. The FIFO's output, after
    // any gunzip, must match it byte for byte.
    WriteSitemap(plain, TListSource(rows), {});
    QCOMPARE(got, ReadAll(plain));
    QCOMPARE(result.Files, QStringList{path});
    QVERIFY(result.Measure.OverLimits);
    QVERIFY(S_ISFIFO(Stat(path).st_mode));
    QCOMPARE(Listing(dir.path()), QStringList{u"fifo"_qs});
}

// Each skip covers an environment where a device node cannot be made or opened; the probe open
// checks the node before any output is attempted.
void TstOutputFile::charDeviceTarget()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"null"_qs);
    if (mknod(QFile::encodeName(path).constData(), S_IFCHR | 0666, makedev(1, 3)) != 0)
        QSKIP("cannot make device nodes here");
    struct statvfs fs {};
    if (statvfs(QFile::encodeName(dir.path()).constData(), &fs) == 0 && (fs.f_flag & ST_NODEV))
        QSKIP("device nodes cannot be opened on this file system");
    const int probe = open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC);
    if (probe < 0)
        QSKIP("device nodes made here cannot be opened (device policy)");
    close(probe);
    // The device numbers are recorded to show later that the node was neither replaced nor renamed
    // over.
    const dev_t rdev = Stat(path).st_rdev;
    QCOMPARE(TOutputFile::CheckTarget(path), QString());

    // As the tool would be run as root with --output /dev/null --gzip --split.
    TSitemapWriteOptions options;
    options.Gzip = true;
    options.Split = true;
    // One URL per file with 20 rows would mean many parts, and the report is opened on the same
    // device path as well.
    options.Limits.MaxUrls = 1;
    const TSitemapWriteResult result = WriteSitemap(path, TListSource(SomeRows(20)), options);
    QCOMPARE(result.Files, QStringList{path});
    TCrawlReport report;
    report.Open(path);
    TReportLine line;
    line.Url = u"http://example.jp/"_qs;
    line.Status = 200;
    report.Append(line);
    report.Commit();

    const struct stat st = Stat(path);
    QVERIFY(S_ISCHR(st.st_mode));
    // The entry is still a character device with the same numbers, and no part files or
    // temporaries sit beside it.
    QCOMPARE(st.st_rdev, rdev);
    QCOMPARE(Listing(dir.path()), QStringList{u"null"_qs});
}

void TstOutputFile::commitAll_data()
{
    QTest::addColumn<bool>("lastFails");
    QTest::newRow("every file in place") << false;
    QTest::newRow("the last rename fails: the others are put back") << true;
}

// a and c exist beforehand while b and d are new, so a commit of all four both replaces and
// creates files.
void TstOutputFile::commitAll()
{
    QFETCH(bool, lastFails);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString a = dir.filePath(u"a.xml"_qs);
    const QString b = dir.filePath(u"b.xml"_qs);
    const QString c = dir.filePath(u"c.xml"_qs);
    const QString d = dir.filePath(u"d.xml"_qs);
    WriteAll(a, "old a");
    WriteAll(c, "old c");
    const ino_t inodeA = Stat(a).st_ino;
    const ino_t inodeC = Stat(c).st_ino;

    TOutputFile fa(a), fb(b), fc(c), fd(d);
    for (TOutputFile* file : {&fa, &fb, &fc, &fd}) {
        file->Open();
        file->Write("new " + QFileInfo(file->Path()).fileName().toUtf8());
    }
    if (lastFails) // a folder appears where the last file goes
        QVERIFY(QDir(dir.path()).mkpath(u"d.xml/inside"_qs));
    bool thrown = false;
    try {
        // The files are committed in the listed order, so d's rename comes last. When it fails,
        // the error names d with kind Write.
        TOutputFile::CommitAll({&fa, &fb, &fc, &fd});
    } catch (const EFileError& e) {
        thrown = true;
        QCOMPARE(e.Kind(), EFileError::TKind::Write);
        QCOMPARE(e.Path(), QDir::toNativeSeparators(QFileInfo(d).absoluteFilePath()));
    }
    QCOMPARE(thrown, lastFails);
    if (lastFails) {
        // The very old files back, not copies of them.
        QCOMPARE(ReadAll(a), QByteArray("old a"));
        QCOMPARE(ReadAll(c), QByteArray("old c"));
        // Matching inodes show the old files were kept aside and renamed back, not rewritten. b,
        // which did not exist before, is removed.
        QCOMPARE(Stat(a).st_ino, inodeA);
        QCOMPARE(Stat(c).st_ino, inodeC);
        QVERIFY(!QFileInfo::exists(b));
        QVERIFY(QFileInfo(d).isDir());
        fd.Discard(); // what the failed file's owner does when it goes
        QCOMPARE(Listing(dir.path()), (QStringList{u"a.xml"_qs, u"c.xml"_qs, u"d.xml"_qs}));
    } else {
        for (const QString& path : {a, b, c, d})
            QCOMPARE(ReadAll(path), "new " + QFileInfo(path).fileName().toUtf8());
        QCOMPARE(Listing(dir.path()), (QStringList{u"a.xml"_qs, u"b.xml"_qs, u"c.xml"_qs, u"d.xml"_qs}));
    }
}

void TstOutputFile::report()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"report.csv"_qs);
    // The old report must survive until Commit.
    WriteAll(path, "old report\r\n");

    TCrawlReport report;
    report.Open(path);
    report.Append({u"http://example.jp/"_qs, 200, QString(), u"http://example.jp/"_qs, QString(), 0, true, TRowReason::None, u"トップ"_qs, QString()});
    report.Append({u"http://example.jp/a,b"_qs, 0, u"timeout"_qs, QString(), u"http://example.jp/"_qs, 1, false,
                   TRowReason::NoAnswer, u"say \"hi\""_qs, QString()});
    report.Append({u"http://example.jp/c"_qs, 404, QString(), QString(), u"http://example.jp/"_qs, 2, false, TRowReason::HttpError,
                   u"line 1\r\nline 2\nline 3\r"_qs, QString()});
    report.Append({QString(), 301, u"\u0001ctl\ttab"_qs, QString(), QString(), 3, false, TRowReason::None,
                   u"lone"_qs + QChar(0xD800) + u"😀"_qs + QChar(0xDC00), QString()});
    QCOMPARE(ReadAll(path), QByteArray("old report\r\n")); // until the commit
    report.Commit();

    // Example: the second URL has a comma, so it is quoted, and its title's quotes are doubled.
    // Status 0 becomes an empty cell, listed becomes 1 or 0, and None leaves the reason empty. The
    // tenth field, empty here, adds no column. CR and LF inside the third title are kept raw
    // inside quotes. In row four, the control character and the lone halves appear as
    // replacements, while the tab and the full pair stay.
    const QByteArray expected = "url,status,error,final_url,referrer,depth,listed,reason,title\r\n"
                                "http://example.jp/,200,,http://example.jp/,,0,1,,\xE3\x83\x88\xE3\x83\x83\xE3\x83\x97\r\n"
                                "\"http://example.jp/a,b\",,timeout,,http://example.jp/,1,0,no-answer,\"say \"\"hi\"\"\"\r\n"
                                "http://example.jp/c,404,,,http://example.jp/,2,0,http-error,\"line 1\r\nline 2\nline 3\r\"\r\n"
                                ",301,\xEF\xBF\xBD" "ctl\ttab,,,3,0,,lone\xEF\xBF\xBD\xF0\x9F\x98\x80\xEF\xBF\xBD\r\n";
    QCOMPARE(ReadAll(path), expected);
    QCOMPARE(Listing(dir.path()), QStringList{u"report.csv"_qs});
}

// Texts from a site never reach a spreadsheet as formulas or control characters; the numbers the
// tool writes stay numbers.
void TstOutputFile::reportCellsAreText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("cell"); // as written in every text column

    // The leading = gets an apostrophe, and the whole cell is quoted because of the inner quotes,
    // which are doubled.
    QTest::newRow("formula") << u"=HYPERLINK(\"http://evil.example/\",\"x\")"_qs
                             << QByteArray("\"'=HYPERLINK(\"\"http://evil.example/\"\",\"\"x\"\")\"");
    QTest::newRow("plus") << u"+1+2"_qs << QByteArray("'+1+2");
    QTest::newRow("minus") << u"-1"_qs << QByteArray("'-1");
    QTest::newRow("at") << u"@SUM(A1)"_qs << QByteArray("'@SUM(A1)");
    QTest::newRow("tab first") << u"\t=1"_qs << QByteArray("'\t=1");
    // A leading CR gets the apostrophe and also forces quoting. A leading LF only forces quoting.
    QTest::newRow("CR first, quoted") << u"\r=1"_qs << QByteArray("\"'\r=1\"");
    QTest::newRow("LF first: quoted only") << u"\n=1"_qs << QByteArray("\"\n=1\"");
    QTest::newRow("sign inside: as it is") << u"a=1-2+@"_qs << QByteArray("a=1-2+@");
    QTest::newRow("terminal escape") << u"\x1b]0;owned\x07\x1b[2J"_qs
                                     << QByteArray("\xEF\xBF\xBD]0;owned\xEF\xBF\xBD\xEF\xBF\xBD[2J");
    QTest::newRow("NUL before a formula") << QString(QChar(0)) + u"=1"_qs << QByteArray("\xEF\xBF\xBD=1");
    QTest::newRow("DEL and C1 kept") << u"a\x7f\u009bb"_qs << QByteArray("a\x7f\xC2\x9B" "b");
    // Empty text gives an empty cell, with no apostrophe or quotes.
    QTest::newRow("empty") << QString() << QByteArray();
}

void TstOutputFile::reportCellsAreText()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, cell);
    // The reason is the report's own word, not a text from a site.
    const TReportLine line{text, 200, text, text, text, 3, true, TRowReason::NoIndex, text, QString()};
    // Example: for the "plus" row the line is '+1+2,200,'+1+2,'+1+2,'+1+2,3,1,noindex,'+1+2
    // followed by CRLF. The status and depth are numbers the tool writes, so they get no
    // apostrophe.
    const QByteArray expected = cell + ",200," + cell + ',' + cell + ',' + cell + ",3,1,noindex," + cell + "\r\n";
    QCOMPARE(TCrawlReport::LineBytes(line), expected);
    // Unknown status: an empty cell, not a text.
    const TReportLine unanswered{u"-"_qs, 0, QString(), QString(), QString(), 0, false, TRowReason::None, QString(), QString()};
    // The URL "-" gets the apostrophe because it starts with a minus, while the unknown status
    // leaves its cell empty.
    QCOMPARE(TCrawlReport::LineBytes(unanswered), QByteArray("'-,,,,,0,0,,\r\n"));
}

// The tests run with a QCoreApplication but no GUI.
QTEST_GUILESS_MAIN(TstOutputFile)
#include "tst_output_file.moc"
