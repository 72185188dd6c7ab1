/*
 * Checks the arithmetic that places the scene on the screen, from frame number to depth to pixel.
 * A frame gives a depth; a world coordinate is multiplied by 100 and divided by that depth, the
 * quotient is rounded to a whole number, and 520 or 384 is added for x or y. Picture corners take
 * the same path without the factor 100. Expected values come from literals, from long double on an
 * x87, and from the portable Extended arithmetic, so a slip in one is caught by another. The tests
 * share no data, but one changes the processor's x87 control word and must put it back.
 */
#include "support/X87.h"

#include <animation/PlayRun.h>
#include <animation/Scene.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <set>
#include <vector>

namespace {

using animation::Extended;
using animation::project;
using animation::project_picture_corner;
using animation::round_to_screen;
using animation::ScreenPoint;

TEST(Rounding, TiesGoToEvenAndOnlyTheLow32BitsAreKept)
{
    struct Case {
        double value;
        std::int32_t expected;
    };
    // The last three values do not fit 32 bits and wrap instead of saturating: 2147483648 has the
    // low bits 0x80000000, the smallest int32, and -2147483649 has 0x7FFFFFFF, the largest.
    Case const cases[] {
        { 2.5, 2 }, { -2.5, -2 }, { 3.5, 4 }, { -3.5, -4 }, { 0.5, 0 }, { -0.5, 0 }, { 1.5, 2 },
        { 2.4999999, 2 }, { 2.5000001, 3 }, { -62.5, -62 }, { 312.5, 312 },
        { 4294967296.0 + 5, 5 }, { 2147483648.0, std::numeric_limits<std::int32_t>::min() },
        { -2147483649.0, std::numeric_limits<std::int32_t>::max() },
    };
    for (auto const& c : cases)
        EXPECT_EQ(round_to_screen(Extended(c.value)), c.expected) << c.value;
}

TEST(Projection, KnownPointsAtTheDepthsOfTheRun)
{
    auto const& table = animation::scene_table();
    // Returns a reference into the table, which stays valid because `table` is held for the whole
    // test.
    auto building = [&](char name) -> animation::Building const& {
        for (auto const& b : table)
            if (b.name == name)
                return b;
        // An unknown name ends the test here, since there is no building to refer to.
        throw std::logic_error("no such building");
    };
    struct Case {
        char const* name;
        animation::WorldPoint point;
        double depth;
        ScreenPoint expected;
    };
    // A's F0 is (-400, 2000): at depth 1000 the quotients are -40 and 200, giving (480, 584), and
    // at 500 they double to -80 and 400, giving (440, 784). At 640 they are -62.5 and 312.5, which
    // go to the even -62 and 312, hence (458, 696).
    Case const cases[] {
        { "A F0 at 1000", building('A').front[0], 1000, { 480, 584 } },
        { "A F2 at 1000", building('A').front[2], 1000, { 560, 184 } },
        { "B F0 at 1000", building('B').front[0], 1000, { 630, 554 } },
        { "B F2 at 1000", building('B').front[2], 1000, { 710, 169 } },
        { "B S0 at 1000", (*building('B').side)[0], 1000, { 610, 534 } },
        { "B S1 at 1000", (*building('B').side)[1], 1000, { 610, 189 } },
        { "D F0 at 1000", building('D').front[0], 1000, { 950, 554 } },
        { "D F2 at 1000", building('D').front[2], 1000, { 1030, 139 } },
        { "F F0 at 1000", building('F').front[0], 1000, { 30, 584 } },
        { "F F2 at 1000", building('F').front[2], 1000, { 110, 89 } },
        { "F S0 at 1000", (*building('F').side)[0], 1000, { 10, 564 } },
        { "F S1 at 1000", (*building('F').side)[1], 1000, { 10, 109 } },
        { "A F0 at 500", building('A').front[0], 500, { 440, 784 } },
        { "A F2 at 500", building('A').front[2], 500, { 600, -16 } },
        // Quotients -62.5, 312.5, 62.5 and -312.5 at depth 640 (opening frame 360).
        { "A F0 at 640", building('A').front[0], 640, { 458, 696 } },
        { "A F2 at 640", building('A').front[2], 640, { 582, 72 } },
        // Side face of E at the last depth: beyond the 16-bit range.
        { "E S0 at 10", (*building('E').side)[0], 10, { -33480, -4616 } },
        { "E S1 at 10", (*building('E').side)[1], 10, { -33480, -27116 } },
    };
    for (auto const& c : cases)
        EXPECT_EQ(project(c.point, c.depth), c.expected) << c.name;

    // At the last opening depth D lies wholly right of x = 1340 and F ends at x = -300.
    for (auto const& p : building('D').front)
        EXPECT_GT(project(p, 500).x, 1340);
    // Equality has to pass: F's right edge at x = -4100 gives -4100 * 100 / 500 = -820, and adding
    // 520 puts it exactly on -300.
    for (auto const& p : building('F').front)
        EXPECT_LE(project(p, 500).x, -300);
}

TEST(Projection, PictureCorners)
{
    struct Case {
        double depth;
        ScreenPoint first, second;
    };
    // With no factor of 100, 4950 / 497.55 is about 9.95 and rounds to 10, so x is 530; at depth
    // 10 it is 495, so x is 1015. The second corner mirrors the first around (520, 384).
    Case const cases[] {
        { animation::approach_depth(1), { 530, 378 }, { 510, 390 } },
        { 10.0, { 1015, 89 }, { 25, 679 } },
    };
    for (auto const& c : cases) {
        EXPECT_EQ(project_picture_corner(4950.0f, -2950.0f, c.depth), c.first) << c.depth;
        EXPECT_EQ(project_picture_corner(-4950.0f, 2950.0f, c.depth), c.second) << c.depth;
    }
}

// Points 0 and 1 of a front are its left edge. The side's two points are that edge moved 200 to
// the left and drawn in by 200 at both ends, y growing downwards, so the far edge is 400 shorter.
TEST(SceneTable, SideFacesRecedeToTheLeftOfEveryFront)
{
    for (auto const& b : animation::scene_table()) {
        SCOPED_TRACE(b.name);
        auto const& f = b.front;
        EXPECT_EQ(f[0].x, f[1].x);
        EXPECT_EQ(f[2].x, f[3].x);
        EXPECT_EQ(f[1].y, f[2].y);
        EXPECT_EQ(f[0].y, f[3].y);
        // A is the one building without a side face, so code that reads `side` has to test it
        // first.
        EXPECT_EQ(b.side.has_value(), b.name != 'A');
        if (b.side) {
            EXPECT_EQ((*b.side)[0].x, f[0].x - 200);
            EXPECT_EQ((*b.side)[0].y, f[0].y - 200);
            EXPECT_EQ((*b.side)[1].x, f[1].x - 200);
            EXPECT_EQ((*b.side)[1].y, f[1].y + 200);
        }
    }
}

// Where a quotient v * 100 / d falls exactly half-way, with integer depths d = 1000 - i:
// 200 v is an odd multiple of d. The frames with such ties are a fingerprint of every
// coordinate in the table.
TEST(SceneTable, TiesOccurInExactlyTheKnownOpeningFrames)
{
    std::set<int> frames;
    for (int i = 0; i <= 500; ++i) {
        long long d = 1000 - i;
        for (auto const& b : animation::scene_table()) {
            std::vector<animation::WorldPoint> points(b.front.begin(), b.front.end());
            if (b.side)
                points.insert(points.end(), b.side->begin(), b.side->end());
            for (auto p : points)
                for (double v : { p.x, p.y }) {
                    // The cast drops any fraction, so the tie test is exact only while the table
                    // holds whole coordinates.
                    long long twice = 200 * static_cast<long long>(v);
                    // For v = 2000 at i = 360, d is 640 and 400000 / 640 = 625, odd, so the
                    // quotient is the tie 312.5. The remainder of a negative odd number is -1,
                    // which is why it is compared with 0 and not with 1.
                    if (twice % d == 0 && (twice / d) % 2 != 0)
                        frames.insert(i);
                }
        }
    }
    EXPECT_EQ(frames, (std::set<int> { 40, 56, 72, 120, 200, 216, 232, 280, 312, 328, 360, 376, 392, 424, 440, 456 }));
}

TEST(Depth, ScheduleToTheLastBit)
{
    for (int i : { 0, 1, 250, 499, 500 })
        EXPECT_EQ(animation::opening_depth(i), 1000.0 - i);
    EXPECT_EQ(animation::approach_depth(1), 497.55);
    EXPECT_EQ(animation::approach_depth(100), 255.0);
    // The excess of about 4.5e-14 over 12.45 is expected: it is the rounding of 987.55 to a
    // double, uncovered when that is subtracted from 1000. Computing 500 - 2.45 * j directly need
    // not give these bits.
    EXPECT_EQ(animation::approach_depth(199), 12.450000000000045);
    EXPECT_NE(animation::approach_depth(199), 12.45);
    EXPECT_EQ(animation::approach_depth(200), 10.0);
    for (int j = 1; j <= 200; ++j) {
        double d = animation::approach_depth(j);
        EXPECT_NEAR(d, 500 - 2.45 * j, 1e-9) << j;
    }
}

TEST(Depth, ApproachStepIsTheExtendedConstant)
{
    EXPECT_FALSE(animation::approach_step.negative());
    // The top mantissa bit stands for 1, so this is 1.225, and the exponent 0x4000 is one above
    // the bias 0x3FFF: 1.225 * 2 = 2.45.
    EXPECT_EQ(animation::approach_step.mantissa(), 0x9CCCCCCCCCCCCCCDull);
    EXPECT_EQ(animation::approach_step.biased_exponent(), 0x4000);
    // The literal 2.45L has these bits only where long double is the x87 format.
    if constexpr (test_support::have_x87) {
        EXPECT_EQ(animation::approach_step, test_support::from_x87(2.45L));
    }
}

// Every depth of the run and every point it projects, scene points and picture corners, as
// the x87 computes them in long double.
TEST(Projection, EveryDepthAndPointOfTheRunAsOnTheX87)
{
    if (!test_support::have_x87)
        GTEST_SKIP() << "long double is not the x87 extended format here";
    // Rounds to 64 bits in the current rounding mode, to even by default, then keeps the low 32
    // through the unsigned casts.
    auto x87_round = [](long double value) { return std::int32_t(std::uint32_t(std::uint64_t(std::llrint(value)))); };
    // The product is formed before the division and both stay in long double; dividing first, or
    // rounding to double in between, could move a quotient across a half.
    auto x87_project = [&](double x, double y, long double scale, double depth) {
        return ScreenPoint { x87_round(static_cast<long double>(x) * scale / static_cast<long double>(depth)) + 520,
            x87_round(static_cast<long double>(y) * scale / static_cast<long double>(depth)) + 384 };
    };
    int points = 0;
    for (int n = 0; n < animation::frame_count; ++n) {
        double depth = 1000.0 - n;
        if (n >= animation::opening_frame_count) {
            long double sum = static_cast<long double>(n - 500) * 2.45L + static_cast<long double>(500.0f);
            // Rounding the sum to a double before the subtraction is part of the schedule. Frame
            // 501 gives 502.45 and so the depth 497.55; kept in long double, the sum would yield
            // other last bits.
            double t = static_cast<double>(sum);
            depth = static_cast<double>(static_cast<long double>(1000.0f) - static_cast<long double>(t));
        }
        // Compared bit by bit, and fatal on a mismatch, because the projections below use this
        // depth.
        ASSERT_EQ(test_support::bits_of(animation::frame_depth(n)), test_support::bits_of(depth)) << "frame " << n;
        for (auto const& b : animation::scene_table()) {
            std::vector<animation::WorldPoint> all(b.front.begin(), b.front.end());
            if (b.side)
                all.insert(all.end(), b.side->begin(), b.side->end());
            for (animation::WorldPoint p : all) {
                EXPECT_EQ(project(p, depth), x87_project(p.x, p.y, 100.0L, depth)) << "frame " << n << " building " << b.name;
                ++points;
            }
        }
        for (float sign : { 1.0f, -1.0f }) {
            float px = sign * 4950.0f, py = -sign * 2950.0f;
            // The corners go without the focal length: a scale of exactly 1 changes nothing.
            EXPECT_EQ(project_picture_corner(px, py, depth), x87_project(px, py, 1.0L, depth)) << "frame " << n;
        }
    }
    // Six fronts of four points and five sides of two make 34 for each of the 701 frames; the
    // picture corners are not counted.
    EXPECT_EQ(points, 701 * 34);
}

// Points and depths well beyond the run's, rounding ties among them, against the portable
// arithmetic itself: the same screen points whichever instructions a processor projects with,
// also where the program's x87 has been set to round otherwise.
TEST(Projection, AnyPointAndDepthAsThePortableArithmeticGivesIt)
{
    auto portable = [](double coordinate, double depth) {
        return round_to_screen(Extended(coordinate) * Extended(100.0) / Extended(depth));
    };
    auto portable_corner = [](float coordinate, double depth) { return round_to_screen(Extended(coordinate) / Extended(depth)); };
    // The extremes reach far outside a double: 1e300 * 100 / 5e-324 is about 2e625, which the
    // extended exponent still holds.
    std::vector<double> depths { 1000.0, 999.0, 500.0, 10.0, 200.0, 0.1, 3.0, -7.5, 1e-300, 5e-324, 1e300, 1.0 / 3.0 };
    std::vector<double> coordinates { 0.0, -0.0, 1.0, 3.0, -3.0, 5.0, -400.0, 2000.0, 4950.0, 1e15, -1e15, 1e300, 0.3, 2.5e-9 };
    // Quotients of every size up to 2^64, where the last bits decide the low 32 of the result.
    std::mt19937_64 random(29);
    std::uniform_real_distribution<double> mantissa(1.0, 2.0);
    for (int k = 0; k < 60; ++k)
        depths.push_back(std::ldexp(mantissa(random), int(random() % 40) - 20) * (k % 2 ? 1 : -1));
    for (int k = 0; k < 200; ++k)
        coordinates.push_back(std::ldexp(mantissa(random), int(random() % 64) - 26) * (k % 3 ? 1 : -1));
    auto check = [&](char const* how) {
        SCOPED_TRACE(how);
        for (double depth : depths) {
            if (depth == 0)
                continue;
            // One projection serves all coordinates at its depth, so anything it prepares from the
            // depth has to hold for each of them.
            animation::Projection const projection(depth);
            for (double c : coordinates) {
                ScreenPoint const got = projection.point({ c, -c });
                ASSERT_EQ(got, (ScreenPoint { portable(c, depth) + 520, portable(-c, depth) + 384 })) << c << " at depth " << depth;
                float const f = float(c);
                // 1e300 does not fit a float and becomes infinite, which picture_corner refuses
                // with an exception.
                if (!std::isfinite(f))
                    continue;
                ASSERT_EQ(projection.picture_corner(f, -f), (ScreenPoint { portable_corner(f, depth) + 520, portable_corner(-f, depth) + 384 }))
                    << f << " at depth " << depth;
            }
        }
    };
    check("as the process starts");
#if defined(__x86_64__) || defined(__i386__)
    {
        // Rounding down, to a double's mantissa.
        struct ControlWord {
            std::uint16_t saved;
            ControlWord() { asm volatile("fnstcw %0" : "=m"(saved)); }
            ~ControlWord() { asm volatile("fldcw %0" : : "m"(saved)); }
            void set(std::uint16_t word) { asm volatile("fldcw %0" : : "m"(word)); }
        } control;
        // 0x0F00 covers the precision and rounding fields: 0x0200 selects a 53-bit mantissa and
        // 0x0400 rounding down. The exception masks in the low bits stay as saved.
        control.set(std::uint16_t((control.saved & ~0x0F00) | 0x0600));
        check("with the x87 rounding down to doubles");
    }
#endif
    // A zero depth is refused on construction, whereas a NaN or infinite coordinate is refused by
    // the call that projects it.
    EXPECT_THROW(animation::Projection(0.0), std::domain_error);
    EXPECT_THROW(animation::Projection(1.0).point({ std::nan(""), 0.0 }), std::domain_error);
    EXPECT_THROW(animation::Projection(1.0).picture_corner(INFINITY, 0.0f), std::domain_error);
}

TEST(Depth, FrameNumbersMapToBothPhases)
{
    // Frame 500 is the last of the opening and 501 the first approach step, so 700 is step 200 at
    // depth 10, and 701 is one past the end.
    EXPECT_EQ(animation::frame_depth(0), 1000.0);
    EXPECT_EQ(animation::frame_depth(500), 500.0);
    EXPECT_EQ(animation::frame_depth(501), animation::approach_depth(1));
    EXPECT_EQ(animation::frame_depth(700), 10.0);
    EXPECT_THROW(animation::frame_depth(701), std::out_of_range);
    EXPECT_THROW(animation::frame_depth(-1), std::out_of_range);
}

}
