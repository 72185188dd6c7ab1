#include "IndexedRows.h"

#include <algorithm>
#include <cstring>

#ifdef VARNHOLM_X86_ROW_KERNELS
#include <immintrin.h>
#endif
#ifdef __wasm_simd128__
#include <wasm_simd128.h>
#endif

namespace gfx::bmp {

namespace {

void convert_1bit(std::uint8_t const* source, Pixel* destination, std::size_t count, Pixel const* palette)
{
    std::size_t x = 0;
    for (; x + 8 <= count; x += 8) {
        unsigned byte = *source++;
        for (unsigned bit = 0; bit < 8; ++bit)
            destination[x + bit] = palette[(byte >> (7 - bit)) & 1];
    }
    if (x < count) {
        unsigned byte = *source;
        for (unsigned bit = 0; x < count; ++bit, ++x)
            destination[x] = palette[(byte >> (7 - bit)) & 1];
    }
}

void convert_4bit(std::uint8_t const* source, Pixel* destination, std::size_t count, Pixel const* palette)
{
    std::size_t x = 0;
    for (; x + 2 <= count; x += 2) {
        unsigned byte = *source++;
        destination[x] = palette[byte >> 4];
        destination[x + 1] = palette[byte & 0x0F];
    }
    if (x < count)
        destination[x] = palette[*source >> 4];
}

void convert_8bit_plain(std::uint8_t const* source, Pixel* destination, std::size_t count, Pixel const* palette)
{
    for (std::size_t x = 0; x < count; ++x)
        destination[x] = palette[source[x]];
}

// Four indices per load, and every lookup before the stores: without the restrict the
// compiler must assume a store may change the palette and reload in order.
std::size_t convert_8bit_portable(std::uint8_t const* __restrict source, Pixel* __restrict destination, std::size_t count,
    Pixel const* __restrict palette)
{
    std::size_t x = 0;
    for (; x + 4 <= count; x += 4) {
        std::uint32_t four;
        std::memcpy(&four, source + x, 4); // little-endian host: the first index is the low byte
        Pixel a = palette[four & 0xFF], b = palette[(four >> 8) & 0xFF], c = palette[(four >> 16) & 0xFF], d = palette[four >> 24];
        destination[x] = a;
        destination[x + 1] = b;
        destination[x + 2] = c;
        destination[x + 3] = d;
    }
    return x;
}

#ifdef VARNHOLM_X86_ROW_KERNELS
// The lookups go straight into vector lanes, a load-and-insert each, and four pixels leave
// in one store: measured faster than the portable loop's four stores, where pairing pixels
// into 64-bit stores with shifts was slower still.
__attribute__((target("sse4.1"))) std::size_t convert_8bit_sse41(std::uint8_t const* __restrict source, Pixel* __restrict destination,
    std::size_t count, Pixel const* __restrict palette)
{
    std::size_t x = 0;
    for (; x + 8 <= count; x += 8) {
        std::uint64_t eight;
        std::memcpy(&eight, source + x, 8);
        __m128i low = _mm_cvtsi32_si128(int(palette[eight & 0xFF]));
        low = _mm_insert_epi32(low, int(palette[(eight >> 8) & 0xFF]), 1);
        low = _mm_insert_epi32(low, int(palette[(eight >> 16) & 0xFF]), 2);
        low = _mm_insert_epi32(low, int(palette[(eight >> 24) & 0xFF]), 3);
        __m128i high = _mm_cvtsi32_si128(int(palette[(eight >> 32) & 0xFF]));
        high = _mm_insert_epi32(high, int(palette[(eight >> 40) & 0xFF]), 1);
        high = _mm_insert_epi32(high, int(palette[(eight >> 48) & 0xFF]), 2);
        high = _mm_insert_epi32(high, int(palette[eight >> 56]), 3);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + x), low);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + x + 4), high);
    }
    return x;
}
#endif

