#include "PlayRun.h"

#include "Frame.h"

#include <stdexcept>
#include <string>
#include <utility>

namespace animation {

namespace {

constexpr std::int32_t opening_depth_base = 1000;
constexpr float approach_offset = 500.0f;
constexpr float approach_base = 1000.0f;

}

double opening_depth(std::int32_t i)
{
    return static_cast<double>(opening_depth_base - i);
}

double approach_depth(std::int32_t j)
{
    double t = (Extended(j) * approach_step + Extended(approach_offset)).to_double();
    return (Extended(approach_base) - Extended(t)).to_double();
}

void frame_pause()
{
    // The loop must really count down, though nothing reads the counter: an empty asm that
    // takes it as an operand (in WebAssembly too, where it keeps the counter in a local rather
    // than in memory), or, where asm operands are not to be had, a volatile counter.
#if defined(__GNUC__)
    for (std::int32_t n = frame_pause_count; n != 0; --n)
        asm volatile("" : "+r"(n));
#else
    std::int32_t volatile n = frame_pause_count;
    while (n != 0)
        n = n - 1;
#endif
}

PlayRun::PlayRun(DrawingSurface& surface, PictureSource const& pictures, FramePause pause)
    : m_surface(surface)
    , m_pictures(pictures)
    , m_pause(std::move(pause))
{
}

bool PlayRun::step()
{
    if (done())
        return false;
    try {
        draw_frame(m_surface, m_pictures, m_next);
    } catch (...) {
        m_failure = std::current_exception();
        return false;
    }
    ++m_next;
    m_pause();
    return !done();
}

void play(DrawingSurface& surface, PictureSource const& pictures, FramePause const& pause)
{
    PlayRun run(surface, pictures, pause);
    while (run.step()) { }
    if (run.failure())
        std::rethrow_exception(run.failure());
}

double frame_depth(int n)
{
    if (n < 0 || n >= frame_count)
        throw std::out_of_range("frame number outside 0.." + std::to_string(frame_count - 1));
    // The approach counts from 1, right after the last opening frame.
    return n < opening_frame_count ? opening_depth(n) : approach_depth(n - (opening_frame_count - 1));
}

void draw_frame(DrawingSurface& surface, PictureSource const& pictures, int n)
{
    double d = frame_depth(n);
    if (n < opening_frame_count)
        draw_opening_frame(surface, pictures, n, d);
    else
        draw_approach_frame(surface, pictures, d);
}

}
