// Pictures loaded with their decoding left until they are drawn: every pixel, however it is
// asked for, must be the pixel that decoding at the load gives, and every load must fail
// as that one does.

#include "support/BmpBuilder.h"
#include "support/MalformedBmps.h"
#include "support/TempDir.h"

#include <graphics/Bitmap.h>
#include <graphics/Error.h>

#include <gtest/gtest.h>

#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace {

using test_support::BmpBuilder;
using test_support::Bytes;
using test_support::TempDir;
using gfx::TBitmap;

// The same seed gives the same bytes on every run, since the standard fixes mt19937's output; each
// byte is the low 8 bits of one 32-bit draw.
Bytes random_bytes(std::size_t count, unsigned seed)
{
    std::mt19937 random(seed);
    Bytes bytes(count);
    for (auto& b : bytes)
        b = std::uint8_t(random());
    return bytes;
}

std::size_t stride(int width, int bits)
{
    // Stored BMP rows are padded to a multiple of 4 bytes: 5 pixels of 8 bits are 40 bits, (40 +
    // 31) / 32 = 2 words, so 8 bytes.
    return (std::size_t(width) * std::size_t(bits) + 31) / 32 * 4;
}

// A picture of random pixels; a negative height is stored top-down.
BmpBuilder noise(int width, int height, std::uint16_t bits, unsigned seed)
{
    BmpBuilder builder(width, height, bits);
    // The height's sign only gives the row order, so its absolute value counts the rows. The
    // padding bytes are random too, so a reader that takes padding for pixels shows up as a
    // difference.
    builder.pixels(random_bytes(stride(width, bits) * std::size_t(std::abs(height)), seed));
    if (bits <= 8) {
        // Fewer colours than indices: the rest read as black.
        std::vector<std::uint32_t> colors;
        // A seed of its own keeps the palette from repeating the sequence the pixel bytes were
        // drawn from.
        std::mt19937 random(seed + 1);
        // Three quarters of the possible indices get a colour: 192 of 256 at 8 bits, 12 of 16 at 4
        // bits, 1 of 2 at 1 bit.
        for (std::uint32_t i = 0; i < (1u << bits) * 3 / 4; ++i)
            colors.push_back(random() & 0xFFFFFF);
        builder.palette(colors);
    }
    return builder;
}

