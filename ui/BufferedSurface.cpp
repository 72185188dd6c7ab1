#include "BufferedSurface.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace ui {

namespace {

// More areas than this and they are replaced by their bounds, which cover them.
constexpr std::size_t max_areas = 256;

// Frames ended in turn after the sending thread fell behind, at most.
constexpr int max_in_turn = 2048;

// The union of `areas` as disjoint rectangles: cut into slabs at every top and bottom, the
// areas across each slab merged into runs, and a run carried down as long as the next slab
// has the same one.
std::vector<gfx::IntRect> disjoint_cover(std::span<gfx::IntRect const> areas)
{
    std::vector<std::int32_t> edges;
    for (gfx::IntRect const& a : areas) {
        edges.push_back(a.top);
        edges.push_back(a.bottom);
    }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());

    std::vector<gfx::IntRect> cover, open, next;
    std::vector<std::pair<std::int32_t, std::int32_t>> runs;
    for (std::size_t i = 0; i + 1 < edges.size(); ++i) {
        std::int32_t top = edges[i], bottom = edges[i + 1];
        runs.clear();
        for (gfx::IntRect const& a : areas)
            if (a.top <= top && bottom <= a.bottom)
                runs.emplace_back(a.left, a.right);
        std::sort(runs.begin(), runs.end());
        std::size_t merged = 0;
        for (auto const& run : runs) {
            if (merged > 0 && run.first <= runs[merged - 1].second)
                runs[merged - 1].second = std::max(runs[merged - 1].second, run.second);
            else
                runs[merged++] = run;
        }
        runs.resize(merged);
        next.clear();
        for (auto const& run : runs) {
            // Named copies, not a structured binding: clang 14 (the web build's) cannot capture one.
            auto const left = run.first;
            auto const right = run.second;
            auto above = std::find_if(open.begin(), open.end(), [&](gfx::IntRect const& r) { return r.left == left && r.right == right; });
            if (above != open.end()) {
                next.push_back({ left, above->top, right, bottom });
                *above = open.back();
                open.pop_back();
            } else {
                next.push_back({ left, top, right, bottom });
            }
        }
        cover.insert(cover.end(), open.begin(), open.end());
        std::swap(open, next);
    }
    cover.insert(cover.end(), open.begin(), open.end());
    return cover;
}

void copy(gfx::PixelView const& to, gfx::PixelView const& from, gfx::IntRect const& area)
{
    std::size_t bytes = std::size_t(area.width()) * sizeof(gfx::Pixel);
    for (int y = area.top; y < area.bottom; ++y)
        std::memcpy(to.row(y) + area.left, from.row(y) + area.left, bytes);
}

// Drops the lines of `area` from every cache, written back first. Once another core has read
// a line, the drawing core's next write to it waits for that core's copy to be invalidated,
// which no prefetcher does ahead; a line in no cache is fetched ahead like any other. On the
// x86 machine this was measured on (a virtual one), evicting what a frame sent, from the
// thread that sent it, brought the next frame's drawing from twice its headless cost to 1.4
// times it.
void evict(gfx::PixelView const& pixels, gfx::IntRect const& area)
{
#if defined(__x86_64__) || defined(__i386__)
    constexpr std::uintptr_t line = 64;
    std::size_t const bytes = std::size_t(area.width()) * sizeof(gfx::Pixel);
    for (int y = area.top; y < area.bottom; ++y) {
        auto const start = reinterpret_cast<std::uintptr_t>(pixels.row(y) + area.left);
        for (std::uintptr_t at = start & ~(line - 1); at < start + bytes; at += line)
            __builtin_ia32_clflush(reinterpret_cast<void const*>(at));
    }
#else
    (void)pixels;
    (void)area;
#endif
}

}

