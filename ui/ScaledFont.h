#pragma once

#include "FrontEnd.h"

#include <memory>

namespace ui {

// A window's font at its size in window pixels, which layouts measure with, and the same face
// opened again at each scale the window is drawn at (see NativeWindow::scale): text at a scale
// is drawn at the device's resolution, not enlarged.
class ScaledFont {
public:
    // `font`, opened by `front_end` at `pixel_size`.
    ScaledFont(FrontEnd& front_end, int pixel_size, std::unique_ptr<TextRenderer> font);

    TextRenderer const& layout() const { return *m_font; }
    // The face at `scale` times the size: the layout's at 1, else opened at the first call
    // for that scale and kept until another scale is asked for.
    Result<TextRenderer const*> at(int scale);

private:
    FrontEnd& m_front_end;
    int m_pixel_size;
    std::unique_ptr<TextRenderer> m_font;
    std::unique_ptr<TextRenderer> m_scaled;
    int m_scaled_at { 0 };
};

}
