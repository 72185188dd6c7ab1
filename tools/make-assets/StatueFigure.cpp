#include "StatueFigure.h"

#include "Noise.h"

#include <array>
#include <cmath>
#include <numbers>

namespace assets::statue {

namespace {

// The statue is lit by a floodlight from the left and front, by the night sky, and by
// its own torch.
Vec3 const key_light = normalize({ -0.62, -0.38, 0.68 });
Rgb const key_colour { 1.0, 0.95, 0.86 };
Rgb const sky_colour { 0.12, 0.17, 0.30 };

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

}
