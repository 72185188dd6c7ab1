// The window canvas's buffers against a fake server that reads every put as late as a real
// one may: the window must only ever show what one canvas held when a frame was sent, and
// no pixel may change before the server has read it.
#include <gtest/gtest.h>

#include <x11/BufferedSurface.h>

#include <animation/CanvasSurface.h>

#include <cstdint>
#include <deque>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int width = 24;
constexpr int height = 16;
constexpr gfx::Color background = gfx::Color::rgb(212, 208, 200);
constexpr gfx::Pixel garbage = gfx::make_pixel(1, 2, 3); // what new buffers hold before the erase

// Counts unequal pixels over the size of `a`, so `b` must be at least as large.
long differing(gfx::PixelView a, gfx::PixelView b)
{
    long count = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            count += a.row(y)[x] != b.row(y)[x];
    return count;
}

// A view only points at pixels that later drawing changes, so a snapshot has to copy them one by
// one.
gfx::PixelBuffer copy_of(gfx::PixelView view)
{
    gfx::PixelBuffer copy(view.width, view.height);
    for (int y = 0; y < view.height; ++y)
        for (int x = 0; x < view.width; ++x)
            copy.view().row(y)[x] = view.row(y)[x];
    return copy;
}

// A surface whose buffers are plain memory that the test can inspect. They start out filled with
// `garbage`, so a buffer the surface failed to erase to the background would show up in the
// comparisons.
class OwnBuffers final : public x11::BufferedSurface {
public:
    OwnBuffers(x11::FrameSink& sink, int count)
        : BufferedSurface(sink)
    {
        for (int i = 0; i < count; ++i)
            m_pixels.emplace_back(width, height, garbage);
        std::vector<gfx::PixelView> views;
        // The views are taken only once the vector has stopped growing, so no reallocation happens
        // while a view exists.
        for (auto& pixels : m_pixels)
            views.push_back(pixels.view());
        set_buffers(views, background);
    }

    gfx::PixelView buffer(int index) { return m_pixels[std::size_t(index)].view(); }

private:
    std::vector<gfx::PixelBuffer> m_pixels;
};

// Reads the puts of a buffer only when the surface waits for it, or when the test lets it
// catch up. Each read checks that the buffer still holds what it held when the put was
// queued, and that the window then shows exactly what the reference canvas held at that time.
class LateServer final : public x11::FrameSink {
public:
    explicit LateServer(gfx::PixelBuffer& reference)
        : m_reference(reference)
    {
    }

    // The surface needs its sink when it is constructed, so the server comes first and learns of
    // the surface afterwards. This must happen before the first put, which reads the surface's
    // buffer.
    void attach(OwnBuffers& surface) { m_surface = &surface; }

    void put(int index, gfx::IntRect const& area) override
    {
        // Both copies are taken when the put is queued. The reference canvas must therefore
        // already hold the frame's drawing when the surface ends the frame.
        m_queue.push_back({ index, area, copy_of(m_surface->buffer(index)), copy_of(m_reference.view()) });
        ++m_puts;
    }

    void wait_until_read(int index) override
    {
        m_waits.push_back(index);
        // Puts are read in the order they were queued, so waiting for a buffer also reads the puts
        // ahead of its last one. With 0, 1, 0, 1 queued, waiting for 0 reads three and leaves one.
        // If the buffer has no put queued, nothing is read, but the wait is still recorded.
        std::size_t through = 0;
        for (std::size_t i = 0; i < m_queue.size(); ++i)
            if (m_queue[i].index == index)
                through = i + 1;
        read(through);
    }

    void catch_up() { read(m_queue.size()); }

    // The server erases an exposed area itself.
    void expose(gfx::IntRect const& area)
    {
        // Pending puts are read first; otherwise they would later land on top of the erased area.
        catch_up();
        gfx::Canvas(m_window.view()).fill_rect(area, background.to_pixel());
    }

    gfx::PixelView window() { return m_window.view(); }
    std::vector<int> const& waits() const { return m_waits; }
    int puts() const { return m_puts; }
    long overwritten_before_read() const { return m_overwritten; }
    long wrong_window_pixels() const { return m_wrong; }

private:
    struct Put {
        int index;
        gfx::IntRect area;
        gfx::PixelBuffer buffer_then;
        gfx::PixelBuffer reference_then;
    };

