#include "BufferedSurface.h"

#include <algorithm>
#include <cstring>

namespace ui {

namespace {

// More pieces than this and the stale part is copied before the next call instead of cut
// further.
constexpr std::size_t max_stale_pieces = 16;
// More areas than this and they are replaced by their bounds, which cover them.
constexpr std::size_t max_areas = 256;

void add_area(std::vector<gfx::IntRect>& areas, gfx::IntRect const& area)
{
    if (areas.size() < max_areas) {
        areas.push_back(area);
        return;
    }
    gfx::IntRect bounds = area;
    for (gfx::IntRect const& a : areas)
        bounds = gfx::unite(bounds, a);
    areas.assign(1, bounds);
}

// The union of `areas` as disjoint rectangles: cut into slabs at every top and bottom, the
// areas across each slab merged into runs, and a run carried down as long as the next slab
// has the same one.
std::vector<gfx::IntRect> disjoint_cover(std::span<gfx::IntRect const> areas)
{
    std::vector<std::int32_t> edges;
    for (gfx::IntRect const& a : areas) {
        edges.push_back(a.top);
        edges.push_back(a.bottom);
    }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());

    std::vector<gfx::IntRect> cover, open, next;
    std::vector<std::pair<std::int32_t, std::int32_t>> runs;
    for (std::size_t i = 0; i + 1 < edges.size(); ++i) {
        std::int32_t top = edges[i], bottom = edges[i + 1];
        runs.clear();
        for (gfx::IntRect const& a : areas)
            if (a.top <= top && bottom <= a.bottom)
                runs.emplace_back(a.left, a.right);
        std::sort(runs.begin(), runs.end());
        std::size_t merged = 0;
        for (auto const& run : runs) {
            if (merged > 0 && run.first <= runs[merged - 1].second)
                runs[merged - 1].second = std::max(runs[merged - 1].second, run.second);
            else
                runs[merged++] = run;
        }
        runs.resize(merged);
        next.clear();
        for (auto const& run : runs) {
            // Named copies, not a structured binding: clang 14 (the web build's) cannot capture one.
            auto const left = run.first;
            auto const right = run.second;
            auto above = std::find_if(open.begin(), open.end(), [&](gfx::IntRect const& r) { return r.left == left && r.right == right; });
            if (above != open.end()) {
                next.push_back({ left, above->top, right, bottom });
                *above = open.back();
                open.pop_back();
            } else {
                next.push_back({ left, top, right, bottom });
            }
        }
        cover.insert(cover.end(), open.begin(), open.end());
        std::swap(open, next);
    }
    cover.insert(cover.end(), open.begin(), open.end());
    return cover;
}

void copy(gfx::PixelView const& to, gfx::PixelView const& from, gfx::IntRect const& area)
{
    std::size_t bytes = std::size_t(area.width()) * sizeof(gfx::Pixel);
    for (int y = area.top; y < area.bottom; ++y)
        std::memcpy(to.row(y) + area.left, from.row(y) + area.left, bytes);
}

}

// The base only keeps the reference to m_drawing, which is made after it.
BufferedSurface::BufferedSurface(FrameSink& sink)
    : animation::CanvasSurface(m_drawing)
    , m_sink(sink)
    , m_drawing(gfx::PixelView {}, gfx::Canvas::FillMode::HoldBackClears)
{
}

void BufferedSurface::set_buffers(std::span<gfx::PixelView const> buffers, gfx::Color background)
{
    m_buffers.assign(buffers.begin(), buffers.end());
    m_current = 0;
    m_unread = {};
    m_stale.clear();
    m_unsent.clear();
    m_since_turn = {};
    m_solid.reset();
    m_drawing.retarget(m_buffers.front());
    erase({ 0, 0, m_drawing.width(), m_drawing.height() }, background);
}

void BufferedSurface::line_to(std::int32_t x, std::int32_t y)
{
    before_call({ false, std::nullopt });
    CanvasSurface::line_to(x, y);
}

void BufferedSurface::rectangle(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2)
{
    // Outline and inside in one colour: a solid fill.
    std::optional<gfx::Color> solid;
    if (m_drawing.pen_color() == m_drawing.brush_color())
        solid = m_drawing.pen_color();
    before_call({ true, solid });
    CanvasSurface::rectangle(x1, y1, x2, y2);
}

