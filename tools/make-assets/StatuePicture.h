#pragma once

#include "Image.h"

namespace assets {

// A robed figure with a raised torch and a crown of rays on a stone pedestal, against a
// starry night sky; 24-bit, with rows that need padding.
RgbImage draw_statue_picture();

}