    void read(std::size_t count)
    {
        for (; count > 0; --count) {
            Put& put = m_queue.front();
            // The pixels come from the live buffer and not from the copy, as they would with a
            // server sharing the memory. Drawing into the buffer too early therefore both counts
            // as overwritten and reaches the window.
            gfx::PixelView now = m_surface->buffer(put.index);
            for (int y = put.area.top; y < put.area.bottom; ++y)
                for (int x = put.area.left; x < put.area.right; ++x) {
                    m_overwritten += now.row(y)[x] != put.buffer_then.pixel(x, y);
                    m_window.view().row(y)[x] = now.row(y)[x];
                }
            // The whole window is compared although only the put's area was copied, so an area too
            // small for what changed is counted too.
            m_wrong += differing(m_window.view(), put.reference_then.view());
            m_queue.pop_front();
        }
    }

    gfx::PixelBuffer& m_reference;
    OwnBuffers* m_surface { nullptr };
    gfx::PixelBuffer m_window { width, height, background.to_pixel() };
    std::deque<Put> m_queue;
    std::vector<int> m_waits;
    int m_puts { 0 };
    long m_overwritten { 0 };
    long m_wrong { 0 };
};

// A surface with a late server, and one plain canvas drawn the same way beside it.
struct Bench {
    explicit Bench(int buffers)
        : server(reference)
        , surface(server, buffers)
    {
        server.attach(surface);
    }

    template<typename Call>
    void both(Call&& call)
    {
        // The callable runs twice, once for each surface, so it must draw the same thing both
        // times. Random values are picked before the call, not inside it.
        call(static_cast<animation::DrawingSurface&>(surface));
        call(static_cast<animation::DrawingSurface&>(reference_surface));
    }

    void expose(gfx::IntRect const& area)
    {
        // An exposure changes three things that must stay alike: the window, the surface's own
        // pixels and the reference canvas.
        server.expose(area);
        surface.erase(area, background);
        reference_canvas.fill_rect(area, background.to_pixel());
    }

    gfx::PixelBuffer reference { width, height, background.to_pixel() };
    gfx::Canvas reference_canvas { reference.view() };
    animation::CanvasSurface reference_surface { reference_canvas };
    LateServer server;
    OwnBuffers surface;
};

gfx::TBitmap picture(int w, int h, std::uint32_t seed)
{
    std::vector<gfx::Pixel> pixels;
    // The channels wrap at 256 and step by different amounts: seed 1 starts with (37, 0, 1), then
    // (48, 29, 2). Neighbouring pixels differ, so a shifted or mirrored picture shows in the
    // comparison.
    for (int i = 0; i < w * h; ++i)
        pixels.push_back(gfx::make_pixel(std::uint8_t(seed * 37 + i * 11), std::uint8_t(i * 29), std::uint8_t(seed + i)));
    return gfx::TBitmap::from_pixels(w, h, std::move(pixels));
}

TEST(BufferedSurface, WaitsOnlyForTheBufferItIsAboutToDrawInto)
{
    struct Case {
        char const* name;
        int buffers;
        std::vector<int> waits;
    };
    // With two buffers the second frame goes into the other one; only the third draws where
    // the first was sent from.
    Case const cases[] = { { "one buffer", 1, { 0, 0 } }, { "two buffers", 2, { 0 } } };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Bench bench(c.buffers);
        for (int frame = 0; frame < 3; ++frame) {
            bench.both([&](animation::DrawingSurface& s) {
                s.set_pen_color(gfx::Color::rgb(0, 0, 0));
                s.set_brush_color(gfx::Color::rgb(0, 0, 0));
                s.rectangle(0, 0, width, height);
                s.set_pen_color(gfx::Color::rgb(255, 0, 0));
                // The line moves one column each frame, so drawing over a buffer that is still
                // unread changes pixels the server can notice.
                s.move_to(frame, 1);
                s.line_to(frame + 10, 12);
            });
            bench.surface.end_frame();
        }
        // Checked before the final catch-up, with reads happening only through waits so far. With
        // one buffer, frames 1 and 2 each wait for the frame before; with two, only frame 2
        // returns to buffer 0.
        EXPECT_EQ(bench.server.waits(), c.waits);
        EXPECT_EQ(bench.server.puts(), 3);
        bench.server.catch_up();
        EXPECT_EQ(differing(bench.server.window(), bench.reference.view()), 0);
        EXPECT_EQ(bench.server.overwritten_before_read(), 0);
        EXPECT_EQ(bench.server.wrong_window_pixels(), 0);
    }
}

