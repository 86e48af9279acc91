#pragma once
// What the processor offers beyond the build's baseline (x86-64: SSE2), asked once. The page scans
// have wider loops for AVX2, which nearly every x86-64 processor of the last ten years runs.
// LINTROVE_TEST_NO_AVX2 set to 1 keeps them narrow, so the tests can run both.
#include <QtGlobal>

inline bool HasAvx2()
{
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    static const bool avx2 = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0 && qEnvironmentVariableIntValue("LINTROVE_TEST_NO_AVX2") != 1;
    }();
    return avx2;
#else
    return false;
#endif
}
