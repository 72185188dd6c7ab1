#include "Canvas.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <limits>
#include <optional>
#include <stdexcept>

namespace gfx {

namespace {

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
Division divide_twice_product(u64 a, u64 b, i64 c, i64 d)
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
// few dozen stores, which is what the narrow columns that lines and edges leave take.
void fill_rows(Pixel* at, std::ptrdiff_t stride, int height, std::size_t count, Pixel color)
{
    if (count <= 8) {
        for (int y = 0; y < height; ++y, at += stride)
            for (std::size_t x = 0; x < count; ++x)
                at[x] = color;
        return;
    }
    for (int y = 0; y < height; ++y, at += stride)
        std::wmemset(reinterpret_cast<wchar_t*>(at), static_cast<wchar_t>(color), count);
}

// A half-open area in 64-bit coordinates, clipped to a width x height target.
IntRect clip(i64 left, i64 top, i64 right, i64 bottom, int width, int height)
{
    left = std::max<i64>(left, 0);
    top = std::max<i64>(top, 0);
    right = std::min<i64>(right, width);
    bottom = std::min<i64>(bottom, height);
    if (left >= right || top >= bottom)
        return {};
    return { std::int32_t(left), std::int32_t(top), std::int32_t(right), std::int32_t(bottom) };
}

// Which source pixel lands on destination pixel k when `source` pixels are scaled to
// `dest` (both positive). Enlarging: the source pixel under the destination pixel's
// centre (k + 1/2) * source / dest, the lower one when that centre falls on a boundary.
// Shrinking: source pixel s goes to the destination pixel holding its centre
// (s + 1/2) * dest / source, the lower one on a boundary, i.e. d(s) = ceil((2s+1) dest / 2 source) - 1;
// a column shows the last source pixel sent to it, a row the first.
// Four independent loads before the stores, which the compiler will not reorder itself
// for fear of `out` aliasing the picture.
void gather_row(Pixel* __restrict out, Pixel const* __restrict in, std::int32_t const* __restrict columns, std::size_t count)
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

std::int32_t enlarged_source(i64 k, i64 source, i64 dest)
{
    return std::int32_t(((2 * k + 1) * source - 1) / (2 * dest));
}
std::int32_t shrunk_last_source(i64 k, i64 source, i64 dest)
{
    // The largest s with (2s+1) dest <= 2 source (k+1).
    return std::int32_t(std::min<i64>(source - 1, (2 * source * (k + 1) - dest) / (2 * dest)));
}
std::int32_t shrunk_first_source(i64 k, i64 source, i64 dest)
{
    // One past the largest s that still goes to row k - 1.
    return k == 0 ? 0 : std::int32_t((2 * source * k - dest) / (2 * dest) + 1);
}

KnownPixels::Clears clears_in(Canvas::FillMode mode)
{
    return mode == Canvas::FillMode::HoldBackClears ? KnownPixels::Clears::HeldBack : KnownPixels::Clears::Immediate;
}

constexpr int row_padding = 16;

// Sizes in 64 bits, refused where they do not fit: a count that wrapped in a 32-bit size_t
// would give a buffer too short for its rows.
std::ptrdiff_t padded_stride(int width)
{
    if (std::int64_t(width) + row_padding > std::numeric_limits<std::ptrdiff_t>::max())
        throw std::length_error("pixel buffer too wide");
    return std::ptrdiff_t(width) + row_padding;
}

std::size_t buffer_size(std::ptrdiff_t stride, int height)
{
    std::uint64_t const count = std::uint64_t(stride) * std::uint64_t(height);
    if (count > std::vector<Pixel>().max_size())
        throw std::length_error("pixel buffer too large");
    return std::size_t(count);
}

}

PixelBuffer::PixelBuffer(int width, int height, Pixel fill)
    : m_width(std::max(width, 0))
    , m_height(std::max(height, 0))
    , m_stride(padded_stride(m_width))
    , m_pixels(buffer_size(m_stride, m_height), fill)
{
}

Canvas::Canvas(PixelView target, FillMode fill_mode)
    : m_target(target)
    , m_fill_mode(fill_mode)
{
    make_bands();
}

void Canvas::retarget(PixelView target)
{
    m_target = target;
    make_bands();
}

void Canvas::make_bands()
{
    m_bands.clear();
    for (int left = 0; left < std::max(width(), 1); left += band_width)
        m_bands.emplace_back(IntRect { left, 0, std::min(left + band_width, width()), height() }, clears_in(m_fill_mode));
}

template<typename Each>
void Canvas::each_band(IntRect const& area, Each const& each)
{
    for (int b = area.left / band_width, last = (area.right - 1) / band_width; b <= last; ++b) {
        KnownPixels& band = m_bands[std::size_t(b)];
        each(band, intersection(area, band.bounds()));
        if (band.pending_too_scattered())
            write(band.settle_all(), band.pending_color());
    }
}

void Canvas::write(std::span<IntRect const> parts, Pixel color)
{
    if (m_write_log)
        m_write_log->insert(m_write_log->end(), parts.begin(), parts.end());
    for (IntRect const& part : parts)
        fill_rows(m_target.row(part.top) + part.left, m_target.stride, part.height(), std::size_t(part.width()), color);
}

IntRect Canvas::fill_rect(IntRect area, Pixel color)
{
    IntRect r = clip(area.left, area.top, area.right, area.bottom, width(), height());
    if (r.is_empty())
        return r;
    if (m_fill_mode == FillMode::Plain) {
        write({ &r, 1 }, color);
        return r;
    }
    each_band(r, [&](KnownPixels& band, IntRect const& part) { write(band.fill(part, color), color); });
    return r;
}

// A picture set every pixel of `area`, or a line some of them, after line_to settled what a
// held-back clear owed there.
IntRect Canvas::drawn(IntRect const& area)
{
    if (m_write_log && !area.is_empty())
        m_write_log->push_back(area);
    if (!area.is_empty())
        each_band(area, [](KnownPixels& band, IntRect const& part) { band.drawn(part); });
    return area;
}

void Canvas::flush()
{
    for (KnownPixels& band : m_bands)
        if (band.holding())
            write(band.settle_all(), band.pending_color());
}

void Canvas::move_to(std::int32_t x, std::int32_t y)
{
    m_x = x;
    m_y = y;
}

namespace {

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
OctantLine octant_line(i64 x0, i64 y0, i64 dx, i64 dy)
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
std::optional<StepRange> visible_steps(OctantLine const& line, int width, int height)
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
IntRect walk_line(OctantLine const& line, StepRange steps, PixelView target, Pixel color)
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

IntRect Canvas::draw_line(std::int32_t x, std::int32_t y)
{
    i64 x0 = m_x, y0 = m_y;
    m_x = x;
    m_y = y;
    if (x == x0 && y == y0)
        return {};
    OctantLine const line = octant_line(x0, y0, i64(x) - x0, i64(y) - y0);
    std::optional<StepRange> const steps = visible_steps(line, width(), height());
    if (!steps)
        return {};
    return walk_line(line, *steps, m_target, m_pen.to_pixel());
}

IntRect Canvas::line_to(std::int32_t x, std::int32_t y)
{
    if ((x == m_x) != (y == m_y)) {
        // A level or upright line sets every pixel of a one-pixel-wide box, from the current
        // position up to the end pixel it leaves out: a fill, which writes only what does not
        // hold the pen's colour yet and settles nothing first.
        i64 x0 = m_x, y0 = m_y;
        m_x = x;
        m_y = y;
        i64 left = x < x0 ? i64(x) + 1 : x0, right = x > x0 ? i64(x) : x0 + 1;
        i64 top = y < y0 ? i64(y) + 1 : y0, bottom = y > y0 ? i64(y) : y0 + 1;
        return fill_rect(clip(left, top, right, bottom, width(), height()), m_pen.to_pixel());
    }
    if (m_fill_mode == FillMode::HoldBackClears) {
        // The line's pixels lie in the box of its ends; the clear owed there goes first.
        IntRect box = clip(std::min(m_x, x), std::min(m_y, y), i64(std::max(m_x, x)) + 1, i64(std::max(m_y, y)) + 1, width(), height());
        if (!box.is_empty())
            each_band(box, [&](KnownPixels& band, IntRect const& part) {
                if (band.has_pending())
                    write(band.settle(part), band.pending_color());
            });
    }
    return drawn(draw_line(x, y));
}

// The corners are ordered first; the outline runs along the inside of the half-open box
// and the brush fills what is left. A 1x1 box draws nothing, as on the original platform.
IntRect Canvas::rectangle(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2)
{
    i64 left = std::min(x1, x2), right = std::max(x1, x2);
    i64 top = std::min(y1, y2), bottom = std::max(y1, y2);
    i64 w = right - left, h = bottom - top;
    if (w == 0 || h == 0 || (w == 1 && h == 1))
        return {};

    Pixel pen = m_pen.to_pixel();
    Pixel brush = m_brush.to_pixel();
    // Every edge lies between the ordered corners, so it fits in 32 bits.
    auto fill = [&](i64 l, i64 t, i64 r, i64 b, Pixel c) {
        fill_rect({ std::int32_t(l), std::int32_t(t), std::int32_t(r), std::int32_t(b) }, c);
    };

    if (w <= 2 || h <= 2 || pen == brush) {
        fill(left, top, right, bottom, w <= 2 || h <= 2 ? pen : brush);
    } else {
        fill(left, top, right, top + 1, pen);
        fill(left, bottom - 1, right, bottom, pen);
        fill(left, top + 1, left + 1, bottom - 1, pen);
        fill(right - 1, top + 1, right, bottom - 1, pen);
        fill(left + 1, top + 1, right - 1, bottom - 1, brush);
    }
    return clip(left, top, right, bottom, width(), height());
}

IntRect Canvas::draw(std::int32_t x, std::int32_t y, TBitmap const& picture)
{
    if (picture.empty())
        return {};
    IntRect area = clip(x, y, i64(x) + picture.width(), i64(y) + picture.height(), width(), height());
    if (area.is_empty())
        return area;
    std::size_t bytes = std::size_t(area.width()) * sizeof(Pixel);
    for (int row = area.top; row < area.bottom; ++row) {
        Pixel const* source = picture.row(int(row - i64(y))) + (area.left - i64(x));
        std::memcpy(m_target.row(row) + area.left, source, bytes);
    }
    return drawn(area);
}

// A negative size mirrors: the destination then covers x1 + w + 1 .. x1 and is the plain
// copy flipped about x1 (likewise rows about y1).
IntRect Canvas::stretch_draw(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, TBitmap const& picture)
{
    i64 w = i64(x2) - x1, h = i64(y2) - y1;
    if (picture.empty() || w == 0 || h == 0)
        return {};
    i64 dest_w = std::llabs(w), dest_h = std::llabs(h);
    i64 left = w > 0 ? x1 : i64(x1) - dest_w + 1;
    i64 top = h > 0 ? y1 : i64(y1) - dest_h + 1;
    IntRect area = clip(left, top, left + dest_w, top + dest_h, width(), height());
    if (area.is_empty())
        return area;

    i64 source_w = picture.width(), source_h = picture.height();
    m_column_table.resize(std::size_t(area.width()));
    for (int c = area.left; c < area.right; ++c) {
        i64 k = w > 0 ? c - i64(x1) : i64(x1) - c;
        m_column_table[std::size_t(c - area.left)] = dest_w >= source_w
            ? enlarged_source(k, source_w, dest_w)
            : shrunk_last_source(k, source_w, dest_w);
    }

    std::int32_t const* columns = m_column_table.data();
    std::size_t count = m_column_table.size();
    std::int32_t previous_source_row = -1;
    Pixel const* previous_row = nullptr;
    for (int r = area.top; r < area.bottom; ++r) {
        i64 k = h > 0 ? r - i64(y1) : i64(y1) - r;
        std::int32_t source_row = dest_h >= source_h ? enlarged_source(k, source_h, dest_h)
                                                     : shrunk_first_source(k, source_h, dest_h);
        Pixel* out = m_target.row(r) + area.left;
        if (source_row == previous_source_row) {
            std::memcpy(out, previous_row, count * sizeof(Pixel));
        } else {
            gather_row(out, picture.row(source_row), columns, count);
        }
        previous_source_row = source_row;
        previous_row = out;
    }
    return drawn(area);
}

}
