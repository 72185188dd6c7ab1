#pragma once

#include <graphics/Bitmap.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace test_support {

// Compares a picture with the pixels of expected 0xRRGGBB colours, top row first; on a
// mismatch prints both as hex grids of colours so the wrong pixel shows.
inline testing::AssertionResult has_pixels(gfx::TBitmap const& picture, int width, int height, std::vector<std::uint32_t> const& expected)
{
    if (picture.width() != width || picture.height() != height)
        return testing::AssertionFailure() << "size " << picture.width() << " x " << picture.height() << ", expected " << width << " x " << height;
    bool same = true;
    std::string actual_text, expected_text;
    char cell[16];
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            gfx::Pixel p = picture.pixel(x, y);
            std::uint32_t e = expected.at(std::size_t(y * width + x));
            bool const equal = p == gfx::pixel_from_rgb(e);
            same = same && equal;
            // As its colour, unless it has bits that no colour sets: then as it is.
            std::uint32_t rgb = std::uint32_t(gfx::pixel_red(p)) << 16 | std::uint32_t(gfx::pixel_green(p)) << 8 | gfx::pixel_blue(p);
            std::uint32_t a = gfx::pixel_from_rgb(rgb) == p ? rgb : p;
            std::snprintf(cell, sizeof cell, "%06X%c", unsigned(a), equal ? ' ' : '*');
            actual_text += cell;
            std::snprintf(cell, sizeof cell, "%06X ", unsigned(e));
            expected_text += cell;
        }
        actual_text += '\n';
        expected_text += '\n';
    }
    if (same)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "pixels (* = wrong):\n" << actual_text << "expected:\n" << expected_text;
}

}
