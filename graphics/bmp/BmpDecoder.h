#pragma once

#include "BmpHeader.h"
#include "ColorTable.h"
#include "ReadBuffer.h"

#include <graphics/Bitmap.h>

#include <cstdint>
#include <span>

namespace gfx {

// Runs the stages of BMP decoding: headers, colour table, then the converter of the
// picture's bit-depth family or the RLE decoder.
class BmpDecoder {
public:
    // The bytes of a whole file. Throws BitmapError.
    static TBitmap decode(std::span<std::uint8_t const> file);

    // The last stage, for a reader that fetched the parts itself: `pixel_data` is the file
    // from the pixel offset on, at most header.pixel_data_size() bytes, fewer when the file
    // ends early. Throws BitmapError.
    static TBitmap decode_pixels(bmp::BmpHeader const& header, bmp::Palette const& palette, std::span<std::uint8_t const> pixel_data);

    // The same picture with its rows kept as stored, in `buffer`, which holds `pixel_data`,
    // where StoredRows takes them; decoded at once otherwise.
    static TBitmap keep_pixels(bmp::BmpHeader const& header, bmp::Palette const& palette, bmp::ReadBuffer buffer,
        std::span<std::uint8_t const> pixel_data);
};

}
