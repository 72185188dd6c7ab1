/*
 * Draws UTF-8 text through Xft in a colour allocated once. `create` acquires the draw and then the
 * colour, and gives an object only if both succeed. Ownership of the two follows `m_draw`: moving
 * nulls it in the source, and `free` does nothing when it is null.
 */
#include "XftTextDraw.h"

#include <cstdint>
#include <utility>

namespace x11 {

Result<XftTextDraw> XftTextDraw::create(Connection const& connection, Drawable drawable, gfx::Color color)
{
    Display* display = connection.display();
    PixelFormat const& format = connection.format();
    XftDraw* draw = XftDrawCreate(display, drawable, format.visual, format.colormap);
    if (!draw)
        return Error { "cannot prepare a window for drawing text" };
    // Xft takes 16-bit channels: 0xFF becomes 0xFFFF.
    XRenderColor value { std::uint16_t(color.red() * 257), std::uint16_t(color.green() * 257),
        std::uint16_t(color.blue() * 257), 0xFFFF };
    XftColor allocated {};
    if (!XftColorAllocValue(display, format.visual, format.colormap, &value, &allocated)) {
        // No object owns `draw` yet, so the failure path must destroy it itself.
        XftDrawDestroy(draw);
        return Error { "cannot allocate the colour of text" };
    }
    return XftTextDraw(connection, draw, allocated);
}

XftTextDraw::XftTextDraw(Connection const& connection, XftDraw* draw, XftColor color)
    : m_display(connection.display())
    , m_visual(connection.format().visual)
    , m_colormap(connection.format().colormap)
    , m_draw(draw)
    , m_color(color)
{
}

XftTextDraw::~XftTextDraw()
{
    free();
}

// Needs the display still open, and the same visual and colormap the colour was allocated with.
// Nulling `m_draw` makes a second call harmless.
void XftTextDraw::free()
{
    if (!m_draw)
        return;
    XftColorFree(m_display, m_visual, m_colormap, &m_color);
    XftDrawDestroy(m_draw);
    m_draw = nullptr;
}

// `m_color` is copied, but the source's null `m_draw` keeps its destructor from freeing the colour
// a second time.
XftTextDraw::XftTextDraw(XftTextDraw&& other) noexcept
    : m_display(other.m_display)
    , m_visual(other.m_visual)
    , m_colormap(other.m_colormap)
    , m_draw(std::exchange(other.m_draw, nullptr))
    , m_color(other.m_color)
{
}

XftTextDraw& XftTextDraw::operator=(XftTextDraw&& other) noexcept
{
    // Without this test, self-assignment would free the draw and colour and leave the object
    // empty.
    if (this != &other) {
        free();
        m_display = other.m_display;
        m_visual = other.m_visual;
        m_colormap = other.m_colormap;
        m_draw = std::exchange(other.m_draw, nullptr);
        m_color = other.m_color;
    }
    return *this;
}

// The length is in bytes, not characters: "é" counts as 2. A moved-from object has no draw and
// must not be used here.
void XftTextDraw::draw(Font const& font, int x, int baseline_y, std::string const& utf8) const
{
    XftDrawStringUtf8(m_draw, &m_color, font.get(), x, baseline_y, reinterpret_cast<FcChar8 const*>(utf8.data()),
        int(utf8.size()));
}

}
