#pragma once

#include <graphics/Bitmap.h>

#include <cstdint>
#include <span>

namespace gfx {

// Runs the stages of BMP decoding: headers, colour table, then the converter of the
// picture's bit-depth family or the RLE decoder.
class BmpDecoder {
public:
    // `file` is the start of a file of `file_size` bytes: all of it, or at least the first
    // min(file_size, max(bmp::max_header_bytes, header.bytes_needed())) bytes. Throws
    // BitmapError.
    static TBitmap decode(std::span<std::uint8_t const> file, std::uint64_t file_size);
};

}
