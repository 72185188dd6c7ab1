/*
 * Opens Xft fonts, measures text with them and draws it into pixel buffers in the program's
 * memory. Line metrics are settled once at construction, while widths and drawing go through the
 * XftFont held until destruction, so the connection must outlive the object. Drawing takes a round
 * trip through a server pixmap.
 */
#include "Font.h"

#include "BorrowedImage.h"
#include "Gc.h"
#include "XftTextDraw.h"

#include <X11/Xresource.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <cmath>
#include <cstdlib>

namespace x11 {

Result<std::unique_ptr<Font>> Font::open(Connection const& connection, char const* family, int pixel_size)
{
    // The size must be passed as a double: XftTypeDouble makes Xft read one from the variable
    // arguments, which the null pointer ends.
    XftFont* font = XftFontOpen(connection.display(), connection.screen(), XFT_FAMILY, XftTypeString, family,
        XFT_PIXEL_SIZE, XftTypeDouble, double(pixel_size), nullptr);
    if (!font)
        return Error { std::string("cannot open the font ") + family };
    return std::unique_ptr<Font>(new Font(connection, font, pixel_size));
}

Font::Font(Connection const& connection, XftFont* font, int pixel_size)
    : m_connection(connection)
    , m_display(connection.display())
    , m_font(font)
    , m_pixel_size(pixel_size)
    , m_metrics { font->ascent, font->descent }
{
    // The original measures with the OS/2 table's usWinAscent and usWinDescent; Xft's own
    // ascent and descent come from other tables and make a line one pixel taller here.
    if (FT_Face face = XftLockFace(font)) {
        auto const* os2 = static_cast<TT_OS2 const*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        // FreeType marks a missing OS/2 table with version 0xFFFF; Xft's metrics then stay.
        if (os2 && os2->version != 0xFFFF && face->units_per_EM > 0)
            m_metrics = ui::win_line_metrics(os2->usWinAscent, os2->usWinDescent, face->units_per_EM, pixel_size);
        XftUnlockFace(font);
    }
}

Font::~Font()
{
    XftFontClose(m_display, m_font);
}

int Font::text_width(std::string const& utf8) const
{
    // xOff is the advance, not the inked width, so trailing spaces count.
    XGlyphInfo extents {};
    XftTextExtentsUtf8(m_display, m_font, reinterpret_cast<FcChar8 const*>(utf8.data()), int(utf8.size()), &extents);
    return extents.xOff;
}

void Font::draw(gfx::PixelView target, int x, int baseline_y, std::string const& utf8, gfx::Color color) const
{
    // X refuses pixmaps with a zero side.
    if (target.width <= 0 || target.height <= 0)
        return;
    auto image = BorrowedImage::create(m_connection, target);
    auto width = unsigned(target.width), height = unsigned(target.height);
    Pixmap pixmap = XCreatePixmap(m_display, m_connection.root(), width, height, unsigned(m_connection.format().depth));
    {
        // This scope destroys the Gc and the text draw before their pixmap is freed.
        Gc gc(m_display, pixmap);
        auto text = XftTextDraw::create(m_connection, pixmap, color);
        if (image && text) {
            // The target's pixels go up first because smoothed glyph edges blend with what lies
            // beneath. XGetSubImage waits for the reply, so the result is complete on return.
            XPutImage(m_display, pixmap, gc, image->get(), 0, 0, 0, 0, width, height);
            text->draw(*this, x, baseline_y, utf8);
            XGetSubImage(m_display, pixmap, 0, 0, width, height, AllPlanes, ZPixmap, image->get(), 0, 0);
        }
    }
    XFreePixmap(m_display, pixmap);
}

double font_dpi(Display* display)
{
    double dpi = 96.0;
    char const* resources = XResourceManagerString(display);
    if (!resources)
        return dpi;
    XrmInitialize();
    XrmDatabase database = XrmGetStringDatabase(resources);
    if (!database)
        return dpi;
    char* type = nullptr;
    XrmValue value {};
    if (XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr) {
        char* end = nullptr;
        double parsed = std::strtod(value.addr, &end);
        // "144" gives 144; "abc", "-5" and "inf" keep 96.
        if (end != value.addr && parsed > 0 && std::isfinite(parsed))
            dpi = parsed;
    }
    XrmDestroyDatabase(database);
    return dpi;
}

}
