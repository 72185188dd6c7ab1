#pragma once

#include "Display.h"

#include <graphics/Canvas.h>
#include <graphics/IntRect.h>

#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace wayland {

// The buffers a surface shows, in shared memory in the canvas's pixel layout (0x00RRGGBB in
// 32-bit units, which wl_shm calls XRGB8888), as many as the compositor holds at once and one
// more. The compositor reads a buffer until it releases it, so a change goes into a released
// one, with what that one missed of the changes shown since; with none released, a new one,
// up to a few, then the wait for a release. Their events come on the display's buffers'
// queue, so any one thread at a time may show.
class SurfaceBuffers {
public:
    SurfaceBuffers(Display&, wl_surface*);
    ~SurfaceBuffers();
    SurfaceBuffers(SurfaceBuffers const&) = delete;
    SurfaceBuffers& operator=(SurfaceBuffers const&) = delete;

    // Buffers of `width` x `height` from now on; the old ones go, and the next show fills a
    // new one whole.
    void resize(int width, int height);
    int width() const { return m_width; }
    int height() const { return m_height; }

    // Writes the surface's content at `area` into `pixels` (a buffer of the surface's size).
    using Fill = std::function<void(gfx::PixelView pixels, gfx::IntRect const& area)>;
    // Attaches a buffer holding the content after `areas` changed, damages them and commits.
    // Throws std::system_error when no buffer can be made.
    void show(std::span<gfx::IntRect const> areas, Fill const& fill);
    // Whether a show would find a buffer without waiting for the compositor.
    bool ready();
    // Returns once it would.
    void wait_until_ready();

private:
    struct Buffer;

    Buffer* free_buffer();
    std::unique_ptr<Buffer> make_buffer();

    Display& m_display;
    wl_surface* m_surface;
    int m_width { 0 };
    int m_height { 0 };
    std::vector<std::unique_ptr<Buffer>> m_buffers;
    bool m_resized { true }; // nothing shown at this size yet: the whole surface changes
};

}
