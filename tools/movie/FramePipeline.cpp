#include "FramePipeline.h"

#include "BoxFilter.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <optional>
#include <sched.h>
#include <thread>
#include <utility>

namespace movie {

namespace {

bool rows_equal(gfx::PixelBuffer const& a, gfx::PixelBuffer const& b, int y, int left, int right)
{
    return std::memcmp(a.row(y) + left, b.row(y) + left, std::size_t(right - left) * sizeof(gfx::Pixel)) == 0;
}

int first_difference(gfx::Pixel const* a, gfx::Pixel const* b, int from, int to)
{
    for (int x = from; x < to; ++x)
        if (a[x] != b[x])
            return x;
    return to;
}

int last_difference(gfx::Pixel const* a, gfx::Pixel const* b, int from, int to)
{
    for (int x = to; x > from; --x)
        if (a[x - 1] != b[x - 1])
            return x;
    return from;
}

// The box of the differences inside `within`, exactly.
gfx::IntRect difference_box(gfx::PixelBuffer const& a, gfx::PixelBuffer const& b, gfx::IntRect const& within)
{
    int top = within.top, bottom = within.bottom;
    while (top < bottom && rows_equal(a, b, top, within.left, within.right))
        ++top;
    if (top == bottom)
        return {};
    while (rows_equal(a, b, bottom - 1, within.left, within.right))
        --bottom;
    int left = within.right, right = within.left;
    for (int y = top; y < bottom; ++y) {
        left = first_difference(a.row(y), b.row(y), within.left, left);
        right = last_difference(a.row(y), b.row(y), right, within.right);
    }
    return { left, top, right, bottom };
}

void copy_area(gfx::PixelBuffer const& from, gfx::PixelBuffer& to, gfx::IntRect const& area)
{
    gfx::PixelView target = to.view();
    for (int y = area.top; y < area.bottom; ++y)
        std::memcpy(target.row(y) + area.left, from.row(y) + area.left, std::size_t(area.width()) * sizeof(gfx::Pixel));
}

FramePart part_of(gfx::PixelBuffer const& frame, gfx::IntRect const& area)
{
    FramePart part { area, gfx::PixelBuffer(area.width(), area.height()) };
    gfx::PixelView out = part.pixels.view();
    for (int y = 0; y < area.height(); ++y)
        std::memcpy(out.row(y), frame.row(area.top + y) + area.left, std::size_t(area.width()) * sizeof(gfx::Pixel));
    return part;
}

}

gfx::IntRect changed_area(gfx::PixelBuffer const& frame, gfx::PixelBuffer const& previous, gfx::IntRect const& within)
{
    gfx::IntRect box = difference_box(frame, previous, within);
    if (box.is_empty())
        return {};
    return { box.left & ~1, box.top & ~1, box.right, box.bottom };
}

gfx::IntRect changed_area(gfx::PixelBuffer const& frame, gfx::PixelBuffer const& previous)
{
    return changed_area(frame, previous, { 0, 0, frame.width(), frame.height() });
}

FramePart frame_part(gfx::PixelBuffer const& frame, gfx::PixelBuffer const* previous, FrameParts parts)
{
    gfx::IntRect whole { 0, 0, frame.width(), frame.height() };
    return part_of(frame, parts == FrameParts::Changes && previous ? changed_area(frame, *previous) : whole);
}

namespace {

constexpr std::size_t drawn_ahead = 1;

// A frame in flight, in a slot of a ring until it is consumed: drawn, then encoded.
struct Slot {
    std::size_t index { 0 }; // the movie frame it holds
    bool drawn { false };
    bool encoded { false };
    FramePart part;
    EncodedFrame frame;
    std::exception_ptr failure;
};

// The movie's frames as the drawing thread keeps them: the drawing area, which holds the
// frame last drawn, the same as the frame before left it, and when the movie is smaller, its
// picture of the last frame.
class Frames {
public:
    Frames(FrameSource const& source, int width, int height, FrameParts parts)
        : m_source(source)
        , m_filter(source.width, source.height, width, height)
        , m_parts(parts)
        , m_drawn(source.width, source.height, source.fill)
        , m_before(source.width, source.height, source.fill)
    {
        if (shrinks()) {
            m_movie.emplace(width, height);
            m_scratch.emplace(width, height);
        }
    }

