// The window canvas's buffers against a fake server that reads every put as late as a real
// one may: the window must only ever show what one canvas held when a frame was sent, and
// no pixel may change before the server has read it.
#include <gtest/gtest.h>

#include <ui/BufferedSurface.h>

#include <animation/CanvasSurface.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <random>
#include <span>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

constexpr int width = 24;
constexpr int height = 16;
constexpr gfx::Color background = gfx::Color::rgb(212, 208, 200);
constexpr gfx::Pixel garbage = gfx::make_pixel(1, 2, 3); // what new buffers hold before the erase

long differing(gfx::PixelView a, gfx::PixelView b)
{
    long count = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            count += a.row(y)[x] != b.row(y)[x];
    return count;
}

gfx::PixelBuffer copy_of(gfx::PixelView view)
{
    gfx::PixelBuffer copy(view.width, view.height);
    for (int y = 0; y < view.height; ++y)
        for (int x = 0; x < view.width; ++x)
            copy.view().row(y)[x] = view.row(y)[x];
    return copy;
}

class OwnBuffers final : public ui::BufferedSurface {
public:
    OwnBuffers(ui::FrameSink& sink, int count)
        : BufferedSurface(sink)
    {
        for (int i = 0; i < count; ++i)
            m_pixels.emplace_back(width, height, garbage);
        std::vector<gfx::PixelView> views;
        for (auto& pixels : m_pixels)
            views.push_back(pixels.view());
        set_buffers(views, background);
    }

    gfx::PixelView buffer(int index) { return m_pixels[std::size_t(index)].view(); }

private:
    std::vector<gfx::PixelBuffer> m_pixels;
};

// What the server does with pictures the surface asks it to hold.
enum class Pictures { None, Held, Refused };

// Reads the puts of a buffer only when the surface waits for it, or when the test lets it
// catch up; asked without waiting, it has read nothing more. Or, as a plain put does, reads
// each put as it is queued; the surface may then draw in its one buffer. Each read checks that the
// buffer still holds what it held when the put was queued, and that the window then shows
// exactly what the reference canvas held at that time. It may hold a picture and copy from
// it, in turn with the puts, as a pixmap on a server. It may say that it shows the bounds of
// each put (as the page does), and then shows them.
class LateServer final : public ui::FrameSink {
public:
    LateServer(gfx::PixelBuffer& reference, bool reads_at_put, Pictures pictures = Pictures::None, bool shows_bounds = false)
        : m_reference(reference)
        , m_reads_at_put(reads_at_put)
        , m_pictures(pictures)
        , m_shows_bounds(shows_bounds)
    {
    }

    void attach(OwnBuffers& surface) { m_surface = &surface; }

    void put(int index, std::span<gfx::IntRect const> areas) override
    {
        m_sent_elsewhere += std::this_thread::get_id() != m_program_thread;
        std::vector<gfx::IntRect> shown(areas.begin(), areas.end());
        if (m_shows_bounds && !shown.empty()) {
            gfx::IntRect bounds;
            for (gfx::IntRect const& area : areas)
                bounds = gfx::unite(bounds, area);
            shown = { bounds };
        }
        m_queue.push_back({ index, std::move(shown), copy_of(m_surface->buffer(index)), copy_of(m_reference.view()),
            std::exchange(m_copies, {}) });
        m_sent.push_back({ areas.begin(), areas.end() });
        m_sent_from.push_back(index);
        if (m_reads_at_put)
            catch_up();
    }

    bool reads_at_put() const override { return m_reads_at_put; }
    bool shows_bounds() const override { return m_shows_bounds; }
    bool allows_sending_thread() const override { return true; }

    bool holds_picture() const override { return m_pictures != Pictures::None; }
    bool hold_picture(gfx::PixelView pixels) override
    {
        ++m_holds;
        if (m_pictures == Pictures::Refused)
            return false;
        m_held = copy_of(pixels);
        return true;
    }
    void copy_picture(gfx::IntRect const& area, int from_x, int from_y) override
    {
        EXPECT_TRUE(m_held) << "a copy from a picture the server does not hold";
        if (m_held)
            m_copies.push_back({ area, from_x, from_y, copy_of(m_held->view()) });
    }

    bool has_read(int index) override
    {
        return std::none_of(m_queue.begin(), m_queue.end(), [&](Put const& put) { return put.index == index; });
    }

    void wait_until_read(int index) override
    {
        m_waits.push_back(index);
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
        catch_up();
        gfx::Canvas(m_window.view()).fill_rect(area, background.to_pixel());
    }

