#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace test_support {

using Bytes = std::vector<std::uint8_t>;

// Compression values as stored in the info header.
inline constexpr std::uint32_t bi_rgb = 0;
inline constexpr std::uint32_t bi_rle8 = 1;
inline constexpr std::uint32_t bi_rle4 = 2;
inline constexpr std::uint32_t bi_bitfields = 3;
inline constexpr std::uint32_t bi_jpeg = 4;
inline constexpr std::uint32_t bi_png = 5;
inline constexpr std::uint32_t bi_alphabitfields = 6;

// Builds BMP files field by field, so that a test states only what it changes. By default:
// a 40-byte header, one plane, no compression, the colour table given (biClrUsed = its
// size), pixel data right after it.
class BmpBuilder {
public:
    BmpBuilder(std::int32_t width, std::int32_t height, std::uint16_t bits_per_pixel);

    BmpBuilder& signature(char first, char second);
    // 12 (OS/2 1.x: 16-bit sizes, 3-byte colours), 16 to 64 (OS/2 2.x), 40, 52, 56, 108, 124.
    BmpBuilder& header_size(std::uint32_t size);
    BmpBuilder& planes(std::uint16_t planes);
    BmpBuilder& compression(std::uint32_t compression);
    BmpBuilder& colors_used(std::uint32_t count);
    // Entries as 0xRRGGBB.
    BmpBuilder& palette(std::vector<std::uint32_t> colors);
    // Inside headers of 52 bytes and more; after a 40-byte one when compressed with bit fields
    // (16 bytes with an alpha mask, else 12).
    BmpBuilder& masks(std::uint32_t red, std::uint32_t green, std::uint32_t blue, std::optional<std::uint32_t> alpha = {});
    // `count` bytes of 0xEE between the colour table and the pixels.
    BmpBuilder& gap(std::size_t count);
    // bfOffBits as stored, whatever follows; by default where the pixels start.
    BmpBuilder& pixel_offset(std::uint32_t offset);
    BmpBuilder& file_size_field(std::uint32_t size);
    BmpBuilder& image_size_field(std::uint32_t size);
    // The stored pixel bytes, exactly as given.
    BmpBuilder& pixels(Bytes data);
    // Rows in file order (the bottom row first unless top-down), each padded to 4 bytes.
    BmpBuilder& rows(std::vector<Bytes> const& rows);

    Bytes build() const;

private:
    std::int32_t m_width;
    std::int32_t m_height;
    std::uint16_t m_bits;
    char m_signature[2] { 'B', 'M' };
    std::uint32_t m_header_size { 40 };
    std::uint16_t m_planes { 1 };
    std::uint32_t m_compression { bi_rgb };
    std::optional<std::uint32_t> m_colors_used;
    std::vector<std::uint32_t> m_palette;
    std::optional<std::uint32_t> m_masks[4];
    std::size_t m_gap { 0 };
    std::optional<std::uint32_t> m_pixel_offset;
    std::optional<std::uint32_t> m_file_size;
    std::optional<std::uint32_t> m_image_size;
    Bytes m_pixels;
};

// The first `size` bytes of `bytes`.
Bytes cut(Bytes bytes, std::size_t size);
void put_u16(Bytes& bytes, std::size_t offset, std::uint16_t value);
void put_u32(Bytes& bytes, std::size_t offset, std::uint32_t value);

// A plain 24-bit picture of one colour.
Bytes solid_bmp24(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b);

}
