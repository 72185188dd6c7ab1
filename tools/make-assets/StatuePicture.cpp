#include "StatuePicture.h"

#include "Noise.h"
#include "Random.h"
#include "Rgb.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <optional>
#include <span>
#include <vector>

namespace assets {

namespace {

constexpr int picture_width = 242; // 726 bytes a row, padded to 728
constexpr int picture_height = 330;
constexpr double axis_x = 121;
constexpr int samples_per_axis = 4;

struct Point {
    double x;
    double y;
};

// The statue is lit by a floodlight from the left and front, by the night sky, and by
// its own torch.
Vec3 const key_light = normalize({ -0.62, -0.38, 0.68 });
Rgb const key_colour { 1.0, 0.95, 0.86 };
Rgb const sky_colour { 0.12, 0.17, 0.30 };
Vec3 const flame_centre { 84, 20, 12 };
Rgb const flame_light { 1.0, 0.58, 0.24 };

// A stand-in for depth on a flat picture: a shape's normal is taken as if it bulged toward
// the viewer, a sphere for an ellipse and a cylinder for a limb.
struct Surface {
    Vec3 normal;
    double occlusion { 1 };
};

Vec3 bulge(double u, double v)
{
    double s = u * u + v * v;
    return { u, v, std::sqrt(std::max(0.0, 1 - s)) };
}

// A limb from a (radius ra) to b (radius rb) with rounded ends.
std::optional<Surface> limb(Point p, Point a, Point b, double ra, double rb)
{
    double dx = b.x - a.x;
    double dy = b.y - a.y;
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

std::optional<Surface> ellipse(Point p, Point c, double rx, double ry, double angle = 0)
{
    double ca = std::cos(angle);
    double sa = std::sin(angle);
    double lx = ((p.x - c.x) * ca + (p.y - c.y) * sa) / rx;
    double ly = (-(p.x - c.x) * sa + (p.y - c.y) * ca) / ry;
    if (lx * lx + ly * ly >= 1)
        return {};
    Vec3 n = bulge(lx, ly);
    return Surface { { n.x * ca - n.y * sa, n.x * sa + n.y * ca, n.z } };
}

bool inside_polygon(Point p, std::span<Point const> polygon)
{
    bool inside = false;
    for (std::size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        Point a = polygon[i];
        Point b = polygon[j];
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
            inside = !inside;
    }
    return inside;
}

// Linear interpolation in a table of (key, value) pairs sorted by key.
double interpolate(std::span<Point const> table, double key)
{
    if (key <= table.front().x)
        return table.front().y;
    for (std::size_t i = 1; i < table.size(); ++i) {
        if (key <= table[i].x) {
            double t = (key - table[i - 1].x) / (table[i].x - table[i - 1].x);
            return mix(table[i - 1].y, table[i].y, t);
        }
    }
    return table.back().y;
}

// --- The figure ---------------------------------------------------------------------

constexpr double robe_top = 110;
constexpr double robe_hem = 233;

std::array<Point, 9> const robe_half_width { {
    { 110, 7 }, { 114, 18 }, { 119, 23.5 }, { 128, 22.5 }, { 150, 21 }, { 172, 22 }, { 195, 24.5 }, { 218, 27.5 }, { 233, 29.5 },
} };

double robe_centre(double y)
{
    // A slight sway from the shoulders to the hem: the weight rests on one leg.
    return axis_x + 2.0 * smoothstep(150, 233, y) - 0.5;
}

std::optional<Surface> robe(Point p)
{
    double cx = robe_centre(p.y);
    double hw = interpolate(robe_half_width, p.y);
    double hem = robe_hem + 1.3 * std::sin((p.x - cx) * 0.5);
    if (p.y < robe_top || p.y >= hem || std::abs(p.x - cx) >= hw)
        return {};
    double u = (p.x - cx) / hw;
    Surface s { bulge(u * 0.92, 0) };

    // Folds fan out toward the hem with the widening cloth.
    double lower = smoothstep(160, 232, p.y);
    double fan = u * 10.5 + 0.7 * std::sin(u * 3.1 + 0.4);
    double fold = std::sin(fan);
    s.normal.x += 0.55 * lower * fold;
    s.occlusion *= 1 - 0.22 * lower * smoothstep(0.3, 1, -fold);

    // The upper garment falls diagonally from the torch-side shoulder across the body.
    double sash_dx = 0.62;
    double sash_dy = -0.78;
    double across = (p.x - 104) * -sash_dy - (p.y - 120) * sash_dx; // signed distance to the sash line
    if (p.y > 120 && p.y < 196) {
        double drape = std::sin(across * 0.55);
        double strength = smoothstep(120, 140, p.y) * (1 - smoothstep(175, 196, p.y));
        s.normal.x += 0.38 * strength * drape * sash_dx;
        s.normal.y += 0.38 * strength * drape * -sash_dy * 0.4;
        s.occlusion *= 1 - 0.14 * strength * smoothstep(0.4, 1, -drape);
    }
    // The overfold's hem: a crease and a shadow under it.
    double hem_line = 182 + (p.x - cx) * 0.32;
    double below = p.y - hem_line;
    if (below > -1.5 && below < 4.5) {
        s.occlusion *= below < 0.5 ? 0.92 : 1 - 0.35 * (1 - (below - 0.5) / 4);
        if (below < 0.5)
            s.normal.y += 0.5;
    }
    // The garment tucks in under the arms and at the neck.
    s.occlusion *= 0.72 + 0.28 * smoothstep(robe_top, robe_top + 8, p.y);
    s.normal = normalize(s.normal);
    return s;
}

std::optional<Surface> sleeve(Point p)
{
    // Loose cloth hanging from the raised arm: it covers the upper arm and falls toward
    // the shoulder.
    std::array<Point, 8> const outline { {
        { 89.5, 84 }, { 97.5, 83 }, { 103.5, 100 }, { 111, 119 }, { 111.5, 130 }, { 101, 134 }, { 93, 118 }, { 88.5, 98 },
    } };
    if (!inside_polygon(p, outline))
        return {};
    // Across the sleeve, from its outer edge (0) to the arm's side (1).
    double along = clamp01((p.y - 83) / 50);
    double left = mix(89, 95, along * along);
    double right = mix(97.5, 111.5, along);
    double u = clamp01((p.x - left) / (right - left)) * 2 - 1;
    Surface s { bulge(u * 0.9, 0.1) };
    double fold = std::sin((p.x - left) * 0.95 - along * 2.5);
    s.normal.x += 0.35 * fold * along;
    s.normal = normalize(s.normal);
    s.occlusion = 0.92 - 0.15 * smoothstep(0.2, 1, -fold) * along;
    return s;
}

std::optional<Surface> upper_arm(Point p)
{
    return limb(p, { 95, 94 }, { 106, 122 }, 5.4, 7.2);
}

std::optional<Surface> forearm(Point p)
{
    return limb(p, { 86.8, 61 }, { 93.5, 90 }, 3.9, 4.9);
}

std::optional<Surface> torch(Point p)
{
    // Hand, handle, cup and the cup's rim, nearest to the viewer last.
    std::optional<Surface> hit;
    if (auto s = limb(p, { 84.2, 41 }, { 85.6, 60 }, 3.0, 2.7))
        hit = s;
    // The fist, long along the forearm it continues.
    if (auto s = ellipse(p, { 86.6, 60.5 }, 4.3, 5.6, -0.24)) {
        s->normal = normalize({ s->normal.x, s->normal.y * 0.5, s->normal.z });
        if (p.x > 85.5 && std::fmod(p.y + 100, 2.2) < 0.45) // knuckles
            s->occlusion = 0.8;
        hit = s;
    }
    if (p.y >= 33 && p.y < 43) {
        double t = (p.y - 33) / 10;
        double hw = mix(7.6, 3.6, t * t * 0.5 + t * 0.5);
        double u = (p.x - 84) / hw;
        if (std::abs(u) < 1) {
            Surface s { bulge(u * 0.95, 0.15) };
            // Bands around the cup.
            if (std::abs(p.y - 37.5) < 0.7)
                s.occlusion = 0.7;
            hit = s;
        }
    }
    if (auto s = ellipse(p, { 84, 33 }, 8.4, 2.1))
        hit = Surface { normalize({ s->normal.x * 0.6, -0.75, 0.55 }) };
    return hit;
}

std::optional<Surface> tablet_side_upper_arm(Point p)
{
    // Hangs down the side; the robe, drawn over it, hides the shoulder.
    return limb(p, { 139, 122 }, { 146.5, 157 }, 6.6, 5.6);
}

std::optional<Surface> tablet_arm(Point p)
{
    std::optional<Surface> hit;
    // The tablet, held upright against the side, its top leaning in.
    double angle = 0.2;
    double ca = std::cos(angle);
    double sa = std::sin(angle);
    double lx = (p.x - 142) * ca + (p.y - 146) * sa;
    double ly = -(p.x - 142) * sa + (p.y - 146) * ca;
    if (std::abs(lx) < 8.5 && std::abs(ly) < 19) {
        Surface s { normalize({ 0.25, -0.05, 1 }) };
        if (lx > 6.6) // the thickness of the slab, turned away from the light
            s.normal = normalize({ 1, 0, 0.35 });
        else if (ly < -17.2)
            s.normal = normalize({ 0.1, -1, 0.5 });
        else if (lx < -7.6 || ly > 18)
            s.occlusion = 0.85;
        hit = s;
    }
    if (auto s = limb(p, { 146.5, 157 }, { 135, 164 }, 5.0, 4.2))
        hit = s;
    if (auto s = ellipse(p, { 133.5, 164.5 }, 4.5, 3.8, 0.3))
        hit = s;
    return hit;
}

std::optional<Surface> head(Point p)
{
    std::optional<Surface> hit;
    if (auto s = limb(p, { 121, 106 }, { 121, 115 }, 5.6, 6.8)) {
        s->normal = normalize({ s->normal.x, 0, s->normal.z });
        s->occlusion = 0.7 + 0.25 * smoothstep(106, 113, p.y);
        hit = s;
    }
    if (auto s = ellipse(p, { 121, 100 }, 8.0, 9.8)) {
        // Brow, eye sockets, the shadow under the nose and lips: kept soft, read as a face
        // only from a distance.
        double brow = std::exp(-std::pow((p.y - 98.6) / 1.2, 2)) * std::exp(-std::pow((std::abs(p.x - 121) - 3.3) / 1.9, 2));
        double nose = std::exp(-std::pow((p.y - 104.2) / 0.8, 2)) * std::exp(-std::pow((p.x - 121) / 1.4, 2));
        double mouth = std::exp(-std::pow((p.y - 106.4) / 0.6, 2)) * std::exp(-std::pow((p.x - 121) / 2.2, 2));
        s->occlusion = 1 - 0.45 * brow - 0.3 * nose - 0.2 * mouth;
        if (p.y > 98.5 && p.y < 104 && std::abs(p.x - 121) < 1.2) // ridge of the nose
            s->normal = normalize({ (p.x - 121) * 0.6, 0.1, 1 });
        hit = s;
    }
    // Hair below the crown, at the temples.
    if (hit && p.y < 96 && std::abs(p.x - 121) > 3) {
        hit->normal.x += 0.3 * std::sin(p.y * 2.2 + p.x * 0.5);
        hit->normal = normalize(hit->normal);
    }
    return hit;
}

std::optional<Surface> crown(Point p)
{
    Point const hub { 121, 97 };
    double dx = p.x - hub.x;
    double dy = p.y - hub.y;
    double r = std::sqrt(dx * dx + dy * dy);
    std::optional<Surface> hit;
    if (r > 7 && r < 24) {
        double angle = std::atan2(dy, dx);
        for (int k = -3; k <= 3; ++k) {
            double ray = -std::numbers::pi / 2 + k * 0.42;
            double off = std::remainder(angle - ray, 2 * std::numbers::pi) * r;
            double half = 2.5 * (1 - (r - 7) / 17);
            if (std::abs(off) < half) {
                // Each ray is a ridge: one flank toward the light, one away.
                double side = off > 0 ? 1 : -1;
                Vec3 across { -std::sin(ray) * side, std::cos(ray) * side, 0 };
                hit = Surface { normalize(across * 0.55 + Vec3 { 0, 0, 1 }) };
            }
        }
    }
    if (auto s = ellipse(p, { 121, 92.6 }, 9.3, 2.7)) {
        s->normal = normalize({ s->normal.x, s->normal.y * 0.3 - 0.15, s->normal.z });
        if (std::abs(p.y - 92.6) < 0.5)
            s->occlusion = 0.8;
        hit = s;
    }
    return hit;
}

std::optional<Surface> plinth(Point p)
{
    if (p.y < 231 || p.y >= 239 || std::abs(p.x - axis_x) >= 30)
        return {};
    Surface s { { 0, 0, 1 } };
    if (p.y < 232.5)
        s.normal = normalize({ 0, -1, 0.6 });
    s.occlusion = p.y < 235 ? 0.75 : 0.9;
    return s;
}

Rgb shade_bronze(Surface const& s, Point p)
{
    Vec3 n = normalize(s.normal);
    double streaks = value_noise(p.x * 0.45, p.y * 0.06, 7) * 0.7 + value_noise(p.x * 1.3, p.y * 1.3, 8) * 0.3;
    Rgb albedo = mix(Rgb { 0.30, 0.56, 0.50 }, Rgb { 0.47, 0.71, 0.62 }, streaks);

    double diffuse = std::max(0.0, dot(n, key_light));
    double sky = 0.55 + 0.45 * -n.y;
    Vec3 half = normalize(key_light + Vec3 { 0, 0, 1 });
    double specular = 0.10 * std::pow(std::max(0.0, dot(n, half)), 20);

    Vec3 to_flame = flame_centre - Vec3 { p.x, p.y, n.z * 6 };
    double distance = length(to_flame);
    double torch = 1.1 * std::max(0.0, dot(n, to_flame * (1 / distance))) / (1 + std::pow(distance / 26, 2));

    // A cool rim on the side away from the floodlight lifts the outline off the sky.
    double rim = std::pow(1 - n.z, 2.5) * smoothstep(0.1, 0.8, n.x) * 0.5;

    Rgb light = key_colour * (1.08 * diffuse) + sky_colour * (sky * s.occlusion) + flame_light * torch;
    Rgb colour = albedo * light * (0.55 + 0.45 * s.occlusion);
    colour += Rgb { 0.30, 0.42, 0.62 } * rim + Rgb { 0.8, 0.85, 0.8 } * (specular * s.occlusion);
    return colour;
}

std::optional<Rgb> figure(Point p)
{
    std::optional<Surface> hit;
    auto over = [&](std::optional<Surface> s) {
        if (s)
            hit = s;
    };
    over(plinth(p));
    over(tablet_side_upper_arm(p));
    over(robe(p));
    over(tablet_arm(p));
    over(upper_arm(p));
    over(forearm(p));
    over(sleeve(p));
    over(crown(p));
    over(head(p));
    over(torch(p));
    if (!hit)
        return {};
    return shade_bronze(*hit, p);
}

// --- The flame ----------------------------------------------------------------------

constexpr double flame_base = 33.5;
constexpr double flame_tip = 4;

std::optional<Rgb> flame(Point p)
{
    if (p.y < flame_tip || p.y > flame_base)
        return {};
    double s = (flame_base - p.y) / (flame_base - flame_tip); // 0 at the cup, 1 at the tip
    double sway = 1.4 * std::sin(s * 4.2) * s;
    double hw = 7.6 * std::pow(s, 0.18) * std::pow(1 - s, 0.75) + 0.01;
    double u = (p.x - 84 - sway) / hw;
    if (std::abs(u) >= 1)
        return {};
    double heat = (1 - u * u) * (1 - 0.75 * s) + 0.12 * value_noise(p.x * 0.7, p.y * 0.4, 3);
    Rgb edge { 0.86, 0.24, 0.05 };
    Rgb body { 1.0, 0.62, 0.16 };
    Rgb core { 1.0, 0.96, 0.78 };
    if (heat < 0.45)
        return mix(edge, body, heat / 0.45);
    return mix(body, core, smoothstep(0.45, 0.85, heat));
}

// --- The pedestal -------------------------------------------------------------------

struct Tier {
    double top;
    double bottom;
    double half_width;
};

// From the top: cornice, frieze, shaft, and two broad steps down to the ground.
std::array<Tier, 5> const tiers { {
    { 239, 246, 40 },
    { 246, 252, 35.5 },
    { 252, 301, 32.5 },
    { 301, 313, 42 },
    { 313, 331, 53 },
} };

Rgb const stone { 0.64, 0.58, 0.48 };

std::optional<Rgb> pedestal(Point p)
{
    for (std::size_t i = 0; i < tiers.size(); ++i) {
        Tier const& tier = tiers[i];
        if (p.y < tier.top || p.y >= tier.bottom || std::abs(p.x - axis_x) >= tier.half_width)
            continue;
        double across = (p.x - (axis_x - tier.half_width)) / (2 * tier.half_width);
        // The floodlight falls from the left: the face dims toward the right.
        double light = mix(1.08, 0.58, std::pow(across, 1.2));
        // Each tier's top reflects the light; a wider tier above throws a soft shadow.
        if (p.y < tier.top + 1.6)
            light *= 1.3;
        if (i > 0 && tiers[i - 1].half_width > tier.half_width)
            light *= 1 - 0.45 * std::exp(-(p.y - tier.top) / 2.5);
        // Ashlar courses with staggered joints.
        double course = std::fmod(p.y - 239, 6.5);
        int row = int((p.y - 239) / 6.5);
        double joint_x = std::fmod(p.x - axis_x + 100 + (row % 2) * 7, 14);
        if (course < 0.6 || joint_x < 0.6)
            light *= 0.86;
        double grain = fractal_noise(p.x * 0.35, p.y * 0.35, 11, 3);
        light *= 0.9 + 0.2 * grain;

        if (i == 2) {
            // Three arched openings high on the shaft, and a sunk panel below them.
            for (double ox : { -13.0, 0.0, 13.0 }) {
                double dx = p.x - axis_x - ox;
                bool opening = std::abs(dx) < 3.2 && p.y < 270 && (p.y > 261 || dx * dx + (p.y - 261) * (p.y - 261) < 3.2 * 3.2) && p.y > 257.8;
                if (opening)
                    return stone * (0.10 + 0.06 * smoothstep(262, 270, p.y));
            }
            double inset = std::min({ p.x - (axis_x - 20), (axis_x + 20) - p.x, p.y - 276, 295 - p.y });
            if (inset > 0) {
                light *= 0.88;
                // The panel's upper and left reveals are in shadow, the others catch light.
                if (p.y - 276 < 1.5 || p.x - (axis_x - 20) < 1.5)
                    light *= 0.6;
                else if (295 - p.y < 1.2 || (axis_x + 20) - p.x < 1.2)
                    light *= 1.25;
            }
        }
        Rgb colour = stone * light;
        // Warm light from the torch reaches the top of the pedestal.
        colour += flame_light * (0.05 * std::exp(-(p.y - 239) / 30));
        return colour;
    }
    return {};
}

// --- The ground and the sky ---------------------------------------------------------

std::optional<Rgb> ground(Point p)
{
    double top = 317 - 7 * std::exp(-std::pow((p.x - axis_x) / 95, 2)) + 2.5 * fractal_noise(p.x * 0.12, 0, 21, 3);
    // Dark shrubs on both sides of the pedestal.
    for (double cx : { 40.0, 64.0, 182.0, 205.0 }) {
        double dx = (p.x - cx) / 13;
        double bump = 9 * std::sqrt(std::max(0.0, 1 - dx * dx)) * (0.8 + 0.4 * value_noise(p.x * 0.4, 3, 5));
        top = std::min(top, 318 - bump);
    }
    if (p.y < top)
        return {};
    double leaf = fractal_noise(p.x * 0.5, p.y * 0.5, 31, 2);
    return Rgb { 0.035, 0.065, 0.055 } * (0.7 + 0.6 * leaf);
}

struct Star {
    double x;
    double y;
    double brightness;
    double size;
    Rgb tint;
};

std::vector<Star> make_stars()
{
    Random random(0x5747A125);
    std::vector<Star> stars;
    for (int i = 0; i < 150; ++i) {
        Star s;
        s.x = random.range(0, picture_width);
        s.y = random.range(0, picture_height * 0.92);
        double u = random.unit();
        s.brightness = 0.18 + 0.82 * u * u * u;
        s.size = 0.42 + 0.45 * s.brightness;
        s.tint = mix(Rgb { 0.78, 0.86, 1.0 }, Rgb { 1.0, 0.9, 0.74 }, random.unit());
        // Stars fade into the haze near the horizon.
        s.brightness *= 1 - 0.7 * smoothstep(picture_height * 0.5, picture_height * 0.92, s.y);
        stars.push_back(s);
    }
    return stars;
}

Rgb sky(Point p, std::span<Star const> stars)
{
    double t = p.y / picture_height;
    Rgb colour = mix(Rgb { 0.012, 0.020, 0.075 }, Rgb { 0.07, 0.10, 0.22 }, std::pow(t, 1.4));
    // A faint band of city glow along the horizon.
    colour += Rgb { 0.10, 0.07, 0.09 } * std::pow(t, 6);
    colour = colour * (0.94 + 0.12 * fractal_noise(p.x * 0.02, p.y * 0.03, 41, 3));

    for (Star const& s : stars) {
        double dx = p.x - s.x;
        double dy = p.y - s.y;
        double d2 = dx * dx + dy * dy;
        if (d2 > 36)
            continue;
        double glow = s.brightness * std::exp(-d2 / (2 * s.size * s.size));
        if (s.brightness > 0.75) // the brightest twinkle with four short spikes
            glow += 0.35 * s.brightness * (std::exp(-std::abs(dx) / 1.3 - dy * dy / 0.18) + std::exp(-std::abs(dy) / 1.3 - dx * dx / 0.18));
        colour += s.tint * glow;
    }
    double fx = p.x - flame_centre.x;
    double fy = p.y - flame_centre.y;
    double d2 = fx * fx + fy * fy;
    colour += Rgb { 0.55, 0.28, 0.08 } * (0.55 * std::exp(-d2 / (2 * 11.0 * 11.0)) + 0.22 * std::exp(-d2 / (2 * 30.0 * 30.0)));
    return colour;
}

std::optional<Rgb> foreground(Point p)
{
    if (auto c = flame(p))
        return c;
    if (auto c = figure(p))
        return c;
    if (auto c = pedestal(p))
        return c;
    return ground(p);
}

}

RgbImage draw_statue_picture()
{
    std::vector<Star> const stars = make_stars();
    RgbImage image { picture_width, picture_height, {} };
    image.pixels.reserve(std::size_t(picture_width) * picture_height);
    constexpr double step = 1.0 / samples_per_axis;
    for (int y = 0; y < picture_height; ++y) {
        for (int x = 0; x < picture_width; ++x) {
            Rgb background { 0, 0, 0 };
            for (int j = 0; j < 2; ++j)
                for (int i = 0; i < 2; ++i)
                    background += sky({ x + 0.25 + 0.5 * i, y + 0.25 + 0.5 * j }, stars) * 0.25;
            Rgb sum { 0, 0, 0 };
            int covered = 0;
            for (int j = 0; j < samples_per_axis; ++j) {
                for (int i = 0; i < samples_per_axis; ++i) {
                    if (auto c = foreground({ x + (i + 0.5) * step, y + (j + 0.5) * step })) {
                        sum += *c;
                        ++covered;
                    }
                }
            }
            double total = samples_per_axis * samples_per_axis;
            image.pixels.push_back(to_pixel(sum * (1 / total) + background * ((total - covered) / total)));
        }
    }
    return image;
}

}
