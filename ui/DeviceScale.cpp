#include "DeviceScale.h"

#include <algorithm>
#include <cstring>

namespace ui {

namespace {

// Rounds down, also below zero.
std::int32_t floor_div(std::int32_t value, int divisor)
{
    return value >= 0 ? value / divisor : -((-value + divisor - 1) / divisor);
}

}

gfx::IntRect to_device(gfx::IntRect const& area, int scale)
{
    return { area.left * scale, area.top * scale, area.right * scale, area.bottom * scale };
}

gfx::IntRect covering(gfx::IntRect const& device_area, int scale)
{
    return { floor_div(device_area.left, scale), floor_div(device_area.top, scale), -floor_div(-device_area.right, scale),
        -floor_div(-device_area.bottom, scale) };
}

void enlarge(gfx::PixelView const& to, gfx::PixelView const& from, gfx::IntRect const& area, int scale)
{
    if (area.is_empty())
        return;
    std::size_t const row_bytes = std::size_t(area.width()) * std::size_t(scale) * sizeof(gfx::Pixel);
    for (int y = area.top; y < area.bottom; ++y) {
        gfx::Pixel const* source = from.row(y) + area.left;
        gfx::Pixel* first = to.row(y * scale) + std::ptrdiff_t(area.left) * scale;
        if (scale == 1) {
            std::memcpy(first, source, row_bytes);
            continue;
        }
        for (int x = 0; x < area.width(); ++x)
            std::fill_n(first + std::ptrdiff_t(x) * scale, scale, source[x]);
        // The block's other rows are the same as its first.
        for (int r = 1; r < scale; ++r)
            std::memcpy(to.row(y * scale + r) + std::ptrdiff_t(area.left) * scale, first, row_bytes);
    }
}

}
