/*
 * Writes each drawing call as a line of text when it is made: a word, then its numbers. Nothing is
 * remembered between calls, so a line or rectangle does not repeat the colours set before it.
 */
#include "TraceSurface.h"

namespace render {

namespace {

void print_color(std::ostream& out, char const* what, gfx::Color c)
{
    // Without the casts a byte-sized channel would print as a character, 65 as "A".
    out << what << ' ' << int(c.red()) << ' ' << int(c.green()) << ' ' << int(c.blue()) << '\n';
}

}

void TraceSurface::set_pen_color(gfx::Color c)
{
    print_color(m_out, "pen", c);
}

void TraceSurface::set_brush_color(gfx::Color c)
{
    print_color(m_out, "brush", c);
}

void TraceSurface::move_to(std::int32_t x, std::int32_t y)
{
    m_out << "moveto " << x << ' ' << y << '\n';
}

void TraceSurface::line_to(std::int32_t x, std::int32_t y)
{
    m_out << "lineto " << x << ' ' << y << '\n';
}

void TraceSurface::rectangle(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2)
{
    // The corners are printed as passed, neither ordered nor clipped.
    m_out << "rect " << x1 << ' ' << y1 << ' ' << x2 << ' ' << y2 << '\n';
}

void TraceSurface::draw(std::int32_t x, std::int32_t y, gfx::TBitmap const&)
{
    m_out << "draw " << x << ' ' << y << " statue\n";
}

void TraceSurface::stretch_draw(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, gfx::TBitmap const&)
{
    m_out << "stretch " << x1 << ' ' << y1 << ' ' << x2 << ' ' << y2 << " model\n";
}

}