    gfx::PixelView window() { return m_window.view(); }
    std::vector<int> const& waits() const { return m_waits; }
    // The areas of each put, in order.
    std::vector<std::vector<gfx::IntRect>> const& sent() const { return m_sent; }
    std::vector<int> const& sent_from() const { return m_sent_from; }
    long overwritten_before_read() const { return m_overwritten; }
    long wrong_window_pixels() const { return m_wrong; }
    long sent_twice() const { return m_sent_twice; }
    // Puts made on a thread other than the one that made the server.
    long sent_elsewhere() const { return m_sent_elsewhere; }
    // How often the surface asked the server to hold a picture.
    long holds() const { return m_holds; }

private:
    struct Copy {
        gfx::IntRect area;
        int from_x;
        int from_y;
        gfx::PixelBuffer picture;
    };
    struct Put {
        int index;
        std::vector<gfx::IntRect> areas;
        gfx::PixelBuffer buffer_then;
        gfx::PixelBuffer reference_then;
        std::vector<Copy> copies; // queued before the put
    };

    void read(std::size_t count)
    {
        for (; count > 0; --count) {
            Put& put = m_queue.front();
            for (Copy const& copy : put.copies) {
                ASSERT_TRUE(contains(gfx::IntRect { 0, 0, width, height }, copy.area));
                ASSERT_TRUE(contains(gfx::IntRect { 0, 0, copy.picture.width(), copy.picture.height() },
                    gfx::IntRect { copy.from_x, copy.from_y, copy.from_x + copy.area.width(), copy.from_y + copy.area.height() }));
                for (int y = copy.area.top; y < copy.area.bottom; ++y)
                    for (int x = copy.area.left; x < copy.area.right; ++x)
                        m_window.view().row(y)[x] = copy.picture.pixel(copy.from_x + x - copy.area.left, copy.from_y + y - copy.area.top);
            }
            gfx::PixelView now = m_surface->buffer(put.index);
            gfx::PixelBuffer times_sent(width, height, 0);
            for (gfx::IntRect const& area : put.areas)
                for (int y = area.top; y < area.bottom; ++y)
                    for (int x = area.left; x < area.right; ++x) {
                        m_overwritten += now.row(y)[x] != put.buffer_then.pixel(x, y);
                        m_window.view().row(y)[x] = now.row(y)[x];
                        m_sent_twice += times_sent.view().row(y)[x]++ == 1;
                    }
            m_wrong += differing(m_window.view(), put.reference_then.view());
            m_queue.pop_front();
        }
    }

    gfx::PixelBuffer& m_reference;
    bool m_reads_at_put;
    Pictures m_pictures;
    bool m_shows_bounds;
    std::optional<gfx::PixelBuffer> m_held;
    std::vector<Copy> m_copies; // for the next put
    long m_holds { 0 };
    OwnBuffers* m_surface { nullptr };
    gfx::PixelBuffer m_window { width, height, background.to_pixel() };
    std::deque<Put> m_queue;
    std::vector<int> m_waits;
    std::vector<std::vector<gfx::IntRect>> m_sent;
    std::vector<int> m_sent_from;
    long m_overwritten { 0 };
    long m_wrong { 0 };
    long m_sent_twice { 0 };
    long m_sent_elsewhere { 0 };
    std::thread::id m_program_thread { std::this_thread::get_id() };
};

// A surface with a late server, and one plain canvas drawn the same way beside it.
struct Bench {
    explicit Bench(int buffers, bool reads_at_put = false, Pictures pictures = Pictures::None, bool shows_bounds = false)
        : server(reference, reads_at_put, pictures, shows_bounds)
        , surface(server, buffers)
    {
        server.attach(surface);
    }

    template<typename Call>
    void both(Call&& call)
    {
        call(static_cast<animation::DrawingSurface&>(surface));
        call(static_cast<animation::DrawingSurface&>(reference_surface));
    }

