#include "IndexedRows.h"

#include <cstring>

#ifdef VARNHOLM_X86_ROW_KERNELS
#include <smmintrin.h>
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

void convert_8bit(std::uint8_t const* source, Pixel* destination, std::size_t count, Pixel const* palette, RowKernel kernel)
{
    std::size_t x = 0;
    if (kernel == RowKernel::Portable)
        x = convert_8bit_portable(source, destination, count, palette);
#ifdef VARNHOLM_X86_ROW_KERNELS
    else if (kernel == RowKernel::Fastest && cpu_has_sse41())
        x = convert_8bit_sse41(source, destination, count, palette);
#endif
    else if (kernel == RowKernel::Fastest)
        x = convert_8bit_portable(source, destination, count, palette);
    convert_8bit_plain(source + x, destination + x, count - x, palette);
}

}

void IndexedRows::operator()(std::uint8_t const* source, Pixel* destination, std::size_t count) const
{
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
