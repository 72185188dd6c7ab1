#include "TCanvas.h"

namespace x11 {

namespace {

long area_of(gfx::IntRect const& r)
{
    return long(r.width()) * r.height();
}

bool contains(gfx::IntRect const& outer, gfx::IntRect const& inner)
{
    return outer.left <= inner.left && outer.top <= inner.top && inner.right <= outer.right && inner.bottom <= outer.bottom;
}

}

namespace detail {

CanvasTarget::CanvasTarget(Connection const& connection, int width, int height)
    : image(std::make_unique<WindowImage>(connection, width, height))
    , target(image->pixels())
{
}

}

TCanvas::TCanvas(Connection const& connection, Window window, int width, int height, gfx::Color background)
    : detail::CanvasTarget(connection, width, height)
    , animation::CanvasSurface(detail::CanvasTarget::target)
    , m_connection(connection)
    , m_window(window)
    , m_gc(connection.display(), window)
{
    erase({ 0, 0, width, height }, background);
}

// Every call queues the put of its area at once; the queue goes out, and is waited for, in
// `flush` at the end of each frame. A queued shared-memory put is copied by the server only
// when it gets to it, from the pixels as they are then, so an area inside a put still in the
// queue is already on its way: the clear of a frame carries the whole frame, and the server
// copies the client area once per frame instead of three or four times. A plain put carries
// its pixels in the request, so none is ever left out.
void TCanvas::changed(gfx::IntRect const& area)
{
    bool shared = image->transport() == WindowImage::Transport::SharedMemory;
    if (shared && m_unflushed && contains(m_queued, area))
        return;
    image->put(m_window, m_gc, area);
    if (!m_unflushed || area_of(area) > area_of(m_queued))
        m_queued = area;
    m_unflushed = true;
}

void TCanvas::flush()
{
    if (!m_unflushed)
        return;
    m_connection.sync();
    m_unflushed = false;
}

void TCanvas::erase(gfx::IntRect const& area, gfx::Color color)
{
    detail::CanvasTarget::target.fill_rect(area, color.to_pixel());
}

void TCanvas::resize(int width, int height, gfx::Color background)
{
    flush();
    gfx::Canvas& drawing = detail::CanvasTarget::target;
    gfx::Color pen = drawing.pen_color(), brush = drawing.brush_color();
    image = std::make_unique<WindowImage>(m_connection, width, height);
    drawing = gfx::Canvas(image->pixels());
    // The pen and brush outlive the device, as the original's canvas keeps them.
    drawing.set_pen_color(pen);
    drawing.set_brush_color(brush);
    erase({ 0, 0, width, height }, background);
}

}
