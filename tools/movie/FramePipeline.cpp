#include "FramePipeline.h"

#include "BoxFilter.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <sched.h>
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
    // Called with the mutex held.
    void end_before(std::size_t k)
    {
        m_limit = std::min(m_limit, k);
        m_consumed_more.notify_all();
        m_drawn.notify_all();
        m_encoded.notify_all();
    }

    FrameSource const& m_source;
    BoxFilter m_filter;
    std::span<int const> m_numbers;
    PipelineStages const& m_stages;
    std::size_t m_threads;

    std::mutex m_mutex;
    // One for each thing waited for: a slot freed by consuming, a frame drawn, a frame
    // encoded. The end of the movie moving closer wakes every waiter.
    std::condition_variable m_consumed_more;
    std::condition_variable m_drawn;
    std::condition_variable m_encoded;
    std::vector<Slot> m_slots;
    std::size_t m_next { 0 };     // the next frame a worker takes
    std::size_t m_consumed { 0 }; // frames handed to `consume`
    std::size_t m_limit;          // frames from here on are not part of the movie
};

void Pipeline::work()
{
    // A frame is drawn on the worker's own canvas, which stays in the cache from one frame to
    // the next, unless the next frame needs it: then at full size it is drawn straight into
    // its slot. A smaller movie is always drawn here first and shrunk.
    bool shrinks = m_filter.width() != m_source.width || m_filter.height() != m_source.height;
    bool in_slot = m_stages.uses_previous;
    gfx::PixelBuffer canvas(shrinks || !in_slot ? m_source.width : 0, shrinks || !in_slot ? m_source.height : 0, m_source.fill);
    gfx::PixelBuffer shrunk(shrinks && !in_slot ? m_filter.width() : 0, shrinks && !in_slot ? m_filter.height() : 0);
    Encoder encode; // made with the worker's first frame, where its failure is that frame's
    std::unique_lock lock(m_mutex);
    for (;;) {
        std::size_t k = m_next++;
        m_consumed_more.wait(lock, [&] { return k >= m_limit || m_consumed + m_slots.size() >= k + 2; });
        if (k >= m_limit)
            return;
        Slot& mine = slot(k);
        mine.index = k;
        mine.drawn = mine.encoded = false;
        mine.failure = nullptr;
        lock.unlock();

        // The bytes keep their storage from the slot's last frame; the encoder sets them.
        mine.frame.number = m_numbers[k];
        mine.frame.error.clear();
        gfx::PixelBuffer* frame = in_slot ? &mine.pixels : shrinks ? &shrunk : &canvas;
        try {
            if (in_slot && mine.pixels.width() == 0)
                mine.pixels = gfx::PixelBuffer(m_filter.width(), m_filter.height(), m_source.fill);
            mine.frame.error = m_source.draw(m_numbers[k], shrinks || !in_slot ? canvas : mine.pixels);
            if (shrinks)
                m_filter.apply(canvas, *frame);
        } catch (...) {
            mine.failure = std::current_exception();
        }

        lock.lock();
        mine.drawn = true;
        if (mine.failure || !mine.frame.error.empty())
            end_before(k + 1);
        if (in_slot)
            m_drawn.notify_all();
        Slot* previous = nullptr;
        if (in_slot && k > 0 && !mine.failure) {
            previous = &slot(k - 1);
            m_drawn.wait(lock, [&] { return k >= m_limit || (previous->index == k - 1 && previous->drawn); });
            if (k >= m_limit)
                return;
        }
        if (!mine.failure) {
            lock.unlock();
            try {
                if (!encode)
                    encode = m_stages.make_encoder();
                encode(*frame, previous ? &previous->pixels : nullptr, mine.frame);
            } catch (...) {
                mine.failure = std::current_exception();
            }
            lock.lock();
            if (mine.failure)
                end_before(k + 1);
        }
        mine.encoded = true;
        m_encoded.notify_one();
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
                pipeline.end_before(0);
            }
            workers.clear();
        }
    } stop { *this, workers };
    for (std::size_t i = 0; i < m_threads; ++i)
        workers.emplace_back([this] { work(); });

    std::size_t k = 0;
    for (;; ++k) {
        std::unique_lock lock(m_mutex);
        m_encoded.wait(lock, [&] { return k >= m_limit || (slot(k).index == k && slot(k).encoded); });
        if (k >= m_limit)
            break;
        Slot& done = slot(k);
        lock.unlock();
        if (done.failure)
            std::rethrow_exception(done.failure);
        m_stages.consume(done.frame);
        lock.lock();
        ++m_consumed;
        m_consumed_more.notify_all();
    }
    return k;
}

}

std::size_t run_pipeline(FrameSource const& source, int width, int height, std::span<int const> numbers, PipelineStages const& stages, int threads)
{
    if (numbers.empty())
        return 0;
    std::size_t workers = std::size_t(threads > 0 ? threads : available_processors());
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
