#pragma once
// Writing a whole file so that what was there before survives any failure: the bytes go to a
// temporary file beside the target, which replaces the target only once every byte is written.
#include <QByteArray>
#include <QString>

// Throws Exception "ファイル "<full path>" を作成できません。<cause>" when the file cannot be
// created, "ストリームへの書き込みエラー" when writing it fails.
void WriteWholeFile(const QString& path, const QByteArray& bytes);