    void expose(gfx::IntRect const& area)
    {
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
    for (int i = 0; i < w * h; ++i)
        pixels.push_back(gfx::make_pixel(std::uint8_t(seed * 37 + i * 11), std::uint8_t(i * 29), std::uint8_t(seed + i)));
    return gfx::TBitmap::from_pixels(w, h, std::move(pixels));
}

TEST(BufferedSurface, DrawsIntoTheOtherBufferRatherThanWaitForTheServer)
{
    struct Case {
        char const* name;
        int buffers;
        bool server_keeps_up; // reads each frame before the next one starts
        std::vector<int> waits;
        std::vector<int> sent_from;
    };
    Case const cases[] = {
        { "one buffer, late server", 1, false, { 0, 0 }, { 0, 0, 0 } },
        // The third frame waits for the first, which has been in the queue the longest.
        { "two buffers, late server", 2, false, { 0 }, { 0, 1, 0 } },
        { "two buffers, server keeps up", 2, true, {}, { 0, 0, 0 } },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Bench bench(c.buffers);
        for (int frame = 0; frame < 3; ++frame) {
            bench.both([&](animation::DrawingSurface& s) {
                s.set_pen_color(gfx::Color::rgb(0, 0, 0));
                s.set_brush_color(gfx::Color::rgb(0, 0, 0));
                s.rectangle(0, 0, width, height);
                s.set_pen_color(gfx::Color::rgb(255, 0, 0));
                s.move_to(frame, 1);
                s.line_to(frame + 10, 12);
            });
            bench.surface.end_frame();
            if (c.server_keeps_up)
                bench.server.catch_up();
        }
        EXPECT_EQ(bench.server.waits(), c.waits);
        EXPECT_EQ(bench.server.sent_from(), c.sent_from);
        bench.server.catch_up();
        EXPECT_EQ(differing(bench.server.window(), bench.reference.view()), 0);
        EXPECT_EQ(bench.server.overwritten_before_read(), 0);
        EXPECT_EQ(bench.server.wrong_window_pixels(), 0);
    }
}

// A frame sends what the canvas wrote, and a held-back clear writes only where the frame's
// drawing does not cover what it owes: the pixels the frame changed; to a sink that shows the
// bounds of a put, their bounds.
TEST(BufferedSurface, FrameSendsOnlyWhatItChanged)
{
    struct Case {
        char const* name;
        int buffers;
        bool reads_at_put;
        bool shows_bounds;
        std::vector<gfx::IntRect> second; // what the second frame sends
    };
    Case const cases[] = {
        { "two buffers", 2, false, false, { { 2, 2, 6, 5 }, { 10, 8, 13, 12 } } }, // the old box cleared, the new one drawn
        { "two buffers, bounds shown", 2, false, true, { { 2, 2, 13, 12 } } },
        { "drawn in the buffer, bounds shown", 1, true, true, { { 2, 2, 13, 12 } } },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Bench bench(c.buffers, c.reads_at_put, Pictures::None, c.shows_bounds);
        auto frame = [&](gfx::IntRect const& box) {
            bench.both([&](animation::DrawingSurface& s) {
                s.set_pen_color(gfx::Color::rgb(0, 0, 0));
                s.set_brush_color(gfx::Color::rgb(0, 0, 0));
                s.rectangle(0, 0, width, height);
                s.set_pen_color(gfx::Color::rgb(255, 0, 0));
                s.set_brush_color(gfx::Color::rgb(0, 0, 255));
                s.rectangle(box.left, box.top, box.right, box.bottom);
            });
            bench.surface.end_frame();
        };
        frame({ 2, 2, 6, 5 });
        frame({ 10, 8, 13, 12 });
        frame({ 10, 8, 13, 12 });
        std::vector<std::vector<gfx::IntRect>> const expected {
            { { 0, 0, width, height } }, // black over the background
            c.second,
            // the third frame changed nothing: no put
        };
        EXPECT_EQ(bench.server.sent(), expected);
        bench.server.catch_up();
        EXPECT_EQ(differing(bench.server.window(), bench.reference.view()), 0);
        EXPECT_EQ(bench.server.wrong_window_pixels(), 0);
    }
}

// A picture drawn again unchanged, one pixel further each frame with a line across it, as the
// run's statue is: the server holds it once, and each frame copies it and puts only the rest.
TEST(BufferedSurface, PictureDrawnAgainIsCopiedByAServerThatHoldsIt)
{
    gfx::TBitmap const statue = picture(8, 6, 4);
    for (Pictures pictures : { Pictures::Held, Pictures::Refused }) {
        SCOPED_TRACE(pictures == Pictures::Held ? "held" : "refused");
        Bench bench(1, true, pictures);
        long put_pixels = 0;
        for (int frame = 0; frame < 5; ++frame) {
            bench.both([&](animation::DrawingSurface& s) {
                s.set_pen_color(gfx::Color::rgb(0, 0, 0));
                s.set_brush_color(gfx::Color::rgb(0, 0, 0));
                s.rectangle(0, 0, width, height);
                s.draw(10 - frame, 4, statue);
                s.set_pen_color(gfx::Color::rgb(255, 0, 0));
                s.move_to(0, 7);
                s.line_to(width, 7);
            });
            bench.surface.end_frame();
            if (frame > 0)
                for (gfx::IntRect const& area : bench.server.sent().back())
                    put_pixels += std::int64_t(area.width()) * area.height();
        }
        EXPECT_EQ(bench.server.wrong_window_pixels(), 0);
        EXPECT_EQ(differing(bench.server.window(), bench.reference.view()), 0);
        // Each frame after the first puts the column the picture left but for the line's pixel
        // there (the rest of the line is as it was), and where the picture was held, only the
        // line over it; else all of the picture.
        EXPECT_EQ(bench.server.holds(), 1) << (pictures == Pictures::Held ? "held again" : "asked again after a refusal");
        EXPECT_EQ(put_pixels, 4 * (5 + (pictures == Pictures::Held ? 8 : 8 * 6)));
    }
}

// Long enough for the surface's thread to take the frame even on a busy machine: a thread
// that is late is set aside for the next frames.
void short_pause()
{
    auto const until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1);
    while (std::chrono::steady_clock::now() < until) { }
}