    // Draws frame n and sets `part` to what of it an encoder gets; gives the message of a
    // failed load. Only what changed is compared, shrunk and copied: the pixels elsewhere
    // are those of the frame before.
    std::string draw(int n, bool first, FramePart& part)
    {
        std::string error = m_source.draw(n, m_drawn);
        gfx::IntRect const whole { 0, 0, m_drawn.width(), m_drawn.height() };
        gfx::IntRect const drawn_change = first ? whole : difference_box(m_drawn, m_before, whole);
        copy_area(m_drawn, m_before, drawn_change);
        bool const changes = m_parts == FrameParts::Changes && !first;
        gfx::PixelBuffer const* picture = &m_drawn;
        gfx::IntRect area = drawn_change;
        if (shrinks()) {
            gfx::IntRect const changed = m_filter.affected(drawn_change);
            if (changes) {
                // Shrunk anew beside the picture as it was, to tell what of it changed.
                m_filter.apply(m_drawn, *m_scratch, changed);
                area = changed_area(*m_scratch, *m_movie, changed);
                copy_area(*m_scratch, *m_movie, changed);
            } else {
                m_filter.apply(m_drawn, *m_movie, changed);
            }
            picture = &*m_movie;
        } else if (changes && !area.is_empty()) {
            area = { area.left & ~1, area.top & ~1, area.right, area.bottom };
        }
        if (!changes)
            area = { 0, 0, picture->width(), picture->height() };
        part = part_of(*picture, area);
        return error;
    }

private:
    bool shrinks() const { return m_filter.width() != m_source.width || m_filter.height() != m_source.height; }

    FrameSource const& m_source;
    BoxFilter m_filter;
    FrameParts m_parts;
    gfx::PixelBuffer m_drawn;
    gfx::PixelBuffer m_before;
    std::optional<gfx::PixelBuffer> m_movie;
    std::optional<gfx::PixelBuffer> m_scratch;
};

// One thread draws the frames in order into a ring of slots, each frame's part to encode
// copied out; the workers take them in order and encode them; the calling thread consumes
// the slots in order. A slot is reused once its frame is consumed.
class Pipeline {
public:
    Pipeline(FrameSource const& source, int width, int height, std::span<int const> numbers, PipelineStages const& stages, std::size_t threads)
        : m_frames(source, width, height, stages.parts)
        , m_numbers(numbers)
        , m_stages(stages)
        , m_threads(threads)
        , m_limit(numbers.size())
    {
        // Encoded frames wait in their slots until those before them are done too, holding
        // only their bytes: a slow frame holds up the others only after they have run some
        // rounds ahead of it.
        m_slots.resize(2 * threads + 2);
    }

    std::size_t run();

private:
    void draw();
    void work();
    Slot& slot(std::size_t k) { return m_slots[k % m_slots.size()]; }
    // Called with the mutex held.
    bool drawn(std::size_t k) { return slot(k).index == k && slot(k).drawn; }
    bool ready(std::size_t k) { return drawn(k) && slot(k).encoded; }
    void end_before(std::size_t k)
    {
        m_limit = std::min(m_limit, k);
        m_changed.notify_all();
    }

    Frames m_frames;
    std::span<int const> m_numbers;
    PipelineStages const& m_stages;
    std::size_t m_threads;

