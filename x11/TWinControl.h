#pragma once

#include "XHeaders.h"

namespace x11 {

class TApplication;

// A control with its own X window. The application routes each event to the control whose
// window it is for, while the control lives.
class TWinControl {
public:
    virtual ~TWinControl();
    TWinControl(TWinControl const&) = delete;
    TWinControl& operator=(TWinControl const&) = delete;

    Window handle() const { return m_window; }
    TApplication& application() const { return m_application; }

    virtual void handle_event(XEvent const&) = 0;

    // The top-level window this control is in (itself for a form or a box).
    virtual TWinControl& top_level() { return *this; }

protected:
    TWinControl(TApplication&, Window);

private:
    TApplication& m_application;
    Window m_window;
};

}
