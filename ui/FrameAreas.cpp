#include "FrameAreas.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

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

// Drops the lines of `area` from every cache, written back first. Once another core has read
// a line, the drawing core's next write to it waits for that core's copy to be invalidated,
// which no prefetcher does ahead; a line in no cache is fetched ahead like any other. On the
// x86 machine this was measured on (a virtual one), evicting what a frame sent, from the
// thread that sent it, brought the next frame's drawing from twice its headless cost to 1.4
// times it.
void evict(gfx::PixelView const& pixels, gfx::IntRect const& area)
{
#if defined(__x86_64__) || defined(__i386__)
    constexpr std::uintptr_t line = 64;
    std::size_t const bytes = std::size_t(area.width()) * sizeof(gfx::Pixel);
    for (int y = area.top; y < area.bottom; ++y) {
        auto const start = reinterpret_cast<std::uintptr_t>(pixels.row(y) + area.left);
        for (std::uintptr_t at = start & ~(line - 1); at < start + bytes; at += line)
            __builtin_ia32_clflush(reinterpret_cast<void const*>(at));
    }
#else
    (void)pixels;
    (void)area;
#endif
}

}

std::vector<gfx::IntRect> areas_to_send(std::span<gfx::IntRect const> written)
{
    if (written.size() <= max_areas)
        return disjoint_cover(written);
    return bounds_to_send(written);
}

std::vector<gfx::IntRect> bounds_to_send(std::span<gfx::IntRect const> written)
{
    gfx::IntRect bounds;
    for (gfx::IntRect const& area : written)
        bounds = gfx::unite(bounds, area);
    if (bounds.is_empty())
        return {};
    return { bounds };
}

void copy_areas(gfx::PixelView const& to, gfx::PixelView const& from, std::span<gfx::IntRect const> areas)
{
    for (gfx::IntRect const& area : areas)
        copy(to, from, area);
}

void evict_areas(gfx::PixelView const& pixels, std::span<gfx::IntRect const> areas)
{
    for (gfx::IntRect const& area : areas)
        evict(pixels, area);
}

}
