/*
 * Paints a night scene by point sampling: each pixel mixes foreground samples with a separately
 * sampled sky, weighted by how many foreground samples hit something. Foreground shapes are
 * functions that return a colour or nothing, and the first to answer hides those asked after it.
 * The star list is built once from a fixed seed before the pixel loops and only read afterwards.
 */
#include "StatuePicture.h"

#include "Noise.h"
#include "Random.h"
#include "Rgb.h"
#include "StatueFigure.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <span>
#include <vector>

namespace assets {

namespace {

using statue::axis_x;
using statue::flame_centre;
using statue::flame_light;
using statue::Point;

constexpr int picture_width = 242; // 726 bytes a row, padded to 728
constexpr int picture_height = 330;
constexpr int samples_per_axis = 4;

struct Tier {
    double top;
    double bottom;
    double half_width;
};

// From the top: cornice, frieze, shaft, and two broad steps down to the ground.
constexpr std::size_t shaft = 2;
// The bands are half-open and contiguous, so a height falls in at most one tier. The order
// matters, because pedestal compares each tier with the entry before it. The last band ends at
// 331, past the 330 rows of the picture, so the base reaches the bottom edge.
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
        // Runs from 0 at the tier's left edge to 1 at its right; the width test above keeps it
        // from going negative, which the fractional power needs.
        double across = (p.x - (axis_x - tier.half_width)) / (2 * tier.half_width);
        // The floodlight falls from the left: the face dims toward the right.
        double light = mix(1.08, 0.58, std::pow(across, 1.2));
        // Each tier's top reflects the light; a wider tier above throws a soft shadow.
        if (p.y < tier.top + 1.6)
            light *= 1.3;
        // Applies to the frieze and the shaft, which are narrower than the tier above; the steps
        // are wider and get no shadow. The loss starts at 45% and fades over a few units.
        if (i > 0 && tiers[i - 1].half_width > tier.half_width)
            light *= 1 - 0.45 * std::exp(-(p.y - tier.top) / 2.5);
        // Ashlar courses with staggered joints.
        double course = std::fmod(p.y - 239, 6.5);
        int row = int((p.y - 239) / 6.5);
        // Odd rows shift by 7, half the joint spacing. Adding 100 keeps the dividend positive,
        // since p.x - axis_x stays above -53 here: fmod keeps the dividend's sign, and a negative
        // result would pass the joint test below and darken whole stones.
        double joint_x = std::fmod(p.x - axis_x + 100 + (row % 2) * 7, 14);
        if (course < 0.6 || joint_x < 0.6)
            light *= 0.86;
        double grain = fractal_noise(p.x * 0.35, p.y * 0.35, 11, 3);
        light *= 0.9 + 0.2 * grain;

        if (i == shaft) {
            // Three arched openings high on the shaft, and a sunk panel below them.
            for (double ox : { -13.0, 0.0, 13.0 }) {
                double dx = p.x - axis_x - ox;
                // Above y = 261 only points within 3.2 of the arch's centre count, which rounds
                // the top; below it the opening has straight sides.
                bool under_arch = p.y > 261 || dx * dx + (p.y - 261) * (p.y - 261) < 3.2 * 3.2;
                if (std::abs(dx) < 3.2 && p.y > 257.8 && p.y < 270 && under_arch)
                    return stone * (0.10 + 0.06 * smoothstep(262, 270, p.y));
            }
            // The distance to the nearest panel side, positive only inside: at (121, 285.5) it is
            // min(20, 20, 9.5, 9.5) = 9.5.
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

std::optional<Rgb> ground(Point p)
{
    // y grows downward, so a smaller top means higher ground: the mound rises by 7 at the axis.
    // The noise takes a constant second coordinate, making the outline depend on x alone.
    double top = 317 - 7 * std::exp(-std::pow((p.x - axis_x) / 95, 2)) + 2.5 * fractal_noise(p.x * 0.12, 0, 21, 3);
    // Dark shrubs on both sides of the pedestal.
    for (double cx : { 40.0, 64.0, 182.0, 205.0 }) {
        double dx = (p.x - cx) / 13;
        // Beyond 13 units from the shrub's centre the max yields a zero bump instead of the root
        // of a negative number.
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
    // Each star consumes its draws in a fixed order, so adding, removing or moving a draw changes
    // the stars that follow.
    Random random(0x5747A125);
    std::vector<Star> stars;
    for (int i = 0; i < 150; ++i) {
        Star s;
        s.x = random.range(0, picture_width);
        s.y = random.range(0, picture_height * 0.92);
        double u = random.unit();
        // Cubing makes faint stars common: u = 0.5 gives about 0.28.
        s.brightness = 0.18 + 0.82 * u * u * u;
        // Size is taken before the haze dims the star, so a low star gets fainter without
        // shrinking.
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
        // Past 6 units a star adds too little to see: the round glow is near zero and a spike is
        // at most about 0.0035, less than one 8-bit step.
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
    // Two Gaussians, a tight one and a wide one, form the halo. It is added to the sky only, so
    // foreground shapes must account for torch light themselves.
    colour += Rgb { 0.55, 0.28, 0.08 } * (0.55 * std::exp(-d2 / (2 * 11.0 * 11.0)) + 0.22 * std::exp(-d2 / (2 * 30.0 * 30.0)));
    return colour;
}

std::optional<Rgb> foreground(Point p)
{
    if (auto c = statue::flame(p))
        return c;
    if (auto c = statue::figure(p))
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
            // Four sky samples, at offsets 0.25 and 0.75 on each axis, are averaged whether or not
            // the foreground covers the pixel.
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
            // The sum is divided by all 16 samples, not by the hits, so it already carries its
            // coverage: with 4 hits the foreground weighs 4/16 and the sky 12/16. Blending happens
            // before to_pixel clamps, so overshooting samples still count in full.
            image.pixels.push_back(to_pixel(sum * (1 / total) + background * ((total - covered) / total)));
        }
    }
    return image;
}

}
