#pragma once

// Xlib defines None, Bool, Status, Success and more as macros; names of our own that would
// collide with them are spelt differently, so any header may come before or after this one.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

// `Button1` names the form's Play button; the pointer's first button goes by this name.
namespace x11 {
inline constexpr unsigned int x_left_button = Button1;
}
#undef Button1
