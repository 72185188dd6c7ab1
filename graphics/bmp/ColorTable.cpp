/*
 * Turns the file's blue-green-red entries into a palette, checking the declared table against the
 * file size, then the bytes at hand as it reads.
 */
#include "ColorTable.h"

#include "ByteReader.h"

#include <graphics/Error.h>

namespace gfx::bmp {

Palette read_color_table(std::span<std::uint8_t const> file, BmpHeader const& header, std::uint64_t file_size)
{
    if (header.color_table_end() > file_size)
        throw BitmapError(ErrorCause::ReadError);

    Palette palette; // entries past the table are black
    palette.fill(black_pixel);
    if (header.color_table_used == 0)
        return palette;
    // subspan() needs an offset within the span; one equal to the size gives an empty table, which
    // ends as a short read below.
    if (header.color_table_offset > file.size())
        throw BitmapError(ErrorCause::ReadError);
    std::span<std::uint8_t const> const table = file.subspan(std::size_t(header.color_table_offset));
    if (header.color_entry_size == 4 && table.size() / 4 >= header.color_table_used) {
        // The whole table there, in blue-green-red-reserved entries: each a pixel but for its top byte.
        for (std::uint32_t i = 0; i < header.color_table_used; ++i) {
            std::uint8_t const* entry = table.data() + 4 * std::size_t(i);
            palette[i] = make_pixel(entry[2], entry[1], entry[0]);
        }
        return palette;
    }
    // Takes 3-byte entries, and 4-byte tables cut short: 2 entries in 7 bytes give 7 / 4 = 1 < 2,
    // and the last skip marks the reader short.
    ByteReader reader(table);
    for (std::uint32_t i = 0; i < header.color_table_used; ++i) {
        std::uint8_t blue = reader.u8();
        std::uint8_t green = reader.u8();
        std::uint8_t red = reader.u8();
        if (header.color_entry_size == 4)
            reader.skip(1); // reserved
        palette[i] = make_pixel(red, green, blue);
    }
    // One check after the loop is enough, as the reader never clears its short mark.
    if (reader.is_short())
        throw BitmapError(ErrorCause::ReadError);
    return palette;
}

}
