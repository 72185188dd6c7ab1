#pragma once

#include "Connection.h"

#include <ui/FrontEnd.h>

#include <X11/Xft/Xft.h>

#include <memory>
#include <string>

namespace x11 {

// The form's "MS Sans Serif" is not on these machines; this face stands in for it, in the
// form and in message boxes.
inline constexpr char form_font_family[] = "DejaVu Sans";

// A font of the program's windows, drawn with Xft. Text goes into pixels by way of a pixmap
// of the server's, so that it is drawn exactly as on a window.
class Font final : public ui::TextRenderer {
public:
    // `family` at `pixel_size` pixels; an error when no font at all can be opened.
    static Result<std::unique_ptr<Font>> open(Connection const&, char const* family, int pixel_size);

    ~Font() override;
    Font(Font const&) = delete;
    Font& operator=(Font const&) = delete;

    XftFont* get() const { return m_font; }
    int pixel_size() const { return m_pixel_size; }

    // Rounded ascent and descent as the original platform measures them; their sum is the
    // text height the form layout is scaled by.
    ui::LineMetrics metrics() const override { return m_metrics; }
    int text_width(std::string const& utf8) const override;
    void draw(gfx::PixelView target, int x, int baseline_y, std::string const& utf8, gfx::Color) const override;

private:
    Font(Connection const&, XftFont*, int pixel_size);

    Connection const& m_connection;
    Display* m_display;
    XftFont* m_font;
    int m_pixel_size;
    ui::LineMetrics m_metrics;
};

// The screen's pixels per inch for fonts: the Xft.dpi resource, else 96.
double font_dpi(Display*);

}
