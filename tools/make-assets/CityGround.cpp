/*
 * Decides which material and brightness the ground has at a point. The tests run from river and
 * quay through streets to the inside of a block, and the first match returns, so their order
 * settles what lies on top. Streets of both directions share one helper, which works in distances
 * across and along the road.
 */
#include "CityLayout.h"

#include "CityPlan.h"
#include "Noise.h"

#include <algorithm>
#include <cmath>
#include <span>

namespace assets {

using namespace plan;

namespace {

GroundSample street_surface(double across, double along, Street const& street, bool is_avenue, bool runs_down,
    std::span<Street const> cross_streets)
{
    for (Street const& c : cross_streets) {
        // Distance from the crossing road's edge, negative on the road itself. For a road 10 wide
        // centred at 50, along = 57 gives 7 - 5 = 2, which is inside the zebra band.
        double from_cross = std::abs(along - c.centre) - c.width / 2;
        if (from_cross < 0)
            return { Material::Asphalt, 1.0 };
        // Zebra crossings just outside every junction.
        if (from_cross > 0.6 && from_cross < 3.4 && std::abs(across) < street.width / 2 - 0.6) {
            if (std::fmod(across + street.width / 2 + 100, 2.0) < 1.0)
                return { Material::Paint, 0.92 };
            // Returning here keeps the median and the centre dashes out of the crossing.
            return { Material::Asphalt, 1.0 };
        }
    }
    if (is_avenue && runs_down) {
        // A planted median between the two carriageways.
        if (std::abs(across) < 1.6)
            return { Material::Grass, 0.85 };
        if (std::abs(across) < 2.1)
            return { Material::Pavement, 1.05 };
    }
    // Dashes 3.5 long repeat every 7. fmod keeps the sign of its first argument, so the 100 holds
    // the pattern for positions down to -100.
    if (is_avenue && !runs_down && std::abs(across) < 0.45 && std::fmod(along + 100, 7.0) < 3.5)
        return { Material::Paint, 0.9 };
    double wear = 0.94 + 0.1 * value_noise(along * 0.3, across * 0.8, 61);
    return { Material::Asphalt, wear };
}

}

GroundSample CityLayout::ground(double x, double y) const
{
    double from_river = std::abs(x - river_centre(y));
    if (from_river < river_half_width) {
        double ripple = fractal_noise(x * 0.3, y * 0.07, 51, 3);
        // Rises from 0 to 1 over the last 3 units before the bank, darkening the water there by up
        // to 0.2.
        double shade = smoothstep(river_half_width - 3, river_half_width, from_river);
        return { Material::Water, 0.9 + 0.18 * ripple - 0.2 * shade };
    }
    if (from_river < river_half_width + quay_width)
        return { Material::Stone, from_river < river_half_width + 0.7 ? 0.7 : 0.95 };

    bool on_vertical = false;
    bool on_horizontal = false;
    for (Street const& s : vertical_streets) {
        if (std::abs(x - s.centre) < s.width / 2) {
            on_vertical = true;
            // A point at a junction is not returned here. The flag stays set, the second loop then
            // skips its own surface, and the junction gets the plain asphalt below, without
            // markings from either road.
            if (!near_cross_street(y, 0))
                return street_surface(x - s.centre, y, s, s.centre == avenue_x, true, horizontal_streets);
        }
    }
    for (Street const& s : horizontal_streets) {
        if (std::abs(y - s.centre) < s.width / 2) {
            on_horizontal = true;
            if (!on_vertical)
                return street_surface(y - s.centre, x, s, s.centre == avenue_y, false, vertical_streets);
        }
    }
    if (on_vertical || on_horizontal)
        return { Material::Asphalt, 0.97 };

    Block const* b = block_at(x, y);
    if (b == nullptr)
        return { Material::Pavement, 1.0 };
    // Distance to the nearest of the block's four sides; the outermost 0.6 is a brighter kerb.
    double edge = std::min({ x - b->x0, b->x1 - x, y - b->y0, b->y1 - y });
    if (edge < sidewalk)
        return { Material::Pavement, edge < 0.6 ? 1.12 : 0.96 + 0.06 * value_noise(x * 0.5, y * 0.5, 71) };
    if (x < b->inner_x0 || x > b->inner_x1)
        return { Material::Sand, 0.9 + 0.1 * value_noise(x * 0.4, y * 0.4, 73) };

    double grass = 0.88 + 0.2 * fractal_noise(x * 0.2, y * 0.2, 81, 3);
    switch (b->kind) {
    case BlockKind::Park: {
        double cx = (b->inner_x0 + b->inner_x1) / 2;
        double cy = (b->y0 + b->y1) / 2;
        double r = std::hypot(x - cx, y - cy);
        // The park is built in rings around its centre: the pond, a stone rim 1.2 wide, then sand
        // paths wherever the point is not lawn.
        if (r < b->pond_radius)
            return { Material::Water, 0.95 + 0.1 * value_noise(x * 0.5, y * 0.5, 83) - 0.15 * smoothstep(b->pond_radius - 2, b->pond_radius, r) };
        if (r < b->pond_radius + 1.2)
            return { Material::Stone, 1.0 };
        if (!park_lawn(*b, x, y, 0))
            return { Material::Sand, 0.95 + 0.08 * value_noise(x * 0.6, y * 0.6, 85) };
        // Mown stripes across the lawn.
        double stripe = std::fmod(y - b->y0, 6.0) < 3 ? 1.04 : 0.97;
        return { Material::Grass, grass * stripe };
    }
    case BlockKind::Plaza: {
        // Joints 0.4 wide every 4 units in both directions outline square slabs.
        bool joint = std::fmod(x - b->x0, 4.0) < 0.4 || std::fmod(y - b->y0, 4.0) < 0.4;
        return { Material::Stone, joint ? 0.88 : 0.97 + 0.05 * value_noise(x * 0.7, y * 0.7, 87) };
    }
    case BlockKind::Houses:
        return { Material::Grass, grass };
    case BlockKind::Perimeter:
        if (b->green_courtyard)
            return { Material::Grass, grass * 0.95 };
        return { Material::Pavement, 0.9 + 0.08 * value_noise(x * 0.5, y * 0.5, 89) };
    case BlockKind::Towers:
        return { Material::Pavement, 0.95 + 0.06 * value_noise(x * 0.5, y * 0.5, 91) };
    }
    return { Material::Pavement, 1.0 };
}

}
