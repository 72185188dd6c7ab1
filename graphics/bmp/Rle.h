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
// run that goes past the end of its row is cut there, its bytes still read, and the stream
// goes on: some writers (ImageMagick among them) encode each row's padding as pixels. A run
// above the last row, or a delta that would leave the picture, throws
// BitmapError(InvalidBitmap).
void decode_rle(std::span<std::uint8_t const> data, BmpHeader const& header, Palette const& palette, Pixel* pixels);

}
