#include "BmpHeader.h"

#include "ByteReader.h"

#include <graphics/Error.h>

#include <algorithm>
#include <bit>

namespace gfx::bmp {

namespace {

constexpr std::size_t file_header_size = 14;

// Compression values of the info header.
constexpr std::uint32_t bi_rgb = 0;
constexpr std::uint32_t bi_rle8 = 1;
constexpr std::uint32_t bi_rle4 = 2;
constexpr std::uint32_t bi_bitfields = 3; // Huffman 1D in an OS/2 2.x header
constexpr std::uint32_t bi_alphabitfields = 6;

enum class HeaderKind {
    Os2Core, // 12 bytes: 16-bit sizes, 3-byte colour entries
    Os2V2,   // 16 to 64 bytes, possibly cut after any field; 3 and 4 mean Huffman and RLE24
    Windows, // 40, 52 (RGB masks), 56 (and alpha), 108 (V4), 124 (V5)
};

[[noreturn]] void invalid()
{
    throw BitmapError(ErrorCause::InvalidBitmap);
}

[[noreturn]] void cut_short()
{
    throw BitmapError(ErrorCause::ReadError);
}

bool kind_of(std::uint32_t header_size, HeaderKind& kind)
{
    switch (header_size) {
    case 12:
        kind = HeaderKind::Os2Core;
        return true;
    case 40:
    case 52:
    case 56:
    case 108:
    case 124:
        kind = HeaderKind::Windows;
        return true;
    default:
        if (header_size >= 16 && header_size <= 64) {
            kind = HeaderKind::Os2V2;
            return true;
        }
        return false;
    }
}

bool is_contiguous(std::uint32_t mask)
{
    if (mask == 0)
        return true;
    std::uint32_t shifted = mask >> std::countr_zero(mask);
    return (shifted & (shifted + 1)) == 0;
}

bool masks_fit(ChannelMasks const& m, std::uint32_t bits_per_pixel)
{
    std::uint32_t limit = bits_per_pixel == 32 ? 0xFFFFFFFFu : (1u << bits_per_pixel) - 1;
    for (std::uint32_t mask : { m.red, m.green, m.blue }) {
        if ((mask & ~limit) != 0 || !is_contiguous(mask))
            return false;
    }
    return true;
}

ChannelMasks default_masks(std::uint32_t bits_per_pixel)
{
    if (bits_per_pixel == 16)
        return { 0x7C00, 0x03E0, 0x001F };
    return { 0xFF0000, 0x00FF00, 0x0000FF };
}

// The info header's fields as stored, in whichever variant they came.
struct InfoFields {
    std::uint32_t size { 0 };
    HeaderKind kind { HeaderKind::Windows };
    std::int64_t width { 0 };
    std::int64_t height { 0 }; // negative for top-down rows
    std::uint32_t planes { 0 };
    std::uint32_t bits { 0 };
    std::uint32_t compression { bi_rgb };
    std::uint32_t colors_used { 0 };
    ChannelMasks masks; // headers of 52 bytes and more
};

// Checks the signature; gives the pixel offset.
std::uint32_t read_file_header(ByteReader& reader)
{
    ByteReader file_header = reader.split(file_header_size);
    if (reader.is_short())
        cut_short();
    if (file_header.u8() != 'B' || file_header.u8() != 'M')
        invalid();
    file_header.skip(4 + 4); // bfSize: often wrong, and the real size is known; reserved
    return file_header.u32();
}

InfoFields read_info_header(ByteReader& reader)
{
    InfoFields f;
    f.size = ByteReader(reader).u32();
    if (reader.remaining() < 4)
        cut_short();
    if (!kind_of(f.size, f.kind))
        invalid();
    // Fields past the end of a shortened OS/2 2.x header read as zero, their default.
    ByteReader info = reader.split(f.size);
    if (reader.is_short())
        cut_short();
    info.skip(4);

    if (f.kind == HeaderKind::Os2Core) {
        f.width = info.u16();
        f.height = info.u16();
        f.planes = info.u16();
        f.bits = info.u16();
        return f;
    }
    f.width = info.i32();
    // OS/2 2.x stores the height unsigned and has no top-down rows.
    f.height = f.kind == HeaderKind::Os2V2 ? std::int64_t(info.u32()) : std::int64_t(info.i32());
    f.planes = info.u16();
    f.bits = info.u16();
    f.compression = info.u32();
    info.skip(4 + 4 + 4); // biSizeImage: not trusted; resolutions
    f.colors_used = info.u32();
    info.skip(4); // biClrImportant
    if (f.size >= 52) {
        f.masks.red = info.u32();
        f.masks.green = info.u32();
        f.masks.blue = info.u32();
    }
    return f;
}

// The plane count, the bit count and whether the compression goes with them.
BmpCompression check_format(InfoFields const& f)
{
    if (f.planes != 1)
        invalid();
    switch (f.bits) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
        break;
    default:
        invalid();
    }

