#pragma once

#include <animation/DrawingSurface.h>

#include <ostream>

namespace render {

// Prints every surface call on a line of its own. The frames draw one picture each way:
// the statue unscaled and the model view stretched, so the picture is named by the call.
class TraceSurface : public animation::DrawingSurface {
public:
    explicit TraceSurface(std::ostream& out)
        : m_out(out)
    {
    }

    void set_pen_color(gfx::Color) override;
    void set_brush_color(gfx::Color) override;
    void move_to(std::int32_t x, std::int32_t y) override;
    void line_to(std::int32_t x, std::int32_t y) override;
    void rectangle(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) override;
    void draw(std::int32_t x, std::int32_t y, gfx::TBitmap const&) override;
    void stretch_draw(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, gfx::TBitmap const&) override;

private:
    std::ostream& m_out;
};

}
