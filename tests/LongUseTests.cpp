// Many headless runs in one process: what it holds after the last is what it held after the
// first.
#include "support/ProcessUsage.h"

#include <animation/CanvasSurface.h>
#include <animation/Frame.h>
#include <animation/PlayRun.h>
#include <graphics/Canvas.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <unistd.h>

namespace {

// The baseline is taken after one complete run and not before it, so what the first run loads and
// keeps does not count as growth, while anything a further run leaves behind adds up 199 times.
TEST(LongUse, TwoHundredHeadlessRunsHoldWhatTheFirstHeld)
{
    constexpr int runs = 200;
    std::filesystem::path assets(VARNHOLM_ASSETS_DIR);
    if (!std::filesystem::exists(assets / animation::statue_file_name))
        GTEST_SKIP() << "no default pictures in " << assets;
    animation::PictureFolder pictures(assets);
    gfx::PixelBuffer pixels(animation::drawing_area_width, animation::drawing_area_height);
    gfx::Canvas canvas(pixels.view());
    animation::CanvasSurface surface(canvas);
    // Called at once: frame 700 is drawn directly into a buffer of its own, before the first play,
    // as the reference for the comparison at the end.
    auto last_frame = [&] {
        gfx::PixelBuffer expected(animation::drawing_area_width, animation::drawing_area_height);
        gfx::Canvas c(expected.view());
        animation::CanvasSurface s(c);
        animation::draw_frame(s, pictures, 700);
        return expected;
    }();

    animation::play(surface, pictures, [] { });
    auto first = test_support::usage_of(getpid());
    ASSERT_TRUE(first);
    for (int i = 1; i < runs; ++i)
        animation::play(surface, pictures, [] { });
    auto last = test_support::usage_of(getpid());
    ASSERT_TRUE(last);

    EXPECT_EQ(last->open_files, first->open_files);
    // Open files must match exactly. Resident memory can move a little without a leak, so it gets
    // an allowance, and it is compared just where the constant says that growth would show.
    if (test_support::resident_memory_shows_growth) {
        EXPECT_LE(last->resident_kib - first->resident_kib, test_support::resident_noise_kib)
        << first->resident_kib << " KiB resident after the first run, " << last->resident_kib << " KiB after " << runs;
    }
    std::printf("after the first run: %ld KiB resident (%ld KiB anonymous), %d files open; after %d runs: %ld KiB (%ld KiB), %d files\n",
        first->resident_kib, first->anonymous_kib, first->open_files, runs, last->resident_kib, last->anonymous_kib, last->open_files);
    // Still the same run.
    long differing = 0;
    // Counts the differing pixels and asserts once, where an EXPECT per pixel could print
    // thousands of failures.
    for (int y = 0; y < pixels.height(); ++y)
        for (int x = 0; x < pixels.width(); ++x)
            differing += pixels.pixel(x, y) != last_frame.pixel(x, y);
    EXPECT_EQ(differing, 0) << "pixels of the last run's last frame that differ from frame 700";
}

}
