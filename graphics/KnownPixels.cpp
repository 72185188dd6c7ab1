#include "KnownPixels.h"

#include <algorithm>
#include <cstdint>

namespace gfx {

namespace {

// Beyond this many areas they are merged into one box: a longer list costs more to keep
// than the extra pixels cost to fill.
constexpr std::size_t max_areas = 48;

// A fill costs about this many pixels' worth of work per row on top of its pixels (a call
// and a span set-up), so a narrow area is worth merging with a neighbour even if the box
// around both holds some pixels neither needs.
constexpr std::int64_t row_cost = 64;

std::int64_t pixels_in(IntRect const& r)
{
    return std::int64_t(r.width()) * r.height();
}

std::int64_t fill_cost(IntRect const& r)
{
    return std::int64_t(r.height()) * (r.width() + row_cost);
}

bool contains(IntRect const& outer, IntRect const& inner)
{
    return outer.left <= inner.left && outer.top <= inner.top && inner.right <= outer.right && inner.bottom <= outer.bottom;
}

IntRect intersection(IntRect const& a, IntRect const& b)
{
    return { std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom) };
}

IntRect box_around(IntRect const& a, IntRect const& b)
{
    return { std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom) };
}

}

std::span<IntRect const> KnownPixels::fill(IntRect const& area, Pixel color)
{
    m_to_write.clear();
    if (m_ground != color) {
        m_to_write.push_back(area);
        if (area == IntRect { 0, 0, m_width, m_height }) {
            m_ground = color;
            m_drawn.clear();
        } else {
            drawn(area);
        }
        return m_to_write;
    }

    std::int64_t work = 0;
    for (IntRect const& d : m_drawn) {
        IntRect part = intersection(d, area);
        if (!part.is_empty()) {
            m_to_write.push_back(part);
            work += pixels_in(part);
        }
    }
    // Areas that overlap enough cost more one by one than the whole area in one pass.
    if (work >= pixels_in(area))
        m_to_write.assign(1, area);
    uncover(area);
    return m_to_write;
}

// `area` now holds the ground colour: areas inside it are forgotten, and areas it covers
// across their whole width or height shrink to what is left, when that is one rectangle.
void KnownPixels::uncover(IntRect const& area)
{
    std::erase_if(m_drawn, [&](IntRect& d) {
        if (contains(area, d))
            return true;
        if (area.left <= d.left && d.right <= area.right) {
            if (area.top <= d.top && area.bottom > d.top)
                d.top = area.bottom;
            else if (area.bottom >= d.bottom && area.top < d.bottom)
                d.bottom = area.top;
        } else if (area.top <= d.top && d.bottom <= area.bottom) {
            if (area.left <= d.left && area.right > d.left)
                d.left = area.right;
            else if (area.right >= d.right && area.left < d.right)
                d.right = area.left;
        }
        return false;
    });
}

void KnownPixels::drawn(IntRect const& area)
{
    if (!m_ground || area.is_empty())
        return;
    // Merged with every area whose box with it costs no more to fill than the two apart;
    // a merged box may then take in others.
    IntRect merged = area;
    for (bool grew = true; grew;) {
        grew = false;
        for (std::size_t i = 0; i < m_drawn.size(); ++i) {
            IntRect box = box_around(m_drawn[i], merged);
            if (fill_cost(box) <= fill_cost(m_drawn[i]) + fill_cost(merged)) {
                merged = box;
                m_drawn[i] = m_drawn.back();
                m_drawn.pop_back();
                grew = true;
                break;
            }
        }
    }
    if (m_drawn.size() == max_areas) {
        for (IntRect const& d : m_drawn)
            merged = box_around(merged, d);
        m_drawn.clear();
    }
    m_drawn.push_back(merged);
}

}
