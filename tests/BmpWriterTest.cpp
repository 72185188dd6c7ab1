/*
 * Encodes tiny images in memory and checks the resulting BMP files byte by byte. Each encoding
 * test first passes its file to expect_headers, which settles the size and header fields, and then
 * looks at the palette, pixel or padding bytes behind them. Expected strides and rows are
 * literals, not results of the encoder's own arithmetic. The last test covers the error text of
 * write_file instead.
 */
#include <BmpWriter.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Puts the value together from single bytes, lowest first, so the result does not depend on the
// host's byte order. Bytes at to at + 3 must exist, since the indexing is unchecked.
std::uint32_t u32(Bytes const& b, std::size_t at)
{
    return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 | std::uint32_t(b[at + 3]) << 24;
}

std::uint16_t u16(Bytes const& b, std::size_t at) { return std::uint16_t(b[at] | b[at + 1] << 8); }

// The fields every file shares; expectations come from the BMP layout: a 14-byte file
// header, a 40-byte info header, 4 bytes per colour-table entry, rows padded to 4 bytes.
void expect_headers(Bytes const& file, int width, int height, int bits, std::uint32_t colours, std::uint32_t stride)
{
    // Three colours give 54 + 12 = 66, where the palettised test starts reading its rows.
    std::uint32_t offset = 54 + 4 * colours;
    // Fatal, so that a file of the wrong size ends this helper before the reads below can index
    // past its end.
    ASSERT_EQ(file.size(), offset + stride * std::uint32_t(height));
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    EXPECT_EQ(u32(file, 2), file.size()) << "bfSize";
    EXPECT_EQ(u32(file, 6), 0u) << "reserved";
    EXPECT_EQ(u32(file, 10), offset) << "bfOffBits";
    EXPECT_EQ(u32(file, 14), 40u) << "biSize";
    EXPECT_EQ(std::int32_t(u32(file, 18)), width);
    EXPECT_EQ(std::int32_t(u32(file, 22)), height) << "positive: bottom-up";
    EXPECT_EQ(u16(file, 26), 1) << "biPlanes";
    EXPECT_EQ(u16(file, 28), bits);
    EXPECT_EQ(u32(file, 30), 0u) << "BI_RGB";
    EXPECT_EQ(u32(file, 34), stride * std::uint32_t(height)) << "biSizeImage";
    EXPECT_EQ(u32(file, 46), colours) << "biClrUsed";
    EXPECT_EQ(u32(file, 50), 0u) << "biClrImportant";
}

TEST(BmpWriter, TrueColourRowsAreBottomUpBgrAndPadded)
{
    assets::RgbImage image { 3, 2,
        {
            gfx::make_pixel(255, 0, 0), gfx::make_pixel(0, 255, 0), gfx::make_pixel(0, 0, 255), // top
            gfx::make_pixel(255, 255, 255), gfx::make_pixel(0, 0, 0), gfx::make_pixel(1, 2, 3), // bottom
        } };
    Bytes file = assets::encode_bmp24(image);
    // Three pixels take 9 bytes, padded to 12; without a colour table the rows start at byte 54.
    expect_headers(file, 3, 2, 24, 0, 12);
    Bytes rows(file.begin() + 54, file.end());
    Bytes expected {
        0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x03, 0x02, 0x01, 0, 0, 0, // bottom row first
        0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0x00, 0, 0, 0,
    };
    EXPECT_EQ(rows, expected);
}

TEST(BmpWriter, PalettisedFileCarriesItsOwnTableAndPaddedRows)
{
    assets::IndexedImage image { 5, 2, { 0, 1, 2, 1, 0, 2, 2, 2, 2, 1 },
        { gfx::make_pixel(10, 20, 30), gfx::make_pixel(200, 100, 50), gfx::make_pixel(0, 0, 255) } };
    Bytes file = assets::encode_bmp8(image);
    expect_headers(file, 5, 2, 8, 3, 8);
    // Three entries of 4 bytes, each stored blue, green, red, zero: (10, 20, 30) becomes 30, 20,
    // 10, 0.
    Bytes table(file.begin() + 54, file.begin() + 66);
    EXPECT_EQ(table, (Bytes { 30, 20, 10, 0, 50, 100, 200, 0, 255, 0, 0, 0 }));
    Bytes rows(file.begin() + 66, file.end());
    // The second row of indices comes first, and each row of 5 gets 3 zero bytes to reach 8.
    EXPECT_EQ(rows, (Bytes { 2, 2, 2, 2, 1, 0, 0, 0, 0, 1, 2, 1, 0, 0, 0, 0 }));
}

TEST(BmpWriter, RowStrideRoundsUpToFourBytes)
{
    struct Case {
        char const* name;
        int width;
        int bits;
        std::uint32_t stride;
    };
    Case const cases[] = {
        { "24-bit, 1 wide", 1, 24, 4 },
        { "24-bit, 2 wide", 2, 24, 8 },
        { "24-bit, 4 wide: no padding", 4, 24, 12 },
        { "24-bit, 5 wide", 5, 24, 16 },
        { "8-bit, 1 wide", 1, 8, 4 },
        { "8-bit, 4 wide: no padding", 4, 8, 4 },
        { "8-bit, 5 wide", 5, 8, 8 },
        { "8-bit, 7 wide", 7, 8, 8 },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        constexpr int height = 3;
        std::size_t count = std::size_t(c.width) * height;
        Bytes file;
        std::uint32_t colours = 0;
        if (c.bits == 24) {
            // No channel is zero, nor is index 1 below, so a pixel byte cannot pass for padding.
            file = assets::encode_bmp24({ c.width, height, std::vector<gfx::Pixel>(count, gfx::make_pixel(0xAB, 0xCD, 0xEF)) });
        } else {
            colours = 2;
            file = assets::encode_bmp8({ c.width, height, std::vector<std::uint8_t>(count, 1),
                { gfx::make_pixel(1, 1, 1), gfx::make_pixel(2, 2, 2) } });
        }
        expect_headers(file, c.width, height, c.bits, colours, c.stride);
        std::size_t row_bytes = std::size_t(c.width) * std::size_t(c.bits / 8);
        std::size_t start = 54 + 4 * colours;
        for (int row = 0; row < height; ++row) {
            // Runs zero times when the row fills its stride, as 4 pixels of 24 bits do with 12
            // bytes.
            for (std::size_t i = row_bytes; i < c.stride; ++i)
                EXPECT_EQ(file[start + std::size_t(row) * c.stride + i], 0) << "padding of row " << row;
            // Shows that the padding does not start a byte early, over the row's last pixel.
            EXPECT_NE(file[start + std::size_t(row) * c.stride + row_bytes - 1], 0) << "last pixel byte of row " << row;
        }
    }
}

TEST(BmpWriter, WriteFileReportsAPathItCannotCreate)
{
    Bytes bytes { 1, 2, 3 };
    // The parent folder must not exist, as that is what makes creating the file fail.
    std::filesystem::path missing = std::filesystem::temp_directory_path() / "no-such-folder-for-make-assets" / "x.bmp";
    EXPECT_EQ(assets::write_file(missing.string(), bytes), "cannot create " + missing.string());
}

}
