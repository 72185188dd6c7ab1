#include "RgbRows.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <tmmintrin.h>
#define VARNHOLM_HAVE_SSSE3_PATH 1
#endif

namespace gfx::bmp {

namespace {

std::uint32_t load32(std::uint8_t const* p)
{
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v; // little-endian host
}

void convert_24bit_scalar(std::uint8_t const* source, Pixel* destination, std::size_t x, std::size_t count)
{
    // Four pixels from three little-endian words: B0G0R0B1 G1R1B2G2 R2B3G3R3.
    source += 3 * x;
    for (; x + 4 <= count; x += 4, source += 12) {
        std::uint32_t w0 = load32(source);
        std::uint32_t w1 = load32(source + 4);
        std::uint32_t w2 = load32(source + 8);
        destination[x] = w0 & 0xFFFFFF;
        destination[x + 1] = (w0 >> 24) | (w1 & 0xFFFF) << 8;
        destination[x + 2] = (w1 >> 16) | (w2 & 0xFF) << 16;
        destination[x + 3] = w2 >> 8;
    }
    for (; x < count; ++x, source += 3)
        destination[x] = Pixel(source[0]) | Pixel(source[1]) << 8 | Pixel(source[2]) << 16;
}

#ifdef VARNHOLM_HAVE_SSSE3_PATH
// One byte shuffle spreads four 3-byte pixels over four words with a zero top byte. Each
// step loads 16 bytes for 12, so it stops while 4 more bytes of the row remain.
__attribute__((target("ssse3"))) std::size_t convert_24bit_ssse3(std::uint8_t const* source, Pixel* destination, std::size_t count)
{
    __m128i const spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    std::size_t x = 0;
    for (; x + 6 <= count; x += 4) {
        __m128i in = _mm_loadu_si128(reinterpret_cast<__m128i const*>(source + 3 * x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + x), _mm_shuffle_epi8(in, spread));
    }
    return x;
}

bool have_ssse3()
{
    static bool const supported = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("ssse3") != 0;
    }();
    return supported;
}
#endif

}

void Rgb24Rows::operator()(std::uint8_t const* source, Pixel* destination, std::size_t count) const
{
    std::size_t x = 0;
#ifdef VARNHOLM_HAVE_SSSE3_PATH
    if (have_ssse3())
        x = convert_24bit_ssse3(source, destination, count);
#endif
    convert_24bit_scalar(source, destination, x, count);
}

void Rgb32Rows::operator()(std::uint8_t const* source, Pixel* destination, std::size_t count) const
{
    for (std::size_t x = 0; x < count; ++x)
        destination[x] = load32(source + 4 * x) & 0xFFFFFF;
}

}
