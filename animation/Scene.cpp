#include "Scene.h"

#include <cmath>

namespace animation {

namespace {

// Every point is stored as given; nothing is derived when the run starts. Side faces
// recede to the left of every front face: S0 = F0 + (-200, -200), S1 = F1 + (-200, +200).
constexpr std::array<Building, 6> buildings { {
    { 'A', { { { -400, 2000 }, { -400, -2000 }, { 400, -2000 }, { 400, 2000 } } }, std::nullopt },
    { 'B', { { { 1100, 1700 }, { 1100, -2150 }, { 1900, -2150 }, { 1900, 1700 } } },
        std::array<WorldPoint, 2> { { { 900, 1500 }, { 900, -1950 } } } },
    { 'C', { { { 2100, 1700 }, { 2100, -2450 }, { 2900, -2450 }, { 2900, 1700 } } },
        std::array<WorldPoint, 2> { { { 1900, 1500 }, { 1900, -2250 } } } },
    { 'D', { { { 4300, 1700 }, { 4300, -2450 }, { 5100, -2450 }, { 5100, 1700 } } },
        std::array<WorldPoint, 2> { { { 4100, 1500 }, { 4100, -2250 } } } },
    { 'E', { { { -3200, -300 }, { -3200, -2950 }, { -2400, -2950 }, { -2400, -300 } } },
        std::array<WorldPoint, 2> { { { -3400, -500 }, { -3400, -2750 } } } },
    { 'F', { { { -4900, 2000 }, { -4900, -2950 }, { -4100, -2950 }, { -4100, 2000 } } },
        std::array<WorldPoint, 2> { { { -5100, 1800 }, { -5100, -2750 } } } },
} };

constexpr Extended focal = Extended(focal_length);

// R(x * focal / depth), multiplied first, both steps rounded to the 64-bit mantissa.
std::int32_t projected(double coordinate, ExtendedDivisor const& depth)
{
    return round_to_screen(Extended(coordinate) * focal / depth);
}

}

std::array<Building, 6> const& scene_table()
{
    return buildings;
}

std::int32_t round_to_screen(Extended value)
{
    // The narrowing keeps the low 32 bits, as reading the low word of the 64-bit result does.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(value.round_to_int64())));
}

ScreenPoint project(WorldPoint world, double depth)
{
    return Projection(depth).point(world);
}

ScreenPoint project_picture_corner(float px, float py, double depth)
{
    return Projection(depth).picture_corner(px, py);
}

#if VARNHOLM_NATIVE_EXTENDED

namespace {

// The x87 rounds each result to its 64-bit mantissa, to nearest, in the control word every
// process starts with; code that changes it would give other points, so it is read first.
bool x87_rounds_to_nearest_extended()
{
    std::uint16_t control;
    asm volatile("fnstcw %0" : "=m"(control));
    return (control & 0x0F00) == 0x0300;
}

// The x87's own rounding to an integer, to nearest with ties to even, and the indefinite
// integer INT64_MIN outside the 64-bit range, as round_to_int64 gives.
std::int32_t native_round_to_screen(long double value)
{
    std::int64_t integer;
    asm("fistpll %0" : "=m"(integer) : "t"(value) : "st");
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(integer)));
}

}

#endif

// The depth is checked by m_depth. On the x87, a finite point keeps every value a normal
// extended number, where it rounds each step as Extended does.
Projection::Projection(double depth)
    : m_depth(Extended(depth))
#if VARNHOLM_NATIVE_EXTENDED
    , m_native_depth(depth)
    , m_native(x87_rounds_to_nearest_extended())
#endif
{
}

ScreenPoint Projection::point(WorldPoint world) const
{
#if VARNHOLM_NATIVE_EXTENDED
    if (m_native && std::isfinite(world.x) && std::isfinite(world.y)) [[likely]] {
        constexpr long double native_focal = focal_length;
        return { native_round_to_screen(static_cast<long double>(world.x) * native_focal / m_native_depth) + screen_centre_x,
            native_round_to_screen(static_cast<long double>(world.y) * native_focal / m_native_depth) + screen_centre_y };
    }
#endif
    return { projected(world.x, m_depth) + screen_centre_x, projected(world.y, m_depth) + screen_centre_y };
}

ScreenPoint Projection::picture_corner(float px, float py) const
{
#if VARNHOLM_NATIVE_EXTENDED
    if (m_native && std::isfinite(px) && std::isfinite(py)) [[likely]]
        return { native_round_to_screen(static_cast<long double>(px) / m_native_depth) + screen_centre_x,
            native_round_to_screen(static_cast<long double>(py) / m_native_depth) + screen_centre_y };
#endif
    return { round_to_screen(Extended(px) / m_depth) + screen_centre_x, round_to_screen(Extended(py) / m_depth) + screen_centre_y };
}

}
