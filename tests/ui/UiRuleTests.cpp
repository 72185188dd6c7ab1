// The window layer's rules that need no display: the title, font sizes and heights, layout
// scaling, the stop icon.
#include <gtest/gtest.h>

#include <ui/ApplicationTitle.h>
#include <ui/StopIcon.h>
#include <ui/TextMetrics.h>

#include <string>

namespace {

TEST(ApplicationTitle, IsTheFileNameCutAtItsFirstDotWithAllButTheFirstCharacterInLowerCase)
{
    struct Case {
        char const* executable;
        char const* title;
    };
    // The directory goes first, then everything from the first dot of what is left:
    // "PLAYER.BIN.OLD" gives "PLAYER", then "Player". A name that starts with its dot leaves an
    // empty title.
    Case const cases[] = {
        { "/usr/bin/MYPROG.EXE", "Myprog" },
        { "/work/build/app/varnholm", "varnholm" }, // the first character is kept, not raised
        { "VarnHOLM", "Varnholm" },
        { "PLAYER.BIN.OLD", "Player" },
        { "/opt/my.tools/Prog", "Prog" }, // a dot in a directory does not count
        { "/tmp/.hidden", "" },
        { "x", "x" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.executable);
        EXPECT_EQ(ui::application_title(c.executable), c.title);
    }
    // The base name alone keeps its extension; cutting at the dot is the title's own step.
    EXPECT_EQ(ui::executable_base_name("/opt/my.tools/Prog.x"), "Prog.x");
}

TEST(TextMetrics, TextHeightRoundsAscentAndDescentEachOnItsOwn)
{
    // DejaVu Sans: usWinAscent 1901, usWinDescent 483, 2048 units per em.
    struct Case {
        int pixel_size;
        int ascent;
        int descent;
        int height;
    };
    Case const cases[] = {
        { 11, 10, 3, 13 }, // 10.21 + 2.59
        { 14, 13, 3, 16 }, // 12.99 + 3.30
        { 10, 9, 2, 11 },  // 9.28 + 2.36, where rounding the sum 11.64 would give 12
        { 16, 15, 4, 19 }, // 14.85 + 3.77
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.pixel_size);
        ui::LineMetrics metrics = ui::win_line_metrics(1901, 483, 2048, c.pixel_size);
        EXPECT_EQ(metrics.ascent, c.ascent);
        EXPECT_EQ(metrics.descent, c.descent);
        EXPECT_EQ(metrics.height(), c.height);
    }
    // The division by the units per em must be skipped here, and the height is then zero.
    EXPECT_EQ(ui::win_line_metrics(1901, 483, 0, 11).height(), 0) << "a face without units per em";
}

TEST(TextMetrics, FontPixelSizeScalesTheHeightByDpiOver96)
{
    struct Case {
        double dpi;
        int pixels;
    };
    // The height goes in negative and the size comes out positive: 11 x 120 / 96 = 13.75 gives 14,
    // and 72 dpi gives 8.25, so 8. The 144 dpi row is an exact half, 16.5, and must go up to 17.
    Case const cases[] = { { 96, 11 }, { 120, 14 }, { 144, 17 }, { 72, 8 }, { 192, 22 } };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.dpi);
        EXPECT_EQ(ui::font_pixel_size(-11, c.dpi), c.pixels);
    }
}

TEST(TextMetrics, ScaleByRoundsToNearestWithHalvesAwayFromZero)
{
    struct Case {
        int value, numerator, denominator, scaled;
    };
    // 89 x 16 / 13 = 109.5 gives 110. The halves 6.5 and -6.5 go to 7 and -7, so the sign does not
    // change the size of the result. A zero denominator returns the value unscaled, as in the last
    // row.
    Case const cases[] = {
        { 16, 16, 13, 20 }, { 89, 16, 13, 110 }, { 33, 16, 13, 41 }, // the Play button at 120 dpi
        { 13, 1, 2, 7 }, { -13, 1, 2, -7 }, { 12, 1, 8, 2 }, { 5, 13, 13, 5 }, { 7, 3, 0, 7 },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(std::to_string(c.value) + " * " + std::to_string(c.numerator) + " / " + std::to_string(c.denominator));
        EXPECT_EQ(ui::scale_by(c.value, c.numerator, c.denominator), c.scaled);
    }
}

TEST(StopIcon, IsARedDiscWithAWhiteDiagonalCrossOnTheBackground)
{
    constexpr int size = 32;
    constexpr gfx::Pixel background = gfx::make_pixel(212, 208, 200);
    auto icon = ui::stop_icon(size, background);
    // Fatal, because `at` indexes the rows without a bounds check.
    ASSERT_EQ(icon.size(), std::size_t(size * size));
    auto at = [&](int x, int y) { return icon[std::size_t(y * size + x)]; };
    struct Case {
        char const* what;
        int x, y;
        gfx::Pixel colour;
    };
    // With an even size the middle lies between pixels 15 and 16, and column x mirrors to 31 - x.
    // That is why (12, 12) and (19, 12) are on opposite arms.
    Case const cases[] = {
        { "corner outside the disc", 0, 0, background },
        { "far corner", size - 1, size - 1, background },
        { "centre of the cross", 15, 15, gfx::make_pixel(255, 255, 255) },
        { "on a diagonal arm", 12, 12, gfx::make_pixel(255, 255, 255) },
        { "on the other arm", 19, 12, gfx::make_pixel(255, 255, 255) },
        { "between the arms, above", 15, 5, gfx::make_pixel(255, 0, 0) },
        { "between the arms, left", 5, 16, gfx::make_pixel(255, 0, 0) },
    };
    for (auto const& c : cases)
        EXPECT_EQ(at(c.x, c.y), c.colour) << c.what;
    // Compares each pixel with its left-right mirror, which catches a disc or cross drawn one
    // pixel off centre. The assertion ends the test at the first mismatch.
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            ASSERT_EQ(at(x, y), at(size - 1 - x, y)) << "not symmetric at (" << x << ", " << y << ")";
}

}
