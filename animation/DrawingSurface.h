#pragma once

#include <graphics/Bitmap.h>
#include <graphics/Color.h>

#include <cstdint>

namespace animation {

// The operations a frame draws with, and nothing more. The window's canvas fulfils it;
// tests record the calls.
class DrawingSurface {
public:
    virtual ~DrawingSurface() = default;

    virtual void set_pen_color(gfx::Color) = 0;
    virtual void set_brush_color(gfx::Color) = 0;
    virtual void move_to(std::int32_t x, std::int32_t y) = 0;
    virtual void line_to(std::int32_t x, std::int32_t y) = 0;
    virtual void rectangle(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) = 0;
    virtual void draw(std::int32_t x, std::int32_t y, gfx::TBitmap const& picture) = 0;
    virtual void stretch_draw(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, gfx::TBitmap const& picture) = 0;
};

}
