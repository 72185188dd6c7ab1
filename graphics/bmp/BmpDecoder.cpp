/*
 * Turns a parsed BMP into a bitmap, either with its pixels converted or with its rows kept as
 * stored. Decoding a whole file reads the header, then the colour table that depends on it, cuts
 * out the pixel data and passes all three to the stage that picks a converter. Keeping rows falls
 * back to that same stage.
 */
#include "BmpDecoder.h"

#include "BitFieldRows.h"
#include "IndexedRows.h"
#include "PixelRows.h"
#include "RgbRows.h"
#include "Rle.h"
#include "StoredRows.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace gfx {

TBitmap BmpDecoder::decode(std::span<std::uint8_t const> file)
{
    if (file.empty())
        return {};
    bmp::BmpHeader const header = bmp::parse_header(file);
    bmp::Palette const palette = bmp::read_color_table(file, header, file.size());

    // Only what the picture needs: bytes past that are never looked at.
    std::span<std::uint8_t const> data;
    if (header.pixel_offset < file.size()) {
        data = file.subspan(std::size_t(header.pixel_offset));
        // The minimum is taken in 64 bits before the cast, so it never exceeds data.size() and
        // fits std::size_t.
        data = data.first(std::size_t(std::min<std::uint64_t>(data.size(), header.pixel_data_size())));
    }
    return decode_pixels(header, palette, data);
}

TBitmap BmpDecoder::decode_pixels(bmp::BmpHeader const& header, bmp::Palette const& palette, std::span<std::uint8_t const> data)
{
    PixelStorage storage(std::size_t(header.pixel_count()));
    Pixel* pixels = storage.data();

    using bmp::convert_rows;
    // Compression is tested before depth: RLE pictures have 8 or 4 bits per pixel and would
    // otherwise be read as plain indexed rows.
    if (header.compression == BmpCompression::Rle8 || header.compression == BmpCompression::Rle4) {
        bmp::decode_rle(data, header, palette, pixels);
    } else if (header.bits_per_pixel <= 8) {
        convert_rows(data, header, pixels, bmp::IndexedRows(palette, header.bits_per_pixel));
    } else if (header.bits_per_pixel == 24) {
        convert_rows(data, header, pixels, bmp::Rgb24Rows {});
    } else if (header.bits_per_pixel == 32 && header.masks.red == 0xFF0000 && header.masks.green == 0xFF00
        && header.masks.blue == 0xFF) {
        convert_rows(data, header, pixels, bmp::Rgb32Rows {});
    } else {
        convert_rows(data, header, pixels, bmp::BitFieldRows(header.masks, header.bits_per_pixel));
    }
    return TBitmap::assemble(int(header.width), int(header.height), header.format(), std::move(storage), nullptr);
}

TBitmap BmpDecoder::keep_pixels(bmp::BmpHeader const& header, bmp::Palette const& palette, bmp::ReadBuffer buffer,
    std::span<std::uint8_t const> data)
{
    // The buffer is held by value until this call returns, so the bytes behind data outlive the
    // decoding here.
    if (!bmp::StoredRows::takes(header))
        return decode_pixels(header, palette, data);
    // Set aside now, so that the system refuses it here, as it would the decoding.
    PixelStorage storage(std::size_t(header.pixel_count()));
    auto stored = std::make_unique<bmp::StoredRows const>(header, palette, std::move(buffer), data);
    return TBitmap::assemble(int(header.width), int(header.height), header.format(), std::move(storage), std::move(stored));
}

}
