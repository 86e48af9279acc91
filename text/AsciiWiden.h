#pragma once
// The ASCII runs of a page's bytes widened to UTF-16 units 32 at a time, for processors with AVX2
// (HasAvx2); the decoders go on from where it stops with their own narrower loops.
#include <QtGlobal>

// Copies the bytes at s as units to w while at least 32 are left, up to the first byte from 0x80
// on (with breaks, also the first CR or LF), and returns how many it copied. It writes whole
// blocks of 32: w needs room for 32 units past the last one copied, which a decoder whose output
// never runs behind its input has. Call it only where HasAvx2() holds.
qsizetype WidenAscii32(const uchar* s, qsizetype n, char16_t* w, bool breaks);
