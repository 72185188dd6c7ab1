#include "Design.h"
#include "Icon.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <optional>

namespace icon {

namespace {

// Samples per pixel along each axis: 64 per pixel give smooth edges at every size.
constexpr int samples = 8;

struct Colour {
    double r { 0 };
    double g { 0 };
    double b { 0 };
};

Colour to_colour(Rgb c) { return { double(c.r), double(c.g), double(c.b) }; }

Colour sky_at(Design const& d, double y)
{
    auto const& stops = d.sky;
    if (y <= stops.front().y)
        return to_colour(stops.front().colour);
    for (std::size_t i = 1; i < stops.size(); ++i) {
        if (y <= stops[i].y) {
            double t = (y - stops[i - 1].y) / (stops[i].y - stops[i - 1].y);
            Colour a = to_colour(stops[i - 1].colour), b = to_colour(stops[i].colour);
            return { a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t };
        }
    }
    return to_colour(stops.back().colour);
}

bool inside_tile(Design const& d, double x, double y)
{
    double r = d.tile_radius;
    double left = d.tile_left, top = d.tile_top, right = left + d.tile_size, bottom = top + d.tile_size;
    if (x < left || x >= right || y < top || y >= bottom)
        return false;
    double dx = x - std::clamp(x, left + r, right - r);
    double dy = y - std::clamp(y, top + r, bottom - r);
    return dx * dx + dy * dy <= r * r;
}

struct Bounds {
    double left, top, right, bottom;
};

Bounds bounds_of(Shape const& shape)
{
    Bounds b { shape.points[0].x, shape.points[0].y, shape.points[0].x, shape.points[0].y };
    for (Point const& p : shape.points) {
        b.left = std::min(b.left, p.x);
        b.right = std::max(b.right, p.x);
        b.top = std::min(b.top, p.y);
        b.bottom = std::max(b.bottom, p.y);
    }
    return b;
}

// Even-odd rule, as SVG's fill-rule="evenodd" draws it.
bool inside_polygon(std::vector<Point> const& points, double x, double y)
{
    bool inside = false;
    for (std::size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
        Point const& a = points[i];
        Point const& b = points[j];
        if ((a.y > y) != (b.y > y) && x < a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y))
            inside = !inside;
    }
    return inside;
}

std::uint32_t channel(double value) { return std::uint32_t(std::lround(std::clamp(value, 0.0, 255.0))); }

}

Image draw(int size)
{
    size = std::max(size, 1);
    Design const& d = design();
    std::vector<Bounds> bounds;
    for (Shape const& shape : d.shapes)
        bounds.push_back(bounds_of(shape));

    Image image { size, std::vector<std::uint32_t>(std::size_t(size) * std::size_t(size)) };
    double const pixel = design_size / size;
    double const step = pixel / samples;
    std::array<Colour, samples> sky_row;
    std::vector<std::size_t> row_shapes, partial;
    for (int py = 0; py < size; ++py) {
        // The outermost sample rows and columns of the pixel: a convex shape holding the
        // four corner samples holds every sample, one missing them all holds none.
        double const top = py * pixel + step / 2, bottom = top + pixel - step;
        Colour sky_sum;
        for (int j = 0; j < samples; ++j) {
            Colour c = sky_row[std::size_t(j)] = sky_at(d, top + j * step);
            sky_sum = { sky_sum.r + c.r, sky_sum.g + c.g, sky_sum.b + c.b };
        }
        row_shapes.clear();
        for (std::size_t s = 0; s < bounds.size(); ++s)
            if (bounds[s].bottom >= top && bounds[s].top <= bottom)
                row_shapes.push_back(s);
        for (int px = 0; px < size; ++px) {
            double const left = px * pixel + step / 2, right = left + pixel - step;
            auto holds_pixel = [&](auto inside) {
                return inside(left, top) && inside(right, top) && inside(left, bottom) && inside(right, bottom);
            };
            // The last shape covering the whole pixel hides everything before it; the ones
            // after it that cover part of it need every sample.
            std::optional<Rgb> base;
            partial.clear();
            for (std::size_t s : row_shapes) {
                if (bounds[s].right < left || bounds[s].left > right)
                    continue;
                auto const& points = d.shapes[s].points;
                if (holds_pixel([&](double x, double y) { return inside_polygon(points, x, y); })) {
                    base = d.shapes[s].colour;
                    partial.clear();
                } else {
                    partial.push_back(s);
                }
            }
            bool whole_tile = holds_pixel([&](double x, double y) { return inside_tile(d, x, y); });

            Colour sum;
            int covered = 0;
            if (whole_tile && partial.empty()) {
                sum = base ? to_colour(*base) : sky_sum;
                covered = base ? 1 : samples;
            } else {
                for (int j = 0; j < samples; ++j) {
                    double y = top + j * step;
                    for (int i = 0; i < samples; ++i) {
                        double x = left + i * step;
                        if (!whole_tile && !inside_tile(d, x, y))
                            continue;
                        Colour c = base ? to_colour(*base) : sky_row[std::size_t(j)];
                        for (std::size_t s : partial)
                            if (inside_polygon(d.shapes[s].points, x, y))
                                c = to_colour(d.shapes[s].colour);
                        sum = { sum.r + c.r, sum.g + c.g, sum.b + c.b };
                        ++covered;
                    }
                }
                if (covered == 0)
                    continue;
            }
            // Full coverage is 255 whichever way it was counted.
            double coverage = whole_tile ? 1.0 : double(covered) / (samples * samples);
            std::uint32_t alpha = channel(255.0 * coverage);
            image.pixels[std::size_t(py) * std::size_t(size) + std::size_t(px)] = alpha << 24
                | channel(sum.r / covered) << 16 | channel(sum.g / covered) << 8 | channel(sum.b / covered);
        }
    }
    return image;
}

}
