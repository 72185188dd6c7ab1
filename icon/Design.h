#pragma once

#include <cstdint>
#include <vector>

namespace icon {

// The icon as shapes on a 48-unit square, y down, so that at 48 pixels every straight edge
// falls on a pixel boundary. Both the raster sizes and the SVG are drawn from it.

struct Rgb {
    std::uint8_t r { 0 };
    std::uint8_t g { 0 };
    std::uint8_t b { 0 };
};

struct Point {
    double x { 0 };
    double y { 0 };
};

struct GradientStop {
    double y { 0 }; // where the colour is reached; constant above the first and below the last
    Rgb colour;
};

// One filled convex polygon, painted over what lies before it in the list.
struct Shape {
    Rgb colour;
    std::vector<Point> points;
};

struct Design {
    // Everything is clipped to this rounded square, which is also the icon's only edge
    // against transparency.
    double tile_left { 0 };
    double tile_top { 0 };
    double tile_size { 0 };
    double tile_radius { 0 };

    std::vector<GradientStop> sky; // a vertical gradient over the whole tile
    std::vector<Shape> shapes;     // ground, then the blocks from back to front
};

inline constexpr double design_size = 48;

Design const& design();

}