// A thread that ends frames while the program pauses. The program takes the surface back
// before it draws again, so the two never touch it at once; a frame the thread has not begun
// by the pause's end the program ends itself.
//
// Each side waits for the other spinning at first: waking a sleeping thread costs the waker
// a system call and the other core's wake-up, 15 microseconds a frame on a virtual machine,
// a good part of what the thread saves. Frames come a fraction of a millisecond apart, so
// during a run the thread does not sleep; after it, it sleeps within a spin's bound. The
// program spins only briefly: a thread that is late is most likely waiting for a core, and
// perhaps for the program's.
class BufferedSurface::Sender {
public:
    // Throws std::system_error if no thread is to be had.
    explicit Sender(BufferedSurface& surface)
        : m_surface(surface)
        , m_thread([this] { serve(); })
    {
    }

    ~Sender()
    {
        hand(State::Stopping);
        m_thread.join();
    }

    void start()
    {
        m_started = Clock::now();
        hand(State::Pending);
    }

    // Returns once the frame is ended, by the thread or here, and whether the thread kept up:
    // it took the frame at once and did not keep the program waiting long. Rethrows what
    // ending the frame threw.
    bool finish()
    {
        State pending = State::Pending;
        if (m_state.compare_exchange_strong(pending, State::Idle)) {
            m_surface.end_frame();
            return false;
        }
        Clock::time_point const waiting = Clock::now();
        await(program_spin, [this] { return m_state.load() != State::Running; });
        bool const kept_up = m_taken - m_started < late_take && Clock::now() - waiting < late_end;
        m_state.store(State::Idle);
        if (std::exception_ptr error = std::exchange(m_error, nullptr))
            std::rethrow_exception(error);
        return kept_up;
    }

private:
    enum class State { Idle, Pending, Running, Done, Stopping };
    using Clock = std::chrono::steady_clock;
    static constexpr Clock::duration thread_spin = std::chrono::milliseconds(2);
    static constexpr Clock::duration program_spin = std::chrono::microseconds(100);
    // A thread with a core of its own takes a frame within tens of microseconds and sends it
    // within the pause; a wait far longer than that is a wait for a core.
    static constexpr Clock::duration late_take = std::chrono::microseconds(200);
    static constexpr Clock::duration late_end = std::chrono::microseconds(500);

    void serve()
    {
        for (;;) {
            await(thread_spin, [this] {
                State state = m_state.load();
                return state == State::Pending || state == State::Stopping;
            });
            State pending = State::Pending;
            if (m_state.compare_exchange_strong(pending, State::Running)) {
                m_taken = Clock::now();
                try {
                    m_surface.send_frame(true);
                } catch (...) {
                    m_error = std::current_exception();
                }
                hand(State::Done);
            } else if (pending == State::Stopping) {
                return;
            }
            // Otherwise the program took the frame back and ended it itself.
        }
    }

    void hand(State state)
    {
        m_state.store(state);
        if (m_sleepers.load() > 0) {
            // Through the lock: a sleeper checks the state and sleeps under it, so it cannot
            // miss the change.
            { std::lock_guard lock(m_mutex); }
            m_changed.notify_all();
        }
    }

    // Returns once `ready` (of the state) holds, spinning for up to `spin` first.
    template<typename Ready>
    void await(Clock::duration spin, Ready ready)
    {
        Clock::time_point const until = Clock::now() + spin;
        for (int n = 1; !ready(); ++n) {
            relax();
            if (n % 64 == 0 && Clock::now() >= until) {
                std::unique_lock lock(m_mutex);
                ++m_sleepers;
                m_changed.wait(lock, ready);
                --m_sleepers;
                return;
            }
        }
    }

    static void relax()
    {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#elif defined(__aarch64__) || (defined(__arm__) && __ARM_ARCH >= 7)
        asm volatile("yield");
#endif
    }

    BufferedSurface& m_surface;
    std::atomic<State> m_state { State::Idle };
    std::atomic<int> m_sleepers { 0 };
    std::mutex m_mutex;
    std::condition_variable m_changed;
    Clock::time_point m_started; // by the program, before Pending
    Clock::time_point m_taken; // by the thread, before Done
    std::exception_ptr m_error; // by the thread, before Done
    std::thread m_thread; // last: it runs on everything above
};

