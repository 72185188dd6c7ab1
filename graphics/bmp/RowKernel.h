#pragma once

namespace gfx::bmp {

// Which code converts rows of pixels: the fastest the processor runs; the fast code that needs
// no instruction-set extension; or the plain loop that states the conversion, which the
// others are tested against.
enum class RowKernel { Fastest, Portable, Plain };

#if defined(__x86_64__) || defined(__i386__)
#define VARNHOLM_X86_ROW_KERNELS 1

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
#endif

}
