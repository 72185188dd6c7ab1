#pragma once

#include "DrawingSurface.h"
#include "Extended.h"
#include "PictureSource.h"

#include <cstdint>
#include <exception>
#include <functional>

namespace animation {

inline constexpr int opening_frame_count = 501;
inline constexpr int approach_frame_count = 200;
inline constexpr int frame_count = opening_frame_count + approach_frame_count;
inline constexpr std::int32_t frame_pause_count = 1'000'000;

// 2.45 as the extended value nearest to it.
inline constexpr Extended approach_step = Extended::from_fields(false, 0x4000, 0x9CCCCCCCCCCCCCCD);

// Opening frame i is 0..500, approach frame j is 1..200.
double opening_depth(std::int32_t i);
double approach_depth(std::int32_t j);

// The busy count-down after every frame: the run's only pacing.
void frame_pause();

using FramePause = std::function<void()>;

// The run one frame at a time, for a front end that must give control back between frames:
// each step draws the next frame and then pauses with `pause`, which a caller that paces
// itself replaces. play() is the loop over it, so that both draw, pause and stop alike. The
// surface and the pictures must outlive it.
class PlayRun {
public:
    PlayRun(DrawingSurface&, PictureSource const& pictures, FramePause pause = frame_pause);

    // Draws the next frame, then pauses. A frame whose picture fails to load ends the run
    // there: the rest of that frame and its pause are skipped, and the error is kept.
    // Returns whether frames remain; once the run is over a step draws nothing.
    bool step();

    bool done() const { return m_failure || m_next == frame_count; }
    // The frame the next step draws, 0..701; after a failed load, the frame that failed.
    int next_frame() const { return m_next; }
    // What the failed load threw, as it threw it; empty unless the run failed.
    std::exception_ptr const& failure() const { return m_failure; }

private:
    DrawingSurface& m_surface;
    PictureSource const& m_pictures;
    FramePause m_pause;
    int m_next { 0 };
    std::exception_ptr m_failure;
};

// The whole animation, synchronously: 501 opening frames, then 200 approach frames, each
// drawn with pictures from `pictures` and followed by `pause`. A failed picture load ends the
// run by letting its error out.
void play(DrawingSurface&, PictureSource const& pictures, FramePause const& pause = frame_pause);

// Frame n of the run, 0..700 (0..500 opening with i = n, 501..700 approach with j = n - 500),
// drawn alone and without its pause.
void draw_frame(DrawingSurface&, PictureSource const& pictures, int n);
double frame_depth(int n);

}
