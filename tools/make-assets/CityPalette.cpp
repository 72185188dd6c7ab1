/*
 * Turns materials and light levels into colours and builds the indexed palette from them. The
 * palette samples material_colour at fixed levels, so a colour shaded by the same function has
 * close neighbours in it. nearest_entry maps any colour back to an index.
 */
#include "CityPalette.h"

#include <array>
#include <limits>

namespace assets {

namespace {

// Indexed by the value of Material, so the order must follow the enum.
std::array<Rgb, material_count> const base_colours { {
    { 0.31, 0.32, 0.35 }, // Asphalt
    { 0.66, 0.64, 0.60 }, // Pavement
    { 0.37, 0.56, 0.25 }, // Grass
    { 0.21, 0.43, 0.20 }, // Foliage
    { 0.17, 0.36, 0.50 }, // Water
    { 0.72, 0.38, 0.25 }, // Terracotta
    { 0.40, 0.44, 0.52 }, // Slate
    { 0.71, 0.70, 0.67 }, // Concrete
    { 0.34, 0.64, 0.56 }, // Copper
    { 0.82, 0.76, 0.63 }, // Stone
    { 0.62, 0.35, 0.27 }, // Brick
    { 0.80, 0.71, 0.52 }, // Sand
    { 0.38, 0.53, 0.66 }, // Glass
    { 0.86, 0.86, 0.85 }, // Paint
    { 0.82, 0.63, 0.28 }, // Ochre
} };

}

Rgb material_colour(Material material, double level)
{
    // Shadows take the blue of the sky, sunlit parts a little warmth.
    double sun = smoothstep(0.3, 1.05, level);
    Rgb tint = mix(Rgb { 0.84, 0.91, 1.14 }, Rgb { 1.04, 1.0, 0.94 }, sun);
    return base_colours[std::size_t(material)] * tint * level;
}

std::vector<gfx::Pixel> city_palette()
{
    std::vector<gfx::Pixel> palette;
    for (int m = 0; m < material_count; ++m) {
        for (int k = 0; k < shades_per_material; ++k) {
            // Dividing by 15 makes both ends exact: shade 0 is 0.22, shade 15 is 1.42, in steps of
            // 0.08.
            double level = mix(darkest_level, brightest_level, double(k) / (shades_per_material - 1));
            palette.push_back(to_pixel(material_colour(Material(m), level)));
        }
    }
    return palette;
}

std::uint8_t nearest_entry(std::vector<gfx::Pixel> const& palette, Rgb colour)
{
    double best = std::numeric_limits<double>::max();
    std::size_t best_index = 0;
    for (std::size_t i = 0; i < palette.size(); ++i) {
        Rgb p = from_pixel(palette[i]);
        double dr = p.r - colour.r;
        double dg = p.g - colour.g;
        double db = p.b - colour.b;
        double d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
        // On a tie the earlier entry stays; an empty palette gives 0.
        if (d < best) {
            best = d;
            best_index = i;
        }
    }
    // Fits a byte: 15 materials of 16 shades make 240 entries.
    return std::uint8_t(best_index);
}

}
