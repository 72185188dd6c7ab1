#include "Connection.h"

#include <sys/socket.h>

#include <cstdio>
#include <unistd.h>

namespace x11 {

namespace {

std::string g_program = "varnholm";
std::string g_display_name;
std::function<bool(Window)> g_owns_window;
XErrorHandler g_default_error_handler = nullptr;

// Leaves at once, without atexit handlers: they may touch the dead connection or window.
[[noreturn]] void exit_with_line(std::string const& what)
{
    std::string line = g_program + ": " + what + "\n";
    ssize_t written = write(STDERR_FILENO, line.data(), line.size());
    (void)written;
    _exit(1);
}

// Xlib must not return from this handler: it would exit on its own.
int on_io_error(Display*)
{
    exit_with_line("lost the connection to the X server of display \"" + g_display_name + "\"");
}

int on_error(Display* display, XErrorEvent* event)
{
    // A window that is gone is named as a bad window or, by a drawing request, a bad drawable.
    bool names_window = event->error_code == BadWindow || event->error_code == BadDrawable;
    if (names_window && g_owns_window && g_owns_window(Window(event->resourceid)))
        end_for_lost_window();
    return g_default_error_handler ? g_default_error_handler(display, event) : 0;
}

// A plain put writes a frame's image into the socket, a few hundred KB, more than the default
// buffer holds: the writer then waits for the server to read, and on a busy machine for the
// server to get a core. With room for several frames (the kernel grants at most its limit)
// the put returns at once. Local sockets only: on TCP a fixed size would turn off the
// kernel's own sizing, which may go further.
void widen_send_buffer(int socket)
{
    sockaddr_storage address {};
    socklen_t length = sizeof address;
    if (getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0 || address.ss_family != AF_UNIX)
        return;
    int size = 4 << 20;
    setsockopt(socket, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
}

std::string quoted(std::string const& name)
{
    return "\"" + name + "\"";
}

bool is_canvas_layout(Display* display, Visual const* visual, int depth)
{
    if (visual->c_class != TrueColor || visual->red_mask != 0xFF0000 || visual->green_mask != 0xFF00
        || visual->blue_mask != 0xFF)
        return false;
    // The canvas writes 32-bit little-endian words; the server must read images that way.
    if (ImageByteOrder(display) != LSBFirst)
        return false;
    int count = 0;
    XPixmapFormatValues* formats = XListPixmapFormats(display, &count);
    bool found = false;
    for (int i = 0; i < count; ++i)
        if (formats[i].depth == depth && formats[i].bits_per_pixel == 32)
            found = true;
    if (formats)
        XFree(formats);
    return found;
}

}

Result<std::unique_ptr<Connection>> Connection::open(std::string const& display_name)
{
    char const* requested = display_name.empty() ? nullptr : display_name.c_str();
    std::string name = XDisplayName(requested);
    if (name.empty())
        return Error { "cannot connect to an X server: DISPLAY is not set" };
    Display* display = XOpenDisplay(requested);
    if (!display)
        return Error { "cannot connect to the X server of display " + quoted(name) };
    widen_send_buffer(ConnectionNumber(display));

    int screen = DefaultScreen(display);
    PixelFormat format;
    Visual* default_visual = DefaultVisual(display, screen);
    if (is_canvas_layout(display, default_visual, DefaultDepth(display, screen))) {
        format = { default_visual, DefaultDepth(display, screen), DefaultColormap(display, screen) };
    } else {
        XVisualInfo info;
        if (!XMatchVisualInfo(display, screen, 24, TrueColor, &info) || !is_canvas_layout(display, info.visual, 24)) {
            XCloseDisplay(display);
            return Error { "display " + quoted(name) + " has no 24-bit TrueColor visual" };
        }
        format = { info.visual, 24, XCreateColormap(display, RootWindow(display, screen), info.visual, AllocNone) };
    }
    auto connection = std::unique_ptr<Connection>(new Connection(display, name, format));
    connection->m_owns_colormap = format.colormap != DefaultColormap(display, screen);
    g_display_name = name;
    return connection;
}

Connection::Connection(Display* display, std::string name, PixelFormat format)
    : m_display(display)
    , m_screen(DefaultScreen(display))
    , m_name(std::move(name))
    , m_format(format)
    , m_wm_protocols(XInternAtom(display, "WM_PROTOCOLS", False))
    , m_wm_delete_window(XInternAtom(display, "WM_DELETE_WINDOW", False))
{
}

Connection::~Connection()
{
    if (m_owns_colormap)
        XFreeColormap(m_display, m_format.colormap);
    XCloseDisplay(m_display);
}

void exit_on_lost_connection(std::string program)
{
    g_program = std::move(program);
    XSetIOErrorHandler(on_io_error);
}

void exit_on_lost_window(std::function<bool(Window)> owns)
{
    g_owns_window = std::move(owns);
    XErrorHandler previous = XSetErrorHandler(on_error);
    if (previous != on_error)
        g_default_error_handler = previous;
}

void end_for_lost_window()
{
    exit_with_line("another client destroyed the window on display \"" + g_display_name + "\"");
}

}
