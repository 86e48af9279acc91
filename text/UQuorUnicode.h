#pragma once
// The program's own UTF-8 decoder. It never fails: a byte that does not start or complete a
// sequence it accepts is dropped, never replaced. Decoding runs in two stages through an array in
// which every character takes three bytes (plane, high, low; most significant first).
//
// Each function empties its output array first and then fills it; the input may be the same
// object as the output.
#include <QByteArray>
#include <QString>

// UTF-8 bytes -> UTF-16 little-endian bytes (CodePoints24ToUTF16 of UTF8ToCodePoints24).
void UTF8ToUTF16Bytes(const QByteArray& Source, QByteArray& Dest);

// UTF-8 bytes -> the text that UTF8ToUTF16Bytes' output reads as (its units, low byte first),
// made directly as text.
QString UTF8ToUTF16Text(const QByteArray& Source);
// The same into Dest, in Dest's own buffer when it is large enough and not shared.
void UTF8ToUTF16Text(const QByteArray& Source, QString& Dest);

// UTF-8 bytes -> the same text with its lines joined as TPageLineList::Join joins them (every CR
// LF, lone CR and lone LF as CR LF, and a CR LF after a last line that lacks a break), made in
// the one pass: Dest equals UTF8ToUTF16Text's text given to Join, without the second pass over it.
void UTF8ToUTF16Lines(const QByteArray& Source, QString& Dest);

// UTF-8 bytes -> three bytes per character: plane, high, low.
void UTF8ToCodePoints24(const QByteArray& Source, QByteArray& Dest);

// Three bytes per character -> UTF-16 little-endian bytes; a character beyond the Basic
// Multilingual Plane becomes a surrogate pair, planes above 16 wrap round to plane 1 onwards.
// An incomplete trailing entry is ignored.
void CodePoints24ToUTF16(const QByteArray& Source, QByteArray& Dest);
