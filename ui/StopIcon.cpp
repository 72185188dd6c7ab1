/*
 * Computes the icon by supersampling. stop_icon takes 16 points inside each pixel, asks sample for
 * the flat colour at each, and averages the channels. The background is averaged in too, so the
 * soft edge suits only the background passed in.
 */
#include "StopIcon.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

constexpr gfx::Pixel rim = gfx::make_pixel(128, 0, 0);
constexpr gfx::Pixel disc = gfx::make_pixel(255, 0, 0);
constexpr gfx::Pixel cross = gfx::make_pixel(255, 255, 255);

// 4 x 4 samples per pixel are enough for soft edges at 32 pixels.
constexpr int samples = 4;

gfx::Pixel sample(double x, double y, double size, gfx::Pixel background)
{
    double centre = size / 2;
    // At size 32 the radius is 15.5 and the rim covers distances above 14.5.
    double radius = size / 2 - 0.5;
    double rim_width = std::max(1.0, size / 32);
    double dx = x - centre, dy = y - centre;
    double distance = std::hypot(dx, dy);
    if (distance > radius)
        return background;
    // The cross: two bars along the diagonals, an eighth of the icon wide and reaching 0.27
    // of its size from the centre, clear of the rim.
    double bar_half_width = size / 16.0;
    double arm = size * 0.27;
    // Turns the offset by 45 degrees, so each bar becomes a pair of range checks. At size 32, a
    // point 5 right of and 5 below the centre has along1 of about 7.07 and across1 of 0, within
    // the limits 8.64 and 2.
    double along1 = (dx + dy) / std::sqrt(2.0), across1 = (dx - dy) / std::sqrt(2.0);
    bool on_cross = (std::abs(across1) <= bar_half_width && std::abs(along1) <= arm)
        || (std::abs(along1) <= bar_half_width && std::abs(across1) <= arm);
    if (on_cross)
        return cross;
    return distance > radius - rim_width ? rim : disc;
}

}

std::vector<gfx::Pixel> stop_icon(int size, gfx::Pixel background)
{
    // A negative size gives an empty vector, and the loops do not run.
    std::vector<gfx::Pixel> pixels(std::size_t(std::max(size, 0)) * std::size_t(std::max(size, 0)));
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            int r = 0, g = 0, b = 0;
            for (int sy = 0; sy < samples; ++sy) {
                for (int sx = 0; sx < samples; ++sx) {
                    gfx::Pixel p = sample(x + (sx + 0.5) / samples, y + (sy + 0.5) / samples, size, background);
                    r += gfx::pixel_red(p);
                    g += gfx::pixel_green(p);
                    b += gfx::pixel_blue(p);
                }
            }
            int n = samples * samples;
            // Adding n / 2 rounds to nearest: a sum of 1020 gives 64, where plain division gives
            // 63.
            pixels[std::size_t(y) * std::size_t(size) + std::size_t(x)]
                = gfx::make_pixel(std::uint8_t((r + n / 2) / n), std::uint8_t((g + n / 2) / n), std::uint8_t((b + n / 2) / n));
        }
    }
    return pixels;
}

}
