#pragma once

#include <graphics/Color.h>

namespace ui {

// The stored properties a form is created from. Left, Top, Width and Height are the outer
// rectangle, frame and caption bar included, as the original platform stores them.
struct FormDescription {
    int left;
    int top;
    int width;
    int height;
    char const* caption;
    gfx::Color color;
    int font_height;     // pixels at `pixels_per_inch`, negative: the em height, not the cell
    int pixels_per_inch; // the density the layout was made at
    int text_height;     // the height of "0" in the font at that density
};

// A control's stored rectangle, in its parent's client pixels at the form's density.
struct ControlDescription {
    int left;
    int top;
    int width;
    int height;
    char const* caption;
    int tab_order;
};

}
