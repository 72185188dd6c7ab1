#pragma once

#include "Bitmap.h"
#include "Color.h"
#include "IntRect.h"
#include "KnownPixels.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace gfx {

// Pixels the canvas draws into but does not own (an X image, a shared-memory segment).
struct PixelView {
    Pixel* data { nullptr };
    int width { 0 };
    int height { 0 };
    std::ptrdiff_t stride { 0 }; // in pixels

    Pixel* row(int y) const { return data + std::ptrdiff_t(y) * stride; }
};

// An owned image, for drawing without a display. Rows are a cache line longer than the
// picture: with a power-of-two row length (1024 pixels is 4 KiB) every pixel of a vertical
// line would fall into the same cache sets, and such lines ran several times slower.
class PixelBuffer {
public:
    // Throws std::length_error for a size no vector can hold.
    PixelBuffer(int width, int height, Pixel fill = 0);

    PixelView view() { return { m_pixels.data(), m_width, m_height, m_stride }; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    Pixel pixel(int x, int y) const { return row(y)[x]; }
    Pixel const* row(int y) const { return m_pixels.data() + std::ptrdiff_t(y) * m_stride; }

private:
    int m_width;
    int m_height;
    std::ptrdiff_t m_stride;
    std::vector<Pixel> m_pixels;
};

// Draws with the pixel rules of the original platform's graphics API: a solid one-pixel
// pen copying its colour, a solid brush, lines without their end pixel, rectangles without
// their right and bottom edges, nearest-pixel stretching. Any 32-bit coordinate is legal;
// everything is clipped to the target, and clipping never changes which pixels inside it
// are drawn. Every drawing call returns the part of the target it changed, so that a
// window can show it at once.
class Canvas {
public:
    // How fills treat the target. `SkipKnown` leaves alone pixels that the canvas's own
    // earlier calls left in the fill's colour. `HoldBackClears` does that too, and holds back
    // every clear (a fill of the whole target) so that only what later calls leave of it is
    // written, by `flush` or where a line crosses it: the target is then right only after
    // `flush`, which suits a target read only at set points, such as a frame's end. Both rely on nothing but this canvas
    // writing to the target. `Plain` writes every pixel of every fill at once.
    enum class FillMode { SkipKnown, HoldBackClears, Plain };

    explicit Canvas(PixelView target, FillMode = FillMode::SkipKnown);

    int width() const { return m_target.width; }
    int height() const { return m_target.height; }
    PixelView target() const { return m_target; }
    // Draws into `target` from now on, with the same pen, brush and current position: a
    // window's canvas keeps them when its pixels are replaced, e.g. on a resize. Nothing is
    // known of the new pixels; a held-back clear not yet flushed was owed to the old ones and
    // is dropped, so flush first if they are still read.
    void retarget(PixelView target);

    void set_pen_color(Color c) { m_pen = c; }
    void set_brush_color(Color c) { m_brush = c; }
    Color pen_color() const { return m_pen; }
    Color brush_color() const { return m_brush; }

    void move_to(std::int32_t x, std::int32_t y);
    IntRect line_to(std::int32_t x, std::int32_t y);
    IntRect rectangle(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);
    IntRect draw(std::int32_t x, std::int32_t y, TBitmap const& picture);
    IntRect stretch_draw(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, TBitmap const& picture);

    // Solid fill of a half-open area with no outline, for erasing a background.
    IntRect fill_rect(IntRect area, Pixel color);

    // Writes what a held-back clear still owes, so that every pixel of the target is as the
    // calls so far drew it. Call before reading the target; cheap when nothing is owed.
    void flush();

    // From now on every part of the target that the canvas writes is added to `log` (none
    // with null): a copy of the target made earlier is brought up to date by copying those
    // parts, which are far fewer pixels than the areas the calls report when most of what
    // they draw is there already. The parts may overlap.
    void log_writes(std::vector<IntRect>* log) { m_write_log = log; }

private:
    IntRect draw_line(std::int32_t x, std::int32_t y);
    void write(std::span<IntRect const> parts, Pixel color);
    IntRect drawn(IntRect const& area);
    void make_bands();
    // Calls `each` with every band that `area` (clipped, not empty) meets and the part of
    // `area` in it; settles a band whose held-back clear has split too far.
    template<typename Each>
    void each_band(IntRect const& area, Each const& each);

    // What is known of the pixels, kept apart for each band of columns: a call then weighs
    // only what lies in the columns it draws in, and areas in other bands cost it nothing.
    static constexpr int band_width = 64;

    PixelView m_target;
    FillMode m_fill_mode;
    std::vector<KnownPixels> m_bands;
    std::vector<IntRect>* m_write_log { nullptr };
    Color m_pen { Color::rgb(0, 0, 0) };
    Color m_brush { Color::rgb(255, 255, 255) };
    std::int32_t m_x { 0 };
    std::int32_t m_y { 0 };
    std::vector<std::int32_t> m_column_table;
};

}
