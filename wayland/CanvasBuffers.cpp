/*
 * Lends the window one image for as long as this object lives, and passes puts and waits on to the
 * window; with a single image, the index goes unused.
 */
#include "CanvasBuffers.h"

namespace wayland {

CanvasBuffers::CanvasBuffers(Display& display, WaylandWindow& window, ui::Size size)
    : m_display(display)
    , m_window(window)
    , m_image(size.width, size.height, window.background().to_pixel())
    , m_view(m_image.view())
{
    m_window.attach_canvas(&m_view);
}

CanvasBuffers::~CanvasBuffers()
{
    // Another canvas may have been attached since, and that one stays.
    if (m_window.canvas() == &m_view)
        m_window.attach_canvas(nullptr);
}

void CanvasBuffers::put(int, std::span<gfx::IntRect const> areas)
{
    m_window.show_canvas(areas);
}

bool CanvasBuffers::has_read(int)
{
    return m_window.canvas_ready();
}

void CanvasBuffers::wait_until_read(int)
{
    m_window.wait_for_canvas();
}

void CanvasBuffers::sync()
{
    m_display.roundtrip_buffers();
}

}
