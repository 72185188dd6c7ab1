/*
 * Draws into one of up to two pixel buffers and hands the sink the changed area at `end_frame`.
 * With two buffers, a sent frame turns to the other one, which lacks whatever was drawn since the
 * previous turn. m_stale lists those parts; later calls either paint over them or have them copied
 * from the other buffer. `set_buffers` must come before any drawing.
 */
#include "BufferedSurface.h"

#include <algorithm>
#include <cstring>

namespace x11 {

namespace {

// More pieces than this and the stale part is copied before the next call instead of cut
// further.
constexpr std::size_t max_stale_pieces = 16;

gfx::IntRect unite(gfx::IntRect const& a, gfx::IntRect const& b)
{
    // An empty operand is left out, since its coordinates would otherwise stretch the union.
    if (a.is_empty())
        return b;
    if (b.is_empty())
        return a;
    return { std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom) };
}

// The parts of `piece` outside `cut`, appended to `out`: bands above and below, then the
// two sides between them.
void append_difference(std::vector<gfx::IntRect>& out, gfx::IntRect const& piece, gfx::IntRect const& cut)
{
    if (cut.right <= piece.left || piece.right <= cut.left || cut.bottom <= piece.top || piece.bottom <= cut.top) {
        out.push_back(piece);
        return;
    }
    // For piece { 0, 0, 10, 10 } and cut { 2, 3, 5, 6 } this gives { 0, 0, 10, 3 }, { 0, 6, 10, 10
    // }, { 0, 3, 2, 6 } and { 5, 3, 10, 6 }, none overlapping.
    if (piece.top < cut.top)
        out.push_back({ piece.left, piece.top, piece.right, cut.top });
    if (cut.bottom < piece.bottom)
        out.push_back({ piece.left, cut.bottom, piece.right, piece.bottom });
    std::int32_t top = std::max(piece.top, cut.top), bottom = std::min(piece.bottom, cut.bottom);
    if (piece.left < cut.left)
        out.push_back({ piece.left, top, cut.left, bottom });
    if (cut.right < piece.right)
        out.push_back({ cut.right, top, piece.right, bottom });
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
    , m_drawing(gfx::PixelView {})
{
}

void BufferedSurface::set_buffers(std::span<gfx::PixelView const> buffers, gfx::Color background)
{
    m_buffers.assign(buffers.begin(), buffers.end());
    m_current = 0;
    m_unread = {};
    m_stale.clear();
    m_unsent = {};
    m_since_turn = {};
    m_drawing.retarget(m_buffers.front());
    // This also enters the erased area in m_since_turn, so at the first turn the second buffer
    // counts as stale there and gets the background from this one.
    erase({ 0, 0, m_drawing.width(), m_drawing.height() }, background);
}

void BufferedSurface::line_to(std::int32_t x, std::int32_t y)
{
    before_call(Cover::Some);
    CanvasSurface::line_to(x, y);
}

void BufferedSurface::rectangle(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2)
{
    before_call(Cover::Whole);
    CanvasSurface::rectangle(x1, y1, x2, y2);
}

void BufferedSurface::draw(std::int32_t x, std::int32_t y, gfx::TBitmap const& picture)
{
    before_call(Cover::Whole);
    CanvasSurface::draw(x, y, picture);
}

void BufferedSurface::stretch_draw(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, gfx::TBitmap const& picture)
{
    before_call(Cover::Whole);
    CanvasSurface::stretch_draw(x1, y1, x2, y2, picture);
}

void BufferedSurface::before_call(Cover cover)
{
    make_writable();
    // Stale pixels under a line would come back over it when copied later.
    if (cover == Cover::Some || m_stale.size() > max_stale_pieces)
        bring_up_to_date();
    m_cover = cover;
}

void BufferedSurface::changed(gfx::IntRect const& area)
{
    // Pixels just painted in full no longer need the other buffer's version, and copying it later
    // would undo the drawing.
    if (m_cover == Cover::Whole && !m_stale.empty()) {
        m_scratch.clear();
        for (gfx::IntRect const& piece : m_stale)
            append_difference(m_scratch, piece, area);
        std::swap(m_stale, m_scratch);
    }
    m_unsent = unite(m_unsent, area);
    m_since_turn = unite(m_since_turn, area);
}

void BufferedSurface::end_frame()
{
    if (m_unsent.is_empty())
        return;
    // m_unsent is a bounding box and may take in stale pieces between the drawn parts, so these
    // are filled in before the put.
    bring_up_to_date();
    m_sink.put(m_current, m_unsent);
    m_unread[std::size_t(m_current)] = true;
    m_unsent = {};
    // A single buffer never turns and m_stale stays empty; the next write waits in `make_writable`
    // until this put is read.
    if (m_buffers.size() < 2)
        return;
    m_current = 1 - m_current;
    m_stale.clear();
    if (!m_since_turn.is_empty())
        m_stale.push_back(m_since_turn);
    m_since_turn = {};
    m_drawing.retarget(m_buffers[std::size_t(m_current)]);
}

void BufferedSurface::erase(gfx::IntRect const& area, gfx::Color color)
{
    make_writable();
    m_cover = Cover::Whole;
    gfx::IntRect erased = m_drawing.fill_rect(area, color.to_pixel());
    if (!erased.is_empty()) {
        // Not sent: the server erased the window there itself.
        gfx::IntRect unsent = m_unsent;
        changed(erased);
        m_unsent = unsent;
    }
}

gfx::PixelView BufferedSurface::image()
{
    bring_up_to_date();
    return m_drawing.target();
}

void BufferedSurface::make_writable()
{
    // The flag is cleared after the wait, so only the first write after a put can block.
    bool& unread = m_unread[std::size_t(m_current)];
    if (unread) {
        m_sink.wait_until_read(m_current);
        unread = false;
    }
}

void BufferedSurface::bring_up_to_date()
{
    if (m_stale.empty())
        return;
    // `image` comes here without this check of its own, and the copy writes to the current buffer.
    make_writable();
    // The other buffer is only read here, so a put of it still under way does no harm.
    gfx::PixelView const& from = m_buffers[std::size_t(1 - m_current)];
    for (gfx::IntRect const& piece : m_stale)
        copy(m_drawing.target(), from, piece);
    m_stale.clear();
}

}
