#include "RgbRows.h"

#include <cstring>

#ifdef VARNHOLM_X86_ROW_KERNELS
#include <tmmintrin.h>
#endif
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace gfx::bmp {

namespace {

std::uint32_t load32(std::uint8_t const* p)
{
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v; // little-endian host
}

void convert_24bit_plain(std::uint8_t const* source, Pixel* destination, std::size_t count)
{
    for (std::size_t x = 0; x < count; ++x, source += 3)
        destination[x] = Pixel(source[0]) | Pixel(source[1]) << 8 | Pixel(source[2]) << 16;
}

std::size_t convert_24bit_portable(std::uint8_t const* source, Pixel* destination, std::size_t count)
{
    // Four pixels from three little-endian words: B0G0R0B1 G1R1B2G2 R2B3G3R3.
    std::size_t x = 0;
    for (; x + 4 <= count; x += 4, source += 12) {
        std::uint32_t w0 = load32(source);
        std::uint32_t w1 = load32(source + 4);
        std::uint32_t w2 = load32(source + 8);
        destination[x] = w0 & 0xFFFFFF;
        destination[x + 1] = (w0 >> 24) | (w1 & 0xFFFF) << 8;
        destination[x + 2] = (w1 >> 16) | (w2 & 0xFF) << 16;
        destination[x + 3] = w2 >> 8;
    }
    return x;
}

void convert_32bit_plain(std::uint8_t const* source, Pixel* destination, std::size_t count)
{
    for (std::size_t x = 0; x < count; ++x, source += 4)
        destination[x] = Pixel(source[0]) | Pixel(source[1]) << 8 | Pixel(source[2]) << 16;
}

std::size_t convert_32bit_portable(std::uint8_t const* source, Pixel* destination, std::size_t count)
{
    for (std::size_t x = 0; x < count; ++x)
        destination[x] = load32(source + 4 * x) & 0xFFFFFF;
    return count;
}

#ifdef VARNHOLM_X86_ROW_KERNELS
// One byte shuffle spreads four 3-byte pixels over four words with a zero top byte. Each
// load takes 16 bytes for 12, so a step of eight pixels stops while 4 more bytes of the row
// remain. Two shuffles per step ran nearly twice as fast as one.
__attribute__((target("ssse3"))) std::size_t convert_24bit_ssse3(std::uint8_t const* source, Pixel* destination, std::size_t count)
{
    __m128i const spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    std::size_t x = 0;
    for (; x + 10 <= count; x += 8) {
        __m128i low = _mm_loadu_si128(reinterpret_cast<__m128i const*>(source + 3 * x));
        __m128i high = _mm_loadu_si128(reinterpret_cast<__m128i const*>(source + 3 * x + 12));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + x), _mm_shuffle_epi8(low, spread));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + x + 4), _mm_shuffle_epi8(high, spread));
    }
    return x;
}
#endif

#ifdef __SSE2__
// The stored layout is ours but for the top byte: a mask per four pixels. SSE2 is part of
// every x86-64 processor; the plain loop is not vectorised at -O2.
std::size_t convert_32bit_sse2(std::uint8_t const* source, Pixel* destination, std::size_t count)
{
    __m128i const colour = _mm_set1_epi32(0xFFFFFF);
    std::size_t x = 0;
    for (; x + 8 <= count; x += 8) {
        __m128i a = _mm_loadu_si128(reinterpret_cast<__m128i const*>(source + 4 * x));
        __m128i b = _mm_loadu_si128(reinterpret_cast<__m128i const*>(source + 4 * x + 16));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + x), _mm_and_si128(a, colour));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + x + 4), _mm_and_si128(b, colour));
    }
    return x;
}
#endif

}

void Rgb24Rows::operator()(std::uint8_t const* source, Pixel* destination, std::size_t count) const
{
    std::size_t x = 0;
#ifdef VARNHOLM_X86_ROW_KERNELS
    if (may_use_sse(kernel) && cpu_has_ssse3())
        x = convert_24bit_ssse3(source, destination, count);
#endif
    if (kernel != RowKernel::Plain)
        x += convert_24bit_portable(source + 3 * x, destination + x, count - x);
    convert_24bit_plain(source + 3 * x, destination + x, count - x);
}

void Rgb32Rows::operator()(std::uint8_t const* source, Pixel* destination, std::size_t count) const
{
    std::size_t x = 0;
    if (may_use_sse(kernel)) {
#ifdef __SSE2__
        x = convert_32bit_sse2(source, destination, count);
#else
        x = convert_32bit_portable(source, destination, count);
#endif
    } else if (kernel == RowKernel::Portable) {
        x = convert_32bit_portable(source, destination, count);
    }
    convert_32bit_plain(source + 4 * x, destination + x, count - x);
}

}
