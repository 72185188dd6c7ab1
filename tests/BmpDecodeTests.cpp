/*
 * Builds small BMP files in memory, decodes them and compares the pixels, listed top row first as
 * 0xRRGGBB, with values worked out by hand or by a simple rule. The builder sets the header fields
 * and appends rows or a raw stream, so a test can state just what is unusual about its file. The
 * first tests take uncompressed pixels by bit depth, later ones channel masks, older headers,
 * truncated data and the two run-length encodings. Pixels that a file does not supply are expected
 * to be black.
 */
#include "support/BmpBuilder.h"
#include "support/PictureMatchers.h"

#include <graphics/Bitmap.h>

#include <gtest/gtest.h>

namespace {

using test_support::BmpBuilder;
using test_support::Bytes;
using test_support::has_pixels;
using gfx::TBitmap;

// The three channels of each colour differ, so a swapped channel shows up as well as a wrong
// index.
constexpr std::uint32_t A = 0x112233, B = 0xAABBCC, C = 0x405060, D = 0xF0E0D0;

// Entry i has i in all six hex digits, so an expected colour names its index: 0x777777 is entry 7.
std::vector<std::uint32_t> grey_ramp16()
{
    std::vector<std::uint32_t> colors;
    for (std::uint32_t i = 0; i < 16; ++i)
        colors.push_back(i * 0x111111);
    return colors;
}

TBitmap decode(Bytes const& bytes) { return TBitmap::decode(bytes); }

TEST(BmpDecode, OneBitRowsReadFromTheHighBitAndIgnoreTheirPadding)
{
    // 10 pixels: two bytes a row, the last six bits and two padding bytes are junk.
    TBitmap p = decode(BmpBuilder(10, 2, 1).palette({ A, B }).pixels({ 0b10110000, 0b01111111, 0xFF, 0xFF, 0xFF, 0xC0, 0, 0 }).build());
    // The first stored row starts 1011000001, which gives B A B B A A A A A B at the bottom. The
    // bits after the tenth are set, so a decoder that read on into them would draw extra B pixels.
    EXPECT_TRUE(has_pixels(p, 10, 2, {
        B, B, B, B, B, B, B, B, B, B, // the second stored row is the top one
        B, A, B, B, A, A, A, A, A, B,
    }));
}

TEST(BmpDecode, FourBitRowsReadTheHighNibbleFirst)
{
    // Three pixels take a byte and a half. The last nibble, 0xA, is filler and must not appear.
    TBitmap p = decode(BmpBuilder(3, 1, 4).palette(grey_ramp16()).rows({ { 0x1F, 0x7A } }).build());
    EXPECT_TRUE(has_pixels(p, 3, 1, { 0x111111, 0xFFFFFF, 0x777777 }));
}

TEST(BmpDecode, EightBitRowsAreStoredBottomUpUnlessTheHeightIsNegative)
{
    // The same stored rows serve both pictures; just the sign of the height decides which one ends
    // up on top.
    std::vector<Bytes> rows = { { 0, 1, 2 }, { 3, 3, 0 } };
    TBitmap bottom_up = decode(BmpBuilder(3, 2, 8).palette({ A, B, C, D }).rows(rows).build());
    EXPECT_TRUE(has_pixels(bottom_up, 3, 2, { D, D, A, A, B, C }));
    EXPECT_FALSE(bottom_up.format().top_down);

    TBitmap top_down = decode(BmpBuilder(3, -2, 8).palette({ A, B, C, D }).rows(rows).build());
    EXPECT_TRUE(has_pixels(top_down, 3, 2, { A, B, C, D, D, A }));
    EXPECT_TRUE(top_down.format().top_down);
}

TEST(BmpDecode, IndexBeyondTheColourTableIsBlack)
{
    // Indices 2 and 255 have no entry in a table of two: the first is just past its end, the other
    // the largest a byte can hold.
    TBitmap p = decode(BmpBuilder(4, 1, 8).palette({ A, B }).rows({ { 0, 1, 2, 255 } }).build());
    EXPECT_TRUE(has_pixels(p, 4, 1, { A, B, 0, 0 }));
}

TEST(BmpDecode, TwentyFourBitPixelsAreBlueGreenRed)
{
    // Width 5 covers both the four-at-a-time path and the tail; 15 bytes and 1 padding byte.
    Bytes row = { 0x01, 0x02, 0x03, 0x11, 0x12, 0x13, 0x21, 0x22, 0x23, 0x31, 0x32, 0x33, 0x41, 0x42, 0x43 };
    // Stored second, so expected first. FF 0 0 is pure blue because the blue byte leads.
    Bytes top = { 0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0xFF, 0xFF, 0xFF };
    TBitmap p = decode(BmpBuilder(5, 2, 24).rows({ row, top }).build());
    EXPECT_TRUE(has_pixels(p, 5, 2, {
        0x0000FF, 0x00FF00, 0xFF0000, 0x000000, 0xFFFFFF,
        0x030201, 0x131211, 0x232221, 0x333231, 0x434241,
    }));
}

TEST(BmpDecode, WideTwentyFourBitRowsKeepEveryPixel)
{
    // 9 pixels: the four-at-a-time paths, then the tail; byte i of the row holds i.
    Bytes row;
    // Pixel x holds the bytes 3x, 3x + 1 and 3x + 2, blue first. The last one, x = 8, holds 24, 25
    // and 26 and must come out as 0x1A1918, so a skipped or repeated pixel breaks the sequence.
    std::vector<std::uint32_t> expected;
    for (std::uint32_t x = 0; x < 9; ++x) {
        row.insert(row.end(), { std::uint8_t(3 * x), std::uint8_t(3 * x + 1), std::uint8_t(3 * x + 2) });
        expected.push_back((3 * x + 2) << 16 | (3 * x + 1) << 8 | 3 * x);
    }
    EXPECT_TRUE(has_pixels(decode(BmpBuilder(9, 1, 24).rows({ row }).build()), 9, 1, expected));
}

TEST(BmpDecode, ThirtyTwoBitPixelsDropTheirFourthByte)
{
    // The fourth bytes, 0xFF and 0x80, would show up in the top byte of the result if they were
    // kept.
    TBitmap p = decode(BmpBuilder(2, 1, 32).rows({ { 0x01, 0x02, 0x03, 0xFF, 0x30, 0x20, 0x10, 0x80 } }).build());
    EXPECT_TRUE(has_pixels(p, 2, 1, { 0x030201, 0x102030 }));
}

// Lays out 16-bit pixels as the file stores them, low byte first: 0x7C00 becomes 00 7C.
Bytes u16_row(std::initializer_list<std::uint16_t> values)
{
    Bytes out;
    for (std::uint16_t v : values) {
        out.push_back(std::uint8_t(v));
        out.push_back(std::uint8_t(v >> 8));
    }
    return out;
}

// The 32-bit counterpart, lowest byte first: 0x11223344 becomes 44 33 22 11.
Bytes u32_row(std::initializer_list<std::uint32_t> values)
{
    Bytes out;
    for (std::uint32_t v : values) {
        for (int i = 0; i < 4; ++i)
            out.push_back(std::uint8_t(v >> (8 * i)));
    }
    return out;
}

TEST(BmpDecode, SixteenBitPixelsWithoutMasksAre555AndWidenByBitReplication)
{
    // 5 bits v widen to v << 3 | v >> 2: 1 gives 8, 16 gives 132, 31 gives 255. The top bit is unused.
    TBitmap p = decode(BmpBuilder(5, 1, 16).rows({ u16_row({ 0x7C00, 0x03E0, 0x001F, 0x0421 | 0x8000, 0x4210 }) }).build());
    // 0x0421 has a 1 in each of its three fields, hence 0x080808; the added 0x8000 must not leak
    // into red. 0x4210 has 16 in each, hence 0x848484.
    EXPECT_TRUE(has_pixels(p, 5, 1, { 0xFF0000, 0x00FF00, 0x0000FF, 0x080808, 0x848484 }));
    EXPECT_EQ(p.format().compression, gfx::BmpCompression::Rgb);
}

TEST(BmpDecode, BitFieldMasksDecideTheChannels)
{
    struct Case {
        char const* name;
        Bytes file;
        std::vector<std::uint32_t> expected;
    };
    // 6 bits v widen to v << 2 | v >> 4; 10 bits keep their top 8; 1 bit gives 0 or 255.
    Bytes row565 = u16_row({ 0xF800, 0x07E0, 0x0020, 0x0841 });
    // 0x0020 is a green of 1, the lowest of six bits, which widens to 4. 0x0841 holds red 1, green
    // 2 and blue 1, and all three widen to 8 although green has one bit more.
    std::vector<std::uint32_t> pixels565 = { 0xFF0000, 0x00FF00, 0x000400, 0x080808 };
    // In the 10-10-10 case green 0x200 loses its two low bits and gives 0x80, while blue 1
    // vanishes. In the 1-bit case 0x8001 sets the red and the green bit and 0x7FFE neither; the
    // empty blue mask gives 0 both times. The last case has its masks in reverse order, so obeying
    // them would give 0x332211 in place of 0x112233.
    Case const cases[] = {
        { "5-6-5 after a 40-byte header", BmpBuilder(4, 1, 16).compression(test_support::bi_bitfields).masks(0xF800, 0x07E0, 0x001F).rows({ row565 }).build(), pixels565 },
        { "5-6-5 in a V4 header", BmpBuilder(4, 1, 16).header_size(108).compression(test_support::bi_bitfields).masks(0xF800, 0x07E0, 0x001F).rows({ row565 }).build(), pixels565 },
        { "5-6-5 in a V5 header", BmpBuilder(4, 1, 16).header_size(124).compression(test_support::bi_bitfields).masks(0xF800, 0x07E0, 0x001F).rows({ row565 }).build(), pixels565 },
        { "10-10-10 in a 52-byte header", BmpBuilder(1, 1, 32).header_size(52).compression(test_support::bi_bitfields).masks(0x3FF00000, 0x000FFC00, 0x000003FF).rows({ u32_row({ 0x3FF00000u | 0x200u << 10 | 0x001u }) }).build(), { 0xFF8000 } },
        { "8-8-8 shifted up, 56-byte header", BmpBuilder(1, 1, 32).header_size(56).compression(test_support::bi_bitfields).masks(0xFF000000, 0x00FF0000, 0x0000FF00, 0xFF).rows({ u32_row({ 0x11223344 }) }).build(), { 0x112233 } },
        { "alpha bit fields after a 40-byte header", BmpBuilder(1, 1, 32).compression(test_support::bi_alphabitfields).masks(0x0000FF00, 0x00FF0000, 0xFF000000, 0xFF).rows({ u32_row({ 0x11223344 }) }).build(), { 0x332211 } },
        { "1-bit and empty fields", BmpBuilder(2, 1, 16).compression(test_support::bi_bitfields).masks(0x8000, 0x0001, 0).rows({ u16_row({ 0x8001, 0x7FFE }) }).build(), { 0xFFFF00, 0x000000 } },
        { "V5 without compression ignores its masks", BmpBuilder(1, 1, 32).header_size(124).masks(0xFF, 0xFF00, 0xFF0000).rows({ u32_row({ 0x00112233 }) }).build(), { 0x112233 } },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        TBitmap p = decode(c.file);
        // These pictures are one row high, so the number of expected pixels is also the width.
        EXPECT_TRUE(has_pixels(p, int(c.expected.size()), 1, c.expected));
    }
}

TEST(BmpDecode, OlderHeadersAndTheirColourTables)
{
    struct Case {
        char const* name;
        Bytes file;
    };
    // 1-bit 3 x 1 pixels 0 1 0 in each.
    Bytes row = { 0b01000000 };
    // The row and its two colours stay the same while the layout around them changes, so a table
    // read from the wrong place or with the wrong entry size gives wrong colours. The five-entry
    // table and the gap move the pixels, which must then be found through the file's own offset
    // and not by assuming two entries.
    Case const cases[] = {
        { "OS/2 1.x header, 3-byte colours", BmpBuilder(3, 1, 1).header_size(12).palette({ A, B }).rows({ row }).build() },
        { "OS/2 2.x 16-byte header, no biClrUsed", BmpBuilder(3, 1, 1).header_size(16).palette({ A, B }).rows({ row }).build() },
        { "OS/2 2.x 64-byte header", BmpBuilder(3, 1, 1).header_size(64).palette({ A, B }).rows({ row }).build() },
        { "V4 header", BmpBuilder(3, 1, 1).header_size(108).palette({ A, B }).rows({ row }).build() },
        { "V5 header", BmpBuilder(3, 1, 1).header_size(124).palette({ A, B }).rows({ row }).build() },
        { "larger table than 2^bits", BmpBuilder(3, 1, 1).palette({ A, B, C, D, C }).rows({ row }).build() },
        { "pixels after a gap", BmpBuilder(3, 1, 1).palette({ A, B }).gap(37).rows({ row }).build() },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(has_pixels(decode(c.file), 3, 1, { A, B, A }));
    }
}

TEST(BmpDecode, ColourTableOfATrueColourPictureIsSkipped)
{
    // At 24 bits a pixel is its own colour and the table merely takes up room. Reading pixels
    // straight after the header would return the bytes of A.
    TBitmap p = decode(BmpBuilder(1, 1, 24).palette({ A, B, C }).rows({ { 0x03, 0x02, 0x01 } }).build());
    EXPECT_TRUE(has_pixels(p, 1, 1, { 0x010203 }));
}

TEST(BmpDecode, PixelDataCutShortLeavesTheRestBlack)
{
    // 2 x 3 at 8 bits: 4-byte rows, bottom row first. One whole row and one byte remain.
    Bytes full = BmpBuilder(2, 3, 8).palette({ A, B }).rows({ { 1, 1 }, { 1, 1 }, { 1, 1 } }).build();
    // Three rows of 4 bytes make 12, and cutting 7 leaves 5. The fifth byte is the first index of
    // the middle row.
    TBitmap p = decode(test_support::cut(full, full.size() - 7));
    EXPECT_TRUE(has_pixels(p, 2, 3, { 0, 0, B, 0, B, B }));

    // A 24-bit pixel missing its last byte is black too.
    Bytes rgb = BmpBuilder(2, 1, 24).rows({ { 1, 2, 3, 4, 5, 6 } }).build();
    // Six bytes of pixels and two of padding lose three, so the second pixel keeps just 4 and 5.
    EXPECT_TRUE(has_pixels(decode(test_support::cut(rgb, rgb.size() - 3)), 2, 1, { 0x030201, 0 }));

    // The offset lies far past the end of this tiny file, so there is nothing to read, yet the
    // picture keeps its size.
    TBitmap none = decode(BmpBuilder(2, 1, 24).pixel_offset(1 << 30).build());
    EXPECT_TRUE(has_pixels(none, 2, 1, { 0, 0 }));
}

// The stream goes in as raw bytes, so a test can break it off or leave out its end. Indices 0 to 3
// stand for A to D.
Bytes rle8_file(std::int32_t width, std::int32_t height, Bytes stream)
{
    return BmpBuilder(width, height, 8).compression(test_support::bi_rle8).palette({ A, B, C, D }).pixels(std::move(stream)).build();
}

TEST(BmpDecode, Rle8RunsDeltasAndEndsLeaveUntouchedPixelsBlack)
{
    struct Case {
        char const* name;
        Bytes stream;
        std::vector<std::uint32_t> expected; // 5 x 3, top row first
    };
    // A pair is a count and an index. After a count of 0 the second byte is a command: 0 ends the
    // line, 1 ends the picture, 2 takes two more bytes as a move right and up, and 3 or more
    // starts an absolute run of that many indices, padded to an even length. In the third case the
    // move by 5 stops at the row's end, and the end of line after it must advance one row, not
    // two.
    Case const cases[] = {
        { "runs, a padded absolute run, early end of line and picture",
            { 2, 1, 0, 3, 2, 3, 0, 0xEE, 0, 0, // bottom row: B B C D A
                0, 2, 1, 0, 1, 2, 0, 0, // middle: skip 1, C, end of line
                3, 3, 0, 1 }, // top: D D D, end of picture
            { D, D, D, 0, 0, 0, C, 0, 0, 0, B, B, C, D, A } },
        { "delta up and right",
            { 0, 2, 2, 1, 1, 1, 0, 1 },
            { 0, 0, 0, 0, 0, 0, 0, B, 0, 0, 0, 0, 0, 0, 0 } },
        { "delta to the end of a row, then end of line",
            { 0, 2, 5, 0, 0, 0, 5, 3, 0, 0, 5, 2, 0, 1 },
            { C, C, C, C, C, D, D, D, D, D, 0, 0, 0, 0, 0 } },
        { "data cut short inside an absolute run",
            { 0, 4, 1, 2 },
            { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, B, C, 0, 0, 0 } },
        { "no end of picture", { 5, 1 }, { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, B, B, B, B, B } },
        { "end of line after the last row, then end of picture",
            { 5, 1, 0, 0, 5, 2, 0, 0, 5, 3, 0, 0, 0, 1 },
            { D, D, D, D, D, C, C, C, C, C, B, B, B, B, B } },
        { "index beyond the table", { 2, 200, 0, 1 }, { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 } },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        TBitmap p = decode(rle8_file(5, 3, c.stream));
        EXPECT_TRUE(has_pixels(p, 5, 3, c.expected));
        EXPECT_EQ(p.format().compression, gfx::BmpCompression::Rle8);
    }
}

TEST(BmpDecode, Rle4RunsAlternateTheirTwoNibbles)
{
    Bytes stream = { 5, 0x12, 0, 0, // bottom: 1 2 1 2 1
        0, 5, 0x34, 0x56, 0x70, 0, // top: absolute 3 4 5 6 7, padded to 16 bits
        0, 1 };
    TBitmap p = decode(BmpBuilder(5, 2, 4).compression(test_support::bi_rle4).palette(grey_ramp16()).pixels(stream).build());
    EXPECT_TRUE(has_pixels(p, 5, 2, {
        0x333333, 0x444444, 0x555555, 0x666666, 0x777777,
        0x111111, 0x222222, 0x111111, 0x222222, 0x111111,
    }));
    EXPECT_EQ(p.format().compression, gfx::BmpCompression::Rle4);
}

// Writers that pad each stored row with pixels (ImageMagick's RLE8 does: 37 pixels wide, 40
// a row) run past the row's end; what lies past it is dropped and the stream goes on.
TEST(BmpDecode, RunsPastTheEndOfTheirRowAreCutThere)
{
    // Width 40 needs no padding at either depth, while 37 pads to 40. Width 1 pads to 4 pixels at
    // 8 bits and to 8 at 4 bits, so nearly the whole run falls outside the row.
    for (int const bits : { 8, 4 }) {
        for (int const width : { 1, 37, 38, 39, 40 }) {
            SCOPED_TRACE(std::to_string(bits) + " bits, " + std::to_string(width) + " wide");
            // Every stored row's pixels, padding included.
            std::uint8_t const padded = std::uint8_t(bits == 8 ? (width + 3) / 4 * 4 : (width + 7) / 8 * 8);
            Bytes stream;
            auto add = [&](Bytes const& bytes) { stream.insert(stream.end(), bytes.begin(), bytes.end()); };
            // Packs one index to a byte at 8 bits, and two at 4 bits with the first in the high
            // nibble. The count is in pixels, not bytes. It needs at least three indices, since 0,
            // 1 and 2 in the count's place are commands; the shortest run used here has four.
            auto add_absolute = [&](std::vector<std::uint8_t> const& indices) {
                Bytes run = { 0, std::uint8_t(indices.size()) };
                for (std::size_t k = 0; k < indices.size(); ++k) {
                    if (bits == 8)
                        run.push_back(indices[k]);
                    else if (k % 2 == 0)
                        run.push_back(std::uint8_t(indices[k] << 4));
                    else
                        run.back() |= indices[k];
                }
                // Absolute runs fill whole 16-bit units. If the decoder did not skip this byte, it
                // would read the following commands one byte off.
                if (run.size() % 2 == 1)
                    run.push_back(0xEE);
                add(run);
            };
            std::uint8_t const last = std::uint8_t(width - 1);
            // At 4 bits an encoded run takes turns between its two nibbles: 0x11 draws just colour
            // 1, 0x12 draws 1 and 2 in turn. At 8 bits both are plain index 1.
            std::uint8_t const one_index = bits == 8 ? 1 : 0x11, alternating = bits == 8 ? 1 : 0x12;
            std::vector<std::uint8_t> ramp;
            for (int k = 0; k < padded; ++k)
                ramp.push_back(std::uint8_t(k % 4));

            // The move lands on the last column, so just the first index of the next run, 1, is
            // visible and the other four are dropped.
            add({ 0, 2, last, 0 }); // bottom row: a delta to its last pixel,
            add_absolute({ 1, 2, 3, 1, 2 }); // an absolute run of odd length and its padding byte
            add({ 0, 0, padded, alternating, 0, 0 }); // an encoded run to the padding's end
            add_absolute(ramp); // an absolute one
            // One pixel of colour 3 leaves the position at 1, and a move by width - 1 brings it to
            // exactly width, one past the last column.
            add({ 0, 0, 1, std::uint8_t(3 * one_index), 0, 2, last, 0 }); // top row: a delta onto the row's end,
            add({ 2, one_index, 0, 1 }); // where a run draws nothing

            TBitmap p = decode(BmpBuilder(width, 4, std::uint16_t(bits))
                                   .compression(bits == 8 ? test_support::bi_rle8 : test_support::bi_rle4)
                                   .palette({ A, B, C, D })
                                   .pixels(stream)
                                   .build());
            std::uint32_t const colors[] = { A, B, C, D };
            // Starts out black, so a pixel drawn where the stream merely moved past is caught too.
            std::vector<std::uint32_t> expected(std::size_t(width) * 4, 0);
            auto at = [&](int x, int y) -> std::uint32_t& { return expected[std::size_t(y) * width + std::size_t(x)]; };
            at(0, 0) = D;
            for (int x = 0; x < width; ++x) {
                at(x, 1) = colors[x % 4];
                // The encoded run alternates only at 4 bits: even columns get B and odd ones C. At
                // 8 bits the row is all B.
                at(x, 2) = bits == 8 || x % 2 == 0 ? B : C;
            }
            at(last, 3) = B;
            EXPECT_TRUE(has_pixels(p, width, 4, expected));
        }
    }
}

TEST(BmpDecode, PicturesAreOpaque)
{
    // Whatever a file holds, every pixel's top byte stays 0.
    TBitmap p = decode(BmpBuilder(2, 1, 32).compression(test_support::bi_bitfields).masks(0xFFFFFFFF, 0, 0).rows({ u32_row({ 0xFFFFFFFF, 0x80000000 }) }).build());
    // Red claims all 32 bits and keeps the top 8, so 0x80000000 gives a red of 0x80; green and
    // blue have empty masks and stay 0.
    EXPECT_TRUE(has_pixels(p, 2, 1, { 0xFF0000, 0x800000 }));
}

}
