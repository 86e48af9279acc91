#include "app/WholeFile.h"

#include "crawl/Exception.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

void WriteWholeFile(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    file.setDirectWriteFallback(false); // never write into the old file in place
    // Unbuffered: a short write (disk full, size limit) shows in write()'s result instead of
    // vanishing inside a buffered flush that still reports success.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        const QString fullPath = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
        throw Exception(QStringLiteral("ファイル \"%1\" を作成できません。%2").arg(fullPath, file.errorString()));
    }
    // Without a commit the temporary file is discarded and the old file stays as it was.
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw Exception(QStringLiteral("ストリームへの書き込みエラー"));
}
