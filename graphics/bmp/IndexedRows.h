#pragma once

#include "ColorTable.h"
#include "RowKernel.h"

#include <graphics/Color.h>

#include <array>
#include <cstddef>
#include <cstdint>

namespace gfx::bmp {

// Rows of 1-, 4- or 8-bit colour-table indices, the leftmost pixel in the highest bits.
class IndexedRows {
public:
    IndexedRows(Palette const& palette, std::uint32_t bits_per_pixel, RowKernel kernel = RowKernel::Fastest);

    std::uint32_t bits_per_pixel() const { return m_bits; }
    void operator()(std::uint8_t const* source, Pixel* destination, std::size_t count) const;

private:
    Palette const& m_palette;
    std::uint32_t m_bits;
    RowKernel m_kernel;
    // Byte c of every colour in 256 bytes of its own, c = 0..3, for the byte permutes; set
    // only where they are used.
    bool m_uses_planes { false };
    std::array<std::uint8_t, 4 * 256> m_planes;
};

}
