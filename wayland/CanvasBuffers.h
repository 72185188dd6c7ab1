#pragma once

#include "Display.h"
#include "WaylandWindow.h"

#include <ui/FrontEnd.h>

namespace wayland {

// The image a form's canvas draws in, and its puts to the window: the canvas draws straight
// into this one image, of the window's size in window pixels, and each put copies what it
// sends at once, enlarged to the window's scale, into a buffer the compositor has released
// (see SurfaceBuffers), so the canvas never waits on the image. It waits only when the
// compositor holds every buffer: has_read says whether a put would find one, and
// wait_until_read waits for a wl_buffer.release.
class CanvasBuffers final : public ui::FrameImages {
public:
    CanvasBuffers(Display&, WaylandWindow&, ui::Size);
    ~CanvasBuffers() override;
    CanvasBuffers(CanvasBuffers const&) = delete;
    CanvasBuffers& operator=(CanvasBuffers const&) = delete;

    std::vector<gfx::PixelView> buffers() const override { return { m_view }; }
    void put(int index, std::span<gfx::IntRect const> areas) override;
    bool has_read(int index) override;
    void wait_until_read(int index) override;
    bool reads_at_put() const override { return true; }
    // Buffers' events have a queue of their own, the only one the sending thread dispatches
    // (it marks buffers released, and pushes no inputs). Waiting there for a release reads
    // the socket, which leaves the windows' events in their queue for the program's thread.
    bool allows_sending_thread() const override { return true; }
    void sync() override;

private:
    Display& m_display;
    WaylandWindow& m_window;
    gfx::PixelBuffer m_image;
    gfx::PixelView m_view;
};

}
