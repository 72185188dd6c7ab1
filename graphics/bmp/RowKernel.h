#pragma once

namespace gfx::bmp {

// Which code converts rows of pixels: the fastest the processor runs; the fastest without
// 512-bit vectors (the SSE code on x86, WebAssembly's 128-bit vectors where the build has
// them, as Portable elsewhere), which keeps that code tested
// on processors that run wider; the fast code that needs no instruction-set extension; or
// the plain loop that states the conversion, which the others are tested against.
enum class RowKernel { Fastest, Sse, Portable, Plain };

inline bool may_use_sse(RowKernel kernel)
{
    return kernel == RowKernel::Fastest || kernel == RowKernel::Sse;
}

#if defined(__x86_64__) || defined(__i386__)
#define VARNHOLM_X86_ROW_KERNELS 1
// For code that runs only where cpu_has_avx512_vbmi() says so.
#define VARNHOLM_AVX512_VBMI __attribute__((target("avx512f,avx512bw,avx512vbmi")))

inline bool cpu_has_ssse3()
{
    static bool const supported = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("ssse3") != 0;
    }();
    return supported;
}

inline bool cpu_has_sse41()
{
    static bool const supported = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("sse4.1") != 0;
    }();
    return supported;
}

// The byte permutes across a whole 64-byte vector (VBMI) and the byte masks (BW).
inline bool cpu_has_avx512_vbmi()
{
    static bool const supported = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi");
    }();
    return supported;
}
#endif

}
