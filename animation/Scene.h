#pragma once

#include "Extended.h"

// Where long double is the x87 format itself, the processor's own instructions give the very
// roundings the portable arithmetic makes, several times faster.
#if (defined(__x86_64__) || defined(__i386__)) && defined(__LDBL_MANT_DIG__) && __LDBL_MANT_DIG__ == 64
#define VARNHOLM_NATIVE_EXTENDED 1
#else
#define VARNHOLM_NATIVE_EXTENDED 0
#endif

#include <array>
#include <cstdint>
#include <optional>

namespace animation {

struct WorldPoint {
    double x;
    double y;
};

struct ScreenPoint {
    std::int32_t x;
    std::int32_t y;
    friend bool operator==(ScreenPoint, ScreenPoint) = default;
};

// A block of the skyline: the front face by its corners (F0 base-left, F1 top-left,
// F2 top-right, F3 base-right) and, for all but the centre block, the side face receding
// to the left (S0 at the base, S1 at the top).
struct Building {
    char name;
    std::array<WorldPoint, 4> front;
    std::optional<std::array<WorldPoint, 2>> side;
};

inline constexpr double focal_length = 100.0;
inline constexpr std::int32_t screen_centre_x = 520;
inline constexpr std::int32_t screen_centre_y = 384;
inline constexpr float picture_half_width = 4950.0f;
inline constexpr float picture_half_height = 2950.0f;

// Buildings A to F in drawing order.
std::array<Building, 6> const& scene_table();

// Rounds to nearest, ties to even, as a signed 64-bit integer, keeping its low 32 bits.
std::int32_t round_to_screen(Extended value);

// screen = R(world * focal / depth) + centre, multiplied then divided in extended precision.
ScreenPoint project(WorldPoint world, double depth);

// A corner of the model view picture: R(corner / depth) + centre, with no focal length.
ScreenPoint project_picture_corner(float px, float py, double depth);

// Both at one depth, its divisor prepared once for the many points of a frame; the same
// points as the functions above.
class Projection {
public:
    explicit Projection(double depth);

    ScreenPoint point(WorldPoint world) const;
    ScreenPoint picture_corner(float px, float py) const;

private:
    ExtendedDivisor m_depth;
#if VARNHOLM_NATIVE_EXTENDED
    long double m_native_depth;
    bool m_native; // whether the x87 rounds as Extended does now
#endif
};

}
