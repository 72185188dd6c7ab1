#include "Scene.h"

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
std::int32_t projected(double coordinate, Extended depth)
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
    Extended const d(depth);
    return { projected(world.x, d) + screen_centre_x, projected(world.y, d) + screen_centre_y };
}

ScreenPoint project_picture_corner(float px, float py, double depth)
{
    Extended const d(depth);
    return { round_to_screen(Extended(px) / d) + screen_centre_x, round_to_screen(Extended(py) / d) + screen_centre_y };
}

}
