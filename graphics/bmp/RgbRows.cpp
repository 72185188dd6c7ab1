#include "RgbRows.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#ifdef VARNHOLM_X86_ROW_KERNELS
#include <immintrin.h>
#endif
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#ifdef __wasm_simd128__
#include <wasm_simd128.h>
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
        destination[x] = make_pixel(source[2], source[1], source[0]);
}

std::size_t convert_24bit_portable(std::uint8_t const* source, Pixel* destination, std::size_t count)
{
    // Four pixels from three little-endian words: B0G0R0B1 G1R1B2G2 R2B3G3R3.
    std::size_t x = 0;
    for (; x + 4 <= count; x += 4, source += 12) {
        std::uint32_t w0 = load32(source);
        std::uint32_t w1 = load32(source + 4);
        std::uint32_t w2 = load32(source + 8);
        destination[x] = pixel_from_rgb(w0);
        destination[x + 1] = pixel_from_rgb((w0 >> 24) | (w1 & 0xFFFF) << 8);
        destination[x + 2] = pixel_from_rgb((w1 >> 16) | (w2 & 0xFF) << 16);
        destination[x + 3] = pixel_from_rgb(w2 >> 8);
    }
    return x;
}

void convert_32bit_plain(std::uint8_t const* source, Pixel* destination, std::size_t count)
{
    for (std::size_t x = 0; x < count; ++x, source += 4)
        destination[x] = make_pixel(source[2], source[1], source[0]);
}

