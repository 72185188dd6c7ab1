#pragma once

#include "Vec3.h"

#include <optional>
#include <span>

namespace assets::statue {

// Picture coordinates: x to the right, y down.
struct Point {
    double x;
    double y;
};

// A stand-in for depth on a flat picture: a shape's normal is taken as if it bulged toward
// the viewer, a sphere for an ellipse and a cylinder for a limb.
struct Surface {
    Vec3 normal;
    double occlusion { 1 };
};

// The normal of a bulge at (u, v) from its middle, in units of its radius.
Vec3 bulge(double u, double v);

// A limb from a (radius ra) to b (radius rb) with rounded ends.
std::optional<Surface> limb(Point p, Point a, Point b, double ra, double rb);

// An ellipse turned by `angle` radians.
std::optional<Surface> ellipse(Point p, Point c, double rx, double ry, double angle = 0);

bool inside_polygon(Point p, std::span<Point const> polygon);

// Linear interpolation in a table of (key, value) pairs sorted by key.
double interpolate(std::span<Point const> table, double key);

}
