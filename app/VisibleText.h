#pragma once
// Texts from a site shown to a person: characters that would act instead of being seen (a
// terminal's control sequences, the bidirectional controls that reorder what follows them) are
// written out as escapes, so a page cannot clear a terminal, retitle it, or make a title read
// backwards. What is stored and written to files keeps the text as it came.
#include <QString>

namespace VisibleText {

// For a terminal: C0 controls, DEL and C1 controls as "\x1b", the bidirectional controls as
// "\u202e"; a lone surrogate, which UTF-8 cannot carry, as U+FFFD. Everything else as it is.
QString ForTerminal(const QString& text);

// For a cell of the window: the bidirectional controls (U+061C, U+200E, U+200F, U+202A to
// U+202E, U+2066 to U+2069) as "\u202e", the rest as it is.
QString WithVisibleBidi(const QString& text);

// A bidirectional control: an embedding, override or isolate, or an invisible direction mark.
bool IsBidiControl(char16_t c);

} // namespace VisibleText
