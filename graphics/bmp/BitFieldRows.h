#pragma once

#include "BmpHeader.h"
#include "RowKernel.h"

#include <graphics/Color.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace gfx::bmp {

// Rows of 16- or 32-bit pixels whose channels sit under contiguous bit masks. A channel of
// fewer than 8 bits is widened by repeating its bits (5 bits v become v << 3 | v >> 2), as
// the original platform does; a wider one keeps its top 8 bits; an empty mask reads as 0.
// Bits outside the three masks (alpha, padding) are ignored: pictures are opaque. 32-bit
// pixels whose channels are whole bytes are picked apart byte by byte.
class BitFieldRows {
public:
    BitFieldRows(ChannelMasks const& masks, std::uint32_t bits_per_pixel, RowKernel kernel = RowKernel::Fastest);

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
    // The byte of the pixel a channel reads as it is, -1 for none; nothing if it is not one.
    static std::optional<int> whole_byte(std::uint32_t mask, Channel const&);

    std::uint32_t m_bits;
    RowKernel m_kernel;
    Channel m_red;
    Channel m_green;
    Channel m_blue;
    std::optional<std::array<int, 3>> m_whole_bytes; // red, green, blue
};

}
