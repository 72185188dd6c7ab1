/*
 * Turns recorded field values into the bytes of a BMP file, and offers small helpers that damage
 * or patch such bytes afterwards. The setters store a value and return the same builder, so calls
 * chain in free order; only pixels() and rows() replace the same data, where the later call wins.
 * Nothing is checked, so contradictory values end up in the file, as tests of bad input need.
 * build() lays out file header, info header, masks, colour table, gap and pixels, and derives the
 * file size, image size, colour count and pixel offset from the data unless they were set.
 */
#include "BmpBuilder.h"

#include <algorithm>
#include <utility>

namespace test_support {

namespace {

// BMP is little-endian, so the low byte goes first. Bits above the low 16 are dropped, which lets
// build() pass a whole 32-bit size: -2 is stored as FE FF.
void append_u16(Bytes& out, std::uint32_t v)
{
    out.push_back(std::uint8_t(v));
    out.push_back(std::uint8_t(v >> 8));
}

void append_u32(Bytes& out, std::uint32_t v)
{
    append_u16(out, v & 0xFFFF);
    append_u16(out, v >> 16);
}

}

BmpBuilder::BmpBuilder(std::int32_t width, std::int32_t height, std::uint16_t bits_per_pixel)
    : m_width(width)
    , m_height(height)
    , m_bits(bits_per_pixel)
{
}

BmpBuilder& BmpBuilder::signature(char first, char second)
{
    m_signature[0] = first;
    m_signature[1] = second;
    return *this;
}

BmpBuilder& BmpBuilder::header_size(std::uint32_t size)
{
    m_header_size = size;
    return *this;
}

BmpBuilder& BmpBuilder::planes(std::uint16_t planes)
{
    m_planes = planes;
    return *this;
}

BmpBuilder& BmpBuilder::compression(std::uint32_t compression)
{
    m_compression = compression;
    return *this;
}

BmpBuilder& BmpBuilder::colors_used(std::uint32_t count)
{
    m_colors_used = count;
    return *this;
}

BmpBuilder& BmpBuilder::palette(std::vector<std::uint32_t> colors)
{
    m_palette = std::move(colors);
    return *this;
}

BmpBuilder& BmpBuilder::masks(std::uint32_t red, std::uint32_t green, std::uint32_t blue, std::optional<std::uint32_t> alpha)
{
    m_masks[0] = red;
    m_masks[1] = green;
    m_masks[2] = blue;
    m_masks[3] = alpha;
    return *this;
}

BmpBuilder& BmpBuilder::gap(std::size_t count)
{
    m_gap = count;
    return *this;
}

BmpBuilder& BmpBuilder::pixel_offset(std::uint32_t offset)
{
    m_pixel_offset = offset;
    return *this;
}

BmpBuilder& BmpBuilder::file_size_field(std::uint32_t size)
{
    m_file_size = size;
    return *this;
}

BmpBuilder& BmpBuilder::image_size_field(std::uint32_t size)
{
    m_image_size = size;
    return *this;
}

BmpBuilder& BmpBuilder::pixels(Bytes data)
{
    m_pixels = std::move(data);
    return *this;
}

BmpBuilder& BmpBuilder::rows(std::vector<Bytes> const& rows)
{
    m_pixels.clear();
    for (Bytes const& row : rows) {
        m_pixels.insert(m_pixels.end(), row.begin(), row.end());
        // The total is a multiple of 4 before each row, so rounding it up pads just this row: 6
        // bytes become 8, while 4 stay 4.
        m_pixels.resize((m_pixels.size() + 3) / 4 * 4, 0);
    }
    return *this;
}

Bytes BmpBuilder::build() const
{
    Bytes info;
    // This short header has no fields for compression, image size or colour count, so those
    // settings leave no trace in it.
    if (m_header_size == 12) {
        append_u32(info, 12);
        append_u16(info, std::uint32_t(m_width));
        append_u16(info, std::uint32_t(m_height));
        append_u16(info, m_planes);
        append_u16(info, m_bits);
    } else {
        // The Windows layout, cut to the header size; the OS/2 2.x header shares its first
        // 40 bytes.
        append_u32(info, m_header_size);
        append_u32(info, std::uint32_t(m_width));
        append_u32(info, std::uint32_t(m_height));
        append_u16(info, m_planes);
        append_u16(info, m_bits);
        append_u32(info, m_compression);
        append_u32(info, m_image_size.value_or(std::uint32_t(m_pixels.size())));
        append_u32(info, 2835); // 72 dpi
        append_u32(info, 2835);
        append_u32(info, m_colors_used.value_or(std::uint32_t(m_palette.size())));
        append_u32(info, 0);
        // Other sizes above 40, such as 64, have no masks at this place, so zeros go there
        // instead; up to 40 the cut below removes these bytes anyway.
        bool windows = m_header_size == 52 || m_header_size == 56 || m_header_size >= 108;
        for (auto const& mask : m_masks)
            append_u32(info, windows ? mask.value_or(0) : 0);
        append_u32(info, 0x73524742); // 'sRGB'
        info.resize(std::max<std::size_t>(info.size(), 124), 0);
        // Padding to the longest layout and then cutting serves all sizes with one path: 16 ends
        // right after the bit count, 40 just before the masks.
        info.resize(m_header_size, 0);
    }

    Bytes after_header;
    // masks() sets red, green and blue together, so a red mask proves that the other two can be
    // dereferenced.
    if (m_header_size == 40 && (m_compression == bi_bitfields || m_compression == bi_alphabitfields) && m_masks[0]) {
        for (int i = 0; i < (m_masks[3] ? 4 : 3); ++i)
            append_u32(after_header, *m_masks[i]);
    }
    // 0xRRGGBB is stored blue first: 0xFF0000 becomes 00 00 FF, plus a zero byte unless the header
    // has 12 bytes.
    for (std::uint32_t color : m_palette) {
        after_header.push_back(std::uint8_t(color));
        after_header.push_back(std::uint8_t(color >> 8));
        after_header.push_back(std::uint8_t(color >> 16));
        if (m_header_size != 12)
            after_header.push_back(0);
    }

    std::size_t gap = m_gap;
    // For valid_pal8() this is 14 + 40 + 16 = 70, and its 8 pixel bytes make a total of 78.
    std::size_t natural_offset = 14 + info.size() + after_header.size() + gap;
    std::uint32_t offset = m_pixel_offset.value_or(std::uint32_t(natural_offset));
    std::size_t total = natural_offset + m_pixels.size();

    Bytes out;
    out.push_back(std::uint8_t(m_signature[0]));
    out.push_back(std::uint8_t(m_signature[1]));
    append_u32(out, m_file_size.value_or(std::uint32_t(total)));
    append_u32(out, 0);
    append_u32(out, offset);
    out.insert(out.end(), info.begin(), info.end());
    out.insert(out.end(), after_header.begin(), after_header.end());
    out.resize(out.size() + gap, 0xEE);
    out.insert(out.end(), m_pixels.begin(), m_pixels.end());
    return out;
}

// A size beyond the end returns the bytes unchanged; without the min, resize() would append zeros.
Bytes cut(Bytes bytes, std::size_t size)
{
    bytes.resize(std::min(size, bytes.size()));
    return bytes;
}

// at() throws std::out_of_range past the end, so a patch cannot make the file longer.
void put_u16(Bytes& bytes, std::size_t offset, std::uint16_t value)
{
    bytes.at(offset) = std::uint8_t(value);
    bytes.at(offset + 1) = std::uint8_t(value >> 8);
}

void put_u32(Bytes& bytes, std::size_t offset, std::uint32_t value)
{
    put_u16(bytes, offset, std::uint16_t(value));
    put_u16(bytes, offset + 2, std::uint16_t(value >> 16));
}

// The height must not be negative, since it is converted to an unsigned row count.
Bytes solid_bmp24(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    Bytes row;
    for (int x = 0; x < width; ++x)
        row.insert(row.end(), { b, g, r });
    return BmpBuilder(width, height, 24).rows(std::vector<Bytes>(std::size_t(height), row)).build();
}

}
