/*
 * Writes the icon's design as an SVG document: the sky gradient and the rounded tile become
 * definitions, then a clipped group paints the tile with the gradient and the polygons over it in
 * list order. Coordinates stay in design units and the viewBox does the scaling, so no pixel size
 * enters here.
 */
#include "Design.h"
#include "Icon.h"

#include <cstdio>

namespace icon {

namespace {

// Up to three decimals, without trailing zeros: the same text on every machine.
std::string number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", value);
    std::string s = text;
    // The point stops this loop, so zeros before it survive: 37.000 becomes "37." and then "37".
    while (s.back() == '0')
        s.pop_back();
    if (s.back() == '.')
        s.pop_back();
    // A tiny negative value prints as -0.000 and would end as "-0".
    return s == "-0" ? "0" : s;
}

std::string hex(Rgb c)
{
    // Exactly full: the hash, six digits and the terminator.
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", c.r, c.g, c.b);
    return text;
}

}

std::string svg()
{
    Design const& d = design();
    std::string size = number(design_size);
    std::string tile = "x=\"" + number(d.tile_left) + "\" y=\"" + number(d.tile_top) + "\" width=\"" + number(d.tile_size)
        + "\" height=\"" + number(d.tile_size) + "\" rx=\"" + number(d.tile_radius) + "\"";
    double first = d.sky.front().y, last = d.sky.back().y;

    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + size + "\" height=\"" + size + "\" viewBox=\"0 0 " + size
        + " " + size + "\">\n";
    out += "  <title>Coming in Varnholm</title>\n";
    out += "  <defs>\n";
    out += "    <linearGradient id=\"sky\" gradientUnits=\"userSpaceOnUse\" x1=\"0\" y1=\"" + number(first) + "\" x2=\"0\" y2=\""
        + number(last) + "\">\n";
    // Offsets are fractions of the way from the first stop to the last, so those two must differ:
    // stops at 3, 22 and 37 give 0, 0.559 and 1.
    for (GradientStop const& stop : d.sky)
        out += "      <stop offset=\"" + number((stop.y - first) / (last - first)) + "\" stop-color=\"" + hex(stop.colour) + "\"/>\n";
    out += "    </linearGradient>\n";
    out += "    <clipPath id=\"tile\"><rect " + tile + "/></clipPath>\n";
    out += "  </defs>\n";
    out += "  <g clip-path=\"url(#tile)\">\n";
    out += "    <rect " + tile + " fill=\"url(#sky)\"/>\n";
    for (Shape const& shape : d.shapes) {
        out += "    <polygon points=\"";
        for (std::size_t i = 0; i < shape.points.size(); ++i)
            out += (i ? " " : "") + number(shape.points[i].x) + "," + number(shape.points[i].y);
        out += "\" fill=\"" + hex(shape.colour) + "\"/>\n";
    }
    out += "  </g>\n";
    out += "</svg>\n";
    return out;
}

}
