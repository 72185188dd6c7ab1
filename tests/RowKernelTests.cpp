// The fast row converters against the plain loops that state each conversion: every row
// length up to several of the widest vectors, every alignment of the source and of the row
// written, random bytes; and no converter writes outside the row.

#include <graphics/bmp/BitFieldRows.h>
#include <graphics/bmp/IndexedRows.h>
#include <graphics/bmp/RgbRows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using gfx::Pixel;
using gfx::bmp::RowKernel;

constexpr Pixel guard = 0xABCDEF01;
constexpr std::size_t guard_pixels = 8;

using Converter = std::function<void(std::uint8_t const*, Pixel*, std::size_t)>;

// The row written `at` pixels into its buffer, and the guards around it.
std::vector<Pixel> convert(Converter const& rows, std::vector<std::uint8_t> const& source, std::size_t offset, std::size_t count, std::size_t at)
{
    std::vector<Pixel> out(at + count + guard_pixels, guard);
    rows(source.data() + offset, out.data() + at, count);
    return out;
}

// `make(kernel)` gives the converter with that kernel; each fast one must match the plain one.
void check_kernels(unsigned bits_per_pixel, std::function<Converter(RowKernel)> const& make)
{
    std::mt19937 random(bits_per_pixel);
    Converter const plain = make(RowKernel::Plain);
    struct Named {
        RowKernel kernel;
        char const* name;
    };
    for (auto const& [kernel, name] : { Named { RowKernel::Fastest, "fastest" }, Named { RowKernel::Sse, "SSE" },
             Named { RowKernel::Portable, "portable" } }) {
        Converter const fast = make(kernel);
        for (std::size_t count = 0; count <= 200; ++count) {
            for (std::size_t offset = 0; offset < 4; ++offset) {
                // Exactly the bytes the row needs, so reading past it would leave the buffer.
                std::vector<std::uint8_t> source(offset + (count * bits_per_pixel + 7) / 8);
                for (auto& b : source)
                    b = std::uint8_t(random());
                // A buffer's start is aligned to 16 bytes; these take the row to every 4-byte
                // offset within a 64-byte line.
                for (std::size_t at = 0; at < 16; at += offset == 0 ? 1 : 5) {
                    auto expected = convert(plain, source, offset, count, at);
                    auto actual = convert(fast, source, offset, count, at);
                    ASSERT_EQ(actual, expected) << name << " kernel, " << count << " pixels from offset " << offset << " into pixel " << at;
                    for (std::size_t g = 0; g < at; ++g)
                        ASSERT_EQ(actual[g], guard) << "written before the row of " << count;
                    for (std::size_t g = at + count; g < at + count + guard_pixels; ++g)
                        ASSERT_EQ(actual[g], guard) << "written past the row of " << count;
                }
            }
        }
    }
}

TEST(RowKernels, PaletteIndices)
{
    std::mt19937 random(7);
    gfx::bmp::Palette palette;
    for (auto& p : palette)
        p = Pixel(random()); // all four bytes, each a plane of its own in the widest code
    check_kernels(8, [&](RowKernel k) -> Converter { return gfx::bmp::IndexedRows(palette, 8, k); });
}

TEST(RowKernels, TrueColour)
{
    {
        SCOPED_TRACE("24 bits");
        check_kernels(24, [](RowKernel k) -> Converter { return gfx::bmp::Rgb24Rows { k }; });
    }
    {
        SCOPED_TRACE("32 bits");
        check_kernels(32, [](RowKernel k) -> Converter { return gfx::bmp::Rgb32Rows { k }; });
    }
}

TEST(RowKernels, BitFields)
{
    struct Case {
        char const* name;
        unsigned bits;
        gfx::bmp::ChannelMasks masks;
    };
    std::vector<Case> const cases {
        { "8-8-8 in the low bytes", 32, { 0xFF0000, 0xFF00, 0xFF } },
        { "8-8-8 in the high bytes", 32, { 0xFF000000, 0xFF0000, 0xFF00 } },
        { "8-8-8 swapped red and blue", 32, { 0xFF, 0xFF00, 0xFF0000 } },
        { "16-bit red, whose top byte is a whole byte", 32, { 0xFFFF0000, 0xFF00, 0xFF } },
        { "no green", 32, { 0xFF0000, 0, 0xFF } },
        { "10-10-10", 32, { 0x3FF00000, 0xFFC00, 0x3FF } },
        { "8-bit channels off the byte boundaries", 32, { 0xFF00000, 0xFF000, 0xFF0 } },
        { "5-6-5", 16, { 0xF800, 0x7E0, 0x1F } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        check_kernels(c.bits, [&](RowKernel k) -> Converter { return gfx::bmp::BitFieldRows(c.masks, c.bits, k); });
    }
}

}
