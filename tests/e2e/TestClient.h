#pragma once

#include <graphics/Canvas.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

struct ScreenRect {
    int left { 0 };
    int top { 0 };
    int width { 0 };
    int height { 0 };
    friend bool operator==(ScreenRect const&, ScreenRect const&) = default;
};

// The test's own connection to the server the program runs on: it finds the program's
// windows, reads their properties and pixels, and sends them events the way another client
// (or a window manager) would, with XSendEvent.
class TestClient {
public:
    // Nothing if the server cannot be reached.
    static std::optional<TestClient> connect(std::string const& display_name);
    TestClient(TestClient&&) noexcept;
    TestClient& operator=(TestClient&&) = delete;
    ~TestClient();

    Display* display() const { return m_display; }
    Window root() const { return DefaultRootWindow(m_display); }

    // A viewable top-level window whose WM_NAME is `name`, waited for up to `timeout`.
    std::optional<Window> wait_for_window(std::string const& name, std::chrono::milliseconds timeout);
    // Whether a viewable top-level window with that WM_NAME exists now.
    std::optional<Window> find_window(std::string const& name);

    std::optional<ScreenRect> geometry(Window); // position relative to the root
    std::vector<Window> children(Window);
    std::string string_property(Window, char const* name, char const* type);
    std::vector<long> long_property(Window, char const* name, char const* type);
    std::vector<std::string> atom_names_property(Window, char const* name);
    std::optional<Window> transient_for(Window);

    // The window's pixels in `area` (window coordinates) as 0x00RRGGBB; nothing if the
    // window is gone.
    std::optional<gfx::PixelBuffer> capture(Window, ScreenRect const& area);
    std::optional<gfx::PixelBuffer> capture(Window);

    void send_key(Window, unsigned long keysym);           // press, then release
    void send_key_press(Window, unsigned long keysym);
    void send_key_release(Window, unsigned long keysym);
    void send_click(Window, int x, int y);                // left button press and release
    void send_close_request(Window);                      // as a window manager's close
    // What any client may do to any window, without asking its owner.
    void destroy_window(Window);
    void resize_window(Window, int width, int height);
    // Puts a window over `area` of the screen and takes it away, exposing what was under it.
    void cover_and_uncover(ScreenRect const& area);
    // Replaces the server's resource database (what xrdb would load).
    void set_resources(std::string const& resources);

private:
    explicit TestClient(Display*);
    void send(Window, long mask, XEvent&);
    void send_key_event(Window, int type, unsigned long keysym);
    Atom atom(char const* name) const { return XInternAtom(m_display, name, False); }

    Display* m_display;
};

}