// Random frames of clears that cover all or part of the buffer, rectangles, lines, pictures,
// exposures and reads, with the server catching up at random points.
TEST(BufferedSurface, WindowOnlyShowsWhatOneCanvasHeldAtEachFrameEnd)
{
    gfx::TBitmap const pictures[] = { picture(5, 4, 1), picture(3, 7, 2), picture(1, 1, 3) };
    gfx::Color const colours[] = { gfx::Color::rgb(0, 0, 0), gfx::Color::rgb(255, 0, 0), gfx::Color::rgb(0, 128, 0),
        gfx::Color::rgb(116, 113, 110) };
    for (int buffers : { 1, 2 }) {
        for (std::uint32_t seed = 1; seed <= 300; ++seed) {
            SCOPED_TRACE(std::to_string(buffers) + " buffers, seed " + std::to_string(seed));
            std::mt19937 random(seed);
            // Both ends are included. The generator's sequence is fixed by the standard and the
            // modulo adds nothing platform-dependent, so the seed in a failure message replays the
            // same steps.
            auto pick = [&](int low, int high) { return low + int(random() % std::uint32_t(high - low + 1)); };
            // Reaches four pixels past each edge, so clipping is exercised on all sides.
            auto coordinate = [&](int size) { return pick(-4, size + 4); };
            Bench bench(buffers);
            long image_mismatches = 0;
            for (int step = 0; step < 80; ++step) {
                switch (pick(0, 11)) {
                case 0: { // a frame's clear, over all of the buffer or only part of it
                    // Widths run from 18 to 26 and heights from 12 to 18. The clear covers the
                    // whole 24 x 16 buffer only from 24 and 16 up; anything smaller leaves older
                    // pixels that must still be right after a change of buffer.
                    int w = pick(width - 6, width + 2), h = pick(height - 4, height + 2);
                    bench.both([&](animation::DrawingSurface& s) {
                        s.set_pen_color(colours[0]);
                        s.set_brush_color(colours[0]);
                        s.rectangle(0, 0, w, h);
                    });
                    break;
                }
                case 1: {
                    int x1 = coordinate(width), y1 = coordinate(height), x2 = coordinate(width), y2 = coordinate(height);
                    bench.both([&](animation::DrawingSurface& s) { s.rectangle(x1, y1, x2, y2); });
                    break;
                }
                case 2: {
                    int x = coordinate(width), y = coordinate(height);
                    bench.both([&](animation::DrawingSurface& s) { s.move_to(x, y); });
                    // Continues into the line, which then starts at the new position. Entered on
                    // its own, the next case draws from wherever the pen was left, so that
                    // position has to survive a frame end.
                    [[fallthrough]];
                }
                case 3: {
                    int x = coordinate(width), y = coordinate(height);
                    bench.both([&](animation::DrawingSurface& s) { s.line_to(x, y); });
                    break;
                }
                case 4: {
                    gfx::TBitmap const& p = pictures[pick(0, 2)];
                    int x = coordinate(width), y = coordinate(height);
                    bench.both([&](animation::DrawingSurface& s) { s.draw(x, y, p); });
                    break;
                }
                case 5: { // mirrored when x1 > x2 or y1 > y2
                    gfx::TBitmap const& p = pictures[pick(0, 2)];
                    int x1 = coordinate(width), y1 = coordinate(height), x2 = coordinate(width), y2 = coordinate(height);
                    bench.both([&](animation::DrawingSurface& s) { s.stretch_draw(x1, y1, x2, y2, p); });
                    break;
                }
                case 6: {
                    gfx::Color pen = colours[pick(0, 3)], brush = colours[pick(0, 3)];
                    bench.both([&](animation::DrawingSurface& s) {
                        s.set_pen_color(pen);
                        s.set_brush_color(brush);
                    });
                    break;
                }
                case 7:
                case 8:
                    // May come twice with no drawing between, so ending an unchanged frame is
                    // covered as well.
                    bench.surface.end_frame();
                    break;
                case 9:
                    bench.server.catch_up();
                    break;
                case 10: {
                    int left = pick(0, width - 1), top = pick(0, height - 1);
                    // Right and bottom are at least one past left and top, so the area is never
                    // empty and stays inside the window.
                    bench.expose({ left, top, pick(left + 1, width), pick(top + 1, height) });
                    break;
                }
                case 11:
                    // Taken in the middle of a frame, too, and summed so that a seed reports once
                    // after its steps.
                    image_mismatches += differing(bench.surface.image(), bench.reference.view());
                    break;
                }
            }
            EXPECT_EQ(image_mismatches, 0) << "the surface's image differed from the canvas's";
            // Sends whatever was drawn since the last frame end; without it the window could
            // rightly lag behind the reference.
            bench.surface.end_frame();
            bench.server.catch_up();
            ASSERT_EQ(bench.server.overwritten_before_read(), 0) << "pixels changed before the server read them";
            ASSERT_EQ(bench.server.wrong_window_pixels(), 0) << "the window showed what no canvas held at a frame end";
            ASSERT_EQ(differing(bench.server.window(), bench.reference.view()), 0);
            ASSERT_EQ(differing(bench.surface.image(), bench.reference.view()), 0);
        }
    }
}

}
