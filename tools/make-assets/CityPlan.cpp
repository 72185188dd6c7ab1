/*
 * Answers where a point lies relative to the streets, the river and a park's lawns, from the
 * constants of the shared plan. The margin widens the area to keep clear of.
 */
#include "CityPlan.h"

#include <algorithm>

namespace assets::plan {

bool near_cross_street(double y, double margin)
{
    for (Street const& s : horizontal_streets)
        if (std::abs(y - s.centre) < s.width / 2 + margin)
            return true;
    return false;
}

bool near_vertical_street(double x, double margin)
{
    for (Street const& s : vertical_streets)
        if (std::abs(x - s.centre) < s.width / 2 + margin)
            return true;
    return false;
}

bool near_river(double x, double y, double margin)
{
    return std::abs(x - river_centre(y)) < river_half_width + quay_width + margin;
}

// Lawns of a park: everything but the pond, its rim and the paths.
bool park_lawn(CityLayout::Block const& b, double x, double y, double margin)
{
    double cx = (b.inner_x0 + b.inner_x1) / 2;
    double cy = (b.y0 + b.y1) / 2;
    double r = std::hypot(x - cx, y - cy);
    // With a pond of radius 6, lawn begins 12.3 from the centre, plus the margin.
    double ring = b.pond_radius + 5;
    if (r < ring + 1.3 + margin)
        return false;
    double w = b.inner_x1 - b.inner_x0;
    double h = b.y1 - b.y0;
    double len = std::hypot(w, h);
    // Distances to the block's two diagonals, where paths 1.3 wide each side of the line run.
    double d1 = std::abs((x - b.inner_x0) * h - (y - b.y0) * w) / len;
    double d2 = std::abs((x - b.inner_x0) * h + (y - b.y1) * w) / len;
    return std::min(d1, d2) > 1.3 + margin;
}

}