#ifdef __wasm_simd128__
// As the SSE4.1 code: sixteen indices in one load, their lookups made into four vectors of
// four pixels, one store each. 500 decodes of the model view took 12.5 ms in node, against
// 17.9 with the portable loop.
template<int first>
v128_t four_looked_up(v128_t indices, Pixel const* __restrict palette)
{
    return wasm_u32x4_make(palette[wasm_u8x16_extract_lane(indices, first)], palette[wasm_u8x16_extract_lane(indices, first + 1)],
        palette[wasm_u8x16_extract_lane(indices, first + 2)], palette[wasm_u8x16_extract_lane(indices, first + 3)]);
}

std::size_t convert_8bit_wasm(std::uint8_t const* __restrict source, Pixel* __restrict destination, std::size_t count,
    Pixel const* __restrict palette)
{
    std::size_t x = 0;
    for (; x + 16 <= count; x += 16) {
        v128_t const sixteen = wasm_v128_load(source + x);
        wasm_v128_store(destination + x, four_looked_up<0>(sixteen, palette));
        wasm_v128_store(destination + x + 4, four_looked_up<4>(sixteen, palette));
        wasm_v128_store(destination + x + 8, four_looked_up<8>(sixteen, palette));
        wasm_v128_store(destination + x + 12, four_looked_up<12>(sixteen, palette));
    }
    return x;
}
#endif

#ifdef VARNHOLM_X86_ROW_KERNELS
// 64 lookups in one 256-byte plane: two byte permutes pick from its lower and upper half by
// the indices' low seven bits, and their top bits choose between the two.
VARNHOLM_AVX512_VBMI inline __attribute__((always_inline)) __m512i look_up(__m512i indices, __mmask64 upper, __m512i t0,
    __m512i t1, __m512i t2, __m512i t3)
{
    return _mm512_mask_blend_epi8(upper, _mm512_permutex2var_epi8(t0, indices, t1), _mm512_permutex2var_epi8(t2, indices, t3));
}

