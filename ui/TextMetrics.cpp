/*
 * Integer arithmetic for text layout: font units to pixels, a nominal font height to the screen's
 * pixel size, and lengths from one text height to another, each rounded to nearest with halves
 * away from zero.
 */
#include "TextMetrics.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace ui {

namespace {

int scale_font_units(int value, int units_per_em, int pixel_size)
{
    if (units_per_em <= 0)
        return 0;
    return int(std::lround(double(value) * pixel_size / units_per_em));
}

}

LineMetrics win_line_metrics(int win_ascent, int win_descent, int units_per_em, int pixel_size)
{
    return { scale_font_units(win_ascent, units_per_em, pixel_size),
        scale_font_units(win_descent, units_per_em, pixel_size) };
}

int font_pixel_size(int height_at_96_dpi, double dpi)
{
    return int(std::lround(std::abs(height_at_96_dpi) * dpi / 96.0));
}

int scale_by(int value, int numerator, int denominator)
{
    if (denominator == 0)
        return value;
    std::int64_t product = std::int64_t(value) * numerator;
    // Half the divisor, added before the truncating division, rounds the magnitude: 5 * 1 / 2
    // gives (5 + 1) / 2 = 3, and -5 gives -3.
    std::int64_t half = std::llabs(denominator) / 2;
    bool negative = (product < 0) != (denominator < 0);
    std::int64_t magnitude = (std::llabs(product) + half) / std::llabs(denominator);
    return int(negative ? -magnitude : magnitude);
}

}
