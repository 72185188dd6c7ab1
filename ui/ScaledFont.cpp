/*
 * Opens the face at the base size times the scale on demand, with one cached slot beside the base
 * font.
 */
#include "ScaledFont.h"

namespace ui {

ScaledFont::ScaledFont(FrontEnd& front_end, int pixel_size, std::unique_ptr<TextRenderer> font)
    : m_front_end(front_end)
    , m_pixel_size(pixel_size)
    , m_font(std::move(font))
{
}

Result<TextRenderer const*> ScaledFont::at(int scale)
{
    if (scale <= 1)
        return m_font.get();
    if (m_scaled_at != scale) {
        auto font = m_front_end.open_font(m_pixel_size * scale);
        if (!font)
            return font.error();
        // This destroys the previous scale's face, so pointers returned for it no longer hold.
        m_scaled = std::move(*font);
        m_scaled_at = scale;
    }
    return m_scaled.get();
}

}
