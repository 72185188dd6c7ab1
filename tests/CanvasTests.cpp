/*
 * Checks pixel by pixel what gfx::Canvas draws and what it reports as changed: lines, rectangles,
 * fills, picture copies and stretches. Each drawing test starts from a buffer filled with one
 * sentinel value, draws through a Canvas over that buffer's view, then turns the buffer into text
 * art, a point list or counts to compare with the expected result. The returned rectangle is
 * usually checked as well, against the bounding box of the pixels that no longer hold the
 * sentinel. Lines have a second source of truth, a slow 64-bit walk that visits every step, so
 * clipped drawing can be compared with an unclipped one.
 */
#include "support/PixelArt.h"

#include <graphics/Canvas.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using gfx::Canvas;
using gfx::Color;
using gfx::IntRect;
using gfx::Pixel;
using gfx::PixelBuffer;
using test_support::Art;

// Background value that means "not drawn". It must differ from the pen, the brush and the small
// numbers used as picture pixels, because a drawn pixel equal to it would look untouched to
// changed_area and to the art.
constexpr Pixel sentinel = 0x00FF00FF;
constexpr Color pen = Color::rgb(0x10, 0x20, 0x30);
constexpr Color brush = Color::rgb(0xA0, 0xB0, 0xC0);

// Coordinates are 64-bit so that the reference walk can hold points far off the canvas and compute
// differences of two 32-bit coordinates without overflow.
struct Point {
    std::int64_t x;
    std::int64_t y;
    friend bool operator==(Point, Point) = default;
};

// The line rule walked step by step, straight from its statement: one pixel per step along
// the major axis from the start, stopping before the end; the minor coordinate steps when
// e > 0, or when e == 0 and it moves in the negative direction.
std::vector<Point> reference_line(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1)
{
    std::int64_t dx = x1 - x0, dy = y1 - y0;
    // Equal lengths count as x-major. An exact diagonal then has m == n, so e starts at n, stays
    // there, and the minor coordinate moves on every step.
    bool x_major = std::llabs(dx) >= std::llabs(dy);
    std::int64_t n = x_major ? std::llabs(dx) : std::llabs(dy);
    std::int64_t m = x_major ? std::llabs(dy) : std::llabs(dx);
    // For a zero-length line this picks -1, which has no effect because n is 0 and the loop never
    // runs.
    std::int64_t major_step = (x_major ? dx : dy) > 0 ? 1 : -1;
    // A level or upright line gets +1 here, but with m == 0 the error starts at -n and never
    // grows, so the minor coordinate stays put.
    std::int64_t minor_step = (x_major ? dy : dx) >= 0 ? 1 : -1;
    std::int64_t major = x_major ? x0 : y0, minor = x_major ? y0 : x0;
    // e is twice the distance, scaled by n, between the ideal minor position at the next step and
    // the midpoint between the two candidate pixels. For (0,0)-(10,3), n = 10 and m = 3, so e runs
    // -4, 2, -12, -6, 0, 6: the minor coordinate moves after steps 1 and 5, giving y = 1 from x =
    // 2 and y = 2 from x = 6.
    std::int64_t e = 2 * m - n;
    std::vector<Point> points;
    for (std::int64_t k = 0; k < n; ++k) {
        points.push_back(x_major ? Point { major, minor } : Point { minor, major });
        // The tie rule makes both directions choose the smaller minor coordinate: moving up in
        // value the walk stays at a tie, moving down it steps. Without the second condition a line
        // and its reverse would differ at ties.
        if (e > 0 || (e == 0 && minor_step < 0)) {
            minor += minor_step;
            e += 2 * m - 2 * n;
        } else {
            e += 2 * m;
        }
        major += major_step;
    }
    return points;
}

// Draws the buffer as text with '.' for untouched, 'P' for pen and 'B' for brush, so a mismatch
// can be read as a picture.
Art art_of(PixelBuffer const& buffer)
{
    return test_support::to_art(buffer, { { sentinel, '.' }, { pen.to_pixel(), 'P' }, { brush.to_pixel(), 'B' } });
}

