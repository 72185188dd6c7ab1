// Window pixels on a device that has several of its own for each.
#include <gtest/gtest.h>

#include <ui/DeviceScale.h>

namespace {

// Left and top round down and right and bottom round up, so a block touched only in part is still
// repainted: 5 to 9 at scale 2 becomes 2 to 5.
TEST(DeviceScale, ExposedDevicePixelsAreCoveredByTheWholeBlocksTheyTouch)
{
    struct Case {
        char const* name;
        gfx::IntRect device;
        int scale;
        gfx::IntRect window;
    };
    Case const cases[] = {
        { "whole blocks", { 4, 6, 10, 12 }, 2, { 2, 3, 5, 6 } },
        { "parts of blocks", { 5, 7, 9, 11 }, 2, { 2, 3, 5, 6 } },
        { "one device pixel", { 7, 7, 8, 8 }, 3, { 2, 2, 3, 3 } },
        { "left of and above the window", { -5, -1, 1, 2 }, 2, { -3, -1, 1, 1 } },
        { "at scale 1, itself", { -5, 3, 7, 9 }, 1, { -5, 3, 7, 9 } },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ui::covering(c.device, c.scale), c.window);
    }
    // Rounds towards minus infinity; plain integer division would give 0 and put the pixel left of
    // the window inside it.
    EXPECT_EQ(ui::to_window(-1, 2), -1);
    EXPECT_EQ(ui::to_window(5, 2), 2);
    EXPECT_EQ(ui::to_device({ 1, 2, 3, 4 }, 3), (gfx::IntRect { 3, 6, 9, 12 }));
}

TEST(DeviceScale, EnlargingCopiesEachPixelAsABlockCutToTheTarget)
{
    gfx::PixelBuffer from(3, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            from.view().row(y)[x] = gfx::Pixel(10 * y + x + 1);
    // A target one device pixel short of the last column's blocks, across and down.
    gfx::PixelBuffer to(8, 5, 0);
    // Only columns 1 and 2 are copied, and they land at their own place, from x = 3, not at the
    // target's origin.
    ui::enlarge(to.view(), from.view(), { 1, 0, 3, 2 }, 3);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 8; ++x) {
            // Source pixels are all nonzero, so 0 proves a device pixel was left alone; at (7, 4)
            // the value is 10 + 2 + 1 = 13.
            gfx::Pixel expected = x < 3 ? 0 : gfx::Pixel(10 * (y / 3) + x / 3 + 1);
            EXPECT_EQ(to.pixel(x, y), expected) << "at " << x << ", " << y;
        }
}

}
