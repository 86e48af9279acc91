#pragma once
// Why a request got no answer, as a kind front ends can word in their own language, and the
// transfer's own description.
#include <QString>

enum class TFailureKind {
    None,              // an answer came
    Refused,           // the connection was refused
    Timeout,           // connect, no progress, or the overall limit of one request
    Tls,               // the TLS handshake failed
    Certificate,       // the server's certificate could not be verified (unknown authority, other name ...)
    UnsupportedScheme, // not http or https (also where a redirect led)
    Proxy,             // the proxy could not be reached or refused the tunnel
    Dns,               // the host name does not resolve
    TooManyRedirects,
    TooLarge,          // the body outgrew the limit
    Aborted,           // the crawl was abandoned
    Other,             // reset, malformed answer, bad URL ...
};

struct TFailure {
    TFailureKind Kind = TFailureKind::None;
    QString Detail; // the transfer's description, e.g. curl's message for a certificate
    bool IsFailure() const { return Kind != TFailureKind::None; }
    // A stable English text for reports: "connection refused", "timed out" ...
    QString Text() const;
};
