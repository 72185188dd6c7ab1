#pragma once

#include "Color.h"
#include "detail/UninitializedAllocator.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace gfx {

// How a loaded BMP file stored its pixels; kept for tools that describe a file. Rgb is
// BI_RGB, no compression.
enum class BmpCompression { Rgb, Rle8, Rle4, BitFields };

struct BmpFormat {
    int bits_per_pixel { 0 };
    BmpCompression compression { BmpCompression::Rgb };
    bool top_down { false };
    // The channel masks 16- and 32-bit pixels were read with (the defaults 5-5-5 and 8-8-8
    // when uncompressed); 0 for other depths.
    std::uint32_t red_mask { 0 };
    std::uint32_t green_mask { 0 };
    std::uint32_t blue_mask { 0 };
};

using PixelStorage = std::vector<Pixel, detail::UninitializedAllocator<Pixel>>;

// A bitmap picture: an opaque image held top-down in canvas pixels, loaded from a
// Windows BMP file. A default-constructed picture, or one loaded from a 0-byte file, is
// empty and draws nothing.
class TBitmap {
public:
    TBitmap() = default;

    // Opens `file_name` read-only, exactly as given (a relative name resolves against the
    // working directory), reads as much of it as the picture needs, closes it and decodes
    // it. A 0-byte file gives an empty picture. Throws BitmapError; on failure the picture
    // keeps what it held before.
    void load_from_file(std::string const& file_name);

    // Decodes the bytes of a whole BMP file; no bytes give an empty picture. Throws
    // BitmapError.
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
    PixelStorage m_pixels;
};

}
