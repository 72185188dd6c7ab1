#pragma once

#include "Rgb.h"
#include "StatueShapes.h"

#include <optional>

namespace assets::statue {

constexpr double axis_x = 121;

// Where the torch burns and the light it throws on what is near.
inline constexpr Vec3 flame_centre { 84, 20, 12 };
inline constexpr Rgb flame_light { 1.0, 0.58, 0.24 };

// The robed figure with its crown, torch and tablet, in patinated bronze; nothing where
// the figure is not.
std::optional<Rgb> figure(Point p);

// The torch's flame, which shines by itself.
std::optional<Rgb> flame(Point p);

}