void BufferedSurface::draw(std::int32_t x, std::int32_t y, gfx::TBitmap const& picture)
{
    before_call({ true, std::nullopt });
    CanvasSurface::draw(x, y, picture);
}

void BufferedSurface::stretch_draw(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, gfx::TBitmap const& picture)
{
    before_call({ true, std::nullopt });
    CanvasSurface::stretch_draw(x1, y1, x2, y2, picture);
}

void BufferedSurface::before_call(Cover cover)
{
    make_writable();
    // Stale pixels under a line would come back over it when copied later.
    if (!cover.whole || m_stale.size() > max_stale_pieces)
        bring_up_to_date();
    m_cover = cover;
}

void BufferedSurface::changed(gfx::IntRect const& area)
{
    record_change(area, m_cover, true);
}

void BufferedSurface::record_change(gfx::IntRect const& area, Cover cover, bool sent)
{
    if (cover.whole && !m_stale.empty()) {
        m_scratch.clear();
        for (gfx::IntRect const& piece : m_stale)
            gfx::subtract(piece, area, [&](gfx::IntRect const& part) { m_scratch.push_back(part); });
        std::swap(m_stale, m_scratch);
    }
    m_since_turn = gfx::unite(m_since_turn, area);

    if (cover.solid && m_solid && m_solid->area == area && m_solid->color == *cover.solid) {
        // The fill left the image as it was wherever nothing was drawn over the last one.
        if (sent)
            for (gfx::IntRect const& over : m_solid->drawn_over)
                add_area(m_unsent, over);
        m_solid->drawn_over.clear();
        return;
    }
    if (sent)
        add_area(m_unsent, area);
    if (cover.solid && (!m_solid || gfx::contains(area, m_solid->area))) {
        m_solid = SolidFill { area, *cover.solid, {} };
        return;
    }
    if (m_solid)
        if (gfx::IntRect over = gfx::intersection(area, m_solid->area); !over.is_empty())
            add_area(m_solid->drawn_over, over);
}

void BufferedSurface::end_frame()
{
    m_drawing.flush();
    if (m_unsent.empty())
        return;
    bring_up_to_date();
    m_sink.put(m_current, disjoint_cover(m_unsent));
    m_unread[std::size_t(m_current)] = true;
    m_unsent.clear();
}

void BufferedSurface::erase(gfx::IntRect const& area, gfx::Color color)
{
    make_writable();
    gfx::IntRect erased = m_drawing.fill_rect(area, color.to_pixel());
    // Not sent: the platform erased the window there itself.
    if (!erased.is_empty())
        record_change(erased, { true, color }, false);
}

gfx::PixelView BufferedSurface::image()
{
    m_drawing.flush();
    bring_up_to_date();
    return m_drawing.target();
}

// One buffer while the platform keeps up: the pixels it read are still close at hand. The
// other only when the platform has not yet read the last frame, instead of waiting for it.
void BufferedSurface::make_writable()
{
    if (!m_unread[std::size_t(m_current)])
        return;
    if (m_sink.has_read(m_current)) {
        m_unread[std::size_t(m_current)] = false;
        return;
    }
    if (m_buffers.size() == 2) {
        turn();
        if (!m_unread[std::size_t(m_current)])
            return;
    }
    m_sink.wait_until_read(m_current);
    m_unread[std::size_t(m_current)] = false;
}

// Only from a buffer that holds the image: an unread one, nothing drawn since its put, so
// nothing is held back either (every put follows a flush).
void BufferedSurface::turn()
{
    m_current = 1 - m_current;
    m_stale.clear();
    if (!m_since_turn.is_empty())
        m_stale.push_back(m_since_turn);
    m_since_turn = {};
    m_drawing.retarget(m_buffers[std::size_t(m_current)]);
}

void BufferedSurface::bring_up_to_date()
{
    if (m_stale.empty())
        return;
    make_writable();
    gfx::PixelView const& from = m_buffers[std::size_t(1 - m_current)];
    for (gfx::IntRect const& piece : m_stale)
        copy(m_drawing.target(), from, piece);
    m_stale.clear();
}

}
