/*
 * Does colour arithmetic in unclamped doubles and converts to and from 8-bit pixels, clamping and
 * rounding only on the way out.
 */
#pragma once

#include "Vec3.h"

#include <graphics/Color.h>

#include <cmath>
#include <cstdint>

namespace assets {

// A colour while it is being computed: channels nominally 0..1, allowed to overshoot
// until it becomes a pixel.
struct Rgb {
    double r { 0 };
    double g { 0 };
    double b { 0 };

    friend Rgb operator+(Rgb a, Rgb c) { return { a.r + c.r, a.g + c.g, a.b + c.b }; }
    friend Rgb operator*(Rgb a, Rgb c) { return { a.r * c.r, a.g * c.g, a.b * c.b }; }
    friend Rgb operator*(Rgb a, double s) { return { a.r * s, a.g * s, a.b * s }; }
    friend Rgb operator*(double s, Rgb a) { return a * s; }
    Rgb& operator+=(Rgb c) { return *this = *this + c; }
};

inline Rgb mix(Rgb a, Rgb c, double t) { return a * (1 - t) + c * t; }

inline Rgb rgb8(int r, int g, int b) { return { r / 255.0, g / 255.0, b / 255.0 }; }

inline std::uint8_t to_channel(double v) { return std::uint8_t(std::lround(clamp01(v) * 255)); }

inline gfx::Pixel to_pixel(Rgb c) { return gfx::make_pixel(to_channel(c.r), to_channel(c.g), to_channel(c.b)); }

inline Rgb from_pixel(gfx::Pixel p)
{
    return rgb8(gfx::pixel_red(p), gfx::pixel_green(p), gfx::pixel_blue(p));
}

}
