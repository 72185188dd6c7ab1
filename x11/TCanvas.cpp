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

// The surface base only keeps the reference to m_drawing, which is made after it.
TCanvas::TCanvas(Connection const& connection, Window window, WindowImage image, gfx::Color background)
    : animation::CanvasSurface(m_drawing)
    , m_connection(connection)
    , m_window(window)
    , m_gc(connection.display(), window)
    , m_image(std::move(image))
    , m_drawing(m_image.pixels())
{
    erase({ 0, 0, m_drawing.width(), m_drawing.height() }, background);
}

// Every call queues the put of its area at once; the queue goes out, and is waited for, in
// `flush` at the end of each frame. A queued shared-memory put is copied by the server only
// when it gets to it, from the pixels as they are then, so an area inside a put still in the
// queue is already on its way: the clear of a frame carries the whole frame, and the server
// copies the client area once per frame instead of three or four times. A plain put carries
// its pixels in the request, so none is ever left out.
void TCanvas::changed(gfx::IntRect const& area)
{
    bool shared = m_image.transport() == WindowImage::Transport::SharedMemory;
    if (shared && m_unflushed && contains(m_queued, area))
        return;
    m_image.put(m_window, m_gc, area);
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
    m_drawing.fill_rect(area, color.to_pixel());
}

Result<void> TCanvas::resize(int width, int height, gfx::Color background)
{
    flush();
    auto image = WindowImage::create(m_connection, width, height);
    if (!image)
        return image.error();
    m_image = std::move(*image);
    m_drawing.retarget(m_image.pixels());
    erase({ 0, 0, width, height }, background);
    return {};
}

}
