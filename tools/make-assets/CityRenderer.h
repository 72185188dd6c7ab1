#pragma once

#include "CityLayout.h"
#include "Rgb.h"

#include <vector>

namespace assets {

// Photographs the model from a camera high above the middle of the picture, with the sun
// high in the upper left: tall buildings lean outward from the centre and cast short
// shadows toward the lower right.
// Returns width x height colours, top-down, each averaged over
// samples_per_axis^2 rays.
std::vector<Rgb> render_city(CityLayout const& city, int width, int height, int samples_per_axis);

}
