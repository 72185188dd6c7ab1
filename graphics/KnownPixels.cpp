#include "KnownPixels.h"

#include <algorithm>
#include <cstdint>

namespace gfx {

namespace {

// Beyond this many unknown areas they are merged into one box: a longer list costs more to
// keep than the extra pixels cost to fill.
constexpr std::size_t max_unknown = 48;
// Beyond this many, the oldest solid area is forgotten as unknown.
constexpr std::size_t max_solid = 32;
// Beyond this many pieces of a held-back clear it is settled at once.
constexpr std::size_t max_pending = 256;

// A fill costs about this many pixels' worth of work per row on top of its pixels (a call
// and a span set-up), so a narrow area is worth merging with a neighbour even if the box
// around both holds some pixels neither needs.
constexpr std::int64_t row_cost = 64;

[[gnu::always_inline]] inline std::int64_t pixels_in(IntRect const& r)
{
    return std::int64_t(r.width()) * r.height();
}

[[gnu::always_inline]] inline std::int64_t fill_cost(IntRect const& r)
{
    return std::int64_t(r.height()) * (r.width() + row_cost);
}

// Removes `cut` from every area of `list` exactly, splitting areas it crosses.
template<typename T, typename AreaOf, typename Make>
void subtract_from(std::vector<T>& list, IntRect const& cut, AreaOf const& area_of, Make const& make)
{
    for (std::size_t i = 0; i < list.size();) {
        T item = list[i];
        if (intersection(area_of(item), cut).is_empty()) {
            ++i;
            continue;
        }
        list[i] = list.back();
        list.pop_back();
        subtract(area_of(item), cut, [&](IntRect const& piece) { list.push_back(make(item, piece)); });
        // The pieces went to the end, past `i`, and are disjoint from `cut`: they are skipped
        // there. What moved to `i` is looked at next.
    }
}

void subtract_from(std::vector<IntRect>& list, IntRect const& cut)
{
    subtract_from(list, cut, [](IntRect const& r) { return r; }, [](IntRect const&, IntRect const& piece) { return piece; });
}

template<typename Area>
void subtract_from(std::vector<Area>& list, IntRect const& cut)
{
    subtract_from(
        list, cut, [](Area const& a) { return a.area; },
        [](Area const& a, IntRect const& piece) {
            Area copy = a;
            copy.area = piece;
            return copy;
        });
}

}

void KnownPixels::reset(Pixel ground)
{
    m_ground = ground;
    m_unknown.clear();
    m_solid.clear();
    m_pending.clear();
    m_holding = false;
}

std::span<IntRect const> KnownPixels::fill(IntRect const& area, Pixel color)
{
    m_out.clear();
    bool const whole = area == m_bounds;
    if (!m_ground) {
        if (whole && m_clears == Clears::HeldBack) {
            // Nothing is known of the pixels yet, so every one of them owes the clear.
            m_ground = color;
            m_unknown.assign(1, Unknown { area, Drawn::BeforeClear });
            hold_back(color);
            return m_out;
        }
        m_out.push_back(area);
        if (whole)
            reset(color);
        return m_out;
    }
    if (whole && m_clears == Clears::HeldBack) {
        hold_back(color);
        return m_out;
    }

    if (color == *m_ground) {
        // Only pixels drawn since the ground was laid can differ from it.
        std::int64_t work = 0;
        auto need = [&](IntRect const& r) {
            IntRect part = intersection(r, area);
            if (!part.is_empty()) {
                m_out.push_back(part);
                work += pixels_in(part);
            }
        };
        for (Unknown const& u : m_unknown)
            need(u.area);
        for (Solid const& s : m_solid)
            if (s.color != color)
                need(s.area);
        // Areas that overlap enough cost more one by one than the whole area in one pass.
        if (work >= pixels_in(area))
            m_out.assign(1, area);
    } else {
        // Everything but what is known to hold the colour already.
        m_out.push_back(area);
        for (Solid const& s : m_solid)
            if (s.color == color)
                subtract_from(m_out, s.area);
    }

    if (whole)
        reset(color);
    else
        now_holds(area, color, Drawn::Since);
    return m_out;
}

// The clear is done as far as the calls go, and owed by every pixel that may not hold its
// colour yet, including whatever an earlier held-back clear still owes: that is still in
// memory as drawn.
void KnownPixels::hold_back(Pixel color)
{
    m_holding = true;
    m_pending_color = color;
    m_pending.clear();
    for (Unknown& u : m_unknown)
        u.drawn = Drawn::BeforeClear;
    for (Solid& s : m_solid)
        s.drawn = Drawn::BeforeClear;
    if (color == *m_ground) {
        for (Unknown const& u : m_unknown)
            m_pending.push_back(u.area);
        for (Solid const& s : m_solid)
            if (s.color != color)
                m_pending.push_back(s.area);
    } else {
        m_pending.push_back(m_bounds);
        for (Solid const& s : m_solid)
            if (s.color == color)
                subtract_from(m_pending, s.area);
    }
}

// `area` now holds `color` in memory, and owes the held-back clear nothing.
void KnownPixels::now_holds(IntRect const& area, Pixel color, Drawn drawn)
{
    subtract_from(m_pending, area);
    // While a clear in another colour is held back, the ground is about to become that
    // colour, so pixels in the present ground colour must be remembered as such.
    if (color != *m_ground || (m_holding && m_pending_color != *m_ground)) {
        add_solid(area, color, drawn);
        return;
    }
    // Unknown areas inside it are forgotten, and those it covers across their whole width or
    // height shrink to what is left, when that is one rectangle.
    std::erase_if(m_unknown, [&](Unknown& u) {
        IntRect& d = u.area;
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
    subtract_from(m_solid, area);
}

void KnownPixels::add_solid(IntRect const& area, Pixel color, Drawn drawn)
{
    subtract_from(m_solid, area);
    // Unknown areas under it no longer matter while it lasts; where a later drawing cuts it,
    // that drawing's area becomes unknown itself.
    std::erase_if(m_unknown, [&](Unknown const& u) { return contains(area, u.area); });
    m_solid.push_back({ area, color, drawn });
    while (m_solid.size() > max_solid) {
        Solid oldest = m_solid.front();
        m_solid.erase(m_solid.begin());
        add_unknown(oldest.area, oldest.drawn);
    }
}

void KnownPixels::add_unknown(IntRect const& area, Drawn drawn)
{
    // Merged with every area of the same time whose box with it costs no more to fill than
    // the two apart; a merged box may then take in others.
    IntRect merged = area;
    for (bool grew = true; grew;) {
        grew = false;
        for (std::size_t i = 0; i < m_unknown.size(); ++i) {
            if (m_unknown[i].drawn != drawn)
                continue;
            IntRect box = unite(m_unknown[i].area, merged);
            if (fill_cost(box) <= fill_cost(m_unknown[i].area) + fill_cost(merged)) {
                merged = box;
                m_unknown[i] = m_unknown.back();
                m_unknown.pop_back();
                grew = true;
                break;
            }
        }
    }
    if (m_unknown.size() >= max_unknown) {
        // Everything into one box, which is then as recent as the most recent part of it.
        for (Unknown const& u : m_unknown) {
            merged = unite(merged, u.area);
            if (u.drawn == Drawn::Since)
                drawn = Drawn::Since;
        }
        m_unknown.clear();
    }
    m_unknown.push_back({ merged, drawn });
}

void KnownPixels::drawn(IntRect const& area)
{
    if (!m_ground || area.is_empty())
        return;
    subtract_from(m_solid, area);
    add_unknown(area, Drawn::Since);
    subtract_from(m_pending, area);
}

bool KnownPixels::pending_too_scattered() const
{
    return m_pending.size() > max_pending;
}

// Settled pixels count as drawn before the clear: once all of it is settled they are simply
// the ground.
std::span<IntRect const> KnownPixels::settle(IntRect const& area)
{
    m_out.clear();
    for (IntRect const& p : m_pending) {
        IntRect part = intersection(p, area);
        if (!part.is_empty())
            m_out.push_back(part);
    }
    for (IntRect const& part : m_out)
        now_holds(part, m_pending_color, Drawn::BeforeClear);
    return m_out;
}

// Once the clear is settled, its colour is the ground, and what was drawn before it either
// lies under something drawn since or holds that colour again.
std::span<IntRect const> KnownPixels::settle_all()
{
    m_out.swap(m_pending);
    m_pending.clear();
    if (!m_holding)
        return m_out;
    m_holding = false;
    m_ground = m_pending_color;
    std::erase_if(m_unknown, [](Unknown const& u) { return u.drawn == Drawn::BeforeClear; });
    std::erase_if(m_solid, [](Solid const& s) { return s.drawn == Drawn::BeforeClear; });
    return m_out;
}

}
