#include "FramePipeline.h"

#include "BoxFilter.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

namespace movie {

namespace {

struct Slot {
    std::size_t index { 0 }; // the movie frame it holds
    bool drawn { false };
    bool encoded { false };
    gfx::PixelBuffer pixels { 0, 0 }; // allocated by the first worker to use it
    EncodedFrame frame;
    std::exception_ptr failure;
};

// Frames are handed to the workers in order; each draws its frame into a slot of a ring,
// waits until the frame before it is drawn too, and encodes against it. The calling thread
// consumes the slots in order. A slot is reused once its frame is consumed and so is the
// frame after it, the last to read it.
class Pipeline {
public:
    Pipeline(FrameSource const& source, int width, int height, std::span<int const> numbers, PipelineStages const& stages, std::size_t threads)
        : m_source(source)
        , m_filter(source.width, source.height, width, height)
        , m_numbers(numbers)
        , m_stages(stages)
        , m_threads(threads)
        , m_limit(numbers.size())
    {
        // Twice as many slots as workers, so that a slow frame holds up the others only
        // after they have run a whole round ahead of it.
        m_slots.resize(2 * threads);
    }

    std::size_t run();

private:
    void work();
    Slot& slot(std::size_t k) { return m_slots[k % m_slots.size()]; }
    void stop_after(std::size_t k)
    {
        m_limit = std::min(m_limit, k + 1);
    }

    FrameSource const& m_source;
    BoxFilter m_filter;
    std::span<int const> m_numbers;
    PipelineStages const& m_stages;
    std::size_t m_threads;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Slot> m_slots;
    std::size_t m_next { 0 };     // the next frame a worker takes
    std::size_t m_consumed { 0 }; // frames handed to `consume`
    std::size_t m_limit;          // frames from here on are not part of the movie
};

void Pipeline::work()
{
    // At full size a frame is drawn straight into its slot; a smaller movie is drawn here
    // first and shrunk into it.
    bool shrinks = m_filter.width() != m_source.width || m_filter.height() != m_source.height;
    gfx::PixelBuffer canvas(shrinks ? m_source.width : 0, shrinks ? m_source.height : 0, m_source.fill);
    std::unique_lock lock(m_mutex);
    for (;;) {
        std::size_t k = m_next++;
        m_changed.wait(lock, [&] { return k >= m_limit || m_consumed + m_slots.size() >= k + 2; });
        if (k >= m_limit)
            return;
        Slot& mine = slot(k);
        mine.index = k;
        mine.drawn = mine.encoded = false;
        mine.failure = nullptr;
        lock.unlock();

        // The bytes keep their storage from the slot's last frame; the encoder sets them.
        mine.frame.number = m_numbers[k];
        try {
            if (mine.pixels.width() == 0)
                mine.pixels = gfx::PixelBuffer(m_filter.width(), m_filter.height(), m_source.fill);
            mine.frame.error = m_source.draw(m_numbers[k], shrinks ? canvas : mine.pixels);
            if (shrinks)
                m_filter.apply(canvas, mine.pixels);
        } catch (...) {
            mine.failure = std::current_exception();
        }

        lock.lock();
        mine.drawn = true;
        if (mine.failure || !mine.frame.error.empty())
            stop_after(k);
        m_changed.notify_all();
        Slot* previous = nullptr;
        if (k > 0 && !mine.failure) {
            previous = &slot(k - 1);
            m_changed.wait(lock, [&] { return k >= m_limit || (previous->index == k - 1 && previous->drawn); });
            if (k >= m_limit)
                return;
        }
        if (!mine.failure) {
            lock.unlock();
            try {
                m_stages.encode(mine.pixels, previous ? &previous->pixels : nullptr, mine.frame);
            } catch (...) {
                mine.failure = std::current_exception();
            }
            lock.lock();
            if (mine.failure)
                stop_after(k);
        }
        mine.encoded = true;
        m_changed.notify_all();
    }
}

std::size_t Pipeline::run()
{
    std::vector<std::jthread> workers;
    // However this returns, the workers are told to stop before they are joined.
    struct Stop {
        Pipeline& pipeline;
        std::vector<std::jthread>& workers;
        ~Stop()
        {
            {
                std::lock_guard lock(pipeline.m_mutex);
                pipeline.m_limit = 0;
            }
            pipeline.m_changed.notify_all();
            workers.clear();
        }
    } stop { *this, workers };
    for (std::size_t i = 0; i < m_threads; ++i)
        workers.emplace_back([this] { work(); });

    std::size_t k = 0;
    for (;; ++k) {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return k >= m_limit || (slot(k).index == k && slot(k).encoded); });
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
    std::size_t workers = threads > 0 ? std::size_t(threads) : std::max(1u, std::thread::hardware_concurrency());
    workers = std::min(workers, numbers.size());
    return Pipeline(source, width, height, numbers, stages, workers).run();
}

}
