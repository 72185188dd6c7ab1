/*
 * Tests picture points against shapes and looks up values in tables, keeping no state. The limb
 * and the ellipse scale the point's offset by their radius, reject it at length 1 or more, and
 * pass the rest to bulge for a normal.
 */
#include "StatueShapes.h"

#include <algorithm>
#include <cmath>

namespace assets::statue {

Vec3 bulge(double u, double v)
{
    double s = u * u + v * v;
    return { u, v, std::sqrt(std::max(0.0, 1 - s)) };
}

std::optional<Surface> limb(Point p, Point a, Point b, double ra, double rb)
{
    double dx = b.x - a.x;
    double dy = b.y - a.y;
    // Clamping pins points beyond an end to that end, which rounds it. a and b must differ, or
    // this divides by zero.
    double t = clamp01(((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy));
    double cx = a.x + dx * t;
    double cy = a.y + dy * t;
    double r = mix(ra, rb, t);
    double ox = (p.x - cx) / r;
    double oy = (p.y - cy) / r;
    if (ox * ox + oy * oy >= 1)
        return {};
    return Surface { bulge(ox, oy) };
}

std::optional<Surface> ellipse(Point p, Point c, double rx, double ry, double angle)
{
    double ca = std::cos(angle);
    double sa = std::sin(angle);
    double lx = ((p.x - c.x) * ca + (p.y - c.y) * sa) / rx;
    double ly = (-(p.x - c.x) * sa + (p.y - c.y) * ca) / ry;
    if (lx * lx + ly * ly >= 1)
        return {};
    // This normal is in the ellipse's own axes, so it is turned back by angle.
    Vec3 n = bulge(lx, ly);
    return Surface { { n.x * ca - n.y * sa, n.x * sa + n.y * ca, n.z } };
}

bool inside_polygon(Point p, std::span<Point const> polygon)
{
    bool inside = false;
    for (std::size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        Point a = polygon[i];
        Point b = polygon[j];
        // A vertex level with p counts on one side only, so a ray through it isn't counted twice;
        // horizontal edges are skipped before the division.
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
            inside = !inside;
    }
    return inside;
}

double interpolate(std::span<Point const> table, double key)
{
    if (key <= table.front().x)
        return table.front().y;
    for (std::size_t i = 1; i < table.size(); ++i) {
        if (key <= table[i].x) {
            // key exceeds the previous key here, so duplicate keys never divide by zero. Between
            // (0, 10) and (4, 30), key 1 gives t = 0.25 and 15.
            double t = (key - table[i - 1].x) / (table[i].x - table[i - 1].x);
            return mix(table[i - 1].y, table[i].y, t);
        }
    }
    return table.back().y;
}

}