// Every way of asking for the pixels of `later` against those of `now`, decoded at the load;
// the first difference, or nothing.
std::string difference(TBitmap const& later, TBitmap const& now)
{
    int const w = now.width();
    // One element more than a row, so that even the full-width window has room for the guard value
    // after its last pixel.
    std::vector<gfx::Pixel> out(std::size_t(w) + 1);
    // The whole row, its ends, and a part in the middle.
    struct Window {
        int x;
        int count;
    };
    // For a width of 150 the last window starts at column 50 and takes 150 - 50 - 30 = 70 pixels,
    // touching neither end of the row.
    std::vector<Window> const windows { { 0, w }, { 0, 1 }, { w - 1, 1 }, { w / 3, w - w / 3 - w / 5 } };
    std::vector<std::int32_t> mirrored(std::size_t(w), 0), doubled(2 * std::size_t(w), 0);
    // Filling through reverse iterators puts 0 in the last element and w - 1 in the first, so the
    // columns run right to left.
    std::iota(mirrored.rbegin(), mirrored.rend(), 0);
    for (std::size_t k = 0; k < doubled.size(); ++k)
        doubled[k] = std::int32_t(k / 2);
    // Columns in no order, and runs of them that go right and left by turns.
    std::vector<std::int32_t> scattered(3 * std::size_t(w) + 5), turning(scattered.size());
    // Seeded by the width, so a failure comes back with the same columns.
    std::mt19937 random(static_cast<unsigned>(w));
    for (auto& c : scattered)
        c = std::int32_t(random() % unsigned(w));
    // Runs of 40: k = 0 to 39 gives columns 0 to 39, k = 40 to 79 gives 40 down to 1, and so on.
    // Columns past the right edge are held at w - 1, so narrow pictures also get stretches of one
    // repeated column.
    for (std::size_t k = 0; k < turning.size(); ++k) {
        auto const step = std::int32_t(k % 40);
        turning[k] = std::min(w - 1, k / 40 % 2 == 0 ? step : 40 - step);
    }
    for (int y = 0; y < now.height(); ++y) {
        std::string where = "row " + std::to_string(y) + ": ";
        for (Window const& window : windows) {
            if (window.count <= 0)
                continue;
            // Set again for each window, because a wider window before it has left pixels at this
            // place.
            out[std::size_t(window.count)] = 0xDEADBEEF;
            later.copy_rows(y, 1, window.x, std::size_t(window.count), out.data(), 0);
            for (int k = 0; k < window.count; ++k)
                if (out[std::size_t(k)] != now.pixel(window.x + k, y))
                    return where + "copy from column " + std::to_string(window.x) + ", pixel " + std::to_string(k);
            if (out[std::size_t(window.count)] != 0xDEADBEEF)
                return where + "copy wrote past its pixels";
        }
        // The lists may be longer than the row, as columns can repeat; sample k must be the pixel
        // at the k-th listed column.
        for (auto const* columns : { &mirrored, &doubled, &scattered, &turning }) {
            std::vector<gfx::Pixel> sampled(columns->size());
            later.sample_row(y, columns->data(), columns->size(), sampled.data());
            for (std::size_t k = 0; k < sampled.size(); ++k)
                if (sampled[k] != now.pixel((*columns)[k], y))
                    return where + "sample " + std::to_string(k) + " of column " + std::to_string((*columns)[k]);
        }
    }
    // All rows at once, and all but the first and last, into rows longer than the picture's.
    std::ptrdiff_t const stride = w + 3;
    for (int first : { 0, 1 }) {
        int const rows = now.height() - 2 * first;
        // With first = 1, a picture of one or two rows has nothing left between its first and
        // last.
        if (rows <= 0)
            continue;
        // Filled with the guard value so that elements the copy must leave alone can be told from
        // those it writes.
        std::vector<gfx::Pixel> block(std::size_t(stride) * std::size_t(rows), 0xDEADBEEF);
        later.copy_rows(first, rows, 1, std::size_t(w - 1), block.data(), stride);
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < stride; ++x) {
                // Each row gets w - 1 pixels, starting at column 1 of the picture; the other 4 of
                // its w + 3 elements must still hold the guard value.
                gfx::Pixel expected = x < w - 1 ? now.pixel(x + 1, first + y) : 0xDEADBEEF;
                if (block[std::size_t(y * stride + x)] != expected)
                    return "rows copied together from row " + std::to_string(first) + ": row " + std::to_string(y) + ", pixel " + std::to_string(x);
            }
    }
    // Compared last, so the row checks above run before the whole decoded picture is asked for.
    // The four-iterator form of equal also fails when the lengths differ.
    if (!std::equal(later.pixels().begin(), later.pixels().end(), now.pixels().begin(), now.pixels().end()))
        return "the decoded pixels";
    return {};
}

