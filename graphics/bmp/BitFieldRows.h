#pragma once

#include "BmpHeader.h"

#include <graphics/Color.h>

#include <array>
#include <cstddef>
#include <cstdint>

namespace gfx::bmp {

// Rows of 16- or 32-bit pixels whose channels sit under contiguous bit masks. A channel of
// fewer than 8 bits is widened by repeating its bits (5 bits v become v << 3 | v >> 2), as
// the original platform does; a wider one keeps its top 8 bits; an empty mask reads as 0.
// Bits outside the three masks (alpha, padding) are ignored: pictures are opaque.
class BitFieldRows {
public:
    BitFieldRows(ChannelMasks const& masks, std::uint32_t bits_per_pixel);

    std::uint32_t bits_per_pixel() const { return m_bits; }
    void operator()(std::uint8_t const* source, Pixel* destination, std::size_t count) const;

private:
    // value = table[(pixel >> shift) & mask], already widened to 8 bits.
    struct Channel {
        std::uint32_t shift { 0 };
        std::uint32_t mask { 0 };
        std::array<std::uint8_t, 256> table {};
    };
    static Channel channel_for(std::uint32_t mask);

    std::uint32_t m_bits;
    Channel m_red;
    Channel m_green;
    Channel m_blue;
};

}
