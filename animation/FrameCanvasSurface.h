#pragma once

#include "DrawingSurface.h"

#include <graphics/FrameCanvas.h>

namespace animation {

// A drawing surface over a canvas that writes a frame at a time, for a run drawn without a
// display: finish each frame where its pause would be, before its pixels are read.
class FrameCanvasSurface final : public DrawingSurface {
public:
    explicit FrameCanvasSurface(gfx::FrameCanvas& canvas)
        : m_canvas(canvas)
    {
    }

    gfx::FrameCanvas& canvas() { return m_canvas; }
    void finish_frame() { m_canvas.finish_frame(); }

    void set_pen_color(gfx::Color c) override { m_canvas.set_pen_color(c); }
    void set_brush_color(gfx::Color c) override { m_canvas.set_brush_color(c); }
    void move_to(std::int32_t x, std::int32_t y) override { m_canvas.move_to(x, y); }
    void line_to(std::int32_t x, std::int32_t y) override { m_canvas.line_to(x, y); }
    void rectangle(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) override
    {
        m_canvas.rectangle(x1, y1, x2, y2);
    }
    void draw(std::int32_t x, std::int32_t y, gfx::TBitmap const& picture) override { m_canvas.draw(x, y, picture); }
    void stretch_draw(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, gfx::TBitmap const& picture) override
    {
        m_canvas.stretch_draw(x1, y1, x2, y2, picture);
    }

private:
    gfx::FrameCanvas& m_canvas;
};

}
