#include "Design.h"
#include "Icon.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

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

// [low, high): where a horizontal line crosses a shape, or how far down a shape reaches;
// empty if high <= low.
struct Interval {
    double low { 0 };
    double high { 0 };
};

Interval tile_span(Design const& d, double y)
{
    double top = d.tile_top, bottom = top + d.tile_size, r = d.tile_radius;
    if (y < top || y >= bottom)
        return {};
    double dy = std::max({ top + r - y, y - (bottom - r), 0.0 });
    double inset = r - std::sqrt(std::max(r * r - dy * dy, 0.0));
    return { d.tile_left + inset, d.tile_left + d.tile_size - inset };
}

// The shapes are convex, so a line crosses the outline twice; the half-open rule puts a
// vertex on the line with only one of the two edges meeting there.
Interval polygon_span(std::vector<Point> const& points, double y)
{
    constexpr double infinity = std::numeric_limits<double>::infinity();
    Interval span { infinity, -infinity };
    for (std::size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
        Point const& a = points[i];
        Point const& b = points[j];
        if ((a.y > y) != (b.y > y)) {
            double x = a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y);
            span.low = std::min(span.low, x);
            span.high = std::max(span.high, x);
        }
    }
    return span;
}

std::uint32_t channel(double value) { return std::uint32_t(std::lround(std::clamp(value, 0.0, 255.0))); }

}

Image draw(int size)
{
    size = std::max(size, 1);
    Design const& d = design();
    int const width = size * samples;
    double const step = design_size / width;
    // Each line of samples is painted shape by shape, then summed per pixel. Sample i sits at
    // (i + 0.5) * step; this is the first one at or right of x.
    auto first_sample = [&](double x) { return std::clamp(int(std::ceil(x / step - 0.5)), 0, width); };

    std::vector<Interval> heights; // each shape's top and bottom, to pass over it quickly
    for (Shape const& shape : d.shapes) {
        auto [low, high] = std::minmax_element(
            shape.points.begin(), shape.points.end(), [](Point const& a, Point const& b) { return a.y < b.y; });
        heights.push_back({ low->y, high->y });
    }

    Image image { size, std::vector<std::uint32_t>(std::size_t(size) * std::size_t(size)) };
    std::vector<int> owner(static_cast<std::size_t>(width)); // per sample of a line: the shape on top, or -1 for the sky
    std::vector<Colour> sums(static_cast<std::size_t>(size));
    std::vector<int> counts(static_cast<std::size_t>(size));
    for (int py = 0; py < size; ++py) {
        std::fill(sums.begin(), sums.end(), Colour {});
        std::fill(counts.begin(), counts.end(), 0);
        for (int j = 0; j < samples; ++j) {
            double y = ((py * samples + j) + 0.5) * step;
            Interval tile = tile_span(d, y);
            int from = first_sample(tile.low), to = first_sample(tile.high);
            if (from >= to)
                continue;
            std::fill(owner.begin() + from, owner.begin() + to, -1);
            for (std::size_t s = 0; s < d.shapes.size(); ++s) {
                if (y < heights[s].low || y >= heights[s].high)
                    continue;
                Interval span = polygon_span(d.shapes[s].points, y);
                int a = std::max(first_sample(span.low), from), b = std::min(first_sample(span.high), to);
                if (a < b)
                    std::fill(owner.begin() + a, owner.begin() + b, int(s));
            }
            // Runs of one owner within one pixel go in at once.
            Colour sky = sky_at(d, y);
            for (int i = from; i < to;) {
                int s = owner[std::size_t(i)];
                int end = std::min(to, (i / samples + 1) * samples);
                int run = i + 1;
                while (run < end && owner[std::size_t(run)] == s)
                    ++run;
                Colour c = s < 0 ? sky : to_colour(d.shapes[std::size_t(s)].colour);
                double n = run - i;
                Colour& sum = sums[std::size_t(i / samples)];
                sum = { sum.r + c.r * n, sum.g + c.g * n, sum.b + c.b * n };
                counts[std::size_t(i / samples)] += run - i;
                i = run;
            }
        }
        for (int px = 0; px < size; ++px) {
            int covered = counts[std::size_t(px)];
            if (covered == 0)
                continue;
            Colour const& sum = sums[std::size_t(px)];
            std::uint32_t alpha = channel(255.0 * covered / (samples * samples));
            image.pixels[std::size_t(py) * std::size_t(size) + std::size_t(px)] = alpha << 24
                | channel(sum.r / covered) << 16 | channel(sum.g / covered) << 8 | channel(sum.b / covered);
        }
    }
    return image;
}

}
