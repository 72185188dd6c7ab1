#include "BitFieldRows.h"

#include <bit>

namespace gfx::bmp {

BitFieldRows::Channel BitFieldRows::channel_for(std::uint32_t mask)
{
    Channel c;
    if (mask == 0)
        return c; // mask 0 selects entry 0, which is 0
    std::uint32_t shift = std::uint32_t(std::countr_zero(mask));
    std::uint32_t width = std::uint32_t(std::popcount(mask)); // contiguous, checked by the header
    if (width >= 8) {
        c.shift = shift + width - 8;
        c.mask = 0xFF;
        for (std::uint32_t v = 0; v < 256; ++v)
            c.table[v] = std::uint8_t(v);
        return c;
    }
    c.shift = shift;
    c.mask = (1u << width) - 1;
    for (std::uint32_t v = 0; v <= c.mask; ++v) {
        std::uint32_t repeated = 0;
        std::uint32_t filled = 0;
        for (; filled < 8; filled += width)
            repeated = repeated << width | v;
        c.table[v] = std::uint8_t(repeated >> (filled - 8));
    }
    return c;
}

BitFieldRows::BitFieldRows(ChannelMasks const& masks, std::uint32_t bits_per_pixel)
    : m_bits(bits_per_pixel)
    , m_red(channel_for(masks.red))
    , m_green(channel_for(masks.green))
    , m_blue(channel_for(masks.blue))
{
}

void BitFieldRows::operator()(std::uint8_t const* source, Pixel* destination, std::size_t count) const
{
    auto convert = [&](std::uint32_t v) {
        return Pixel(m_red.table[(v >> m_red.shift) & m_red.mask]) << 16
            | Pixel(m_green.table[(v >> m_green.shift) & m_green.mask]) << 8
            | Pixel(m_blue.table[(v >> m_blue.shift) & m_blue.mask]);
    };
    if (m_bits == 16) {
        for (std::size_t x = 0; x < count; ++x, source += 2)
            destination[x] = convert(std::uint32_t(source[0]) | std::uint32_t(source[1]) << 8);
    } else {
        for (std::size_t x = 0; x < count; ++x, source += 4)
            destination[x] = convert(std::uint32_t(source[0]) | std::uint32_t(source[1]) << 8
                | std::uint32_t(source[2]) << 16 | std::uint32_t(source[3]) << 24);
    }
}

}
