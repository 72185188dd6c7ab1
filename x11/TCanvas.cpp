#include "TCanvas.h"

namespace x11 {

namespace {

// A put of this many pixels or more is flushed at once, so the server copies it while the
// program goes on drawing; smaller ones cost the server little and ride along with the next
// flush, saving a system call each. Either way every call is out by the frame's end.
constexpr long flush_area = 256 * 256;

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

void TCanvas::changed(gfx::IntRect const& area)
{
    image->put(m_window, m_gc, area);
    if (long(area.width()) * area.height() >= flush_area)
        m_connection.flush();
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
