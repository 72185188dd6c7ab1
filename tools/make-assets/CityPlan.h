#pragma once

#include "CityLayout.h"

#include <array>
#include <cmath>

// The street plan and the river that the model city's layout and its ground share.
namespace assets::plan {

constexpr double city_width = 402;
constexpr double city_height = 240;
constexpr double sidewalk = 2.5;

struct Street {
    double centre;
    double width;
};

// The outer streets lie off the picture so that the edge blocks are cut, as if the view
// were part of a larger model.
inline constexpr std::array<Street, 7> vertical_streets { {
    { -3, 8 }, { 56, 8 }, { 112, 14 }, { 170, 8 }, { 232, 8 }, { 352, 8 }, { 406, 8 },
} };
inline constexpr std::array<Street, 6> horizontal_streets { {
    { -4, 8 }, { 34, 8 }, { 90, 8 }, { 150, 12 }, { 206, 8 }, { 247, 8 },
} };
constexpr double avenue_x = 112;
constexpr double avenue_y = 150;
constexpr std::size_t river_column = 4;

// The river runs down between the fifth and sixth vertical streets; bridges carry two of
// the cross streets over it.
constexpr double river_half_width = 14;
constexpr double quay_width = 3;
constexpr double promenade_width = 7;
inline constexpr std::array<double, 2> bridge_streets { 90, 206 };

inline double river_centre(double y) { return 292 + 9 * std::sin(y * 0.021 + 0.5); }

bool near_cross_street(double y, double margin);
bool near_vertical_street(double x, double margin);
bool near_river(double x, double y, double margin);

// Lawns of a park: everything but the pond, its rim and the paths.
bool park_lawn(CityLayout::Block const& b, double x, double y, double margin);

}
