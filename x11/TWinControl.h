#pragma once

#include "XHeaders.h"

namespace x11 {

class TApplication;

// A control with its own X window. The window is made after the control, by a set-up step
// that can fail (a form's `create`, a button's); from then on the application routes each
// event for it to the control, while the control lives.
class TWinControl {
public:
    virtual ~TWinControl();
    TWinControl(TWinControl const&) = delete;
    TWinControl& operator=(TWinControl const&) = delete;

    // None until the window is made.
    Window handle() const { return m_window; }
    TApplication& application() const { return m_application; }

    virtual void handle_event(XEvent const&) = 0;

    // The top-level window this control is in (itself for a form or a box).
    virtual TWinControl& top_level() { return *this; }

protected:
    explicit TWinControl(TApplication&);

    // Makes `window` this control's: its events come here, and it goes with the control.
    void set_handle(Window);

private:
    TApplication& m_application;
    Window m_window { None };
};

}
