#pragma once

#include "CityPalette.h"
#include "Vec3.h"

#include <vector>

namespace assets {

// The model city in its own units: one unit is one picture pixel on the ground, x to the
// right, y down the picture, z up toward the camera.

enum class RoofShape : std::uint8_t {
    Flat, // with a parapet
    RidgeAlongX,
    RidgeAlongY,
    Hipped,
};

// Anything box-shaped: houses, towers, rooftop plant, bridges, cars, boats.
struct Building {
    double x0, y0, x1, y1;
    double z0, z1;
    Material roof;
    Material wall;
    RoofShape shape;
    bool windows; // storeys of windows in the walls, and a parapet round a flat roof
};

// Anything round: tree crowns and domes. Only the part at or above z_min exists.
struct Ball {
    Vec3 centre;
    double radius;
    double z_min;
    Material material;
    double tone; // brightness of this one against others of its material
    bool ribbed;
};

struct GroundSample {
    Material material;
    double tone;
};

class CityLayout {
public:
    // The same city every time: every choice comes from fixed seeds.
    static CityLayout build();

    std::vector<Building> const& buildings() const { return m_buildings; }
    std::vector<Ball> const& balls() const { return m_balls; }

    // What lies on the ground at (x, y): streets, pavements, lawns, paths, water.
    GroundSample ground(double x, double y) const;

    enum class BlockKind : std::uint8_t { Perimeter, Towers, Houses, Park, Plaza };
    struct Block {
        double x0, y0, x1, y1; // between the kerbs
        double inner_x0, inner_x1; // where buildings may stand; narrower beside the river
        BlockKind kind;
        bool green_courtyard;
        double pond_radius; // parks only
    };

private:
    void add_perimeter_block(Block const&, unsigned seed);
    void add_tower_block(Block const&, unsigned seed);
    void add_house_block(Block const&, unsigned seed);
    void add_park(Block const&, unsigned seed);
    void add_plaza(Block const&);
    void add_street_furniture();

    Block const* block_at(double x, double y) const;

    std::vector<Block> m_blocks;
    std::vector<Building> m_buildings;
    std::vector<Ball> m_balls;
};

}