// What a drawing call reports as changed must cover exactly the pixels it drew.
IntRect changed_area(PixelBuffer const& buffer)
{
    // Starts inside out, so the first drawn pixel sets all four sides through min and max. Right
    // and bottom are exclusive, hence the + 1 below: a single pixel at (3,2) gives 3,2,4,3.
    IntRect box { std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::max(), 0, 0 };
    bool any = false;
    for (int y = 0; y < buffer.height(); ++y)
        for (int x = 0; x < buffer.width(); ++x)
            if (buffer.pixel(x, y) != sentinel) {
                any = true;
                box = { std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1), std::max(box.bottom, y + 1) };
            }
    // With nothing drawn the box is still inside out, so a default rectangle is returned in its
    // place.
    return any ? box : IntRect {};
}

// When nothing was drawn only emptiness is compared, since empty rectangles can carry different
// coordinates. Otherwise the report must match the bounding box exactly; a larger, merely covering
// rectangle fails.
void expect_reported(IntRect const& reported, PixelBuffer const& buffer)
{
    IntRect drawn = changed_area(buffer);
    if (drawn.is_empty())
        EXPECT_TRUE(reported.is_empty());
    else
        EXPECT_EQ(reported, drawn) << "reported " << reported.left << "," << reported.top << "," << reported.right << "," << reported.bottom;
}

// Collects pen pixels row by row from the left, the same order on_canvas sorts into, so the two
// lists can be compared directly. The order in which the pixels were drawn is not observable here.
std::vector<Point> points_drawn(PixelBuffer const& buffer)
{
    std::vector<Point> points;
    for (int y = 0; y < buffer.height(); ++y)
        for (int x = 0; x < buffer.width(); ++x)
            if (buffer.pixel(x, y) == pen.to_pixel())
                points.push_back({ x, y });
    return points;
}

