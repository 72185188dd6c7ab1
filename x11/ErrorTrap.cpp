#include "ErrorTrap.h"

namespace x11 {

namespace {

// Xlib handlers are process-wide and take no context; traps do not nest across threads
// because one thread at a time makes X calls (the canvas's sending thread only while the
// program pauses).
int g_error_code = Success;

int record_error(Display*, XErrorEvent* event)
{
    if (g_error_code == Success)
        g_error_code = event->error_code;
    return 0;
}

}

ErrorTrap::ErrorTrap(Display* display)
    : m_display(display)
{
    XSync(m_display, False);
    g_error_code = Success;
    m_previous = XSetErrorHandler(record_error);
}

ErrorTrap::~ErrorTrap()
{
    XSync(m_display, False);
    XSetErrorHandler(m_previous);
}

bool ErrorTrap::failed()
{
    XSync(m_display, False);
    return g_error_code != Success;
}

}
