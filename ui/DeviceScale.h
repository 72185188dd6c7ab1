#pragma once

#include <graphics/Canvas.h>
#include <graphics/IntRect.h>

namespace ui {

// A window drawn at a whole-number scale: each of its pixels, as the program lays it out and
// its canvas draws, is `scale` x `scale` pixels of the device (the screen, or the buffers a
// compositor is given).

// `area` in device pixels.
gfx::IntRect to_device(gfx::IntRect const& area, int scale);
// The window pixel a device pixel's coordinate falls in, also left of or above the window.
int to_window(int device_coordinate, int scale);
// The window pixels that cover `area` of device pixels: a part of a block counts as the
// block.
gfx::IntRect covering(gfx::IntRect const& device_area, int scale);

// Copies `area` of `from` (window pixels, inside it) into `to` (device pixels) as `scale` x
// `scale` blocks, cut to `to`.
void enlarge(gfx::PixelView const& to, gfx::PixelView const& from, gfx::IntRect const& area, int scale);

}
