#include "IndexedRows.h"

#include <cstring>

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

void convert_8bit(std::uint8_t const* source, Pixel* destination, std::size_t count, Pixel const* palette)
{
    // Eight indices per load and two pixels per store: one store per pixel is the limit of
    // a plain loop.
    std::size_t x = 0;
    for (; x + 8 <= count; x += 8) {
        std::uint64_t eight;
        std::memcpy(&eight, source + x, 8); // little-endian host: the first index is the low byte
        for (unsigned k = 0; k < 8; k += 2) {
            std::uint64_t two = palette[(eight >> (8 * k)) & 0xFF] | std::uint64_t(palette[(eight >> (8 * k + 8)) & 0xFF]) << 32;
            std::memcpy(destination + x + k, &two, 8);
        }
    }
    for (; x < count; ++x)
        destination[x] = palette[source[x]];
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
        convert_8bit(source, destination, count, m_palette.data());
        break;
    }
}

}
