// XXH3 with xxHash's AVX2 loop, in a file of its own: only this file is compiled for AVX2, and it
// is called only where the processor has it (BodyDigest). The digest is the same either way.
// Nothing here may be an inline function that another file also has (a C++ header's), or the
// linker could keep this file's AVX2 copy of it for the whole program.
#include "crawl/Xxh3Wide.h"

#if LINTROVE_XXH3_WIDE
#define XXH_INLINE_ALL
#define XXH_VECTOR XXH_AVX2
#include <xxhash.h>

#include <string.h>

void Xxh3Wide(const char* data, size_t size, char* digest)
{
    XXH128_canonical_t canonical;
    XXH128_canonicalFromHash(&canonical, XXH3_128bits(data, size));
    memcpy(digest, canonical.digest, sizeof canonical.digest);
}
#endif
