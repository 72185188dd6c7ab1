#pragma once

namespace x11 {

// A font metric in font units scaled to `pixel_size` and rounded to whole pixels.
int scale_font_units(int value, int units_per_em, int pixel_size);

// The height the original platform reports for a line of text: the font's ascent plus its
// descent, each scaled from font units to `pixel_size` and rounded on its own.
int text_height(int win_ascent, int win_descent, int units_per_em, int pixel_size);

// The pixel size of a font given as a height of `-points_height` pixels at 96 dpi, on a
// screen of `dpi`.
int font_pixel_size(int height_at_96_dpi, double dpi);

// `value * numerator / denominator` rounded to nearest, halves away from zero: how a
// layout made for one text height is scaled to another.
int scale_by(int value, int numerator, int denominator);

}
