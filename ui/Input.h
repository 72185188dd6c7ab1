#pragma once

#include "Geometry.h"

#include <variant>

namespace ui {

// What a front end tells a window, already stripped of the platform's own details: the
// front end decides which of its events mean one of these, and drops the rest.

enum class Key {
    Enter, // either Enter key
    Space,
    Escape,
    Other,
};

// A key going down or coming up. `code` tells physical keys apart (two Enter keys, say), so
// that only the repeats of the same key fold. `repeat`: a press the platform repeats while
// the key is held, which comes with no release before it (see InputQueue).
struct KeyInput {
    Key key;
    bool pressed;
    int code { 0 };
    bool repeat { false };
};

// The primary pointer button or the pointer moving, in the receiving window's pixels. Other
// buttons are not reported.
struct PointerInput {
    enum class Kind { Press,
        Release,
        Motion };
    Kind kind;
    int x;
    int y;
};

// The window became the one with the keyboard focus, or stopped being it. Focus moving only
// within the window, or following the pointer, is no change.
struct FocusInput {
    bool gained;
};

// The window manager's close box, Alt+F4 or anything else asking the window to close.
struct CloseRequest { };

// The window was first shown on the screen.
struct ShownInput { };

// Part of the window needs painting again: the platform has already erased it to the
// window's background. `last` is false while more exposures of the same change follow.
struct ExposeInput {
    IntRect area;
    bool last { true };
};

// The window's client area has this size now (it may be the size it had).
struct ResizeInput {
    Size size;
};

using Input = std::variant<KeyInput, PointerInput, FocusInput, CloseRequest, ShownInput, ExposeInput, ResizeInput>;

// Whether the user gave it: what a modal box keeps from the program's other windows.
inline bool is_user_input(Input const& input)
{
    return std::holds_alternative<KeyInput>(input) || std::holds_alternative<PointerInput>(input)
        || std::holds_alternative<CloseRequest>(input);
}

}
