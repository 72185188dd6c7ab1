#pragma once

#include "XHeaders.h"

#include <ui/Result.h>

#include <functional>
#include <memory>
#include <string>

namespace x11 {

using ui::Error;
using ui::Result;

// The visual every window and image of the program uses: 24-bit TrueColor whose pixel
// values are 0x00RRGGBB in 32-bit little-endian units, so canvas pixels go out unconverted.
struct PixelFormat {
    Visual* visual { nullptr };
    int depth { 0 };
    Colormap colormap { None };
};

// Owns the connection to the X server, and knows which display it is for the error lines.
class Connection {
public:
    // Connects to `display_name` (empty: $DISPLAY) and picks the pixel format. The error
    // says what went wrong and names the display.
    static Result<std::unique_ptr<Connection>> open(std::string const& display_name = {});

    ~Connection();
    Connection(Connection const&) = delete;
    Connection& operator=(Connection const&) = delete;

    Display* display() const { return m_display; }
    int screen() const { return m_screen; }
    Window root() const { return RootWindow(m_display, m_screen); }
    PixelFormat const& format() const { return m_format; }
    std::string const& name() const { return m_name; }

    Atom atom(char const* name) const { return XInternAtom(m_display, name, False); }
    // Interned once: every event is checked against them.
    Atom wm_protocols() const { return m_wm_protocols; }
    Atom wm_delete_window() const { return m_wm_delete_window; }

    // Blocks until the server has handled every request sent so far.
    void sync() const { XSync(m_display, False); }
    void flush() const { XFlush(m_display); }

private:
    Connection(Display*, std::string name, PixelFormat);

    Display* m_display;
    int m_screen;
    std::string m_name;
    PixelFormat m_format;
    Atom m_wm_protocols;
    Atom m_wm_delete_window;
    bool m_owns_colormap { false };
};

// A lost connection is not recoverable: Xlib calls this handler, which prints one line
// naming the display and ends the process with status 1. `program` prefixes the line.
void exit_on_lost_connection(std::string program);

// Any other client may destroy the program's windows, and every request on them fails from
// then on: as unrecoverable as a lost connection. Once this is called, an X error about a
// window `owns` claims (one the program made and has not destroyed itself) prints one line
// naming the display and ends the process with status 1; other errors keep Xlib's handling.
// An empty `owns` claims none.
void exit_on_lost_window(std::function<bool(Window)> owns);
// The same end, for a window the program learnt was destroyed.
[[noreturn]] void end_for_lost_window();

}
