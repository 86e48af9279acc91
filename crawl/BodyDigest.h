#pragma once
// A digest of a body, kept with a crawl's state to tell a changed page from an unchanged one.
// A state made from now on uses XXH3's 128 bits: nothing relies on the digest being hard to
// forge (a site could change its pages at will anyway), and at well over ten times SHA-256's
// speed it is out of the way of the crawl, on whose thread it runs. The states made before keep
// SHA-256 (by OpenSSL, with the processor's SHA instructions where it has them), since their
// rows must go on comparing like with like.
#include <QByteArray>

enum class TBodyDigest {
    Sha256, // 32 bytes
    Xxh3,   // 16 bytes, the high half first
};

QByteArray BodyDigest(const QByteArray& body, TBodyDigest kind);