// The base only keeps the reference to m_drawing, which is made after it.
BufferedSurface::BufferedSurface(FrameSink& sink)
    : animation::CanvasSurface(m_drawing)
    , m_sink(sink)
    , m_drawing(gfx::PixelView {}, gfx::Canvas::FillMode::HoldBackClears)
{
    m_drawing.log_writes(&m_written);
}

BufferedSurface::~BufferedSurface() = default;

void BufferedSurface::set_buffers(std::span<gfx::PixelView const> buffers, gfx::Color background)
{
    m_buffers.assign(buffers.begin(), buffers.end());
    m_current = 0;
    m_unread = {};
    // A buffer the platform never reads later is as close at hand as pixels of our own, and
    // drawing there spares the copy.
    if (m_buffers.size() == 1 && m_sink.reads_at_put()) {
        m_pixels = gfx::PixelBuffer(0, 0);
        m_drawing.retarget(m_buffers.front());
    } else {
        m_pixels = gfx::PixelBuffer(m_buffers.front().width, m_buffers.front().height, background.to_pixel());
        m_drawing.retarget(m_pixels.view());
    }
    m_written.clear();
    m_picture_draw.reset();
    m_held_sent = false; // the platform's images are new
    m_hold_refused = false;
    erase({ 0, 0, m_drawing.width(), m_drawing.height() }, background);
}

void BufferedSurface::end_frame()
{
    send_frame(false);
}

// A picture drawn one to one that the platform can hold is copied there from its own copy
// rather than sent; what the frame wrote there before the picture lies under it.
void BufferedSurface::draw(std::int32_t x, std::int32_t y, gfx::TBitmap const& picture)
{
    std::size_t const before = m_written.size();
    animation::CanvasSurface::draw(x, y, picture);
    // A picture larger than the canvas costs more to hold than its visible part to send.
    if (!m_sink.holds_picture() || m_hold_refused || m_written.size() != before + 1 || picture.width() > m_drawing.width()
        || picture.height() > m_drawing.height())
        return;
    gfx::IntRect const& area = m_written.back();
    bool same = m_held_sent && m_held.width() == picture.width() && m_held.height() == picture.height();
    for (int row = 0; same && row < picture.height(); ++row)
        same = std::memcmp(m_held.row(row), picture.row(row), std::size_t(picture.width()) * sizeof(gfx::Pixel)) == 0;
    if (!same) {
        if (m_held.width() != picture.width() || m_held.height() != picture.height())
            m_held = gfx::PixelBuffer(picture.width(), picture.height());
        gfx::PixelView held = m_held.view();
        for (int row = 0; row < picture.height(); ++row)
            std::memcpy(held.row(row), picture.row(row), std::size_t(picture.width()) * sizeof(gfx::Pixel));
        m_held_sent = false;
    }
    m_picture_draw = PictureDraw { before, area.left - x, area.top - y };
}

