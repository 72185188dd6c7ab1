#include "Canvas.h"

#include "detail/Raster.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <limits>
#include <optional>
#include <stdexcept>

namespace gfx {

namespace {

using namespace detail;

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
        m_column_table[std::size_t(c - area.left)] = source_column(k, source_w, dest_w);
    }

    std::int32_t const* columns = m_column_table.data();
    std::size_t count = m_column_table.size();
    std::int32_t previous_source_row = -1;
    Pixel const* previous_row = nullptr;
    for (int r = area.top; r < area.bottom; ++r) {
        i64 k = h > 0 ? r - i64(y1) : i64(y1) - r;
        std::int32_t const from = source_row(k, source_h, dest_h);
        Pixel* out = m_target.row(r) + area.left;
        if (from == previous_source_row) {
            std::memcpy(out, previous_row, count * sizeof(Pixel));
        } else {
            gather_row(out, picture.row(from), columns, count);
        }
        previous_source_row = from;
        previous_row = out;
    }
    return drawn(area);
}

}
