#include "support/TempDir.h"

#include <icon/Icon.h>
#include <png/Png.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string slurp(fs::path const& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

int alpha(std::uint32_t p) { return int(p >> 24); }
int channel(std::uint32_t p, int shift) { return int(p >> shift & 0xFF); }

// The committed icon files are what the generator writes now: a change of the design
// without regenerating them fails here. PNGs are compared by their samples, which do not
// depend on the compressor's version.
TEST(IconFiles, GeneratorReproducesTheCommittedFiles)
{
    test_support::TempDir out;
    std::string command = std::string("'") + VARNHOLM_MAKE_ICON + "' '" + out.path().string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    fs::path committed = VARNHOLM_ICON_DIR;
    for (char const* name : { "varnholm-48.png", "varnholm-256.png" }) {
        SCOPED_TRACE(name);
        auto expected = png::read_rgba((committed / name).string());
        auto written = png::read_rgba((out.path() / name).string());
        ASSERT_TRUE(expected) << "cannot read the committed " << name;
        ASSERT_TRUE(written) << "make-icon did not write a readable " << name;
        EXPECT_EQ(written->width, expected->width);
        EXPECT_EQ(written->height, expected->height);
        EXPECT_TRUE(written->rgba == expected->rgba) << "regenerate with: cmake --build --preset default --target icons";
    }
    std::string svg = slurp(out.path() / "varnholm.svg");
    EXPECT_FALSE(svg.empty());
    EXPECT_EQ(svg, slurp(committed / "varnholm.svg")) << "regenerate with: cmake --build --preset default --target icons";
}

// The web page's manifest icons likewise; the maskable one is opaque, and everything but its
// background lies inside the circle of 40% of its size that a launcher may cut it to.
TEST(IconFiles, WebIconsAreTheGeneratorsAndTheMaskableOneKeepsItsTileInTheSafeZone)
{
    test_support::TempDir out;
    std::string command = std::string("'") + VARNHOLM_MAKE_ICON + "' --web '" + out.path().string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    fs::path committed = VARNHOLM_WEB_ICON_DIR;
    for (char const* name : { "varnholm-192.png", "varnholm-512.png", "varnholm-maskable-512.png" }) {
        SCOPED_TRACE(name);
        auto expected = png::read_rgba((committed / name).string());
        auto written = png::read_rgba((out.path() / name).string());
        ASSERT_TRUE(expected) << "cannot read the committed " << name;
        ASSERT_TRUE(written) << "make-icon did not write a readable " << name;
        EXPECT_TRUE(written->rgba == expected->rgba) << "regenerate with: cmake --build --preset default --target icons";
    }

    auto maskable = png::read_rgba((out.path() / "varnholm-maskable-512.png").string());
    ASSERT_TRUE(maskable);
    ASSERT_EQ(maskable->width, 512);
    ASSERT_EQ(maskable->height, 512);
    auto at = [&](int x, int y) { return maskable->rgba.data() + (std::size_t(y) * 512 + std::size_t(x)) * 4; };
    std::uint8_t const* background = at(0, 0);
    int outside_unlike_background = 0, see_through = 0, inside_unlike_background = 0;
    for (int y = 0; y < 512; ++y) {
        for (int x = 0; x < 512; ++x) {
            std::uint8_t const* p = at(x, y);
            see_through += p[3] != 255;
            bool like = std::equal(p, p + 3, background);
            double dx = x + 0.5 - 256, dy = y + 0.5 - 256;
            if (dx * dx + dy * dy > 0.4 * 512 * 0.4 * 512)
                outside_unlike_background += !like;
            else
                inside_unlike_background += !like;
        }
    }
    EXPECT_EQ(see_through, 0);
    EXPECT_EQ(outside_unlike_background, 0);
    EXPECT_GT(inside_unlike_background, 512 * 512 / 4) << "the tile is missing";
}

// A rounded tile: clear in the corners, opaque inside, with a smoothed rim whose pixels keep
// their colour (alpha is not premultiplied into them).
TEST(Icon, TileIsClearOutsideOpaqueInsideWithAStraightAlphaRim)
{
    for (int size : { 16, 32, 48, 64, 256 }) {
        SCOPED_TRACE("size " + std::to_string(size));
        icon::Image image = icon::draw(size);
        ASSERT_EQ(image.size, size);
        ASSERT_EQ(image.pixels.size(), std::size_t(size) * std::size_t(size));
        auto at = [&](int x, int y) { return image.pixels[std::size_t(y) * std::size_t(size) + std::size_t(x)]; };

        for (auto [x, y] : { std::pair { 0, 0 }, { size - 1, 0 }, { 0, size - 1 }, { size - 1, size - 1 } })
            EXPECT_EQ(alpha(at(x, y)), 0) << "corner " << x << ", " << y;
        EXPECT_EQ(alpha(at(size / 2, size / 2)), 255);

        // Along the top row of the tile, inward from the left: the rim fades in, and its
        // pixels have about the colour of the opaque sky next to them.
        int row = size * 4 / 48; // inside the tile's top edge, within its corner arc
        int partial = 0;
        std::uint32_t sky = at(size / 2, row);
        ASSERT_EQ(alpha(sky), 255);
        for (int x = 0; x < size / 2; ++x) {
            std::uint32_t p = at(x, row);
            if (alpha(p) == 0 || alpha(p) == 255)
                continue;
            ++partial;
            for (int shift : { 0, 8, 16 })
                EXPECT_LE(std::abs(channel(p, shift) - channel(sky, shift)), 8)
                    << "rim pixel " << x << " alpha " << alpha(p) << " is darker or lighter than the sky beside it";
        }
        EXPECT_GT(partial, 0) << "no smoothed rim on row " << row;
    }
}

TEST(Icon, TinySizesStillDrawOnePixelPerPixel)
{
    for (int size : { 1, 2, 3 }) {
        SCOPED_TRACE("size " + std::to_string(size));
        icon::Image image = icon::draw(size);
        EXPECT_EQ(image.pixels.size(), std::size_t(size) * std::size_t(size));
        EXPECT_GT(alpha(image.pixels[std::size_t(size / 2) * std::size_t(size) + std::size_t(size / 2)]), 0);
    }
}

}
