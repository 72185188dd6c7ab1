// A canvas that skips pixels it knows already hold a fill's colour must draw exactly what a
// canvas that fills every pixel draws, call by call, and report the same changed areas; one
// that also holds back clears, whenever it is flushed.

#include <graphics/Canvas.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using gfx::Canvas;
using gfx::Color;
using gfx::IntRect;
using gfx::Pixel;
using gfx::PixelBuffer;

constexpr Pixel sentinel = 0x00FF00FF;
// Few colours, so that fills often meet pixels already in their colour.
constexpr Color colors[] = { Color::rgb(0, 0, 0), Color::rgb(116, 113, 110), Color::rgb(128, 128, 128) };

std::string first_difference(PixelBuffer const& a, PixelBuffer const& b)
{
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                return "(" + std::to_string(x) + ", " + std::to_string(y) + "): " + std::to_string(a.pixel(x, y)) + " instead of "
                    + std::to_string(b.pixel(x, y));
    return {};
}

gfx::TBitmap random_picture(std::mt19937& random, int width, int height)
{
    std::vector<Pixel> pixels(std::size_t(width) * std::size_t(height));
    for (auto& p : pixels)
        p = random() & 0xFFFFFF;
    return gfx::TBitmap::from_pixels(width, height, pixels);
}

std::string describe(IntRect r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," + std::to_string(r.bottom);
}

// Random calls of every kind, starting with a whole-canvas fill and with one in `clear_every`
// on average after it.
void check_random_calls(int width, int height, unsigned seed, int clear_every, int steps)
{
    std::mt19937 random(seed);
    auto between = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    auto coordinate = [&](int size) {
        switch (between(0, 9)) {
        case 0:
            return between(std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max());
        case 1:
            return between(-100000, 100000);
        default:
            return between(-3, size + 3);
        }
    };
    std::vector<gfx::TBitmap> const pictures { gfx::TBitmap(), random_picture(random, 1, 1), random_picture(random, 3, 2),
        random_picture(random, width, height), random_picture(random, width + 5, 3), random_picture(random, 7, height + 9) };

    PixelBuffer skipping_pixels(width, height, sentinel), held_pixels(width, height, sentinel), plain_pixels(width, height, sentinel);
    Canvas skipping(skipping_pixels.view(), Canvas::FillMode::SkipKnown), held(held_pixels.view(), Canvas::FillMode::HoldBackClears);
    Canvas plain(plain_pixels.view(), Canvas::FillMode::Plain);
    Canvas* const canvases[] = { &skipping, &held, &plain };
    IntRect last_fill;
    for (int step = 0; step < steps; ++step) {
        std::string call;
        auto each = [&](auto const& draw) {
            IntRect a = draw(skipping), b = draw(held), c = draw(plain);
            EXPECT_EQ(describe(a), describe(c)) << call;
            EXPECT_EQ(describe(b), describe(c)) << call;
        };
        Color pen = colors[between(0, 2)], brush = between(0, 2) ? pen : colors[between(0, 2)];
        for (Canvas* canvas : canvases) {
            canvas->set_pen_color(pen);
            canvas->set_brush_color(brush);
        }
        int kind = step == 0 || between(0, clear_every - 1) == 0 ? 0 : between(1, 7);
        switch (kind) {
        case 0: {
            // Clears, as the frames do, or a fill of the whole canvas with any colour.
            bool as_rectangle = between(0, 1);
            call = as_rectangle ? "clear" : "whole fill";
            each([&](Canvas& c) {
                return as_rectangle ? c.rectangle(0, 0, width, height) : c.fill_rect({ 0, 0, width, height }, brush.to_pixel());
            });
            break;
        }
        case 1:
        case 2: {
            std::int32_t x1 = coordinate(width), y1 = coordinate(height), x2 = coordinate(width), y2 = coordinate(height);
            call = "rectangle " + describe({ x1, y1, x2, y2 });
            each([&](Canvas& c) { return c.rectangle(x1, y1, x2, y2); });
            last_fill = { std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2) };
            break;
        }
        case 3: {
            IntRect r { coordinate(width), coordinate(height), coordinate(width), coordinate(height) };
            call = "fill " + describe(r);
            each([&](Canvas& c) { return c.fill_rect(r, brush.to_pixel()); });
            break;
        }
        case 4: {
            std::int32_t x0 = coordinate(width), y0 = coordinate(height), x1 = coordinate(width), y1 = coordinate(height);
            call = "line " + describe({ x0, y0, x1, y1 });
            for (Canvas* canvas : canvases)
                canvas->move_to(x0, y0);
            each([&](Canvas& c) { return c.line_to(x1, y1); });
            break;
        }
        case 5: {
            auto const& picture = pictures[std::size_t(between(0, int(pictures.size()) - 1))];
            std::int32_t x = coordinate(width), y = coordinate(height);
            call = "draw " + std::to_string(x) + "," + std::to_string(y);
            each([&](Canvas& c) { return c.draw(x, y, picture); });
            break;
        }
        default: {
            // Any signs and sizes, now and then exactly over the last rectangle, as the grey
            // box of an approach frame lies under its picture.
            auto const& picture = pictures[std::size_t(between(0, int(pictures.size()) - 1))];
            IntRect r { coordinate(width), coordinate(height), coordinate(width), coordinate(height) };
            if (between(0, 2) == 0)
                r = between(0, 1) ? last_fill : IntRect { last_fill.right, last_fill.top, last_fill.left, last_fill.bottom };
            call = "stretch " + describe(r);
            each([&](Canvas& c) { return c.stretch_draw(r.left, r.top, r.right, r.bottom, picture); });
            break;
        }
        }
        ASSERT_EQ(first_difference(skipping_pixels, plain_pixels), "") << "step " << step << ", " << call;
        // A held-back clear is right only once flushed: now and then, so that several calls
        // meet what is held back.
        if (between(0, 5) == 0) {
            held.flush();
            ASSERT_EQ(first_difference(held_pixels, plain_pixels), "") << "held back, flushed after step " << step << ", " << call;
        }
    }
    held.flush();
    EXPECT_EQ(first_difference(held_pixels, plain_pixels), "") << "held back, flushed at the end";
}

