#pragma once

// Xlib defines None, Bool and Status as macros. Our own headers come first, so that names
// such as gfx::BmpCompression::None are declared before the macros exist.
#include <animation/CanvasSurface.h>
#include <graphics/Bitmap.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

// `Button1` names the form's Play button; the pointer's first button goes by this name.
namespace x11 {
inline constexpr unsigned int x_left_button = Button1;
}
#undef Button1
