#pragma once

#include "BmpHeader.h"

#include <graphics/Color.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

namespace gfx::bmp {

// Converts the uncompressed rows in `data` (the file from the pixel offset on) into the
// top-down picture `pixels`, one call of `rows` per row. Data cut short is not an error:
// whatever the file lacks stays black.
template<typename Rows>
void convert_rows(std::span<std::uint8_t const> data, BmpHeader const& header, Pixel* pixels, Rows const& rows)
{
    std::size_t const width = header.width;
    std::uint32_t const height = header.height;
    auto destination = [&](std::uint32_t file_row) {
        std::uint32_t y = header.top_down ? file_row : height - 1 - file_row;
        return pixels + std::size_t(y) * width;
    };

    // Rows wholly inside the data, then at most one partial row, then black rows.
    std::uint64_t complete = 0;
    if (data.size() >= header.row_bytes)
        complete = std::min<std::uint64_t>(height, (data.size() - header.row_bytes) / header.row_stride + 1);
    std::uint32_t row = 0;
    for (; row < complete; ++row)
        rows(data.data() + std::size_t(row) * header.row_stride, destination(row), width);
    for (; row < height; ++row) {
        Pixel* out = destination(row);
        std::uint64_t start = std::uint64_t(row) * header.row_stride;
        std::size_t count = 0;
        if (start < data.size())
            count = std::size_t(std::min<std::uint64_t>(width, (data.size() - start) * 8 / rows.bits_per_pixel()));
        if (count > 0)
            rows(data.data() + start, out, count);
        std::fill(out + count, out + width, black_pixel);
    }
}

}