// Drops points outside the canvas and sorts the rest by row, then column. This turns the unclipped
// walk into what a correctly clipped line should leave behind, whichever way it ran.
std::vector<Point> on_canvas(std::vector<Point> points, int width, int height)
{
    std::erase_if(points, [&](Point p) { return p.x < 0 || p.y < 0 || p.x >= width || p.y >= height; });
    std::sort(points.begin(), points.end(), [](Point a, Point b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
    return points;
}

// Points are compared as text so that a failure prints the coordinates of both lists.
std::string describe(std::vector<Point> const& points)
{
    std::string text;
    for (auto p : points)
        text += "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ") ";
    return text;
}

// Draws one line on a sentinel-filled canvas and checks it against the reference walk.
void check_line(int width, int height, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1)
{
    PixelBuffer buffer(width, height, sentinel);
    Canvas canvas(buffer.view());
    canvas.set_pen_color(pen);
    canvas.move_to(x0, y0);
    IntRect reported = canvas.line_to(x1, y1);
    // The walk visits every step, on or off the canvas, so its time and memory grow with the
    // line's longer side. Spans near the full 32-bit range need hand-derived results instead.
    auto expected = on_canvas(reference_line(x0, y0, x1, y1), width, height);
    auto actual = on_canvas(points_drawn(buffer), width, height);
    EXPECT_EQ(describe(actual), describe(expected)) << "line (" << x0 << "," << y0 << ")-(" << x1 << "," << y1 << ")";
    expect_reported(reported, buffer);
}

// Compares against pixel lists written out by hand, not against reference_line, so an error shared
// by the walk and the canvas would still show. The lists are in walking order, and on_canvas puts
// them in scan order before the comparison. No end point appears in its own list, and a
// zero-length line draws nothing.
TEST(CanvasLine, WalksTheStatedPixels)
{
    struct Case {
        char const* name;
        Point from, to;
        std::vector<Point> pixels;
    };
    std::vector<Case> const cases {
        { "x-major forward", { 0, 0 }, { 10, 3 },
            { { 0, 0 }, { 1, 0 }, { 2, 1 }, { 3, 1 }, { 4, 1 }, { 5, 1 }, { 6, 2 }, { 7, 2 }, { 8, 2 }, { 9, 3 } } },
        { "x-major backward", { 10, 3 }, { 0, 0 },
            { { 10, 3 }, { 9, 3 }, { 8, 2 }, { 7, 2 }, { 6, 2 }, { 5, 1 }, { 4, 1 }, { 3, 1 }, { 2, 1 }, { 1, 0 } } },
        { "y-major forward", { 0, 0 }, { 3, 10 },
            { { 0, 0 }, { 0, 1 }, { 1, 2 }, { 1, 3 }, { 1, 4 }, { 1, 5 }, { 2, 6 }, { 2, 7 }, { 2, 8 }, { 3, 9 } } },
        // Ties at steps 1 and 3 take the smaller x whichever way the line runs.
        { "y-major tie going left", { 4, 0 }, { 0, 8 },
            { { 4, 0 }, { 3, 1 }, { 3, 2 }, { 2, 3 }, { 2, 4 }, { 1, 5 }, { 1, 6 }, { 0, 7 } } },
        { "y-major tie going right", { 0, 0 }, { 4, 8 },
            { { 0, 0 }, { 0, 1 }, { 1, 2 }, { 1, 3 }, { 2, 4 }, { 2, 5 }, { 3, 6 }, { 3, 7 } } },
        { "horizontal leftward", { 5, 2 }, { 1, 2 }, { { 5, 2 }, { 4, 2 }, { 3, 2 }, { 2, 2 } } },
        { "vertical upward", { 3, 4 }, { 3, 1 }, { { 3, 4 }, { 3, 3 }, { 3, 2 } } },
        { "diagonal", { 0, 3 }, { 3, 0 }, { { 0, 3 }, { 1, 2 }, { 2, 1 } } },
        { "one step", { 2, 2 }, { 3, 3 }, { { 2, 2 } } },
        { "zero length", { 2, 2 }, { 2, 2 }, {} },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        PixelBuffer buffer(12, 12, sentinel);
        Canvas canvas(buffer.view());
        canvas.set_pen_color(pen);
        canvas.move_to(std::int32_t(c.from.x), std::int32_t(c.from.y));
        IntRect reported = canvas.line_to(std::int32_t(c.to.x), std::int32_t(c.to.y));
        EXPECT_EQ(describe(points_drawn(buffer)), describe(on_canvas(c.pixels, 12, 12)));
        expect_reported(reported, buffer);
    }
}

// Joins two lines without a second move_to. The first covers x = 1 to 4 on row 1 and leaves out
// its end point (5,1); the second starts there, so the fifth P of that row shows that the position
// moved to the undrawn end.
TEST(CanvasLine, EndPointBecomesTheCurrentPosition)
{
    PixelBuffer buffer(8, 8, sentinel);
    Canvas canvas(buffer.view());
    canvas.set_pen_color(pen);
    canvas.move_to(1, 1);
    canvas.line_to(5, 1);
    canvas.line_to(5, 4);
    EXPECT_EQ(test_support::joined(art_of(buffer)), test_support::joined({
                                               "........",
                                               ".PPPPP..",
                                               ".....P..",
                                               ".....P..",
                                               "........",
                                               "........",
                                               "........",
                                               "........",
                                           }));
}

// Sizes no buffer can have are refused, not wrapped into a short one.
TEST(PixelBuffer, RefusesSizesBeyondWhatAVectorHolds)
{
    constexpr int max = std::numeric_limits<int>::max();
    // The exact product is 2^62 - 2^32 + 1, whose low 32 bits are just 1. A size computed in 32
    // bits could therefore become a one-pixel buffer instead of throwing.
    EXPECT_THROW(PixelBuffer(max, max), std::length_error);
    // A negative width counts as zero while the height is kept as given.
    PixelBuffer empty(-5, 3);
    EXPECT_EQ(empty.width(), 0);
    EXPECT_EQ(empty.height(), 3);
}

// The setters and move_to are called only before retarget, so the pen, brush and start point of
// the later drawing must have been carried over. The first line stops before (3,1), and the second
// starts there on the new buffer. The old buffer is compared last, to show that drawing after the
// switch no longer reaches it.
TEST(CanvasRetarget, KeepsPenBrushAndPositionAndLeavesTheOldPixels)
{
    PixelBuffer before(4, 4, sentinel);
    Canvas canvas(before.view());
    canvas.set_pen_color(pen);
    canvas.set_brush_color(brush);
    canvas.move_to(1, 1);
    canvas.line_to(3, 1);

    PixelBuffer after(8, 5, sentinel);
    canvas.retarget(after.view());
    EXPECT_EQ(canvas.width(), 8);
    EXPECT_EQ(canvas.height(), 5);
    canvas.line_to(3, 4);
    canvas.rectangle(5, 0, 8, 3);
    EXPECT_EQ(test_support::joined(art_of(after)), test_support::joined({
                                              ".....PPP",
                                              "...P.PBP",
                                              "...P.PPP",
                                              "...P....",
                                              "........",
                                          }));
    EXPECT_EQ(test_support::joined(art_of(before)), test_support::joined({ "....", ".PP.", "....", "...." }));
}

// Clipping must not restart the error term at the canvas edge: a line entering from far away has
// to arrive with the fraction it had built up on the way, or its steps would fall in other
// columns. The cases also cover lines that miss the canvas and ones that lie on or just past its
// borders.
TEST(CanvasLine, ClippingKeepsThePixelsOfTheUnclippedWalk)
{
    struct Case {
        char const* name;
        std::int32_t x0, y0, x1, y1;
    };
    std::vector<Case> const cases {
        { "start 33,000 left, shallow", -33000, 3, 12, 10 },
        { "start 33,000 left, into the top edge", -33000, -700, 9, 5 },
        { "end 33,000 below, steep", 4, 2, 11, 33000 },
        { "both ends far off, crossing", -40000, 39977, 40000, -40011 },
        { "passes beside the canvas", -100, 20, 100, 17 },
        { "exact diagonal through a corner", -50, -50, 50, 50 },
        { "upright from 33,000 below, ending inside", 7, 33000, 7, 3 },
        { "level, ending on the right edge", 3, 4, 16, 4 },
        { "level, crossing the whole canvas", -5, 15, 40, 15 },
        { "upright beside the canvas", -1, -5, -1, 30 },
        { "level just below the canvas", 0, 16, 10, 16 },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        check_line(16, 16, c.x0, c.y0, c.x1, c.y1);
        // The reverse run leaves out the other end point and moves the minor coordinate the other
        // way, so it exercises the opposite tie branch.
        check_line(16, 16, c.x1, c.y1, c.x0, c.y0);
    }
}

TEST(CanvasLine, RandomLinesMatchTheReferenceWalk)
{
    // A fixed seed repeats the same lines on every run with the same standard library.
    std::mt19937 random(20261222);
    // From lines near the canvas to ones that mostly lie far outside it, where nearly all the work
    // is clipping.
    for (int range : { 24, 300, 70000 }) {
        std::uniform_int_distribution<std::int32_t> coordinate(-range, range);
        for (int n = 0; n < 300; ++n) {
            // Separate declarators are evaluated from left to right, so the generator's values go
            // to the coordinates in a fixed order. Passing the four calls as arguments to
            // check_line would leave that order unspecified.
            std::int32_t x0 = coordinate(random), y0 = coordinate(random), x1 = coordinate(random), y1 = coordinate(random);
            check_line(16, 12, x0, y0, x1, y1);
            // Stops at the first mismatch so that one fault does not print hundreds of failing
            // lines.
            if (testing::Test::HasFailure())
                return;
        }
    }
}

// Spans of nearly 2^32 pixels, too long for the reference walk; where they cross the
// canvas follows from the slope.
TEST(CanvasLine, FullRangeSpans)
{
    constexpr auto min = std::numeric_limits<std::int32_t>::min();
    constexpr auto max = std::numeric_limits<std::int32_t>::max();
    struct Case {
        char const* name;
        std::int32_t x0, y0, x1, y1;
        Art art;
    };
    std::vector<Case> const cases {
        { "horizontal", min, 2, max, 2, { "........", "........", "PPPPPPPP", "........", "........", "........", "........", "........" } },
        // Column c is step 2^31 + c, where the ideal y offset is 2 plus a few billionths.
        { "shallow", min, 5, max, 9, { "........", "........", "........", "........", "........", "........", "........", "PPPPPPPP" } },
        // Row r is step 2^31 + r, where the x offset falls 8 plus a few billionths short
        // of the step, so x = 7 - r.
        { "steep, right to left", max, min, min + 20, max - 4, { ".......P", "......P.", ".....P..", "....P...", "...P....", "..P.....", ".P......", "P......." } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        PixelBuffer buffer(8, 8, sentinel);
        Canvas canvas(buffer.view());
        canvas.set_pen_color(pen);
        canvas.move_to(c.x0, c.y0);
        IntRect reported = canvas.line_to(c.x1, c.y1);
        EXPECT_EQ(test_support::joined(art_of(buffer)), test_support::joined(c.art));
        expect_reported(reported, buffer);
    }
}

// Counts pixels by colour for each corner order and for boxes too thin to have an inside. A 10 x
// 10 box has 36 outline pixels (100 minus the inner 8 x 8) and 64 fill pixels; at 2 x 2 the
// outline takes everything. A 1 x 1 box draws nothing, although other boxes one pixel wide or high
// do draw.
TEST(CanvasRectangle, OrdersCornersAndExcludesRightAndBottom)
{
    struct Case {
        char const* name;
        std::int32_t x1, y1, x2, y2;
        int pen_pixels;
        int brush_pixels;
    };
    std::vector<Case> const cases {
        { "ordered", 10, 10, 20, 20, 36, 64 },
        { "both swapped", 20, 20, 10, 10, 36, 64 },
        { "x swapped", 20, 10, 10, 20, 36, 64 },
        { "2 x 2", 10, 10, 12, 12, 4, 0 },
        { "1 wide", 10, 10, 11, 20, 10, 0 },
        { "1 high", 10, 10, 14, 11, 4, 0 },
        { "3 x 3", 10, 10, 13, 13, 8, 1 },
        { "zero width", 10, 10, 10, 20, 0, 0 },
        { "zero height", 10, 10, 20, 10, 0, 0 },
        { "1 x 1 draws nothing", 10, 10, 11, 11, 0, 0 },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        PixelBuffer buffer(32, 32, sentinel);
        Canvas canvas(buffer.view());
        canvas.set_pen_color(pen);
        canvas.set_brush_color(brush);
        IntRect reported = canvas.rectangle(c.x1, c.y1, c.x2, c.y2);
        int pens = 0, brushes = 0, others = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                Pixel p = buffer.pixel(x, y);
                pens += p == pen.to_pixel();
                brushes += p == brush.to_pixel();
                // Catches a pixel that is neither background, pen nor brush, which the other two
                // counts would miss.
                others += p != sentinel && p != pen.to_pixel() && p != brush.to_pixel();
            }
        EXPECT_EQ(pens, c.pen_pixels);
        EXPECT_EQ(brushes, c.brush_pixels);
        EXPECT_EQ(others, 0);
        expect_reported(reported, buffer);
        // The counts alone would accept a shifted box. Checking the smaller x and y for pen ties
        // it to its place and shows that the left and top edges are included; boxes that draw
        // nothing have no such pixel.
        if (c.pen_pixels) {
            std::int32_t left = std::min(c.x1, c.x2), top = std::min(c.y1, c.y2);
            EXPECT_EQ(buffer.pixel(left, top), pen.to_pixel());
        }
    }
}

TEST(CanvasRectangle, OutlineInsideTheBoxAndFill)
{
    PixelBuffer buffer(10, 8, sentinel);
    Canvas canvas(buffer.view());
    canvas.set_pen_color(pen);
    canvas.set_brush_color(brush);
    // Both corners are swapped: the box spans x = 2 to 6 and y = 2 to 5, 5 x 4 pixels, with the
    // outline inside it rather than around it.
    canvas.rectangle(7, 6, 2, 2);
    EXPECT_EQ(test_support::joined(art_of(buffer)), test_support::joined({
                                               "..........",
                                               "..........",
                                               "..PPPPP...",
                                               "..PBBBP...",
                                               "..PBBBP...",
                                               "..PPPPP...",
                                               "..........",
                                               "..........",
                                           }));
}

// The outline belongs to the unclipped box, so an edge that is off the canvas must not reappear at
// the canvas border. In the first case all four edges are outside and only brush shows; in the
// tall band just the right edge, column 3, is visible. The first case's width, 2^32 - 1, overflows
// 32 bits.
TEST(CanvasRectangle, ClipsHugeCoordinates)
{
    constexpr auto min = std::numeric_limits<std::int32_t>::min();
    constexpr auto max = std::numeric_limits<std::int32_t>::max();
    struct Case {
        char const* name;
        std::int32_t x1, y1, x2, y2;
        Art art;
    };
    std::vector<Case> const cases {
        { "covers everything", min, min, max, max, { "BBBBBB", "BBBBBB", "BBBBBB", "BBBBBB", "BBBBBB" } },
        { "wide band", -100000, 1, 100000, 4, { "......", "PPPPPP", "BBBBBB", "PPPPPP", "......" } },
        { "tall band, right edge on the canvas", min, -5, 4, 40, { "BBBP..", "BBBP..", "BBBP..", "BBBP..", "BBBP.." } },
        { "wholly off to the right", 6, 0, max, 5, { "......", "......", "......", "......", "......" } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        PixelBuffer buffer(6, 5, sentinel);
        Canvas canvas(buffer.view());
        canvas.set_pen_color(pen);
        canvas.set_brush_color(brush);
        IntRect reported = canvas.rectangle(c.x1, c.y1, c.x2, c.y2);
        EXPECT_EQ(test_support::joined(art_of(buffer)), test_support::joined(c.art));
        expect_reported(reported, buffer);
    }
}

// A picture whose pixels are numbered, so the art shows which source pixel landed where.
gfx::TBitmap numbered_picture(int width, int height)
{
    std::vector<Pixel> pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels.push_back(Pixel(1 + y * width + x));
    return gfx::TBitmap::from_pixels(width, height, pixels);
}

Art numbered_art(PixelBuffer const& buffer)
{
    std::map<Pixel, char> legend { { sentinel, '.' } };
    // There are 35 names, for pixel values 1 to 35. The largest picture used with them, 7 x 5,
    // needs exactly that many, so a bigger one needs more names here and in the clipped stretch
    // test.
    char const* names = "123456789abcdefghijklmnopqrstuvwxyz";
    for (int i = 0; names[i]; ++i)
        legend[Pixel(i + 1)] = names[i];
    return test_support::to_art(buffer, legend);
}

// Pixels cut off at the left or top must also be skipped in the source: at (-1,-1) the first
// visible pixel is number 5, not 1. At the far right, x + 3 no longer fits in 32 bits and must not
// wrap back onto the canvas.
TEST(CanvasDraw, CopiesTheWholePictureClipped)
{
    struct Case {
        char const* name;
        std::int32_t x, y;
        Art art;
    };
    constexpr auto min = std::numeric_limits<std::int32_t>::min();
    constexpr auto max = std::numeric_limits<std::int32_t>::max();
    std::vector<Case> const cases {
        { "inside", 1, 1, { "......", ".123..", ".456..", "......" } },
        { "over the top-left corner", -1, -1, { "56....", "......", "......", "......" } },
        { "over the bottom-right corner", 4, 3, { "......", "......", "......", "....12" } },
        { "far left", min, 0, { "......", "......", "......", "......" } },
        { "far right", max, max, { "......", "......", "......", "......" } },
    };
    gfx::TBitmap picture = numbered_picture(3, 2);
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        PixelBuffer buffer(6, 4, sentinel);
        Canvas canvas(buffer.view());
        IntRect reported = canvas.draw(c.x, c.y, picture);
        EXPECT_EQ(test_support::joined(numbered_art(buffer)), test_support::joined(c.art));
        expect_reported(reported, buffer);
    }
}

// A default-constructed bitmap has nothing to copy. Stretching it is checked too, over a
// destination that is not empty, so the source size alone has to stop the drawing.
TEST(CanvasDraw, EmptyPictureDrawsNothing)
{
    PixelBuffer buffer(4, 4, sentinel);
    Canvas canvas(buffer.view());
    gfx::TBitmap empty;
    EXPECT_TRUE(canvas.draw(0, 0, empty).is_empty());
    EXPECT_TRUE(canvas.stretch_draw(0, 0, 4, 4, empty).is_empty());
    EXPECT_TRUE(changed_area(buffer).is_empty());
}

// When enlarging, each destination pixel takes the source pixel under its centre: for width 7, k =
// 3 gives 3.5 * 5/7 = 2.5, source 2, shown as '3'. When shrinking, each source pixel goes where
// its centre lands and a later one overwrites an earlier one: for width 3, sources 0 and 1 land at
// 0.3 and 0.9, so column 0 shows '2'.
TEST(CanvasStretch, ScalesARowByNearestPixel)
{
    struct Case {
        char const* name;
        std::int32_t width;
        // Leftmost column covered. A mirrored copy includes x1 and excludes x2: from 100 to 97 it
        // covers 100, 99 and 98, so it starts at 98. Sorting the corners as rectangle does would
        // shift it by one column.
        std::int32_t first_column;
        std::string row;
    };
    std::vector<Case> const cases {
        { "same size", 5, 100, "12345" },
        { "shrink to 2", 2, 100, "35" },
        { "shrink to 3", 3, 100, "235" },
        { "shrink to 4", 4, 100, "1345" }, // source 2 (centre 2.5 * 4/5 = 2) goes to the lower pixel, over source 1
        { "shrink to 1", 1, 100, "5" },
        { "enlarge to 7", 7, 100, "1223445" },
        { "enlarge to 10", 10, 100, "1122334455" },
        { "enlarge to 11", 11, 100, "11223334455" },
        { "mirror 3", -3, 98, "532" },
        { "mirror 5", -5, 96, "54321" },
        { "mirror 7", -7, 94, "5443221" },
    };
    gfx::TBitmap picture = numbered_picture(5, 1);
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        PixelBuffer buffer(120, 3, sentinel);
        Canvas canvas(buffer.view());
        IntRect reported = canvas.stretch_draw(100, 1, 100 + c.width, 2, picture);
        std::string expected(120, '.');
        expected.replace(std::size_t(c.first_column), c.row.size(), c.row);
        EXPECT_EQ(test_support::joined(numbered_art(buffer)), test_support::joined({ std::string(120, '.'), expected, std::string(120, '.') }));
        expect_reported(reported, buffer);
    }
}

