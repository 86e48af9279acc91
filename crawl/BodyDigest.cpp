#include "crawl/BodyDigest.h"

#include <openssl/evp.h>

#include <new>

QByteArray BodyDigest(const QByteArray& body)
{
    QByteArray digest(32, Qt::Uninitialized);
    unsigned int size = 0;
    // Fails only when out of memory.
    if (!EVP_Digest(body.constData(), size_t(body.size()), reinterpret_cast<unsigned char*>(digest.data()), &size,
                    EVP_sha256(), nullptr))
        throw std::bad_alloc();
    return digest;
}
