/*
 * Carries out a control's window operations as Xlib requests on one X window, which it owns and
 * destroys. Mapping, moving and drawing are only queued; activation waits for the server.
 */
#include "PlatformWindow.h"

#include "BorrowedImage.h"
#include "ErrorTrap.h"
#include "EventSource.h"

namespace x11 {

PlatformWindow::PlatformWindow(Connection const& connection, EventSource& events, Window window, int scale)
    : m_connection(connection)
    , m_events(events)
    , m_window(window)
    , m_scale(scale)
{
}

PlatformWindow::~PlatformWindow()
{
    m_gc.reset();
    // Must precede the destroy: EventSource takes a DestroyNotify for a window it still knows as a
    // loss and ends the program.
    m_events.forget(m_window);
    XDestroyWindow(m_connection.display(), m_window);
}

void PlatformWindow::show(bool on_top)
{
    if (on_top)
        XMapRaised(m_connection.display(), m_window);
    else
        XMapWindow(m_connection.display(), m_window);
}

void PlatformWindow::hide()
{
    XUnmapWindow(m_connection.display(), m_window);
}

void PlatformWindow::activate()
{
    Display* display = m_connection.display();
    // Refused if the window is not viewable (yet, or any more); that is harmless here.
    ErrorTrap trap(display);
    // The trap's destructor syncs before restoring the old handler, so a refusal still lands in
    // the trap.
    XSetInputFocus(display, m_window, RevertToParent, CurrentTime);
}

void PlatformWindow::move_to(int left, int top)
{
    // At scale 2, (10, 20) becomes (20, 40).
    XMoveWindow(m_connection.display(), m_window, left * m_scale, top * m_scale);
}

void PlatformWindow::present(gfx::PixelView pixels, int left, int top)
{
    auto image = BorrowedImage::create(m_connection, pixels);
    if (!image)
        return;
    if (!m_gc)
        m_gc.emplace(m_connection.display(), m_window);
    // Unlike in `move_to`, left and top are server pixels already.
    XPutImage(m_connection.display(), m_window, *m_gc, image->get(), 0, 0, left, top, unsigned(pixels.width),
        unsigned(pixels.height));
}

Window window_handle(ui::TWinControl const& control)
{
    auto const* window = static_cast<PlatformWindow const*>(control.window());
    return window ? window->handle() : None;
}

}
