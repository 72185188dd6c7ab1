#pragma once

#include "Rgb.h"

#include <graphics/Color.h>

#include <cstdint>
#include <vector>

namespace assets {

// What a surface of the model city is made of. Each material owns one run of shades in
// the palette, from deep shadow to full sun.
enum class Material : std::uint8_t {
    Asphalt,
    Pavement,
    Grass,
    Foliage,
    Water,
    Terracotta,
    Slate,
    Concrete,
    Copper,
    Stone,
    Brick,
    Sand,
    Glass,
    Paint, // road markings, boats, light cars
    Ochre,
    Count,
};

constexpr int shades_per_material = 16;
constexpr int material_count = int(Material::Count);

// Light levels the shades cover: ambient-only shadow is about 0.4, flat ground in the
// sun about 1.1.
constexpr double darkest_level = 0.22;
constexpr double brightest_level = 1.42;

// The colour of `material` at `level`: the palette holds this at evenly spaced levels, so
// shading a surface and rounding to the palette lands on its own run.
Rgb material_colour(Material material, double level);

// material_count runs of shades_per_material entries, darkest first.
std::vector<gfx::Pixel> city_palette();

// The palette entry nearest to `colour`, weighting green over red over blue as the eye does.
std::uint8_t nearest_entry(std::vector<gfx::Pixel> const& palette, Rgb colour);

}
