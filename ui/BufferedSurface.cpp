#include "BufferedSurface.h"

#include <algorithm>
#include <cstring>

namespace ui {

namespace {

// More areas than this and they are replaced by their bounds, which cover them.
constexpr std::size_t max_areas = 256;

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
    m_drawing.log_writes(&m_written);
}

void BufferedSurface::set_buffers(std::span<gfx::PixelView const> buffers, gfx::Color background)
{
    m_buffers.assign(buffers.begin(), buffers.end());
    m_current = 0;
    m_unread = {};
    // A buffer the platform never reads later is as close at hand as pixels of our own, and
    // drawing there spares the copy.
    if (m_buffers.size() == 1 && m_sink.reads_at_put()) {
        m_pixels = gfx::PixelBuffer(0, 0);
        m_drawing.retarget(m_buffers.front());
    } else {
        m_pixels = gfx::PixelBuffer(m_buffers.front().width, m_buffers.front().height, background.to_pixel());
        m_drawing.retarget(m_pixels.view());
    }
    m_written.clear();
    erase({ 0, 0, m_drawing.width(), m_drawing.height() }, background);
}

void BufferedSurface::end_frame()
{
    m_drawing.flush();
    if (m_written.empty())
        return;
    std::vector<gfx::IntRect> areas;
    if (m_written.size() > max_areas) {
        gfx::IntRect bounds;
        for (gfx::IntRect const& area : m_written)
            bounds = gfx::unite(bounds, area);
        areas.assign(1, bounds);
    } else {
        areas = disjoint_cover(m_written);
    }
    m_written.clear();
    int index = writable_buffer();
    if (m_drawing.target().data != m_buffers[std::size_t(index)].data)
        for (gfx::IntRect const& area : areas)
            copy(m_buffers[std::size_t(index)], m_pixels.view(), area);
    m_sink.put(index, areas);
    m_unread[std::size_t(index)] = true;
    m_current = index;
}

// Not sent: the platform erased the window there itself. What was drawn before and is not
// sent yet still goes, from the image as it is then.
void BufferedSurface::erase(gfx::IntRect const& area, gfx::Color color)
{
    m_drawing.flush();
    m_drawing.log_writes(nullptr);
    m_drawing.fill_rect(area, color.to_pixel());
    m_drawing.flush();
    m_drawing.log_writes(&m_written);
}

gfx::PixelView BufferedSurface::image()
{
    m_drawing.flush();
    return m_drawing.target();
}

// The buffer the last frame went into while the platform keeps up; the other only when the
// platform has not yet read the last frame, instead of waiting for it.
int BufferedSurface::writable_buffer()
{
    int const count = int(m_buffers.size());
    for (int i = 0; i < count; ++i) {
        int index = (m_current + i) % count;
        if (!m_unread[std::size_t(index)] || m_sink.has_read(index)) {
            m_unread[std::size_t(index)] = false;
            return index;
        }
    }
    // Neither is read: the one sent the longer ago is the first the platform gets to.
    int oldest = count - 1 - m_current;
    m_sink.wait_until_read(oldest);
    m_unread[std::size_t(oldest)] = false;
    return oldest;
}

}
