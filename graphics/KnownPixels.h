#pragma once

#include "Color.h"
#include "IntRect.h"

#include <optional>
#include <span>
#include <vector>

namespace gfx {

// What a canvas knows of its target's pixels without reading them. Once the whole target has
// been filled with one colour, the ground, every pixel outside the areas drawn since still
// holds it, so a later fill in the ground colour (the next frame's clear) has only those
// areas to write. True only while nothing but the canvas writes to the target.
class KnownPixels {
public:
    KnownPixels(int width, int height)
        : m_width(width)
        , m_height(height)
    {
    }

    // The parts of `area` (clipped to the target, not empty) that a fill with `color` has to
    // write: all of it, or only where it meets the areas drawn since the target last held
    // `color` throughout. The fill counts as done.
    std::span<IntRect const> fill(IntRect const& area, Pixel color);

    // Something other than a fill changed pixels inside `area`.
    void drawn(IntRect const& area);

private:
    void uncover(IntRect const& area);

    int m_width;
    int m_height;
    std::optional<Pixel> m_ground;
    std::vector<IntRect> m_drawn; // since the ground was laid; they may overlap
    std::vector<IntRect> m_to_write;
};

}
