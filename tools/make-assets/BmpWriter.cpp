/*
 * Encodes pictures as uncompressed BMP files in memory and writes byte blocks to disk. Each
 * encoder starts from the shared headers, adds a colour table if the format has one, then appends
 * the rows from the bottom up. The headers state sizes before any pixel exists, so every row must
 * be padded to exactly the stride they were computed from.
 */
#include "BmpWriter.h"

#include <cstdio>
#include <memory>

namespace assets {

namespace {

constexpr std::uint32_t file_header_size = 14;
constexpr std::uint32_t info_header_size = 40;
// 72 dots per inch; readers ignore it, but zero makes some viewers guess.
constexpr std::int32_t pixels_per_metre = 2835;

std::uint32_t row_stride(int width, int bits_per_pixel)
{
    // Rounds the row's bits up to whole 32-bit words: 5 pixels at 24 bits are 120 bits, (120 + 31)
    // / 32 = 4 words, so 16 bytes with one of padding.
    return (std::uint32_t(width) * std::uint32_t(bits_per_pixel) + 31) / 32 * 4;
}

class ByteWriter {
public:
    explicit ByteWriter(std::vector<std::uint8_t>& out)
        : m_out(out)
    {
    }

    void u8(std::uint8_t v) { m_out.push_back(v); }
    void u16(std::uint16_t v)
    {
        // BMP fields are little-endian, so the low byte goes first; 32-bit values are built from
        // two of these in the same order.
        u8(std::uint8_t(v));
        u8(std::uint8_t(v >> 8));
    }
    void u32(std::uint32_t v)
    {
        u16(std::uint16_t(v));
        u16(std::uint16_t(v >> 16));
    }
    void i32(std::int32_t v) { u32(std::uint32_t(v)); }

private:
    std::vector<std::uint8_t>& m_out;
};

// Writes both headers; the caller appends the colour table and the rows.
std::vector<std::uint8_t> start_file(int width, int height, int bits_per_pixel, std::uint32_t colours)
{
    std::uint32_t image_size = row_stride(width, bits_per_pixel) * std::uint32_t(height);
    // The colour table takes four bytes an entry: with 256 colours the pixels start at 14 + 40 +
    // 1024 = 1078, with none at 54.
    std::uint32_t offset = file_header_size + info_header_size + 4 * colours;
    std::vector<std::uint8_t> out;
    out.reserve(offset + image_size);
    ByteWriter w(out);
    w.u8('B');
    w.u8('M');
    w.u32(offset + image_size);
    w.u16(0); // reserved
    w.u16(0); // reserved
    w.u32(offset);

    w.u32(info_header_size);
    w.i32(width);
    w.i32(height); // positive: bottom-up
    w.u16(1); // planes
    w.u16(std::uint16_t(bits_per_pixel));
    w.u32(0); // BI_RGB
    w.u32(image_size);
    w.i32(pixels_per_metre);
    w.i32(pixels_per_metre);
    w.u32(colours);
    w.u32(0); // all colours important
    return out;
}

// Padding is measured from the row's start, not from the file's, because the 54 header bytes are
// not a multiple of four.
void pad_row(std::vector<std::uint8_t>& out, std::size_t row_start, std::uint32_t stride)
{
    while (out.size() - row_start < stride)
        out.push_back(0);
}

}

std::vector<std::uint8_t> encode_bmp24(RgbImage const& image)
{
    std::vector<std::uint8_t> out = start_file(image.width, image.height, 24, 0);
    std::uint32_t stride = row_stride(image.width, 24);
    for (int y = image.height - 1; y >= 0; --y) {
        std::size_t start = out.size();
        gfx::Pixel const* pixels = image.row(y);
        for (int x = 0; x < image.width; ++x) {
            // BMP stores each pixel as blue, green, red.
            out.push_back(gfx::pixel_blue(pixels[x]));
            out.push_back(gfx::pixel_green(pixels[x]));
            out.push_back(gfx::pixel_red(pixels[x]));
        }
        pad_row(out, start, stride);
    }
    return out;
}

std::vector<std::uint8_t> encode_bmp8(IndexedImage const& image)
{
    std::vector<std::uint8_t> out = start_file(image.width, image.height, 8, std::uint32_t(image.palette.size()));
    for (gfx::Pixel p : image.palette) {
        out.push_back(gfx::pixel_blue(p));
        out.push_back(gfx::pixel_green(p));
        out.push_back(gfx::pixel_red(p));
        // The fourth byte of a table entry is reserved.
        out.push_back(0);
    }
    std::uint32_t stride = row_stride(image.width, 8);
    for (int y = image.height - 1; y >= 0; --y) {
        std::size_t start = out.size();
        std::uint8_t const* indices = image.row(y);
        out.insert(out.end(), indices, indices + image.width);
        pad_row(out, start, stride);
    }
    return out;
}

std::string write_file(std::string const& path, std::span<std::uint8_t const> bytes)
{
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::unique_ptr<std::FILE, Closer> file(std::fopen(path.c_str(), "wb"));
    if (!file)
        return "cannot create " + path;
    // Output is buffered, so a full disk may show only at the flush. On this return the unique_ptr
    // closes the file.
    if (std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size() || std::fflush(file.get()) != 0)
        return "cannot write " + path;
    // Closing can fail too and its result matters, so the pointer is released first; the deleter
    // would ignore the result, and closing twice is not allowed.
    if (std::fclose(file.release()) != 0)
        return "cannot write " + path;
    return {};
}

}
