#pragma once

#include <graphics/Canvas.h>
#include <graphics/IntRect.h>

#include <span>
#include <vector>

namespace ui {

// What a frame's put covers and the moves of its pixels.

// The areas that cover everything in `written` (overlapping rectangles), disjoint: their exact
// union, or only their bounds when there are too many to be worth cutting up.
std::vector<gfx::IntRect> areas_to_send(std::span<gfx::IntRect const> written);
// Their bounds as one area; none for none.
std::vector<gfx::IntRect> bounds_to_send(std::span<gfx::IntRect const> written);

// Copies `areas` of `from` to the same places of `to`, of the same size.
void copy_areas(gfx::PixelView const& to, gfx::PixelView const& from, std::span<gfx::IntRect const> areas);

// Drops the lines of `areas` of `pixels` from every cache, written back first, where the
// processor lets a program do so; elsewhere does nothing.
void evict_areas(gfx::PixelView const& pixels, std::span<gfx::IntRect const> areas);

}