// Sixty-four pixels at once, one byte of the colours at a time. The unpacks that interleave
// the four planes into pixels work within 16-byte lanes; the indices are reordered first, in
// 4-byte groups, so that the pixels come out in order. Masked loads and stores take the
// row's last pixels, and nothing past the row is read.
VARNHOLM_AVX512_VBMI void convert_8bit_avx512(std::uint8_t const* source, Pixel* destination, std::size_t count,
    std::uint8_t const* planes)
{
    // Named, not an array, and spelled out: so the sixteen table vectors stay in registers.
    auto table = [planes](int c, int q) VARNHOLM_AVX512_VBMI { return _mm512_loadu_si512(planes + 256 * c + 64 * q); };
    __m512i const b0 = table(0, 0), b1 = table(0, 1), b2 = table(0, 2), b3 = table(0, 3);
    __m512i const g0 = table(1, 0), g1 = table(1, 1), g2 = table(1, 2), g3 = table(1, 3);
    __m512i const r0 = table(2, 0), r1 = table(2, 1), r2 = table(2, 2), r3 = table(2, 3);
    __m512i const a0 = table(3, 0), a1 = table(3, 1), a2 = table(3, 2), a3 = table(3, 3);
    // Group 4k + m, k the lane, takes group 4m + k: a lane's unpacks then cover pixels
    // 16m + 4k .. 16m + 4k + 3 for each output vector m.
    __m512i const order = _mm512_setr_epi32(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
    for (std::size_t x = 0; x < count; x += 64) {
        std::size_t const n = std::min<std::size_t>(64, count - x);
        __mmask64 const in_row = n == 64 ? ~__mmask64(0) : (__mmask64(1) << n) - 1;
        __m512i const indices = _mm512_maskz_permutexvar_epi32(0xFFFF, order, _mm512_maskz_loadu_epi8(in_row, source + x));
        __mmask64 const upper = _mm512_movepi8_mask(indices);
        __m512i const blue = look_up(indices, upper, b0, b1, b2, b3), green = look_up(indices, upper, g0, g1, g2, g3);
        __m512i const red = look_up(indices, upper, r0, r1, r2, r3), top = look_up(indices, upper, a0, a1, a2, a3);
        __m512i const first_low = _mm512_unpacklo_epi8(blue, green), first_high = _mm512_unpackhi_epi8(blue, green);
        __m512i const last_low = _mm512_unpacklo_epi8(red, top), last_high = _mm512_unpackhi_epi8(red, top);
        __m512i const p0 = _mm512_unpacklo_epi16(first_low, last_low), p1 = _mm512_unpackhi_epi16(first_low, last_low);
        __m512i const p2 = _mm512_unpacklo_epi16(first_high, last_high), p3 = _mm512_unpackhi_epi16(first_high, last_high);
        Pixel* out = destination + x;
        if (n == 64) {
            _mm512_storeu_si512(out, p0);
            _mm512_storeu_si512(out + 16, p1);
            _mm512_storeu_si512(out + 32, p2);
            _mm512_storeu_si512(out + 48, p3);
        } else {
            _mm512_mask_storeu_epi32(out, __mmask16(in_row), p0);
            _mm512_mask_storeu_epi32(out + 16, __mmask16(in_row >> 16), p1);
            _mm512_mask_storeu_epi32(out + 32, __mmask16(in_row >> 32), p2);
            _mm512_mask_storeu_epi32(out + 48, __mmask16(in_row >> 48), p3);
        }
    }
}
#endif

void convert_8bit(std::uint8_t const* source, Pixel* destination, std::size_t count, Pixel const* palette, RowKernel kernel)
{
    std::size_t x = 0;
    if (kernel == RowKernel::Portable)
        x = convert_8bit_portable(source, destination, count, palette);
#ifdef VARNHOLM_X86_ROW_KERNELS
    else if (may_use_sse(kernel) && cpu_has_sse41())
        x = convert_8bit_sse41(source, destination, count, palette);
#endif
#ifdef __wasm_simd128__
    else if (may_use_sse(kernel))
        x = convert_8bit_wasm(source, destination, count, palette);
#endif
    else if (may_use_sse(kernel))
        x = convert_8bit_portable(source, destination, count, palette);
    convert_8bit_plain(source + x, destination + x, count - x, palette);
}

bool uses_planes(std::uint32_t bits_per_pixel, RowKernel kernel)
{
#ifdef VARNHOLM_X86_ROW_KERNELS
    return bits_per_pixel == 8 && kernel == RowKernel::Fastest && cpu_has_avx512_vbmi();
#else
    (void)bits_per_pixel;
    (void)kernel;
    return false;
#endif
}

}

IndexedRows::IndexedRows(Palette const& palette, std::uint32_t bits_per_pixel, RowKernel kernel)
    : m_palette(palette)
    , m_bits(bits_per_pixel)
    , m_kernel(kernel)
{
    if (uses_planes(m_bits, m_kernel)) {
        m_uses_planes = true;
        static_assert(std::tuple_size_v<Palette> * 4 == std::tuple_size_v<decltype(m_planes)>);
        for (std::size_t i = 0; i < palette.size(); ++i) {
            Pixel const colour = palette[i];
            m_planes[i] = std::uint8_t(colour);
            m_planes[256 + i] = std::uint8_t(colour >> 8);
            m_planes[512 + i] = std::uint8_t(colour >> 16);
            m_planes[768 + i] = std::uint8_t(colour >> 24);
        }
    }
}

void IndexedRows::operator()(std::uint8_t const* source, Pixel* destination, std::size_t count) const
{
#ifdef VARNHOLM_X86_ROW_KERNELS
    if (m_uses_planes) {
        convert_8bit_avx512(source, destination, count, m_planes.data());
        return;
    }
#endif
    switch (m_bits) {
    case 1:
        convert_1bit(source, destination, count, m_palette.data());
        break;
    case 4:
        convert_4bit(source, destination, count, m_palette.data());
        break;
    default:
        convert_8bit(source, destination, count, m_palette.data(), m_kernel);
        break;
    }
}

}