TEST(WhenDrawn, EveryPixelReadsAsDecodedAtTheLoad)
{
    struct Case {
        char const* name;
        Bytes bytes;
        bool keeps_rows;
    };
    auto full = [](BmpBuilder const& b) { return b.build(); };
    // Named because the cut cases reuse them. A row of wide24 takes 452 bytes, 450 of pixels and 2
    // of padding, so taking 150 * 3 + 70 = 520 bytes off the end removes the last stored row and
    // 68 bytes of the one before it.
    Bytes const wide24 = full(noise(150, 5, 24, 1));
    Bytes const wide8 = full(noise(131, 4, 8, 2));
    std::vector<Case> const cases {
        { "8 bits, odd width", full(noise(5, 3, 8, 3)), true },
        { "8 bits, wider than the wide kernels' step", wide8, true },
        { "8 bits, wider than the window a stretch is sampled through", full(noise(1100, 3, 8, 12)), true },
        { "24 bits, odd width", full(noise(7, 4, 24, 4)), true },
        { "24 bits, top-down", full(noise(9, -3, 24, 5)), true },
        { "24 bits, wider than the wide kernels' step", wide24, true },
        { "32 bits", full(noise(6, 3, 32, 6)), true },
        { "32 bits, 8-8-8 bit fields", full(noise(6, 3, 32, 7).compression(test_support::bi_bitfields).masks(0xFF0000, 0xFF00, 0xFF)), true },
        { "24 bits, cut in the middle of a row", test_support::cut(wide24, wide24.size() - 150 * 3 - 70), true },
        { "24 bits, cut inside a pixel", test_support::cut(wide24, wide24.size() - 3 * 150 - 2), true },
        { "24 bits, cut where the pixels start", test_support::cut(wide24, 54 + 10), true },
        { "8 bits, cut in the middle of a row", test_support::cut(wide8, wide8.size() - 200), true },
        // Decoded at the load all the same.
        { "1 bit", full(noise(13, 3, 1, 8)), false },
        { "4 bits", full(noise(11, 3, 4, 9)), false },
        { "16 bits", full(noise(5, 3, 16, 10)), false },
        { "32 bits, other bit fields", full(noise(4, 2, 32, 11).compression(test_support::bi_bitfields).masks(0xFF, 0xFF00, 0xFF0000)), false },
        { "RLE8", BmpBuilder(4, 2, 8).compression(test_support::bi_rle8).palette({ 0x112233, 0x445566 }).pixels({ 4, 1, 0, 0, 2, 0, 2, 1, 0, 1 }).build(), false },
    };
    TempDir dir;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = dir.write("picture.bmp", c.bytes);
        TBitmap now, later;
        now.load_from_file(path);
        later.load_from_file(path, TBitmap::Decoding::WhenDrawn);
        // A size mismatch must end the test here, since difference() reads `later` at rows and
        // columns taken from the size of `now`.
        ASSERT_EQ(later.width(), now.width());
        ASSERT_EQ(later.height(), now.height());
        EXPECT_EQ(later.format().bits_per_pixel, now.format().bits_per_pixel);
        EXPECT_EQ(later.format().compression, now.format().compression);
        EXPECT_FALSE(now.keeps_stored_rows());
        // Asked before difference() reads any pixels, so the answer describes the picture as the
        // load left it.
        EXPECT_EQ(later.keeps_stored_rows(), c.keeps_rows);
        EXPECT_EQ(difference(later, now), "");
    }
}

TEST(WhenDrawn, EveryMalformedFileFailsAsAtTheLoad)
{
    TempDir dir;
    for (auto const& bad : test_support::malformed_bmps()) {
        SCOPED_TRACE(bad.name);
        std::string path = dir.write("bad.bmp", bad.bytes);
        // Turns a load into a string, either the error's message or "(loaded)", so a file refused
        // in one mode and accepted in the other shows up as unequal strings. The cause is checked
        // against the table in both modes.
        auto message = [&](TBitmap::Decoding decoding) -> std::string {
            try {
                TBitmap picture;
                picture.load_from_file(path, decoding);
            } catch (gfx::BitmapError const& error) {
                EXPECT_EQ(error.cause(), bad.cause);
                return error.message();
            }
            return "(loaded)";
        };
        EXPECT_EQ(message(TBitmap::Decoding::WhenDrawn), message(TBitmap::Decoding::AtLoad));
    }
}

// The bytes a picture keeps are its own: loads while it lives, and after it is gone, use other
// memory or its memory once it is free, and never change it.
TEST(WhenDrawn, PicturesAliveTogetherKeepTheirOwnBytes)
{
    TempDir dir;
    // Equal sizes with different seeds: bytes mixed up between the two pictures would still fit,
    // and show only as wrong pixels.
    Bytes const first = noise(40, 30, 24, 12).build(), second = noise(40, 30, 24, 13).build();
    std::string a = dir.write("a.bmp", first), b = dir.write("b.bmp", second);
    TBitmap first_now, second_now;
    first_now.load_from_file(a);
    second_now.load_from_file(b);

    TBitmap kept_first;
    kept_first.load_from_file(a, TBitmap::Decoding::WhenDrawn);
    {
        // Destroyed at the end of this block, so that the next load of the same file may be given
        // the memory it frees.
        TBitmap gone;
        gone.load_from_file(b, TBitmap::Decoding::WhenDrawn);
        EXPECT_EQ(difference(gone, second_now), "");
    }
    TBitmap kept_second;
    kept_second.load_from_file(b, TBitmap::Decoding::WhenDrawn);
    TBitmap copy = kept_first;
    // The copy must go on reading its rows after the picture it was copied from has let go of
    // them.
    kept_first = {};
    EXPECT_EQ(difference(copy, first_now), "");
    EXPECT_EQ(difference(kept_second, second_now), "");
}

}