    std::mutex m_mutex;
    // Every change of the counters or of a slot's state; each waiting thread checks its own
    // condition.
    std::condition_variable m_changed;
    std::vector<Slot> m_slots;
    std::size_t m_next_encode { 0 }; // the next frame a worker takes
    std::size_t m_consumed { 0 };    // frames handed to `consume`
    std::size_t m_limit;             // frames from here on are not part of the movie
};

void Pipeline::draw()
{
    for (std::size_t k = 0;; ++k) {
        Slot* mine;
        {
            std::unique_lock lock(m_mutex);
            // A frame drawn ahead of the workers, holding its part, so that a worker done
            // with its frame finds the next one drawn: drawing takes a fraction of the time
            // an encoder takes, and every part held costs memory.
            m_changed.wait(lock, [&] { return k >= m_limit || (k < m_consumed + m_slots.size() && k < m_next_encode + drawn_ahead); });
            if (k >= m_limit)
                return;
            mine = &slot(k);
            mine->index = k;
            mine->drawn = false;
        }
        // Until it is marked drawn, nothing else looks at the slot.
        mine->encoded = false;
        mine->failure = nullptr;
        mine->frame.number = m_numbers[k];
        mine->frame.error.clear();
        mine->frame.bytes.clear();
        bool last = false;
        try {
            mine->frame.error = m_frames.draw(m_numbers[k], k == 0, mine->part);
            mine->frame.area = mine->part.area;
            last = !mine->frame.error.empty();
        } catch (...) {
            mine->failure = std::current_exception();
            last = true;
        }
        std::lock_guard lock(m_mutex);
        // A frame the same as the one before needs no encoding.
        mine->encoded = mine->failure != nullptr || mine->part.area.is_empty();
        mine->drawn = true;
        if (last)
            end_before(k + 1);
        m_changed.notify_all();
        if (last)
            return;
    }
}

void Pipeline::work()
{
    Encoder encode; // made with the worker's first frame, where its failure is that frame's
    std::unique_lock lock(m_mutex);
    for (;;) {
        // A frame that needs no encoding may be consumed, and its slot drawn into again,
        // before a worker comes to it.
        m_changed.wait(lock, [&] { return m_next_encode >= m_limit || m_next_encode < m_consumed || drawn(m_next_encode); });
        if (m_next_encode >= m_limit)
            return;
        // The drawing thread waits for the workers to come this far.
        m_changed.notify_all();
        if (m_next_encode < m_consumed) {
            ++m_next_encode;
            continue;
        }
        Slot& mine = slot(m_next_encode++);
        if (mine.encoded)
            continue;
        lock.unlock();
        try {
            if (!encode)
                encode = m_stages.make_encoder();
            encode(mine.part, mine.frame);
        } catch (...) {
            mine.failure = std::current_exception();
        }
        // Its memory goes back now, not when the slot is next drawn into.
        mine.part = {};
        lock.lock();
        if (mine.failure)
            end_before(mine.index + 1);
        mine.encoded = true;
        m_changed.notify_all();
    }
}

std::size_t Pipeline::run()
{
    std::vector<std::jthread> threads;
    // However this returns, the threads are told to stop before they are joined.
    struct Stop {
        Pipeline& pipeline;
        std::vector<std::jthread>& threads;
        ~Stop()
        {
            {
                std::lock_guard lock(pipeline.m_mutex);
                pipeline.end_before(0);
            }
            threads.clear();
        }
    } stop { *this, threads };
    threads.emplace_back([this] { draw(); });
    for (std::size_t i = 0; i < m_threads; ++i)
        threads.emplace_back([this] { work(); });

    std::size_t k = 0;
    for (;; ++k) {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return k >= m_limit || ready(k); });
        if (k >= m_limit)
            break;
        Slot& done = slot(k);
        lock.unlock();
        if (done.failure)
            std::rethrow_exception(done.failure);
        m_stages.consume(done.frame);
        lock.lock();
        ++m_consumed;
        m_changed.notify_all();
    }
    return k;
}

}

std::size_t run_pipeline(FrameSource const& source, int width, int height, std::span<int const> numbers, PipelineStages const& stages, int threads)
{
    if (numbers.empty())
        return 0;
    std::size_t workers = std::size_t(threads > 0 ? threads : available_processors());
    if (threads <= 0 && stages.worker_memory > 0)
        workers = std::min(workers, std::max<std::size_t>(1, stages.memory_budget / stages.worker_memory));
    workers = std::min(workers, numbers.size());
    return Pipeline(source, width, height, numbers, stages, workers).run();
}

int available_processors()
{
    // A mask for more processors than cpu_set_t holds is refused with EINVAL: grow it.
    for (int size = CPU_SETSIZE; size <= (1 << 20); size *= 2) {
        cpu_set_t* set = CPU_ALLOC(size);
        if (!set)
            break;
        std::size_t bytes = CPU_ALLOC_SIZE(size);
        if (::sched_getaffinity(0, bytes, set) == 0) {
            int count = CPU_COUNT_S(bytes, set);
            CPU_FREE(set);
            return std::max(count, 1);
        }
        int error = errno;
        CPU_FREE(set);
        if (error != EINVAL)
            break;
    }
    return int(std::max(1u, std::thread::hardware_concurrency()));
}

}