    switch (f.compression) {
    case bi_rgb:
        return BmpCompression::Rgb;
    case bi_rle8:
        if (f.bits != 8)
            invalid();
        return BmpCompression::Rle8;
    case bi_rle4:
        if (f.bits != 4)
            invalid();
        return BmpCompression::Rle4;
    case bi_bitfields:
    case bi_alphabitfields:
        if (f.kind != HeaderKind::Windows || (f.bits != 16 && f.bits != 32))
            invalid();
        return BmpCompression::BitFields;
    default: // JPEG or PNG inside, OS/2 RLE24, or unknown
        invalid();
    }
}

// Width, height and row order, within the system's limits.
void check_dimensions(InfoFields const& f, BmpHeader& h)
{
    if (f.width <= 0 || f.height == 0)
        invalid();
    h.top_down = f.height < 0;
    std::uint64_t rows = std::uint64_t(f.height < 0 ? -f.height : f.height);
    std::uint64_t columns = std::uint64_t(f.width);
    if (columns > max_side || rows > max_side || columns * rows > max_pixels)
        invalid();
    if (h.top_down && h.compression != BmpCompression::Rgb && h.compression != BmpCompression::BitFields)
        invalid();
    h.width = std::uint32_t(columns);
    h.height = std::uint32_t(rows);
}

// The channel masks of a 16- or 32-bit picture. Gives how many bytes of masks follow the
// info header, before the colour table: only a 40-byte header is followed by its masks.
std::size_t read_masks(ByteReader& reader, InfoFields const& f, BmpHeader& h)
{
    if (h.compression != BmpCompression::BitFields) {
        if (f.bits == 16 || f.bits == 32)
            h.masks = default_masks(f.bits);
        return 0;
    }
    h.masks = f.masks;
    std::size_t mask_bytes = 0;
    if (f.size == 40) {
        mask_bytes = f.compression == bi_alphabitfields ? 16 : 12;
        ByteReader masks = reader.split(mask_bytes);
        if (reader.is_short())
            cut_short();
        h.masks.red = masks.u32();
        h.masks.green = masks.u32();
        h.masks.blue = masks.u32();
    }
    if (!masks_fit(h.masks, f.bits))
        invalid();
    return mask_bytes;
}

// Where the colour table and the rows lie, and how much of each the picture uses.
void derive_layout(InfoFields const& f, std::size_t mask_bytes, std::uint32_t pixel_offset, BmpHeader& h)
{
    h.color_table_offset = file_header_size + std::uint64_t(f.size) + mask_bytes;
    h.color_entry_size = f.kind == HeaderKind::Os2Core ? 3 : 4;
    std::uint64_t full_table = f.bits <= 8 ? std::uint64_t(1) << f.bits : 0;
    h.color_table_declared = f.colors_used != 0 ? f.colors_used : full_table;
    h.color_table_used = std::uint32_t(std::min(h.color_table_declared, full_table));

    h.pixel_offset = pixel_offset;
    std::uint64_t row_bits = std::uint64_t(h.width) * f.bits;
    h.row_bytes = (row_bits + 7) / 8;
    h.row_stride = (row_bits + 31) / 32 * 4;
}

}

std::uint64_t BmpHeader::pixel_data_size() const
{
    if (compression == BmpCompression::Rle8 || compression == BmpCompression::Rle4) {
        // Every useful RLE item advances the position by a pixel, a row or to the end, and
        // none takes more than 4 bytes; a stream longer than this only repeats no-ops, and
        // what follows is treated as missing.
        return 4 * (std::uint64_t(width) * height + height + 2);
    }
    return row_stride * (height - 1) + row_bytes;
}

BmpFormat BmpHeader::format() const
{
    BmpFormat f;
    f.bits_per_pixel = int(bits_per_pixel);
    f.compression = compression;
    f.top_down = top_down;
    if (bits_per_pixel == 16 || bits_per_pixel == 32) {
        f.red_mask = masks.red;
        f.green_mask = masks.green;
        f.blue_mask = masks.blue;
    }
    return f;
}

BmpHeader parse_header(std::span<std::uint8_t const> file)
{
    ByteReader reader(file);
    std::uint32_t const pixel_offset = read_file_header(reader);
    InfoFields const info = read_info_header(reader);

    BmpHeader h;
    h.bits_per_pixel = info.bits;
    h.compression = check_format(info);
    check_dimensions(info, h);
    std::size_t const mask_bytes = read_masks(reader, info, h);
    derive_layout(info, mask_bytes, pixel_offset, h);
    return h;
}

}
