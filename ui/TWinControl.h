#pragma once

#include "FormDescription.h"
#include "FrontEnd.h"
#include "Input.h"
#include "ScaledFont.h"

#include <memory>

namespace ui {

class TApplication;

// A control with a window of its own. The window is made after the control, by a set-up
// step that can fail (a form's `create`, a button's); from then on the front end delivers
// the window's inputs to the control, and the window goes with it.
class TWinControl {
public:
    virtual ~TWinControl();
    TWinControl(TWinControl const&) = delete;
    TWinControl& operator=(TWinControl const&) = delete;

    // Null until the window is made.
    NativeWindow* window() const { return m_window.get(); }
    TApplication& application() const { return m_application; }

    virtual void handle_input(Input const&) = 0;

    // The top-level window this control is in (itself for a form or a box).
    virtual TWinControl& top_level() { return *this; }

protected:
    explicit TWinControl(TApplication&);

    // Makes this control's window from `description`.
    Result<void> create_window(WindowDescription const& description);

private:
    TApplication& m_application;
    std::unique_ptr<NativeWindow> m_window;
};

// A control inside a top-level window, which creates it, gives it the focus and hands it
// the keys while it has it.
class ChildControl : public TWinControl {
public:
    // Makes the control's window at `bounds` in its parent, its caption in `font`, which
    // outlives it.
    virtual Result<void> create(ScaledFont& font, IntRect const& bounds) = 0;
    virtual void set_focused(bool) = 0;
    virtual void key_input(KeyInput const&) = 0;

    TWinControl& top_level() override { return m_parent.top_level(); }

protected:
    explicit ChildControl(TWinControl& parent);
    TWinControl& parent() const { return m_parent; }

private:
    TWinControl& m_parent;
};

// A window whose controls come from stored descriptions (a form): they join it when they
// are constructed and leave it when they go.
class ControlContainer {
public:
    virtual TWinControl& container() = 0;
    virtual void add_control(ChildControl&, ControlDescription const&) = 0;
    virtual void remove_control(ChildControl&) = 0;

protected:
    ~ControlContainer() = default;
};

}
