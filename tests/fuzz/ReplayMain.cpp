// Replays a fuzz target's corpus without libFuzzer: every file named on the command line, and
// every file inside every folder named there, is handed once to LLVMFuzzerTestOneInput. A target
// that finds a violated property aborts, so the test fails with the input's name as the last line.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv)
{
    QStringList files;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (QFileInfo(arg).isDir()) {
            const QDir dir(arg);
            for (const QString& name : dir.entryList(QDir::Files, QDir::Name))
                files << dir.filePath(name);
        } else {
            files << arg;
        }
    }
    if (files.isEmpty()) {
        std::fprintf(stderr, "no inputs to replay\n");
        return 1;
    }
    for (const QString& path : files) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
            return 1;
        }
        const QByteArray bytes = file.readAll();
        std::fprintf(stderr, "replaying %s\n", qPrintable(path));
        // A copy of exactly the input's size, so that a read past its end is caught by ASan.
        std::unique_ptr<uint8_t[]> copy(new uint8_t[size_t(bytes.size()) + (bytes.isEmpty() ? 1 : 0)]);
        std::memcpy(copy.get(), bytes.constData(), size_t(bytes.size()));
        LLVMFuzzerTestOneInput(copy.get(), size_t(bytes.size()));
    }
    std::printf("%lld inputs replayed\n", qlonglong(files.size()));
    return 0;
}
