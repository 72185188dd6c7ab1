#pragma once

namespace ui {

// A window's or control's place: its left and top in its parent's pixels (the screen's for a
// top-level window) and its size.
struct Rect {
    int left { 0 };
    int top { 0 };
    int width { 0 };
    int height { 0 };
    friend bool operator==(Rect const&, Rect const&) = default;
};

struct Size {
    int width { 0 };
    int height { 0 };
    friend bool operator==(Size const&, Size const&) = default;
};

}
