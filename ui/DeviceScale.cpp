/*
 * Converts between window and device coordinates at a whole-number scale, rounding by floor
 * division, and paints window pixels as blocks from the top row down. The scale must be at least
 * 1.
 */
#include "DeviceScale.h"

#include <algorithm>
#include <cstring>

namespace ui {

namespace {

// Rounds down, also below zero.
std::int32_t floor_div(std::int32_t value, int divisor)
{
    // Plain division rounds towards zero; here -1 by 3 gives -((1 + 3 - 1) / 3) = -1.
    return value >= 0 ? value / divisor : -((-value + divisor - 1) / divisor);
}

}

int to_window(int device_coordinate, int scale)
{
    return floor_div(device_coordinate, scale);
}

gfx::IntRect to_device(gfx::IntRect const& area, int scale)
{
    return { area.left * scale, area.top * scale, area.right * scale, area.bottom * scale };
}

gfx::IntRect covering(gfx::IntRect const& device_area, int scale)
{
    // Right and bottom are exclusive, so negating twice rounds them up: at scale 2, device columns
    // 3 to 5 give window columns 1 to 3.
    return { floor_div(device_area.left, scale), floor_div(device_area.top, scale), -floor_div(-device_area.right, scale),
        -floor_div(-device_area.bottom, scale) };
}

void enlarge(gfx::PixelView const& to, gfx::PixelView const& from, gfx::IntRect const& area, int scale)
{
    // The device pixels of the area's blocks that `to` has: a block at its edge may be cut.
    gfx::IntRect const device = gfx::intersection(to_device(area, scale), { 0, 0, to.width, to.height });
    if (device.is_empty())
        return;
    std::size_t const row_bytes = std::size_t(device.width()) * sizeof(gfx::Pixel);
    for (int y = device.top; y < device.bottom; ++y) {
        gfx::Pixel* row = to.row(y) + device.left;
        // The block's other rows are the same as its first.
        if (y % scale != 0 && y != device.top) {
            // This same call has already filled the row above across the same span.
            std::memcpy(row, to.row(y - 1) + device.left, row_bytes);
            continue;
        }
        gfx::Pixel const* source = from.row(y / scale);
        if (scale == 1) {
            std::memcpy(row, source + device.left, row_bytes);
            continue;
        }
        for (int x = device.left; x < device.right;) {
            // A run stops at its block's end or the cut: at scale 3, x = 3 runs to 6, or to 5 if
            // `to` is 5 wide.
            int const end = std::min(device.right, (x / scale + 1) * scale);
            std::fill(row + (x - device.left), row + (end - device.left), source[x / scale]);
            x = end;
        }
    }
}

}
