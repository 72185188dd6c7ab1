// What the program's windows look like, for the tests of either desktop: the classic colours
// and the focused default button, checked on pixels read back from the screen.
#pragma once

#include <graphics/Canvas.h>
#include <graphics/Color.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace e2e {

constexpr gfx::Pixel btn_face = gfx::make_pixel(212, 208, 200);
constexpr gfx::Pixel black = gfx::make_pixel(0, 0, 0);
constexpr gfx::Pixel white = gfx::make_pixel(255, 255, 255);
constexpr gfx::Pixel shadow = gfx::make_pixel(128, 128, 128);
constexpr gfx::Pixel dark_shadow = gfx::make_pixel(64, 64, 64);
constexpr gfx::Pixel warm_grey = gfx::make_pixel(116, 113, 110);
constexpr gfx::Pixel mid_grey = gfx::make_pixel(128, 128, 128);
constexpr gfx::Pixel stop_red = gfx::make_pixel(255, 0, 0);

inline std::string describe(gfx::Pixel p)
{
    char text[32];
    std::snprintf(text, sizeof text, "RGB(%d, %d, %d)", gfx::pixel_red(p), gfx::pixel_green(p), gfx::pixel_blue(p));
    return text;
}

// Why `b`, a button's pixels, is not the classic look of the focused default button;
// empty if it is.
inline std::string focused_button_problem(gfx::PixelBuffer const& b)
{
    int w = b.width(), h = b.height();
    struct Expected {
        char const* what;
        int x, y;
        gfx::Pixel colour;
    };
    Expected const cases[] = {
        { "black frame, top-left", 0, 0, black },
        { "black frame, bottom-right", w - 1, h - 1, black },
        { "black frame, top edge", w / 2, 0, black },
        { "black frame, left edge", 0, h / 2, black },
        { "highlight, top edge", w / 2, 1, white },
        { "highlight, left edge", 1, h / 2, white },
        { "dark shadow, bottom edge", w / 2, h - 2, dark_shadow },
        { "dark shadow, right edge", w - 2, h / 2, dark_shadow },
        { "light, top edge", w / 2, 2, btn_face },
        { "shadow, bottom edge", w / 2, h - 3, shadow },
        { "shadow, right edge", w - 3, h / 2, shadow },
        { "focus dot, top-left", 4, 4, black },
        { "gap between focus dots", 5, 4, btn_face },
        { "next focus dot", 6, 4, black },
        { "face inside the focus rectangle", 6, 6, btn_face },
    };
    for (auto const& c : cases)
        if (b.pixel(c.x, c.y) != c.colour)
            return std::string(c.what) + " at (" + std::to_string(c.x) + ", " + std::to_string(c.y) + ") is "
                + describe(b.pixel(c.x, c.y)) + ", not " + describe(c.colour);
    // The label: dark ink, centred across the button, within the text line centred down it.
    int left = w, right = -1, top = h, bottom = -1;
    for (int y = 5; y < h - 5; ++y)
        for (int x = 5; x < w - 5; ++x)
            if (gfx::pixel_green(b.pixel(x, y)) < 100) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    if (right < 0)
        return "no label";
    double centre = (left + right + 1) / 2.0;
    if (std::abs(centre - w / 2.0) > 1.5)
        return "label ink spans x " + std::to_string(left) + ".." + std::to_string(right) + ", not centred in " + std::to_string(w);
    int line_top = (h - 13) / 2;
    if (top < line_top || bottom >= line_top + 13)
        return "label ink spans y " + std::to_string(top) + ".." + std::to_string(bottom) + ", outside the text line from "
            + std::to_string(line_top);
    return {};
}

}