TEST(CanvasShortcuts, RandomCallsDrawAsPlainFillsDo)
{
    struct Case {
        char const* name;
        int width, height;
        int clear_every;
        int steps;
    };
    std::vector<Case> const cases {
        { "1 x 1", 1, 1, 4, 400 },
        { "7 x 5, frequent clears", 7, 5, 6, 400 },
        { "33 x 17", 33, 17, 25, 400 },
        { "64 x 48, rare clears", 64, 48, 300, 1000 },
        { "130 x 9", 130, 9, 40, 400 },
        // Lines and fills across the columns the canvas keeps track of apart.
        { "200 x 40", 200, 40, 30, 400 },
    };
    for (auto const& c : cases) {
        for (unsigned seed = 1; seed <= 30; ++seed) {
            SCOPED_TRACE(std::string(c.name) + ", seed " + std::to_string(seed));
            check_random_calls(c.width, c.height, seed, c.clear_every, c.steps);
            if (HasFatalFailure())
                return;
        }
    }
}

// More scattered pictures and fills than the canvas keeps apart, then a held-back clear cut
// into more pieces than it keeps: each is given up on safely.
TEST(CanvasShortcuts, ScatteredCallsAroundAClear)
{
    constexpr int size = 600;
    PixelBuffer skipping_pixels(size, size, sentinel), held_pixels(size, size, sentinel), plain_pixels(size, size, sentinel);
    Canvas skipping(skipping_pixels.view(), Canvas::FillMode::SkipKnown), held(held_pixels.view(), Canvas::FillMode::HoldBackClears);
    Canvas plain(plain_pixels.view(), Canvas::FillMode::Plain);
    gfx::TBitmap const dot = gfx::TBitmap::from_pixels(1, 1, { 0x123456 });
    std::mt19937 random(5);
    auto dots = [&](int count) {
        for (int i = 0; i < count; ++i) {
            std::int32_t x = std::int32_t(random() % size), y = std::int32_t(random() % size);
            for (Canvas* c : { &skipping, &held, &plain })
                c->draw(x, y, dot);
        }
    };
    auto boxes = [&](int count) {
        for (int i = 0; i < count; ++i) {
            std::int32_t x = std::int32_t(random() % size), y = std::int32_t(random() % size);
            for (Canvas* c : { &skipping, &held, &plain })
                c->fill_rect({ x, y, x + 3, y + 2 }, 0x654321);
        }
    };
    auto clear = [&] {
        for (Canvas* c : { &skipping, &held, &plain })
            c->fill_rect({ 0, 0, size, size }, 0);
    };
    clear();
    boxes(100);
    clear();
    held.flush();
    EXPECT_EQ(first_difference(skipping_pixels, plain_pixels), "");
    EXPECT_EQ(first_difference(held_pixels, plain_pixels), "");
    dots(200);
    clear();
    dots(400);
    held.flush();
    EXPECT_EQ(first_difference(skipping_pixels, plain_pixels), "");
    EXPECT_EQ(first_difference(held_pixels, plain_pixels), "");
    clear();
    held.flush();
    EXPECT_EQ(first_difference(skipping_pixels, plain_pixels), "");
    EXPECT_EQ(first_difference(held_pixels, plain_pixels), "");
}

