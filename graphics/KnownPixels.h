#pragma once

#include "Color.h"
#include "IntRect.h"

#include <optional>
#include <span>
#include <vector>

namespace gfx {

// What a canvas knows of its target's pixels without reading them, and which of them still
// owe a held-back clear. After a fill of the whole target every pixel holds its colour, the
// ground, except inside areas drawn since; areas filled since are known to hold their colour.
// A fill then writes only the pixels that may not hold its colour yet. With clears held back,
// a fill of the whole target writes nothing at once: the pixels that may not hold its colour
// owe it, later fills and pictures over them pay that off, and the rest is settled when asked
// for. All of it holds only while nothing but the canvas writes to the target.
//
// It keeps track of the pixels of `bounds`, a part of the target or all of it; a fill of all
// of `bounds` counts as a fill of the whole target.
class KnownPixels {
public:
    enum class Clears { Immediate, HeldBack };

    KnownPixels(IntRect const& bounds, Clears clears)
        : m_bounds(bounds)
        , m_clears(clears)
    {
    }

    IntRect const& bounds() const { return m_bounds; }

    // The parts of `area` (clipped to the bounds, not empty) that a fill with `color` has to
    // write now; the fill counts as done. The parts may overlap.
    std::span<IntRect const> fill(IntRect const& area, Pixel color);

    // Something other than a fill changed pixels inside `area`. Unless it set every pixel of
    // `area`, whatever of `area` owed the held-back clear must have been settled first.
    void drawn(IntRect const& area);

    // The parts of `area` that still owe the held-back clear, to be written now with
    // pending_color(); afterwards nothing in `area` is owed.
    std::span<IntRect const> settle(IntRect const& area);
    // Everything still owed.
    std::span<IntRect const> settle_all();
    bool has_pending() const { return !m_pending.empty(); }
    // A clear is held back and not yet settled, even if later calls left it nothing to do.
    bool holding() const { return m_holding; }
    // The held-back clear has split into so many pieces that keeping track costs more than
    // settling it.
    bool pending_too_scattered() const;
    Pixel pending_color() const { return m_pending_color; }

private:
    // Drawn before the held-back clear, or since: what was drawn before and is not drawn over
    // again is repainted by the clear, so it is forgotten once the clear is settled.
    enum class Drawn { BeforeClear, Since };
    struct Unknown {
        IntRect area;
        Drawn drawn;
    };
    struct Solid {
        IntRect area;
        Pixel color;
        Drawn drawn;
    };

    void reset(Pixel ground);
    void hold_back(Pixel color);
    void now_holds(IntRect const& area, Pixel color, Drawn);
    void add_unknown(IntRect const& area, Drawn);
    void add_solid(IntRect const& area, Pixel color, Drawn);

    IntRect m_bounds;
    Clears m_clears;
    std::optional<Pixel> m_ground;
    // Pixels that may differ from the ground; they may overlap each other.
    std::vector<Unknown> m_unknown;
    // Pixels known to hold one colour, whatever m_unknown says; two of different colours never
    // overlap.
    std::vector<Solid> m_solid;
    // Pixels that hold the held-back clear's colour as far as the calls go, but perhaps not
    // yet in memory. Always exact: a pixel is in it only if it still owes the clear.
    std::vector<IntRect> m_pending;
    Pixel m_pending_color { 0 };
    bool m_holding { false };
    std::vector<IntRect> m_out;
};

}
