#pragma once
// What the tool asks of its terminal: whether standard error and standard output share one, how
// wide it is, and writes that are never lost to a short write.
#include <QByteArray>

namespace Terminal {
// Writes all of bytes to fd; false when the descriptor fails (EPIPE: the reader went away).
bool WriteAll(int fd, const QByteArray& bytes);
// Standard error is a terminal.
bool ErrorIsTerminal();
// Standard error and standard output are the same terminal.
bool SameTerminal();
// The columns of the terminal on standard error; 80 when it does not say.
int Width();
}
