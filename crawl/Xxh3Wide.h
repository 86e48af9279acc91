#pragma once
// XXH3's 128 bits by its AVX2 loop, big-endian (as XXH128_canonicalFromHash gives them). Built on
// x86-64 only (LINTROVE_XXH3_WIDE); call it only when HasAvx2().
#include <cstddef>

#if LINTROVE_XXH3_WIDE
// digest: room for 16 bytes.
void Xxh3Wide(const char* data, size_t size, char* digest);
#endif
