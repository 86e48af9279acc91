#pragma once
// The SHA-256 of a body, kept with a crawl's state to tell a changed page from an unchanged one.
// Computed by OpenSSL, which uses the processor's SHA instructions where it has them: Qt's own
// SHA-256 runs at about a seventh of that speed, which made hashing a quarter of a crawl's CPU
// time on a large site.
#include <QByteArray>

QByteArray BodyDigest(const QByteArray& body);
