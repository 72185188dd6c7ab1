#pragma once

#include <algorithm>
#include <cstdint>

namespace gfx {

// A half-open rectangle [left, right) x [top, bottom) of canvas pixels.
struct IntRect {
    std::int32_t left { 0 };
    std::int32_t top { 0 };
    std::int32_t right { 0 };
    std::int32_t bottom { 0 };

    bool is_empty() const { return left >= right || top >= bottom; }
    std::int32_t width() const { return right - left; }
    std::int32_t height() const { return bottom - top; }
    friend bool operator==(IntRect const&, IntRect const&) = default;
};

// The pixels in both; an empty rectangle if they do not meet.
inline IntRect intersection(IntRect const& a, IntRect const& b)
{
    IntRect r { std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom) };
    return r.is_empty() ? IntRect {} : r;
}

// The smallest rectangle holding both; an empty one adds nothing.
inline IntRect unite(IntRect const& a, IntRect const& b)
{
    if (a.is_empty())
        return b;
    if (b.is_empty())
        return a;
    return { std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom) };
}

inline bool contains(IntRect const& outer, IntRect const& inner)
{
    return outer.left <= inner.left && outer.top <= inner.top && inner.right <= outer.right && inner.bottom <= outer.bottom;
}

// Calls `keep` with the parts of `r` outside `cut`, at most four and disjoint: the bands
// above and below, then the pieces left and right between them.
template<typename Keep>
void subtract(IntRect const& r, IntRect const& cut, Keep const& keep)
{
    IntRect middle = intersection(r, cut);
    if (middle.is_empty()) {
        keep(r);
        return;
    }
    if (r.top < middle.top)
        keep(IntRect { r.left, r.top, r.right, middle.top });
    if (middle.bottom < r.bottom)
        keep(IntRect { r.left, middle.bottom, r.right, r.bottom });
    if (r.left < middle.left)
        keep(IntRect { r.left, middle.top, middle.left, middle.bottom });
    if (middle.right < r.right)
        keep(IntRect { middle.right, middle.top, r.right, middle.bottom });
}

}
