#pragma once

// The arithmetic of the pixel rules, shared by the canvases: clipping, the octant form of a
// line and its visible steps, the source pixels of a stretch, and the fills and gathers of
// rows. Internal to the graphics layer.

#include <graphics/Canvas.h>
#include <graphics/Color.h>
#include <graphics/IntRect.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cwchar>
#include <optional>

namespace gfx::detail {

using i64 = std::int64_t;
using u64 = std::uint64_t;

// floor((2 a b + c) / 2d) and what remains, in [0, 2d). The clip arithmetic of lines
// needs it for a and b up to 2^32 - 1, where 2 a b exceeds 64 bits; a b does not, and
// with a b = u d + v the rest is u + floor((2v + c) / 2d), whose dividend is small.
// Needs a b < 2^64, 0 < d <= 2^32, |c| <= 2^33 and a quotient that fits in 63 bits.
struct Division {
    i64 quotient;
    i64 remainder;
};
inline Division divide_twice_product(u64 a, u64 b, i64 c, i64 d)
{
    u64 const product = a * b;
    u64 const u = product / u64(d);
    i64 const rest = 2 * i64(product % u64(d)) + c;
    i64 const two_d = 2 * d;
    i64 q = rest / two_d;
    i64 r = rest % two_d;
    if (r < 0) {
        --q;
        r += two_d;
    }
    return { i64(u) + q, r };
}

static_assert(sizeof(wchar_t) == sizeof(Pixel), "spans are filled with wmemset");

// Fills `height` rows of `count` pixels. The C library's wmemset runs at memset speed, where
// a plain loop over 32-bit pixels is not vectorised at -O2; but its call costs as much as a
// few dozen stores, which is what the narrow columns that lines and edges leave take. Those
// get a loop of their width, whose stores the compiler lays out.
template<std::size_t Count>
inline void fill_narrow_rows(Pixel* at, std::ptrdiff_t stride, int height, Pixel color)
{
    for (int y = 0; y < height; ++y, at += stride)
        for (std::size_t x = 0; x < Count; ++x)
            at[x] = color;
}

inline void fill_rows(Pixel* at, std::ptrdiff_t stride, int height, std::size_t count, Pixel color)
{
    switch (count) {
    case 1:
        return fill_narrow_rows<1>(at, stride, height, color);
    case 2:
        return fill_narrow_rows<2>(at, stride, height, color);
    case 3:
        return fill_narrow_rows<3>(at, stride, height, color);
    case 4:
        return fill_narrow_rows<4>(at, stride, height, color);
    case 5:
        return fill_narrow_rows<5>(at, stride, height, color);
    case 6:
        return fill_narrow_rows<6>(at, stride, height, color);
    case 7:
        return fill_narrow_rows<7>(at, stride, height, color);
    case 8:
        return fill_narrow_rows<8>(at, stride, height, color);
    default:
        for (int y = 0; y < height; ++y, at += stride)
            std::wmemset(reinterpret_cast<wchar_t*>(at), static_cast<wchar_t>(color), count);
    }
}

// A half-open area in 64-bit coordinates, clipped to a width x height target.
inline IntRect clip(i64 left, i64 top, i64 right, i64 bottom, int width, int height)
{
    left = std::max<i64>(left, 0);
    top = std::max<i64>(top, 0);
    right = std::min<i64>(right, width);
    bottom = std::min<i64>(bottom, height);
    if (left >= right || top >= bottom)
        return {};
    return { std::int32_t(left), std::int32_t(top), std::int32_t(right), std::int32_t(bottom) };
}

// Four independent loads before the stores, which the compiler will not reorder itself
// for fear of `out` aliasing the picture.
inline void gather_row(Pixel* __restrict out, Pixel const* __restrict in, std::int32_t const* __restrict columns, std::size_t count)
{
    std::size_t c = 0;
    for (; c + 4 <= count; c += 4) {
        Pixel a = in[columns[c]], b = in[columns[c + 1]], d = in[columns[c + 2]], e = in[columns[c + 3]];
        out[c] = a;
        out[c + 1] = b;
        out[c + 2] = d;
        out[c + 3] = e;
    }
    for (; c < count; ++c)
        out[c] = in[columns[c]];
}

// Which source pixel lands on destination pixel k when `source` pixels are scaled to
// `dest` (both positive). Enlarging: the source pixel under the destination pixel's
// centre (k + 1/2) * source / dest, the lower one when that centre falls on a boundary.
// Shrinking: source pixel s goes to the destination pixel holding its centre
// (s + 1/2) * dest / source, the lower one on a boundary, i.e. d(s) = ceil((2s+1) dest / 2 source) - 1;
// a column shows the last source pixel sent to it, a row the first.
inline std::int32_t enlarged_source(i64 k, i64 source, i64 dest)
{
    return std::int32_t(((2 * k + 1) * source - 1) / (2 * dest));
}
inline std::int32_t shrunk_last_source(i64 k, i64 source, i64 dest)
{
    // The largest s with (2s+1) dest <= 2 source (k+1).
    return std::int32_t(std::min<i64>(source - 1, (2 * source * (k + 1) - dest) / (2 * dest)));
}
inline std::int32_t shrunk_first_source(i64 k, i64 source, i64 dest)
{
    // One past the largest s that still goes to row k - 1.
    return k == 0 ? 0 : std::int32_t((2 * source * k - dest) / (2 * dest) + 1);
}

// The source column of destination column k, and the source row of destination row k.
inline std::int32_t source_column(i64 k, i64 source, i64 dest)
{
    return dest >= source ? enlarged_source(k, source, dest) : shrunk_last_source(k, source, dest);
}
inline std::int32_t source_row(i64 k, i64 source, i64 dest)
{
    return dest >= source ? enlarged_source(k, source, dest) : shrunk_first_source(k, source, dest);
}

// A line in its octant. Along the major axis (the larger of |dx| and |dy|), pixel k for k
// in [0, n) sits at major0 + k * major_step and minor0 + q(k) * minor_step, with
// q(k) = floor((2k m + bias) / 2n), n = |dmajor| and m = |dminor|. That is the ideal minor
// offset rounded to nearest; bias = n - 1 rounds a tie down for a positive minor step and
// bias = n rounds it up for a negative one, so a tie always takes the smaller coordinate.
// It is the classic error term e = 2m - n with "step when e > 0, or e == 0 going
// negative", in closed form, which lets the clip solve for the first and last visible k
// instead of walking from an off-canvas start.
struct OctantLine {
    bool x_major;
    i64 major0, minor0;
    i64 major_step, minor_step;
    i64 n, m;
    i64 bias;
};

// Not for a line of length 0.
inline OctantLine octant_line(i64 x0, i64 y0, i64 dx, i64 dy)
{
    OctantLine line;
    line.x_major = std::llabs(dx) >= std::llabs(dy);
    line.major0 = line.x_major ? x0 : y0;
    line.minor0 = line.x_major ? y0 : x0;
    i64 dmajor = line.x_major ? dx : dy;
    i64 dminor = line.x_major ? dy : dx;
    line.major_step = dmajor > 0 ? 1 : -1;
    line.minor_step = dminor >= 0 ? 1 : -1;
    line.n = std::llabs(dmajor);
    line.m = std::llabs(dminor);
    line.bias = line.minor_step > 0 ? line.n - 1 : line.n;
    return line;
}

// The steps [first, first + count) whose pixels lie on the target.
struct StepRange {
    i64 first;
    i64 count;
};

// Intersects the steps whose major coordinate lies on the target with those whose minor
// offset q(k) does, solving q(k) >= q_low and q(k) <= q_high for k.
inline std::optional<StepRange> visible_steps(OctantLine const& line, int width, int height)
{
    i64 major_size = line.x_major ? width : height;
    i64 minor_size = line.x_major ? height : width;

    i64 first, last;
    if (line.major_step > 0) {
        first = -line.major0;
        last = major_size - 1 - line.major0;
    } else {
        first = line.major0 - (major_size - 1);
        last = line.major0;
    }
    first = std::max<i64>(first, 0);
    last = std::min<i64>(last, line.n - 1);

    i64 q_low, q_high;
    if (line.minor_step > 0) {
        q_low = -line.minor0;
        q_high = minor_size - 1 - line.minor0;
    } else {
        q_low = line.minor0 - (minor_size - 1);
        q_high = line.minor0;
    }
    // q(k) runs from 0 to at most m, so a range beyond that holds no step, and one
    // reaching past it bounds nothing on that side: clamped to [0, m], both bounds keep
    // their steps and n q stays below 2^64.
    if (q_low > line.m || q_high < 0)
        return std::nullopt;
    if (line.m != 0) {
        q_low = std::max<i64>(q_low, 0);
        q_high = std::min(q_high, line.m);
        // The first k with 2k m + bias >= 2n q_low, and the last with 2k m + bias < 2n (q_high + 1).
        first = std::max(first, divide_twice_product(u64(line.n), u64(q_low), 2 * line.m - 1 - line.bias, line.m).quotient);
        last = std::min(last, divide_twice_product(u64(line.n), u64(q_high + 1), -1 - line.bias, line.m).quotient);
    }
    if (first > last)
        return std::nullopt;
    return StepRange { first, last - first + 1 };
}

// Sets the pixels of the visible steps with the incremental error term, started at the
// first of them; gives the box of the first and the last pixel.
inline IntRect walk_line(OctantLine const& line, StepRange steps, PixelView target, Pixel color)
{
    i64 const k0 = steps.first;
    i64 const count = steps.count;
    i64 two_n = 2 * line.n, two_m = 2 * line.m;
    // 2 k0 m reaches 2^65 for lines spanning the 32-bit range.
    Division const start = divide_twice_product(u64(k0), u64(line.m), line.bias, line.n);
    i64 q = start.quotient;
    i64 error = start.remainder;

    bool const x_major = line.x_major;
    i64 px = x_major ? line.major0 + line.major_step * k0 : line.minor0 + line.minor_step * q;
    i64 py = x_major ? line.minor0 + line.minor_step * q : line.major0 + line.major_step * k0;
    std::ptrdiff_t stride = target.stride;
    auto const major_step = std::ptrdiff_t(line.major_step), minor_step = std::ptrdiff_t(line.minor_step); // 1 or -1
    std::ptrdiff_t major_delta = x_major ? major_step : major_step * stride;
    std::ptrdiff_t minor_delta = x_major ? minor_step * stride : minor_step;
    Pixel* p = target.row(int(py)) + px;
    IntRect first_pixel { std::int32_t(px), std::int32_t(py), std::int32_t(px + 1), std::int32_t(py + 1) };
    i64 minor_steps = 0;
    for (i64 k = 0; k < count; ++k) {
        *p = color;
        if (k + 1 == count)
            break;
        p += major_delta;
        error += two_m;
        if (error >= two_n) {
            error -= two_n;
            p += minor_delta;
            ++minor_steps;
        }
    }
    i64 last_major = line.major0 + line.major_step * (k0 + count - 1);
    i64 last_minor = line.minor0 + line.minor_step * (q + minor_steps);
    i64 lx = x_major ? last_major : last_minor;
    i64 ly = x_major ? last_minor : last_major;
    IntRect last_pixel { std::int32_t(lx), std::int32_t(ly), std::int32_t(lx + 1), std::int32_t(ly + 1) };
    return unite(first_pixel, last_pixel);
}

}
