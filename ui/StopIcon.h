#pragma once

#include <graphics/Color.h>

#include <vector>

namespace ui {

// The error icon of the message box, `size` x `size` pixels over `background`: a red disc
// with a dark rim and a white diagonal cross, edges smoothed.
std::vector<gfx::Pixel> stop_icon(int size, gfx::Pixel background);

}