// Random frames of clears that cover all or part of the buffer, rectangles, lines, pictures,
// exposures and reads, with the server catching up at random points.
TEST(BufferedSurface, WindowOnlyShowsWhatOneCanvasHeldAtEachFrameEnd)
{
    gfx::TBitmap const pictures[] = { picture(5, 4, 1), picture(3, 7, 2), picture(1, 1, 3) };
    gfx::Color const colours[] = { gfx::Color::rgb(0, 0, 0), gfx::Color::rgb(255, 0, 0), gfx::Color::rgb(0, 128, 0),
        gfx::Color::rgb(116, 113, 110) };
    struct Mode {
        int buffers;
        bool reads_at_put;
        bool during_pause; // frames end as the program's run ends them, sent while it pauses
        Pictures pictures { Pictures::None };
        bool shows_bounds { false };
    };
    Mode const modes[] = { { 1, false, false }, { 2, false, false }, { 1, true, false }, { 2, false, true }, { 1, true, true },
        { 1, true, false, Pictures::Held }, { 1, true, true, Pictures::Held }, { 1, true, false, Pictures::Refused },
        { 1, true, false, Pictures::None, true }, { 2, false, false, Pictures::None, true } };
    for (auto [buffers, reads_at_put, during_pause, held, shows_bounds] : modes) {
        long sent_elsewhere = 0, holds = 0;
        // Fewer with pauses, which take real time.
        std::uint32_t const seeds = during_pause ? 100 : 300;
        for (std::uint32_t seed = 1; seed <= seeds; ++seed) {
            SCOPED_TRACE(std::to_string(buffers) + " buffers" + (reads_at_put ? " read at put" : "") + (during_pause ? " sent during the pause" : "")
                + (held == Pictures::Held ? " pictures held" : held == Pictures::Refused ? " pictures refused" : "")
                + (shows_bounds ? " bounds shown" : "") + ", seed " + std::to_string(seed));
            std::mt19937 random(seed);
            auto pick = [&](int low, int high) { return low + int(random() % std::uint32_t(high - low + 1)); };
            auto coordinate = [&](int size) { return pick(-4, size + 4); };
            Bench bench(buffers, reads_at_put, held, shows_bounds);
            long image_mismatches = 0;
            for (int step = 0; step < 80; ++step) {
                switch (pick(0, 11)) {
                case 0: { // a frame's clear, over all of the buffer or only part of it
                    bool all = pick(0, 1) == 1;
                    int w = all ? width + 2 : width - 5, h = all ? height : height - 3;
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
                    // Now and then a pause too short for the thread to take the frame.
                    if (during_pause && pick(0, 3) == 0)
                        bench.surface.end_frame_during([] { });
                    else if (during_pause)
                        bench.surface.end_frame_during(short_pause);
                    else
                        bench.surface.end_frame();
                    break;
                case 9:
                    bench.server.catch_up();
                    break;
                case 10: {
                    int left = pick(0, width - 1), top = pick(0, height - 1);
                    bench.expose({ left, top, pick(left + 1, width), pick(top + 1, height) });
                    break;
                }
                case 11:
                    image_mismatches += differing(bench.surface.image(), bench.reference.view());
                    break;
                }
            }
            EXPECT_EQ(image_mismatches, 0) << "the surface's image differed from the canvas's";
            bench.surface.end_frame();
            bench.server.catch_up();
            ASSERT_EQ(bench.server.overwritten_before_read(), 0) << "pixels changed before the server read them";
            ASSERT_EQ(bench.server.wrong_window_pixels(), 0) << "the window showed what no canvas held at a frame end";
            ASSERT_EQ(bench.server.sent_twice(), 0) << "a put's areas overlap";
            ASSERT_EQ(differing(bench.server.window(), bench.reference.view()), 0);
            ASSERT_EQ(differing(bench.surface.image(), bench.reference.view()), 0);
            sent_elsewhere += bench.server.sent_elsewhere();
            holds += bench.server.holds();
        }
        EXPECT_EQ(holds > 0, held != Pictures::None) << "pictures held " << holds << " times";
        if (during_pause && std::thread::hardware_concurrency() > 1)
            EXPECT_GT(sent_elsewhere, 0) << "no frame was sent by the surface's thread";
        else
            EXPECT_EQ(sent_elsewhere, 0);
    }
}

// Takes each put at once; the pause of the test waits until a put has begun.
class HandshakeServer final : public ui::FrameSink {
public:
    void put(int, std::span<gfx::IntRect const>) override
    {
        threads.push_back(std::this_thread::get_id());
        began = true;
        if (threads.size() == 1)
            std::this_thread::sleep_for(first_put_time);
        if (fail)
            throw std::runtime_error("the put failed");
    }
    bool has_read(int) override { return true; }
    void wait_until_read(int) override { }
    bool allows_sending_thread() const override { return true; }

    // Whether a put began within five seconds.
    bool await_put()
    {
        auto const until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!began && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
        return began;
    }

    std::atomic<bool> began { false };
    std::vector<std::thread::id> threads;
    std::chrono::milliseconds first_put_time { 0 };
    bool fail { false };
};

class SendingDuringPause : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (std::thread::hardware_concurrency() < 2)
            GTEST_SKIP() << "one core: frames are ended in turn";
        surface.emplace(server, 2);
    }

    // Draws a frame that changes something, and ends it while a pause waits for its put.
    void frame(int n)
    {
        surface->set_brush_color(gfx::Color::rgb(std::uint8_t(n * 40), 0, 0));
        surface->rectangle(n % 20, 1, n % 20 + 4, 5);
        server.began = false;
        surface->end_frame_during([&] { put_during_pause.push_back(server.await_put()); });
    }

    HandshakeServer server;
    std::optional<OwnBuffers> surface;
    std::vector<bool> put_during_pause;
};