// Shrinking differs from the row case: the first source row to land on a destination row stays.
// For height 2, sources 0 to 2 share row 0 and sources 3 and 4 share row 1, giving "14" where the
// horizontal copy gives "35". Enlarging gives the same pattern in both directions, and a mirrored
// copy again includes its starting row, so from 10 to 7 it covers 8 to 10.
TEST(CanvasStretch, ScalesAColumnByNearestPixel)
{
    struct Case {
        char const* name;
        std::int32_t height;
        std::string column; // top to bottom, from the first row covered
        std::int32_t first_row;
    };
    std::vector<Case> const cases {
        { "shrink to 2", 2, "14", 10 },
        { "shrink to 3", 3, "134", 10 },
        { "enlarge to 7", 7, "1223445", 10 },
        { "mirror 3", -3, "431", 8 },
    };
    gfx::TBitmap picture = numbered_picture(1, 5);
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        PixelBuffer buffer(1, 20, sentinel);
        Canvas canvas(buffer.view());
        IntRect reported = canvas.stretch_draw(0, 10, 1, 10 + c.height, picture);
        Art expected(20, ".");
        for (std::size_t i = 0; i < c.column.size(); ++i)
            expected[std::size_t(c.first_row) + i] = std::string(1, c.column[i]);
        EXPECT_EQ(test_support::joined(numbered_art(buffer)), test_support::joined(expected));
        expect_reported(reported, buffer);
    }
}

