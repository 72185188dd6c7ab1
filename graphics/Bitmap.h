#pragma once

#include "Color.h"
#include "detail/UninitializedAllocator.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace gfx {

namespace bmp {
class StoredRows;
}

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
// empty and draws nothing. Copies share the pixels, which never change.
class TBitmap {
public:
    // When a loaded picture's pixels are decoded: at once, or, for uncompressed 8-, 24- and
    // 32-bit pictures, only as they are drawn, straight from the file's bytes, which the
    // picture then keeps; other formats are decoded at once all the same. A load fails with the
    // same error either way: nothing that decoding those rows meets can fail, and the memory
    // of the decoded picture is set aside at the load.
    enum class Decoding { AtLoad, WhenDrawn };

    TBitmap() = default;

    // Opens `file_name` read-only, exactly as given (a relative name resolves against the
    // working directory), reads as much of it as the picture needs, closes it and decodes
    // it. A 0-byte file gives an empty picture. Throws BitmapError; on failure the picture
    // keeps what it held before.
    void load_from_file(std::string const& file_name, Decoding = Decoding::AtLoad);

    // Decodes the bytes of a whole BMP file; no bytes give an empty picture. Throws
    // BitmapError.
    static TBitmap decode(std::span<std::uint8_t const> file);

    // A picture made from pixels, for tests and tools; `pixels` is top-down, row-major.
    static TBitmap from_pixels(int width, int height, std::vector<Pixel> pixels);

    bool empty() const { return m_width == 0 || m_height == 0; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    BmpFormat const& format() const { return m_format; }

    // The decoded pixels. A picture whose decoding waits is decoded by the first of these
    // calls, once, whichever thread makes it.
    Pixel const* row(int y) const { return decoded() + std::size_t(y) * std::size_t(m_width); }
    Pixel pixel(int x, int y) const { return row(y)[x]; }
    std::span<Pixel const> pixels() const;

    // What a renderer draws with: where decoding waits, these decode only the pixels asked
    // for, and the rest of the picture never. `count` pixels from column x on of `rows` rows
    // from row y down, all inside the picture, into rows `stride` pixels apart.
    void copy_rows(int y, int rows, int x, std::size_t count, Pixel* out, std::ptrdiff_t stride) const;
    // out[k] is the pixel of row y in column columns[k], each inside the picture.
    void sample_row(int y, std::int32_t const* columns, std::size_t count, Pixel* out) const;

    // Whether the pixels are still only the file's bytes, kept for drawing.
    bool keeps_stored_rows() const;

private:
    friend class BmpDecoder;
    struct Storage;

    static TBitmap assemble(int width, int height, BmpFormat const&, PixelStorage pixels, std::unique_ptr<bmp::StoredRows const> stored);
    Pixel const* decoded() const;

    int m_width { 0 };
    int m_height { 0 };
    BmpFormat m_format;
    std::shared_ptr<Storage const> m_storage;
};

}