TEST_F(SendingDuringPause, FrameIsSentFromTheSurfaceThreadWhileThePauseRuns)
{
    frame(1);
    ASSERT_EQ(put_during_pause, std::vector<bool> { true });
    ASSERT_EQ(server.threads.size(), 1u);
    EXPECT_NE(server.threads.front(), std::this_thread::get_id());
    // The frame is in the buffer it was sent from, as drawn.
    gfx::PixelBuffer expected(width, height, background.to_pixel());
    gfx::Canvas expected_canvas(expected.view());
    animation::CanvasSurface expected_surface(expected_canvas);
    expected_surface.set_brush_color(gfx::Color::rgb(40, 0, 0));
    expected_surface.rectangle(1, 1, 5, 5);
    EXPECT_EQ(differing(surface->image(), expected.view()), 0);
    for (int y = 1; y < 5; ++y)
        for (int x = 1; x < 5; ++x)
            EXPECT_EQ(surface->buffer(0).row(y)[x], expected.view().row(y)[x]) << x << ", " << y;
}

TEST_F(SendingDuringPause, ErrorWhileSendingReachesTheCallerAfterThePause)
{
    server.fail = true;
    EXPECT_THROW(frame(1), std::runtime_error);
    EXPECT_EQ(put_during_pause, std::vector<bool> { true });
    server.fail = false;
    EXPECT_NO_THROW(frame(2));
    EXPECT_EQ(server.threads.size(), 2u);
}

// A thread that keeps the program waiting, as one without a core does, is set aside for the
// next 16 frames, which the program ends in turn, before their pauses.
TEST_F(SendingDuringPause, ThreadThatFallsBehindIsSetAsideForAWhile)
{
    server.first_put_time = std::chrono::milliseconds(20);
    for (int n = 1; n <= 18; ++n)
        frame(n);
    std::thread::id const program = std::this_thread::get_id();
    ASSERT_EQ(server.threads.size(), 18u);
    EXPECT_NE(server.threads[0], program);
    for (std::size_t i = 1; i <= 16; ++i)
        EXPECT_EQ(server.threads[i], program) << "frame " << i + 1;
    EXPECT_NE(server.threads[17], program);
    EXPECT_EQ(put_during_pause, std::vector<bool>(18, true));
}

}
