#pragma once

#include "Color.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace gfx {

// How a loaded BMP file stored its pixels; kept for tools that describe a file.
enum class BmpCompression { None, Rle8, Rle4, BitFields };

struct BmpFormat {
    int bits_per_pixel { 0 };
    BmpCompression compression { BmpCompression::None };
    bool top_down { false };
};

// A bitmap picture: an opaque image held top-down in canvas pixels, loaded from a
// Windows BMP file. A default-constructed picture, or one loaded from a 0-byte file, is
// empty and draws nothing.
class TBitmap {
public:
    TBitmap() = default;

    // Opens `file_name` read-only (relative names resolve against the working
    // directory), reads it whole, closes it and decodes it. Throws BitmapError; on
    // failure the picture keeps what it held before.
    void load_from_file(std::string const& file_name);

    // Decodes the bytes of a whole BMP file. Throws BitmapError.
    static TBitmap decode(std::span<std::uint8_t const> file);

    // A picture made from pixels, for tests and tools; `pixels` is top-down, row-major.
    static TBitmap from_pixels(int width, int height, std::vector<Pixel> pixels);

    bool empty() const { return m_width == 0 || m_height == 0; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    BmpFormat const& format() const { return m_format; }

    Pixel const* row(int y) const { return m_pixels.data() + std::size_t(y) * std::size_t(m_width); }
    Pixel pixel(int x, int y) const { return row(y)[x]; }
    std::span<Pixel const> pixels() const { return m_pixels; }

private:
    friend class BmpDecoder;

    int m_width { 0 };
    int m_height { 0 };
    BmpFormat m_format;
    std::vector<Pixel> m_pixels;
};

}