void BufferedSurface::send_frame(bool from_elsewhere)
{
    m_drawing.flush();
    std::optional<PictureDraw> picture = std::exchange(m_picture_draw, std::nullopt);
    if (picture && !m_held_sent && !(m_held_sent = m_sink.hold_picture(m_held.view()))) {
        picture.reset();
        m_hold_refused = true;
    }
    gfx::IntRect copied;
    if (picture) {
        copied = m_written[picture->entry];
        std::vector<gfx::IntRect> rest;
        for (std::size_t i = 0; i < m_written.size(); ++i) {
            if (i < picture->entry)
                gfx::subtract(m_written[i], copied, [&](gfx::IntRect const& piece) { rest.push_back(piece); });
            else if (i > picture->entry)
                rest.push_back(m_written[i]);
        }
        m_written = std::move(rest);
    }
    if (m_written.empty() && copied.is_empty())
        return;
    std::vector<gfx::IntRect> areas;
    if (m_written.size() > max_areas) {
        gfx::IntRect bounds;
        for (gfx::IntRect const& area : m_written)
            bounds = gfx::unite(bounds, area);
        areas.assign(1, bounds);
    } else {
        areas = disjoint_cover(m_written);
    }
    m_written.clear();
    int index = writable_buffer();
    if (m_drawing.target().data != m_buffers[std::size_t(index)].data)
        for (gfx::IntRect const& area : areas)
            copy(m_buffers[std::size_t(index)], m_pixels.view(), area);
    if (!copied.is_empty())
        m_sink.copy_picture(copied, picture->from_x, picture->from_y);
    m_sink.put(index, areas);
    m_unread[std::size_t(index)] = true;
    m_current = index;
    // The frame is read off the drawing core, which is the next to write there.
    if (from_elsewhere)
        for (gfx::IntRect const& area : areas)
            evict(m_drawing.target(), area);
}

void BufferedSurface::end_frame_during(std::function<void()> const& pause)
{
    if (!m_sender && !m_in_turn_only) {
        // One core does it all in turn either way, and a thread would only add the hand-over.
        m_in_turn_only = !m_sink.allows_sending_thread() || std::thread::hardware_concurrency() < 2;
        try {
            if (!m_in_turn_only)
                m_sender = std::make_unique<Sender>(*this);
        } catch (std::system_error const&) {
            m_in_turn_only = true;
        }
    }
    if (!m_sender || m_in_turn > 0) {
        m_in_turn = std::max(0, m_in_turn - 1);
        end_frame();
        pause();
        return;
    }
    // The held-back clears are the drawing's: written here, they stay where the drawing is.
    m_drawing.flush();
    m_sender->start();
    try {
        pause();
    } catch (...) {
        m_sender->finish();
        throw;
    }
    bool const kept_up = m_sender->finish();
    // With no core to spare the thread only adds waits for it: frames end in turn for a
    // while, the longer the more often it falls behind, and the thread is tried again. The
    // while shortens again once the thread has kept up for as long.
    if (!kept_up) {
        m_in_turn = m_in_turn_next;
        m_in_turn_next = std::min(max_in_turn, m_in_turn_next * 2);
        m_kept_up = 0;
    } else if (++m_kept_up == m_in_turn_next) {
        m_in_turn_next = std::max(min_in_turn, m_in_turn_next / 2);
        m_kept_up = 0;
    }
}

// Not sent: the platform erased the window there itself. What was drawn before and is not
// sent yet still goes, from the image as it is then.
void BufferedSurface::erase(gfx::IntRect const& area, gfx::Color color)
{
    // The picture no longer holds there: its area goes from the image like any other.
    if (m_picture_draw && !gfx::intersection(m_written[m_picture_draw->entry], area).is_empty())
        m_picture_draw.reset();
    m_drawing.flush();
    m_drawing.log_writes(nullptr);
    m_drawing.fill_rect(area, color.to_pixel());
    m_drawing.flush();
    m_drawing.log_writes(&m_written);
}

gfx::PixelView BufferedSurface::image()
{
    m_drawing.flush();
    return m_drawing.target();
}

// The buffer the last frame went into while the platform keeps up; the other only when the
// platform has not yet read the last frame, instead of waiting for it.
int BufferedSurface::writable_buffer()
{
    int const count = int(m_buffers.size());
    for (int i = 0; i < count; ++i) {
        int index = (m_current + i) % count;
        if (!m_unread[std::size_t(index)] || m_sink.has_read(index)) {
            m_unread[std::size_t(index)] = false;
            return index;
        }
    }
    // Neither is read: the one sent the longer ago is the first the platform gets to.
    int oldest = count - 1 - m_current;
    m_sink.wait_until_read(oldest);
    m_unread[std::size_t(oldest)] = false;
    return oldest;
}

}
