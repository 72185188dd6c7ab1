#pragma once

#include "Connection.h"
#include "Font.h"

#include <graphics/Color.h>

#include <X11/Xft/Xft.h>

#include <string>

namespace x11 {

// Draws text in one colour on one window: an XftDraw with its XftColor, freed in reverse
// order.
class XftTextDraw {
public:
    static Result<XftTextDraw> create(Connection const&, Drawable, gfx::Color);

    ~XftTextDraw();
    XftTextDraw(XftTextDraw&& other) noexcept;
    XftTextDraw& operator=(XftTextDraw&& other) noexcept;

    // `utf8` with its baseline's left end at (x, y).
    void draw(Font const&, int x, int baseline_y, std::string const& utf8) const;

private:
    XftTextDraw(Connection const&, XftDraw*, XftColor);
    void free();

    Display* m_display { nullptr };
    Visual* m_visual { nullptr };
    Colormap m_colormap { None };
    XftDraw* m_draw { nullptr };
    XftColor m_color {};
};

}
