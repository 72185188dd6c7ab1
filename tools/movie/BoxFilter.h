#pragma once

#include <graphics/Canvas.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace movie {

// Shrinks a picture by averaging: each output pixel is the mean of the source area it
// covers, every source pixel weighted by how much of it lies inside that area (a box
// filter). Between equal sizes it copies, so a full-size movie is never resampled.
class BoxFilter {
public:
    // Sizes are positive; the output is at most as large as the source on each axis.
    BoxFilter(int source_width, int source_height, int width, int height);

    int width() const { return m_width; }
    int height() const { return m_height; }

    // `source` is source_width x source_height, `out` width x height.
    void apply(gfx::PixelBuffer const& source, gfx::PixelBuffer& out) const;
    // The same for the output pixels of `area` alone.
    void apply(gfx::PixelBuffer const& source, gfx::PixelBuffer& out, gfx::IntRect const& area) const;

    // The output pixels that take anything from the source pixels of `source_area`.
    gfx::IntRect affected(gfx::IntRect const& source_area) const;

private:
    // The source pixels one output pixel covers along one axis, with weights in units of
    // 1/weight_one that add up to weight_one.
    struct Taps {
        std::vector<int> first;
        std::vector<int> count;
        std::vector<int> offset; // into weights
        std::vector<std::uint32_t> weights;
    };
    static Taps taps(int source, int size);
    // The outputs [first, last) whose taps meet the sources [from, to).
    static std::pair<int, int> affected(Taps const& taps, int from, int to);

    // Columns `left` to `right` of one source row filtered horizontally: three channels per
    // output pixel, 8 fraction bits.
    void apply_row(gfx::PixelBuffer const& source, int y, int left, int right, std::vector<std::uint32_t>& row) const;

    int m_source_width;
    int m_source_height;
    int m_width;
    int m_height;
    Taps m_x;
    Taps m_y;
};

}
