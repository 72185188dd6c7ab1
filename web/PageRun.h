#pragma once

#include <animation/CanvasSurface.h>
#include <animation/PictureSource.h>
#include <animation/PlayRun.h>
#include <graphics/Canvas.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace web {

// The Play run as the page drives it: one frame a call, so that the browser gets its event
// loop back between frames, over the same drawing and pictures as the desktop's run. The
// pixels are the window's client area; the page shows them only between two calls, when a
// frame is whole.
class PageRun {
public:
    // The page's script knows these numbers.
    enum class State { Idle = 0, Playing = 1, Done = 2, Failed = 3 };

    PageRun();

    // Starts a run from frame 0; a run in progress starts over.
    void start();
    // Draws the next frame with its pause, loading the pictures from the working folder.
    // A picture that cannot be loaded ends the run there, as on the desktop.
    State step();

    State state() const { return m_state; }
    // The frame the next step draws; after a failure, the frame that failed.
    int next_frame() const { return m_next_frame; }
    // The text the message box shows for the failure that ended the run.
    std::string const& failure_text() const { return m_failure_text; }

    // The client area as RGBA bytes, top-down, for a browser's image data.
    std::uint8_t const* client_rgba();

private:
    gfx::PixelBuffer m_buffer;
    gfx::Canvas m_canvas;
    animation::CanvasSurface m_surface;
    animation::PictureFolder m_pictures;
    std::optional<animation::PlayRun> m_run;
    std::vector<std::uint8_t> m_rgba;
    State m_state { State::Idle };
    int m_next_frame { 0 };
    std::string m_failure_text;
};

inline constexpr int client_width = 1024;
inline constexpr int client_height = 719;

}
