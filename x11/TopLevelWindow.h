#pragma once

#include "TWinControl.h"
#include "WindowProperties.h"

#include <graphics/Color.h>

#include <string>

namespace x11 {

class TButton;

// A window the window manager frames: the form or a message box. It takes the keyboard
// focus when it is first mapped, shows its focused control as focused while it is active,
// hands that control the keys, and closes on the manager's close request.
class TopLevelWindow : public TWinControl {
public:
    // Gives this window the keyboard focus, e.g. back to the form after a message box.
    void activate();
    // What the manager's close request (the close box, Alt+F4) does to this window.
    virtual void close() = 0;

    void handle_event(XEvent const&) override;

protected:
    explicit TopLevelWindow(TApplication&);

    // Makes the window at `rect` with the properties a window manager reads.
    void create_top_level(WindowRect const& rect, gfx::Color background, std::string const& caption, Placement);

    // The control that has the focus while this window is active, if any.
    virtual TButton* focused_control() = 0;
    // Called on the first map, before the window takes the focus.
    virtual void first_mapped() { }

private:
    void set_active(bool);

    bool m_active { false };
    bool m_mapped { false };
};

}
