#include "crawl/BodyDigest.h"

#include "crawl/Xxh3Wide.h"
#include "text/CpuFeatures.h"

#include <openssl/evp.h>

#define XXH_INLINE_ALL // no library to link: the one function is compiled in
#include <xxhash.h>

#include <new>

QByteArray BodyDigest(const QByteArray& body, TBodyDigest kind)
{
    if (kind == TBodyDigest::Xxh3) {
#if LINTROVE_XXH3_WIDE
        if (HasAvx2()) {
            QByteArray digest(16, Qt::Uninitialized);
            Xxh3Wide(body.constData(), size_t(body.size()), digest.data());
            return digest;
        }
#endif
        XXH128_canonical_t canonical; // big-endian, so the bytes mean the same on every machine
        XXH128_canonicalFromHash(&canonical, XXH3_128bits(body.constData(), size_t(body.size())));
        return QByteArray(reinterpret_cast<const char*>(canonical.digest), sizeof canonical.digest);
    }
    QByteArray digest(32, Qt::Uninitialized);
    unsigned int size = 0;
    // Fails only when out of memory.
    if (!EVP_Digest(body.constData(), size_t(body.size()), reinterpret_cast<unsigned char*>(digest.data()), &size,
                    EVP_sha256(), nullptr))
        throw std::bad_alloc();
    return digest;
}
