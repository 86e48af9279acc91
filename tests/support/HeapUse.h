#pragma once
// The bytes glibc's heap holds now, for tests that bound a structure's memory; and whether those
// figures see this build's allocator at all (a sanitizer's does not).
#include <QtGlobal>
#include <malloc.h>

namespace HeapUse {
inline qint64 Bytes()
{
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks + info.hblkhd);
}

inline bool Visible()
{
    const qint64 before = Bytes();
    static char* volatile probe = nullptr; // seen from outside: the allocation stays
    probe = new char[1000000];
    const qint64 seen = Bytes() - before;
    delete[] probe;
    return seen >= 1000000;
}
}