std::size_t convert_32bit_portable(std::uint8_t const* source, Pixel* destination, std::size_t count)
{
    for (std::size_t x = 0; x < count; ++x)
        destination[x] = pixel_from_rgb(load32(source + 4 * x));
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

// One byte permute spreads sixteen 3-byte pixels over a whole vector, the top bytes zeroed
// by its mask; the loads and stores are masked to the row, so the first and last pixels need
// no other code and nothing past the row is read. The stores are aligned to whole cache lines,
// after a first one up to the next line: a store across two lines costs nearly two, and the
// stores are what limits these rows.
VARNHOLM_AVX512_VBMI void convert_24bit_avx512(std::uint8_t const* source, Pixel* destination, std::size_t count)
{
    // Pixel p takes source bytes 3p, 3p + 1 and 3p + 2.
    __m512i const spread = _mm512_setr_epi32(0x020100, 0x050403, 0x080706, 0x0B0A09, 0x0E0D0C, 0x11100F, 0x141312, 0x171615,
        0x1A1918, 0x1D1C1B, 0x201F1E, 0x232221, 0x262524, 0x292827, 0x2C2B2A, 0x2F2E2D);
    __mmask64 const colour = 0x7777777777777777;
    auto part = [&](std::size_t x, std::size_t n) VARNHOLM_AVX512_VBMI {
        __m512i in = _mm512_maskz_loadu_epi8((__mmask64(1) << (3 * n)) - 1, source + 3 * x);
        _mm512_mask_storeu_epi32(destination + x, __mmask16((1u << n) - 1), _mm512_maskz_permutexvar_epi8(colour, spread, in));
    };
    // Pixels are 4-byte aligned, so a line starts within the first 16 of them.
    std::size_t x = std::min(count, (64 - (reinterpret_cast<std::uintptr_t>(destination) & 63)) % 64 / sizeof(Pixel));
    if (x > 0)
        part(0, x);
    for (; x + 16 <= count; x += 16) {
        __m512i in = _mm512_maskz_loadu_epi8(0xFFFFFFFFFFFF, source + 3 * x);
        _mm512_store_si512(destination + x, _mm512_maskz_permutexvar_epi8(colour, spread, in));
    }
    if (x < count)
        part(x, count - x);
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

#ifdef __wasm_simd128__
// The web page's pixels hold each pixel's bytes the other way round, and 255 above them: one
// byte swizzle per four pixels puts them in place, zeroing the top byte (an index past the
// vector), which an or then sets. Each load takes 16 bytes for 12, as in the SSSE3 code.
std::size_t convert_24bit_wasm(std::uint8_t const* source, Pixel* destination, std::size_t count)
{
    v128_t const spread = wasm_i8x16_make(2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1);
    v128_t const opaque = wasm_u32x4_splat(pixel_opaque);
    std::size_t x = 0;
    for (; x + 10 <= count; x += 8) {
        v128_t low = wasm_v128_load(source + 3 * x);
        v128_t high = wasm_v128_load(source + 3 * x + 12);
        wasm_v128_store(destination + x, wasm_v128_or(wasm_i8x16_swizzle(low, spread), opaque));
        wasm_v128_store(destination + x + 4, wasm_v128_or(wasm_i8x16_swizzle(high, spread), opaque));
    }
    return x;
}

std::size_t convert_32bit_wasm(std::uint8_t const* source, Pixel* destination, std::size_t count)
{
    v128_t const swap = wasm_i8x16_make(2, 1, 0, -1, 6, 5, 4, -1, 10, 9, 8, -1, 14, 13, 12, -1);
    v128_t const opaque = wasm_u32x4_splat(pixel_opaque);
    std::size_t x = 0;
    for (; x + 8 <= count; x += 8) {
        v128_t a = wasm_v128_load(source + 4 * x);
        v128_t b = wasm_v128_load(source + 4 * x + 16);
        wasm_v128_store(destination + x, wasm_v128_or(wasm_i8x16_swizzle(a, swap), opaque));
        wasm_v128_store(destination + x + 4, wasm_v128_or(wasm_i8x16_swizzle(b, swap), opaque));
    }
    return x;
}
#endif

}

void Rgb24Rows::operator()(std::uint8_t const* source, Pixel* destination, std::size_t count) const
{
    std::size_t x = 0;
#ifdef VARNHOLM_X86_ROW_KERNELS
    if (kernel == RowKernel::Fastest && cpu_has_avx512_vbmi()) {
        convert_24bit_avx512(source, destination, count);
        return;
    }
    if (may_use_sse(kernel) && cpu_has_ssse3())
        x = convert_24bit_ssse3(source, destination, count);
#endif
#ifdef __wasm_simd128__
    if (may_use_sse(kernel))
        x = convert_24bit_wasm(source, destination, count);
#endif
    if (kernel != RowKernel::Plain)
        x += convert_24bit_portable(source + 3 * x, destination + x, count - x);
    convert_24bit_plain(source + 3 * x, destination + x, count - x);
}

void Rgb24Rows::rows(std::uint8_t const* source, std::ptrdiff_t source_step, Pixel* destination, std::ptrdiff_t destination_step,
    std::size_t count, int rows) const
{
#ifdef VARNHOLM_X86_ROW_KERNELS
    if (kernel == RowKernel::Fastest && cpu_has_avx512_vbmi()) {
        for (int r = 0; r < rows; ++r, source += source_step, destination += destination_step)
            convert_24bit_avx512(source, destination, count);
        return;
    }
#endif
    for (int r = 0; r < rows; ++r, source += source_step, destination += destination_step)
        (*this)(source, destination, count);
}

void Rgb32Rows::operator()(std::uint8_t const* source, Pixel* destination, std::size_t count) const
{
    std::size_t x = 0;
    if (may_use_sse(kernel)) {
#if defined(__SSE2__)
        x = convert_32bit_sse2(source, destination, count);
#elif defined(__wasm_simd128__)
        x = convert_32bit_wasm(source, destination, count);
#else
        x = convert_32bit_portable(source, destination, count);
#endif
    } else if (kernel == RowKernel::Portable) {
        x = convert_32bit_portable(source, destination, count);
    }
    convert_32bit_plain(source + 4 * x, destination + x, count - x);
}

}
