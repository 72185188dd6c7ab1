#include "IndexedRows.h"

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
    for (std::size_t x = 0; x < count; ++x)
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
