#pragma once
// How long to wait before trying a request again: what a server's Retry-After asks for, or a
// back-off that doubles with every failed try.
#include <QByteArrayView>
#include <QtGlobal>

#include <optional>

// The longest wait before a next try, whatever a server or the back-off says.
constexpr qint64 kMaxRetryWaitMs = 120 * 1000;

// An HTTP date in any of its three forms, as seconds since 1970-01-01 00:00:00 UTC:
// "Sun, 06 Nov 1994 08:49:37 GMT", the obsolete "Sunday, 06-Nov-94 08:49:37 GMT" and the
// asctime "Sun Nov  6 08:49:37 1994". A two-digit year is taken as the latest year with those
// digits no more than 50 years after nowSecs. Nothing when the text is none of these forms or
// names no real time.
std::optional<qint64> HttpDateSecs(QByteArrayView text, qint64 nowSecs);

// A Retry-After value (delta-seconds or an HTTP date) as milliseconds from nowMs (milliseconds
// since 1970 UTC); 0 for a date already past, -1 when absent or unusable. Not capped.
qint64 RetryAfterMs(QByteArrayView value, qint64 nowMs);

// The wait after the given number of failed tries (1 or more) when the server says nothing:
// baseMs, doubled for every further try, at most kMaxRetryWaitMs.
qint64 RetryBackoffMs(qint64 baseMs, int failedTries);
