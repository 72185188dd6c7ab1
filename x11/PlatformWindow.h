#pragma once

#include "Connection.h"
#include "Gc.h"

#include <ui/FrontEnd.h>
#include <ui/TWinControl.h>

#include <optional>

namespace x11 {

class EventSource;

// One of the program's X windows, made by X11FrontEnd for a control, whose events go to that
// control until the window is destroyed with this object.
class PlatformWindow final : public ui::NativeWindow {
public:
    // Each window pixel is `scale` x `scale` of the server's.
    PlatformWindow(Connection const&, EventSource&, Window, int scale = 1);
    ~PlatformWindow() override;

    Window handle() const { return m_window; }

    void show(bool on_top) override;
    void hide() override;
    void activate() override;
    void move_to(int left, int top) override;
    void present(gfx::PixelView pixels, int left, int top) override;
    int scale() const override { return m_scale; }

private:
    Connection const& m_connection;
    EventSource& m_events;
    Window m_window;
    int m_scale;
    std::optional<Gc> m_gc; // made at the first present
};

// The X window of a control of this executable, whose windows all come from X11FrontEnd;
// None before it is made.
Window window_handle(ui::TWinControl const&);

}