// Equal x or equal y corners make an empty destination even when the other side has length, so
// neither scaling direction may divide by that zero or fall back to one pixel.
TEST(CanvasStretch, ZeroSizeDrawsNothing)
{
    gfx::TBitmap picture = numbered_picture(3, 3);
    PixelBuffer buffer(8, 8, sentinel);
    Canvas canvas(buffer.view());
    EXPECT_TRUE(canvas.stretch_draw(2, 2, 2, 6, picture).is_empty());
    EXPECT_TRUE(canvas.stretch_draw(2, 2, 6, 2, picture).is_empty());
    EXPECT_TRUE(changed_area(buffer).is_empty());
}

// Drawing the same stretch on a small canvas must give exactly the matching window of
// the same stretch on a canvas large enough to hold it whole.
TEST(CanvasStretch, ClippingKeepsThePixelsOfTheWholeCopy)
{
    struct Case {
        char const* name;
        std::int32_t x1, y1, x2, y2;
    };
    std::vector<Case> const cases {
        { "enlarged, over the top-left", 2, 3, 45, 50 },
        { "shrunk, over the right", 30, 10, 33, 14 },
        { "mirrored enlarged", 50, 4, 7, 41 },
        { "mirrored and upside down", 60, 60, 3, 2 },
        { "mirrored shrunk", 40, 40, 36, 37 },
    };
    gfx::TBitmap picture = numbered_picture(7, 5);
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        PixelBuffer whole(64, 64, sentinel);
        // The 64 x 64 canvas holds each case completely, so this copy is unclipped. It serves as
        // the reference for consistency only; the row and column tests fix which source pixel
        // belongs where.
        Canvas(whole.view()).stretch_draw(c.x1, c.y1, c.x2, c.y2, picture);
        for (auto [ox, oy] : { std::pair { 0, 0 }, { 20, 20 }, { 31, 9 }, { 50, 50 } }) {
            PixelBuffer part(14, 14, sentinel);
            Canvas canvas(part.view());
            // Moving both corners by the same offset keeps the size and direction, and with them
            // the scaling, so only the clipping changes.
            IntRect reported = canvas.stretch_draw(c.x1 - ox, c.y1 - oy, c.x2 - ox, c.y2 - oy, picture);
            Art expected;
            for (int y = 0; y < 14; ++y) {
                std::string line;
                for (int x = 0; x < 14; ++x) {
                    int wx = x + ox, wy = y + oy;
                    Pixel p = wx < 64 && wy < 64 ? whole.pixel(wx, wy) : sentinel;
                    // Values start at 1, so p - 1 indexes the same names that numbered_art uses.
                    // The sentinel is handled first because it would index far past the string.
                    line += p == sentinel ? '.' : "123456789abcdefghijklmnopqrstuvwxyz"[p - 1];
                }
                expected.push_back(line);
            }
            EXPECT_EQ(test_support::joined(numbered_art(part)), test_support::joined(expected)) << "offset " << ox << "," << oy;
            expect_reported(reported, part);
        }
    }
}

