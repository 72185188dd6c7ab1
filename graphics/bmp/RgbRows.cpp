#include "RgbRows.h"

#include <cstring>

namespace gfx::bmp {

namespace {

std::uint32_t load32(std::uint8_t const* p)
{
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v; // little-endian host
}

}

void Rgb24Rows::operator()(std::uint8_t const* source, Pixel* destination, std::size_t count) const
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
    for (; x < count; ++x, source += 3)
        destination[x] = Pixel(source[0]) | Pixel(source[1]) << 8 | Pixel(source[2]) << 16;
}

void Rgb32Rows::operator()(std::uint8_t const* source, Pixel* destination, std::size_t count) const
{
    for (std::size_t x = 0; x < count; ++x)
        destination[x] = load32(source + 4 * x) & 0xFFFFFF;
}

}
