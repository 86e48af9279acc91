#pragma once
// The window's words for a file that could not be written.
#include <QString>

class EFileError;

namespace FileErrorText {
// "ファイル "<path>" を作成できません。<the system's reason>" when the file could not be made,
// "ストリームへの書き込みエラー" when writing it failed.
QString ForWindow(const EFileError& e);
}
