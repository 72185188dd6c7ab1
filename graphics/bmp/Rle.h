#pragma once

#include "BmpHeader.h"
#include "ColorTable.h"

#include <graphics/Color.h>

#include <cstdint>
#include <span>

namespace gfx::bmp {

// Decodes an RLE8 or RLE4 stream (`data`: the file from the pixel offset on) into the
// top-down picture `pixels`. Every pixel the stream leaves untouched (skipped by a delta or
// an early end of line, after an early end of picture, after data cut short) is black. A
// run or delta that would leave the picture throws BitmapError(InvalidBitmap).
void decode_rle(std::span<std::uint8_t const> data, BmpHeader const& header, Palette const& palette, Pixel* pixels);

}
