#pragma once

#include "TWinControl.h"

#include <graphics/Color.h>

#include <string>

namespace ui {

// A window the platform frames: the form or a message box. It takes the keyboard focus when
// it is first shown, shows its focused control as focused while it is active, hands that
// control the keys, and closes on the platform's close request.
class TopLevelWindow : public TWinControl {
public:
    // Gives this window the keyboard focus, e.g. back to the form after a message box.
    void activate();
    // What the close request (the close box, Alt+F4) does to this window.
    virtual void close() = 0;
    // The dispatch of an input ended: what it drew goes out.
    virtual void end_of_dispatch() { }

    void handle_input(Input const&) override;

protected:
    explicit TopLevelWindow(TApplication&);

    Result<void> create_top_level(IntRect const& rect, gfx::Color background, std::string const& caption, Placement,
        TopLevelWindow const* modal_owner = nullptr, std::string const& text = {});

    // The control that has the focus while this window is active, if any.
    virtual ChildControl* focused_control() = 0;
    // Called on the first show, before the window takes the focus.
    virtual void first_shown() { }

private:
    void set_active(bool);

    bool m_shown { false };
};

}
