#pragma once

#include <graphics/SystemColors.h>

namespace x11 {

// The window code names the classic colours unqualified.
using gfx::clBtnFace, gfx::clBtnHighlight, gfx::cl3DLight, gfx::clBtnShadow, gfx::cl3DDkShadow, gfx::clWindowFrame, gfx::clWindowText, gfx::clBtnText;

// On the program's visual a pixel value is the canvas pixel (see PixelFormat).
inline unsigned long pixel_value(gfx::Color c)
{
    return c.to_pixel();
}

}
