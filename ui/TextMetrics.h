#pragma once

namespace ui {

struct LineMetrics {
    int ascent { 0 };
    int descent { 0 };
    // The height the original platform reports for a line of text, and scales layouts by.
    int height() const { return ascent + descent; }
};

// A font's ascent and descent as the original platform measures them: the OS/2 table's
// usWinAscent and usWinDescent, each scaled from font units to `pixel_size` and rounded on
// its own.
LineMetrics win_line_metrics(int win_ascent, int win_descent, int units_per_em, int pixel_size);

// The pixel size of a font given as a height of `-points_height` pixels at 96 dpi, on a
// screen of `dpi`.
int font_pixel_size(int height_at_96_dpi, double dpi);

// `value * numerator / denominator` rounded to nearest, halves away from zero: how a
// layout made for one text height is scaled to another.
int scale_by(int value, int numerator, int denominator);

}
