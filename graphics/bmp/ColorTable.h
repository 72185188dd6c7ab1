#pragma once

#include "BmpHeader.h"

#include <graphics/Color.h>

#include <array>
#include <cstdint>
#include <span>

namespace gfx::bmp {

// Colours for every possible index of a 1-, 4- or 8-bit pixel; indices beyond the file's
// table are black.
using Palette = std::array<Pixel, 256>;

// Reads the colour table that follows the headers. The whole table the header declares must
// lie inside the file (`file_size` bytes, of which `file` holds at least the table's used
// entries); otherwise throws BitmapError(ReadError). Tables of 16-, 24- and 32-bit pictures
// are checked the same way and then skipped.
Palette read_color_table(std::span<std::uint8_t const> file, BmpHeader const& header, std::uint64_t file_size);

}
