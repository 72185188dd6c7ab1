#pragma once

#include "RowKernel.h"

#include <graphics/Color.h>

#include <cstddef>
#include <cstdint>

namespace gfx::bmp {

// Rows of 24-bit pixels stored blue, green, red.
struct Rgb24Rows {
    static constexpr std::uint32_t bits_per_pixel() { return 24; }
    void operator()(std::uint8_t const* source, Pixel* destination, std::size_t count) const;
    // `count` pixels of each of `rows` rows, the next row `source_step` bytes and
    // `destination_step` pixels on: the code is chosen once for all of them.
    void rows(std::uint8_t const* source, std::ptrdiff_t source_step, Pixel* destination, std::ptrdiff_t destination_step,
        std::size_t count, int rows) const;
    RowKernel kernel { RowKernel::Fastest };
};

// Rows of 32-bit pixels stored blue, green, red and an unused (or alpha) byte, the layout
// of our pixels apart from the top byte.
struct Rgb32Rows {
    static constexpr std::uint32_t bits_per_pixel() { return 32; }
    void operator()(std::uint8_t const* source, Pixel* destination, std::size_t count) const;
    RowKernel kernel { RowKernel::Fastest };
};

}
