#pragma once

#include <graphics/Bitmap.h>

#include <cstddef>
#include <cstdint>
#include <span>

namespace gfx::bmp {

// Bit masks of the red, green and blue channels of a 16- or 32-bit pixel.
struct ChannelMasks {
    std::uint32_t red { 0 };
    std::uint32_t green { 0 };
    std::uint32_t blue { 0 };
};

// Limits of what the system would create: each side at most 65,535 pixels and at most
// 2^26 pixels in all (a 256 MB picture).
inline constexpr std::uint64_t max_side = 65535;
inline constexpr std::uint64_t max_pixels = std::uint64_t(1) << 26;

// The most pixel data a picture within the limits can need, RLE's bound being the larger.
inline constexpr std::uint64_t max_pixel_data_size = 4 * (max_pixels + max_side + 2);

// Sizes are derived in 64 bits from a header already checked against the limits, so that
// they narrow to size_t without loss, also where it has 32 bits.
static_assert(max_pixels * sizeof(Pixel) <= SIZE_MAX && max_pixel_data_size <= SIZE_MAX);

// One description of a BMP file, whatever header variant it came in, already checked:
// the sizes are within the limits, the combination of bit count and compression is
// supported, and every offset is kept in 64 bits so that nothing derived from it
// overflows.
struct BmpHeader {
    std::uint32_t width { 0 };
    std::uint32_t height { 0 };
    bool top_down { false };
    std::uint32_t bits_per_pixel { 0 };
    BmpCompression compression { BmpCompression::Rgb };
    ChannelMasks masks; // 16 and 32 bits only: from the file, or the defaults

    std::uint64_t color_table_offset { 0 };
    std::uint64_t color_table_declared { 0 }; // entries the header announces
    std::uint32_t color_table_used { 0 };     // entries the pixels can index and that are read
    std::uint32_t color_entry_size { 4 };     // 3 in the OS/2 1.x core format

    std::uint64_t pixel_offset { 0 };
    std::uint64_t row_stride { 0 };           // bytes per stored row, padded to 4
    std::uint64_t row_bytes { 0 };            // bytes that hold a row's pixels, unpadded

    std::uint64_t pixel_count() const { return std::uint64_t(width) * height; }
    std::uint64_t color_table_end() const { return color_table_offset + color_table_declared * color_entry_size; }

    // The most pixel data, from pixel_offset on, that decoding looks at; the file may hold
    // less.
    std::uint64_t pixel_data_size() const;

    BmpFormat format() const;
};

// The longest header prefix parse_header() reads: file header, the largest info header and
// the four masks that may follow a 40-byte one.
inline constexpr std::size_t max_header_bytes = 14 + 124 + 16;

// The colour table starts within the headers and holds at most 256 entries in use, so the
// headers and every entry read lie in this many bytes at the start of the file.
inline constexpr std::size_t max_head_bytes = max_header_bytes + 256 * 4;

// Reads and checks the file and info headers. `file` is the whole file or at least its
// first max_header_bytes bytes. Throws BitmapError: ReadError when a header is cut short,
// InvalidBitmap for anything the loader refuses.
BmpHeader parse_header(std::span<std::uint8_t const> file);

}