TEST(CanvasStretch, HugeDestinationIsComputedOnlyWhereVisible)
{
    // Width 2,000,016 from x = -1,000,000: column c is destination pixel k = c + 1,000,000,
    // whose centre (k + 1/2) * 2 / 2,000,016 passes 1 between k = 1,000,007 and 1,000,008.
    gfx::TBitmap picture = numbered_picture(2, 1);
    PixelBuffer buffer(16, 1, sentinel);
    Canvas canvas(buffer.view());
    canvas.stretch_draw(-1'000'000, 0, 1'000'016, 1, picture);
    EXPECT_EQ(test_support::joined(numbered_art(buffer)), test_support::joined({ "1111111122222222" }));

    PixelBuffer mirrored(16, 1, sentinel);
    // Column 0 is an exact tie: k = 2^31 - 1 puts its centre at (k + 1/2) * 2 / (2^32 - 1) = 1,
    // right on the border between the two source pixels, and the expected row gives it to the
    // lower one.
    Canvas(mirrored.view()).stretch_draw(std::numeric_limits<std::int32_t>::max(), 0, std::numeric_limits<std::int32_t>::min(), 1, picture);
    // Mirrored about x1 = 2^31 - 1 with width 2^32 - 1: column c is destination pixel
    // k = 2^31 - 1 - c of the plain copy, all in its left half (k < 2^31), so all show pixel 1.
    EXPECT_EQ(test_support::joined(numbered_art(mirrored)), test_support::joined({ "1111111111111111" }));
}

TEST(CanvasFill, FillsTheHalfOpenAreaClipped)
{
    PixelBuffer buffer(6, 4, sentinel);
    Canvas canvas(buffer.view());
    // Takes a pixel value directly, so no pen or brush is set. The area clips to x = 0 to 3 and y
    // = 1 to 3, and the report must be that clipped area, 0,1,4,4, not the one passed in.
    IntRect reported = canvas.fill_rect({ -3, 1, 4, 99 }, pen.to_pixel());
    EXPECT_EQ(test_support::joined(art_of(buffer)), test_support::joined({ "......", "PPPP..", "PPPP..", "PPPP.." }));
    expect_reported(reported, buffer);
}

}
