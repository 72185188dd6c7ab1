#pragma once

#include "DrawingSurface.h"
#include "PictureSource.h"

#include <graphics/Color.h>

#include <cstdint>

namespace animation {

inline constexpr char statue_file_name[] = "VHstatueliberte3.bmp";
inline constexpr char model_view_file_name[] = "vuetresbeaumodele2.bmp";

// The area every frame clears first, from (0, 0) in client pixels; a headless canvas of the
// run has this size.
inline constexpr std::int32_t drawing_area_width = 1024;
inline constexpr std::int32_t drawing_area_height = 768;

inline constexpr gfx::Color black = gfx::Color::rgb(0, 0, 0);
inline constexpr gfx::Color warm_grey = gfx::Color::rgb(116, 113, 110);
inline constexpr gfx::Color mid_grey = gfx::Color::rgb(128, 128, 128);

// One frame of each phase. Each loads its picture from `pictures` anew, releases it before
// returning, and lets a failed load's gfx::BitmapError out with the frame drawn only up to
// that point.
void draw_opening_frame(DrawingSurface&, PictureSource const& pictures, std::int32_t i, double depth);
void draw_approach_frame(DrawingSurface&, PictureSource const& pictures, double depth);

}
