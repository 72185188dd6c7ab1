#pragma once

#include <graphics/Color.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace assets {

// A true-colour picture, top-down, row-major, in canvas pixels (0x00RRGGBB).
struct RgbImage {
    int width { 0 };
    int height { 0 };
    std::vector<gfx::Pixel> pixels;

    gfx::Pixel const* row(int y) const { return pixels.data() + std::size_t(y) * std::size_t(width); }
};

// A palettised picture, top-down, row-major; every index is below palette.size().
struct IndexedImage {
    int width { 0 };
    int height { 0 };
    std::vector<std::uint8_t> indices;
    std::vector<gfx::Pixel> palette;

    std::uint8_t const* row(int y) const { return indices.data() + std::size_t(y) * std::size_t(width); }
};

}