// New pixels are unknown to the canvas: what it knew of the old ones, say that they all hold
// the clear's colour, must not spare the next clear any of them.
TEST(CanvasShortcuts, ARetargetedCanvasForgetsWhatItKnew)
{
    struct Case {
        char const* name;
        Canvas::FillMode mode;
    };
    Case const cases[] {
        { "skipping", Canvas::FillMode::SkipKnown },
        { "holding back", Canvas::FillMode::HoldBackClears },
        { "plain", Canvas::FillMode::Plain },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        PixelBuffer before(9, 6, sentinel), after(9, 6, sentinel);
        Canvas canvas(before.view(), c.mode);
        canvas.fill_rect({ 0, 0, 9, 6 }, 0);
        canvas.fill_rect({ 2, 1, 5, 4 }, 0x808080);
        canvas.flush();
        canvas.retarget(after.view());
        canvas.fill_rect({ 0, 0, 9, 6 }, 0);
        canvas.fill_rect({ 2, 1, 5, 4 }, 0x808080);
        canvas.flush();
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 9; ++x) {
                Pixel expected = x >= 2 && x < 5 && y >= 1 && y < 4 ? 0x808080 : 0;
                ASSERT_EQ(before.pixel(x, y), expected) << "old pixels, " << x << "," << y;
                ASSERT_EQ(after.pixel(x, y), expected) << "new pixels, " << x << "," << y;
            }
    }
}

// What the shortcuts rest on, by itself: after a clear, a fill in the clear's colour over
// pixels drawn since must still paint them.
TEST(CanvasShortcuts, FillInTheClearColourRepaintsWhatWasDrawnSince)
{
    PixelBuffer buffer(8, 4, sentinel);
    Canvas canvas(buffer.view());
    canvas.fill_rect({ 0, 0, 8, 4 }, 0);
    canvas.set_pen_color(Color::rgb(1, 2, 3));
    canvas.move_to(0, 1);
    canvas.line_to(8, 1);
    canvas.draw(5, 2, gfx::TBitmap::from_pixels(2, 1, { 7, 7 }));
    canvas.fill_rect({ 0, 0, 8, 4 }, 0);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(buffer.pixel(x, y), 0u) << x << "," << y;
}

}
