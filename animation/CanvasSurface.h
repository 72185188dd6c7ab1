#pragma once

#include "DrawingSurface.h"

#include <graphics/Canvas.h>

namespace animation {

// A drawing surface over a canvas. `changed` hears about every area a call drew, so a
// window can send it to the screen. Over a canvas that holds back clears the pixels there
// are final only once the canvas is flushed: a window flushes at each frame's end, before
// it sends the frame.
class CanvasSurface : public DrawingSurface {
public:
    explicit CanvasSurface(gfx::Canvas& canvas)
        : m_canvas(canvas)
    {
    }

    gfx::Canvas& canvas() { return m_canvas; }

    void set_pen_color(gfx::Color c) override { m_canvas.set_pen_color(c); }
    void set_brush_color(gfx::Color c) override { m_canvas.set_brush_color(c); }
    void move_to(std::int32_t x, std::int32_t y) override { m_canvas.move_to(x, y); }
    void line_to(std::int32_t x, std::int32_t y) override { notify(m_canvas.line_to(x, y)); }
    void rectangle(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) override
    {
        notify(m_canvas.rectangle(x1, y1, x2, y2));
    }
    void draw(std::int32_t x, std::int32_t y, gfx::TBitmap const& picture) override
    {
        notify(m_canvas.draw(x, y, picture));
    }
    void stretch_draw(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, gfx::TBitmap const& picture) override
    {
        notify(m_canvas.stretch_draw(x1, y1, x2, y2, picture));
    }

protected:
    virtual void changed(gfx::IntRect const&) { }

private:
    void notify(gfx::IntRect const& area)
    {
        if (!area.is_empty())
            changed(area);
    }

    gfx::Canvas& m_canvas;
};

}
