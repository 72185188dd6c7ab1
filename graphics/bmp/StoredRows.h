#pragma once

#include "BmpHeader.h"
#include "ColorTable.h"
#include "IndexedRows.h"
#include "ReadBuffer.h"

#include <graphics/Color.h>

#include <cstddef>
#include <cstdint>
#include <span>

namespace gfx::bmp {

// The uncompressed rows of a picture as its file stores them, so that a renderer decodes only
// the pixels it draws: 8-bit colour-table indices and 24- and 32-bit blue-green-red pixels,
// whose rows hold each pixel in whole bytes. Every pixel reads as the decoder makes it,
// black where the file was cut short.
class StoredRows {
public:
    static bool takes(BmpHeader const&);

    // `data` is the file from the pixel offset on, at most header.pixel_data_size() bytes,
    // inside `buffer`, which it keeps.
    StoredRows(BmpHeader const& header, Palette const& palette, ReadBuffer buffer, std::span<std::uint8_t const> data);
    StoredRows(StoredRows const&) = delete;
    StoredRows& operator=(StoredRows const&) = delete;

    // `count` pixels from column x on of `rows` rows from row y (counted from the top) down,
    // into rows `stride` pixels apart; the picture holds them.
    void copy_rows(int y, int rows, int x, std::size_t count, Pixel* out, std::ptrdiff_t stride) const;
    // out[k] = the pixel of row y in column columns[k], each column inside the picture.
    void sample_row(int y, std::int32_t const* columns, std::size_t count, Pixel* out) const;
    // The whole picture, top-down.
    void decode(Pixel* pixels) const;

private:
    // The stored bytes of row y and how many of its pixels they hold.
    std::uint8_t const* row_bytes(int y, std::size_t& available) const;

    BmpHeader m_header;
    Palette m_palette;
    ReadBuffer m_buffer;
    std::span<std::uint8_t const> m_data;
    IndexedRows m_indexed; // refers to m_palette
};

}
