/*
 * Builds the list of BMP files that a loader has to refuse, each with a name and the error cause
 * it must report. Small helpers make base files through BmpBuilder; a case then cuts one short,
 * patches its stored header size, or sets fields to values that cannot be accepted. The cause
 * follows one rule: a file that ends before its headers, masks or colour table are complete
 * expects ReadError, and the others expect InvalidBitmap.
 */
#include "MalformedBmps.h"

#include <cstdint>
#include <limits>

namespace test_support {

namespace {

using gfx::ErrorCause;

// Black, red, green and blue as 0xRRGGBB; in a file with 4-byte entries they take 16 bytes.
std::vector<std::uint32_t> four_colors() { return { 0x000000, 0xFF0000, 0x00FF00, 0x0000FF }; }

// Hands back a builder without pixels, so that a case can go on chaining before build(). Width and
// height pass through as they are, because cases give it 0, negative and oversized values.
BmpBuilder pal8(std::int32_t width, std::int32_t height)
{
    BmpBuilder b(width, height, 8);
    b.palette(four_colors());
    return b;
}

// Wraps a compressed stream in a file whose headers fit it, so that with the default 4 x 2 size
// the stream alone is at fault. In a stream, a nonzero count and a value make a run, and a zero
// starts an escape. Thus 0, 2, 0, 3 moves up three rows in a picture of two, and 0, 2, 4, 0 moves
// to the row end, where even a run of one pixel no longer fits.
Bytes rle(std::uint16_t bits, Bytes stream, std::int32_t width = 4, std::int32_t height = 2)
{
    // The table covers the colour indexes that the streams use, so a refusal cannot come from an
    // index outside it.
    std::vector<std::uint32_t> colors(bits == 8 ? 4 : 16, 0x808080);
    return BmpBuilder(width, height, bits).compression(bits == 8 ? bi_rle8 : bi_rle4).palette(colors).pixels(std::move(stream)).build();
}

// Patches the finished file instead of calling header_size(), which would also change the header's
// real length: 0 would leave no header at all, and 0xFFFFFFFF would ask for about 4 GiB. Here only
// the stated size is wrong.
Bytes with_header_size(std::uint32_t size)
{
    Bytes b = valid_pal8();
    // The info header starts right after the 14-byte file header, and its size is its first field.
    put_u32(b, 14, size);
    return b;
}

}

Bytes valid_pal8()
{
    // With a positive height the first row given is the bottom one. Four 8-bit pixels fill 4
    // bytes, so no padding is added.
    return pal8(4, 2).rows({ { 0, 1, 2, 3 }, { 3, 2, 1, 0 } }).build();
}

// Each call builds the files anew, and the caller owns the result and may change it.
std::vector<MalformedBmp> malformed_bmps()
{
    // Cuts at 13, 14 and 16 bytes stop one byte short of a whole file header, right after it, and
    // halfway through the 4-byte header size.
    Bytes const valid = valid_pal8();
    // rows() pads the one-byte rows here and below to 4 bytes, which is a full row for 4 or 2
    // pixels at 8 bits and for 2 pixels at 16.
    Bytes const core = BmpBuilder(4, 2, 8).header_size(12).palette(four_colors()).colors_used(0).rows({ { 0 }, { 1 } }).build();
    // Its cut keeps 100 header bytes while the size field still says 124.
    Bytes const v5 = pal8(4, 2).header_size(124).rows({ { 0 }, { 1 } }).build();
    // The three masks take 12 bytes after the header; the cut keeps 8, so red and green are there
    // and blue is missing.
    Bytes const bitfields = BmpBuilder(2, 2, 16).compression(bi_bitfields).masks(0xF800, 0x07E0, 0x001F).rows({ { 0 }, { 1 } }).build();
    // A stored count of 0 stands for the full 256 colours at 8 bits, or 1024 bytes. The cut keeps
    // 1000, enough for 250 entries.
    Bytes const full_table = BmpBuilder(2, 2, 8).palette(std::vector<std::uint32_t>(256, 0x123456)).colors_used(0).rows({ { 0 }, { 1 } }).build();
    // At 3 bytes an entry this table takes 768 bytes, of which the cut keeps 700.
    Bytes const core_table = BmpBuilder(2, 2, 8).header_size(12).palette(std::vector<std::uint32_t>(256, 0x123456)).rows({ { 0 }, { 1 } }).build();

    // The causes also fix an order of checks: 13 bytes of 'x' are too few for a file header and
    // give ReadError, while 14 can be judged by their signature and give InvalidBitmap. Many
    // InvalidBitmap cases carry no pixel data, as their headers alone must be enough to refuse
    // them. 65535 x 1025 is 67173375 pixels, a little over 2^26 = 67108864. INT32_MIN has no
    // positive counterpart in 32 bits, so a loader cannot simply negate it. In the RLE8 stream 3,
    // 1, 2, 1 the runs ask for 3 + 2 pixels in a row of 4.
    std::vector<MalformedBmp> cases = {
        // Cut short before the headers or the colour table are complete.
        { "one byte", { 'B' }, ErrorCause::ReadError },
        { "13 bytes of a valid file", cut(valid, 13), ErrorCause::ReadError },
        { "13 bytes that are not a BMP", Bytes(13, 'x'), ErrorCause::ReadError },
        { "file header only", cut(valid, 14), ErrorCause::ReadError },
        { "header size cut short", cut(valid, 16), ErrorCause::ReadError },
        { "40-byte header cut short", cut(valid, 14 + 39), ErrorCause::ReadError },
        { "OS/2 1.x header cut short", cut(core, 14 + 11), ErrorCause::ReadError },
        { "V5 header cut short", cut(v5, 14 + 100), ErrorCause::ReadError },
        { "bit field masks cut short", cut(bitfields, 14 + 40 + 8), ErrorCause::ReadError },
        { "colour table cut short", cut(full_table, 14 + 40 + 1000), ErrorCause::ReadError },
        { "OS/2 1.x colour table cut short", cut(core_table, 14 + 12 + 700), ErrorCause::ReadError },
        { "biClrUsed beyond the file", pal8(4, 2).colors_used(0x10000000).rows({ { 0 }, { 1 } }).build(), ErrorCause::ReadError },
        { "24-bit picture's colour table beyond the file", BmpBuilder(1, 1, 24).colors_used(1000).rows({ { 1, 2, 3 } }).build(), ErrorCause::ReadError },

        // Not a BMP, or one the system would not create.
        { "signature BA", pal8(4, 2).signature('B', 'A').build(), ErrorCause::InvalidBitmap },
        { "signature in lower case", pal8(4, 2).signature('b', 'm').build(), ErrorCause::InvalidBitmap },
        { "14 bytes that are not a BMP", Bytes(14, 'x'), ErrorCause::InvalidBitmap },
        { "zero planes", pal8(4, 2).planes(0).build(), ErrorCause::InvalidBitmap },
        { "two planes", pal8(4, 2).planes(2).build(), ErrorCause::InvalidBitmap },
        { "OS/2 1.x header with two planes", BmpBuilder(4, 2, 8).header_size(12).planes(2).build(), ErrorCause::InvalidBitmap },
        { "header size 0", with_header_size(0), ErrorCause::InvalidBitmap },
        { "header size 15", with_header_size(15), ErrorCause::InvalidBitmap },
        { "header size 65", with_header_size(65), ErrorCause::InvalidBitmap },
        { "header size 100", with_header_size(100), ErrorCause::InvalidBitmap },
        { "header size 125", with_header_size(125), ErrorCause::InvalidBitmap },
        { "header size 0xFFFFFFFF", with_header_size(0xFFFFFFFF), ErrorCause::InvalidBitmap },
        { "0 bits per pixel", BmpBuilder(4, 2, 0).build(), ErrorCause::InvalidBitmap },
        { "2 bits per pixel", BmpBuilder(4, 2, 2).palette(four_colors()).build(), ErrorCause::InvalidBitmap },
        { "64 bits per pixel", BmpBuilder(4, 2, 64).pixels(Bytes(64, 0)).build(), ErrorCause::InvalidBitmap },
        { "30000 bits per pixel", BmpBuilder(4, 2, 30000).build(), ErrorCause::InvalidBitmap },
        { "JPEG inside", BmpBuilder(4, 2, 0).header_size(124).compression(bi_jpeg).pixels({ 0xFF, 0xD8, 0xFF }).build(), ErrorCause::InvalidBitmap },
        { "PNG inside", BmpBuilder(4, 2, 0).header_size(124).compression(bi_png).pixels({ 0x89, 'P', 'N', 'G' }).build(), ErrorCause::InvalidBitmap },
        { "JPEG compression on a 24-bit picture", BmpBuilder(4, 2, 24).compression(bi_jpeg).build(), ErrorCause::InvalidBitmap },
        { "unknown compression 7", pal8(4, 2).compression(7).build(), ErrorCause::InvalidBitmap },
        { "RLE8 on a 4-bit picture", BmpBuilder(4, 2, 4).compression(bi_rle8).build(), ErrorCause::InvalidBitmap },
        { "RLE4 on an 8-bit picture", pal8(4, 2).compression(bi_rle4).build(), ErrorCause::InvalidBitmap },
        { "RLE8 on a 24-bit picture", BmpBuilder(4, 2, 24).compression(bi_rle8).build(), ErrorCause::InvalidBitmap },
        { "RLE8 top-down", pal8(4, -2).compression(bi_rle8).pixels({ 0, 1 }).build(), ErrorCause::InvalidBitmap },
        { "RLE4 top-down", BmpBuilder(4, -2, 4).compression(bi_rle4).pixels({ 0, 1 }).build(), ErrorCause::InvalidBitmap },
        { "bit fields on a 24-bit picture", BmpBuilder(4, 2, 24).compression(bi_bitfields).masks(0xFF0000, 0xFF00, 0xFF).build(), ErrorCause::InvalidBitmap },
        { "bit fields on an 8-bit picture", pal8(4, 2).compression(bi_bitfields).masks(0xE0, 0x1C, 0x03).build(), ErrorCause::InvalidBitmap },
        { "OS/2 2.x Huffman 1D", BmpBuilder(8, 2, 1).header_size(64).compression(3).palette({ 0, 0xFFFFFF }).build(), ErrorCause::InvalidBitmap },
        { "OS/2 2.x RLE24", BmpBuilder(4, 2, 24).header_size(64).compression(4).build(), ErrorCause::InvalidBitmap },
        { "mask with a hole", BmpBuilder(2, 2, 16).compression(bi_bitfields).masks(0xF00F, 0x00F0, 0x0F00).build(), ErrorCause::InvalidBitmap },
        { "mask wider than a 16-bit pixel", BmpBuilder(2, 2, 16).compression(bi_bitfields).masks(0xFF0000, 0xFF00, 0xFF).build(), ErrorCause::InvalidBitmap },
        { "width 0", pal8(0, 2).build(), ErrorCause::InvalidBitmap },
        { "width -4", pal8(-4, 2).build(), ErrorCause::InvalidBitmap },
        { "height 0", pal8(4, 0).build(), ErrorCause::InvalidBitmap },
        { "OS/2 1.x width 0", BmpBuilder(0, 2, 8).header_size(12).build(), ErrorCause::InvalidBitmap },
        { "width 65536", pal8(65536, 1).build(), ErrorCause::InvalidBitmap },
        { "height 65536", pal8(1, 65536).build(), ErrorCause::InvalidBitmap },
        { "height -65536", pal8(1, -65536).build(), ErrorCause::InvalidBitmap },
        { "height INT32_MIN", pal8(1, std::numeric_limits<std::int32_t>::min()).build(), ErrorCause::InvalidBitmap },
        { "OS/2 2.x height with the top bit set", pal8(4, -2).header_size(16).build(), ErrorCause::InvalidBitmap },
        { "more than 2^26 pixels (65535 x 1025)", pal8(65535, 1025).build(), ErrorCause::InvalidBitmap },
        { "3000000 x 2000000", BmpBuilder(3000000, 2000000, 24).build(), ErrorCause::InvalidBitmap },
        // Sizes that wrap where size_t has 32 bits, to nothing or to a small buffer.
        { "32768 x 32768 at 32 bits: 2^32 bytes", BmpBuilder(32768, 32768, 32).build(), ErrorCause::InvalidBitmap },
        { "65535 x 16385 at 32 bits: 2^32 + 192 KiB", BmpBuilder(65535, 16385, 32).build(), ErrorCause::InvalidBitmap },
        { "32768 x 32768 RLE8: a stream bound of 2^32 + 128 KiB", rle(8, { 0, 1 }, 32768, 32768), ErrorCause::InvalidBitmap },

        // RLE that would write outside the picture (4 x 2 pictures).
        { "RLE8 run past the end of a row", rle(8, { 3, 1, 2, 1 }), ErrorCause::InvalidBitmap },
        { "RLE8 run longer than a row", rle(8, { 5, 1 }), ErrorCause::InvalidBitmap },
        { "RLE8 absolute run past the end of a row", rle(8, { 2, 1, 0, 3, 1, 1, 1, 0 }), ErrorCause::InvalidBitmap },
        { "RLE8 run after the last row", rle(8, { 0, 0, 0, 0, 1, 1 }), ErrorCause::InvalidBitmap },
        { "RLE8 delta past the right edge", rle(8, { 0, 2, 5, 0 }), ErrorCause::InvalidBitmap },
        { "RLE8 delta past the top", rle(8, { 0, 2, 0, 3 }), ErrorCause::InvalidBitmap },
        { "RLE8 delta to the end of the top row and beyond", rle(8, { 0, 2, 1, 2 }), ErrorCause::InvalidBitmap },
        { "RLE8 run after a delta to the row end", rle(8, { 0, 2, 4, 0, 1, 1 }), ErrorCause::InvalidBitmap },
        { "RLE4 run past the end of a row", rle(4, { 3, 0x12, 2, 0x12 }), ErrorCause::InvalidBitmap },
        { "RLE4 absolute run past the end of a row", rle(4, { 0, 5, 0x12, 0x34, 0x50, 0 }), ErrorCause::InvalidBitmap },
        { "RLE4 delta past the right edge", rle(4, { 0, 2, 5, 0 }), ErrorCause::InvalidBitmap },
        { "RLE4 run after the last row", rle(4, { 0, 0, 0, 0, 1, 0x11 }), ErrorCause::InvalidBitmap },
    };
    return cases;
}

}
