#pragma once
// The tool's words, in the run's language, for failures that reach the user: a file that could
// not be written, outputs that would lose one another (a request that got no answer is worded
// by app/TFailureWording, which the window shares).
#include <QString>

class EFileError;
class EStateError;
struct TCrawlOptions;

namespace ToolWording {
// A file that could not be made or written, and the system's reason.
QString FileError(const EFileError& e);
// What is wrong with a --state file, naming it.
QString StateError(const EStateError& e);
// The system's reason for a file error (errno), in the run's language where we know it.
QString FileCause(int error, const QString& fallback);
// Two outputs that are one file lose one of them (the later rename replaces the file the other
// was written to, or two writers share one stream), and a file with a part's name is replaced by
// that part: found before the crawl. Empty when the outputs are apart; otherwise what is wrong.
QString OutputConflict(const TCrawlOptions& options);
}
