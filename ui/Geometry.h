#pragma once

#include <graphics/IntRect.h>

namespace ui {

// A window's or control's place is a canvas rectangle: half-open, in its parent's pixels (the
// screen's for a top-level window).
using gfx::IntRect;

// The rectangle of `width` by `height` pixels with its top left at (left, top).
constexpr IntRect rect_at(int left, int top, int width, int height)
{
    return { left, top, left + width, top + height };
}

struct Size {
    int width { 0 };
    int height { 0 };
    friend bool operator==(Size const&, Size const&) = default;
};

}
