/*
 * Fills the block, building and ball lists of a model city from the street tables, the block kind
 * table and fixed seeds. Each gap between streets becomes a block, and the river column gives two
 * blocks, one per bank. Every block then goes to the filler for its kind, which only appends to
 * the building and ball lists. Trees on streets and quays, bridges, barges and cars come last.
 * Each randomised filler has its own generator, so extra draws in one block leave the others
 * unchanged, but adding or reordering blocks shifts the seeds of those that follow.
 */
#include "CityLayout.h"

#include "CityPlan.h"
#include "Random.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace assets {

using namespace plan;

namespace {

using Kind = CityLayout::BlockKind;

// Block kinds by column (left to right) and row (top to bottom); the river column has a
// block on each bank.
std::array<std::array<Kind, 5>, 7> const block_kinds { {
    { Kind::Houses, Kind::Houses, Kind::Perimeter, Kind::Houses, Kind::Houses },
    { Kind::Perimeter, Kind::Perimeter, Kind::Towers, Kind::Park, Kind::Houses },
    { Kind::Perimeter, Kind::Towers, Kind::Towers, Kind::Perimeter, Kind::Perimeter },
    { Kind::Perimeter, Kind::Towers, Kind::Plaza, Kind::Towers, Kind::Perimeter },
    { Kind::Perimeter, Kind::Perimeter, Kind::Towers, Kind::Perimeter, Kind::Perimeter }, // left bank
    { Kind::Perimeter, Kind::Park, Kind::Perimeter, Kind::Perimeter, Kind::Houses }, // right bank
    { Kind::Perimeter, Kind::Houses, Kind::Perimeter, Kind::Houses, Kind::Perimeter },
} };

// Buildings rise toward the middle of the picture, where the view grows from.
double downtown(double x, double y)
{
    // Returns 1 within 30 units of the picture's centre at (201, 120) and falls smoothly to 0 at
    // 220, so the result can be used directly as a mix factor.
    double d = std::hypot(x - city_width / 2, y - city_height / 2);
    return 1 - smoothstep(30, 220, d);
}

}

CityLayout CityLayout::build()
{
    CityLayout city;
    unsigned seed = 1;
    for (std::size_t column = 0; column + 1 < vertical_streets.size(); ++column) {
        for (std::size_t row = 0; row + 1 < horizontal_streets.size(); ++row) {
            Block b {};
            // Kerb to kerb: column 0 runs from -3 + 4 = 1 to 56 - 4 = 52. Seven vertical and six
            // horizontal streets give six columns and five rows.
            b.x0 = vertical_streets[column].centre + vertical_streets[column].width / 2;
            b.x1 = vertical_streets[column + 1].centre - vertical_streets[column + 1].width / 2;
            b.y0 = horizontal_streets[row].centre + horizontal_streets[row].width / 2;
            b.y1 = horizontal_streets[row + 1].centre - horizontal_streets[row + 1].width / 2;
            b.inner_x0 = b.x0 + sidewalk;
            b.inner_x1 = b.x1 - sidewalk;
            // The river column uses two entries of the kind table, 4 and 5, so a column past it
            // reads one further along: column 5 reads entry 6.
            std::size_t kinds = column > river_column ? column + 1 : column;
            b.kind = block_kinds[kinds][row];
            // Counts diagonals: two in three get a green courtyard. Only perimeter blocks read the
            // flag in this file's fillers.
            b.green_courtyard = (column + row) % 3 != 0;
            if (column != river_column) {
                city.m_blocks.push_back(b);
                continue;
            }
            // Beside the river the blocks stop short of the quay, leaving a promenade.
            double left = city_width;
            // Both limits start at the far side of the picture, so the first sample replaces them.
            // The banks then take the river's widest reach over the row, which keeps their inner
            // edges straight while the river bends. Its centre stays within 283 to 301, so each
            // bank keeps at least 20.5 units of building width.
            double right = 0;
            for (double y = b.y0; y <= b.y1; y += 1) {
                left = std::min(left, river_centre(y) - river_half_width - quay_width);
                right = std::max(right, river_centre(y) + river_half_width + quay_width);
            }
            // Both copies keep the full kerb bounds of the column; only the inner edges differ.
            // The kind set above, from entry 4, stays with the left bank.
            Block left_bank = b;
            left_bank.inner_x1 = left - promenade_width;
            Block right_bank = b;
            right_bank.inner_x0 = right + promenade_width;
            right_bank.kind = block_kinds[kinds + 1][row];
            // The left bank must go in first: block_at takes the first match and replaces it only
            // for points right of the river's centre.
            city.m_blocks.push_back(left_bank);
            city.m_blocks.push_back(right_bank);
        }
    }
    // Taken by reference so that the pond radius set below stays in m_blocks. The fillers never
    // add blocks, so the reference stays valid.
    for (Block& b : city.m_blocks) {
        ++seed;
        switch (b.kind) {
        case Kind::Perimeter:
            city.add_perimeter_block(b, seed);
            break;
        case Kind::Towers:
            city.add_tower_block(b, seed);
            break;
        case Kind::Houses:
            city.add_house_block(b, seed);
            break;
        case Kind::Park:
            // Must be set before add_park, whose lawn test reads it. A park 40 wide inside its
            // pavements and 46 deep between kerbs gets a pond of radius 6.
            b.pond_radius = std::min(b.inner_x1 - b.inner_x0, b.y1 - b.y0) * 0.15;
            city.add_park(b, seed);
            break;
        case Kind::Plaza:
            city.add_plaza(b);
            break;
        }
    }
    city.add_street_furniture();
    return city;
}

// Rings the block with adjoining houses: four corner squares first, then the gaps between them,
// leaving a courtyard. A block under 8 units in either direction stays empty, and a shallow one
// gets a single solid building.
void CityLayout::add_perimeter_block(Block const& b, unsigned seed)
{
    Random random(seed * 7919u);
    double x0 = b.inner_x0;
    double x1 = b.inner_x1;
    double y0 = b.y0 + sidewalk;
    double y1 = b.y1 - sidewalk;
    if (x1 - x0 < 8 || y1 - y0 < 8)
        return;
    double f = downtown((x0 + x1) / 2, (y0 + y1) / 2);
    // From 6 at the edge of the city to 15 in the middle. Each parcel then varies round this.
    double base_height = mix(6, 15, f);
    Material roof = random.chance(0.5) ? Material::Slate : Material::Terracotta;
    Material wall = roof == Material::Slate ? Material::Stone : (random.chance(0.5) ? Material::Brick : Material::Stone);
    // Half the shorter side less 3 leaves a courtyard at least 6 across. A side of 30 or more
    // gives the full 12, a side of 20 gives 7, and a side of 17 gives 5.5, which falls to the
    // solid building below.
    double depth = std::min(12.0, std::min(x1 - x0, y1 - y0) / 2 - 3);
    if (depth < 6) {
        m_buildings.push_back({ x0, y0, x1, y1, 0, base_height, roof, wall, RoofShape::Hipped, true });
        return;
    }
    auto parcel = [&](double px0, double py0, double px1, double py1, RoofShape shape) {
        // The lowest base of 6 less 2.5 just meets the 3.5 floor.
        double h = std::max(3.5, base_height + random.range(-2.5, 2.5));
        Material r = roof;
        // The second roll happens only when the first fails, so about 12 in 100 parcels turn flat
        // and about 11 swap roof material. The shape is a copy, so the change stays with this
        // parcel.
        if (random.chance(0.12)) {
            r = Material::Concrete;
            shape = RoofShape::Flat;
        } else if (random.chance(0.12)) {
            r = roof == Material::Slate ? Material::Terracotta : Material::Slate;
        }
        m_buildings.push_back({ px0, py0, px1, py1, 0, h, r, wall, shape, true });
    };
    // Splits a side into narrow houses, none thinner than six units.
    auto split = [&](double from, double to, auto emit) {
        double p = from;
        // The half unit of slack ends the loop even if rounding leaves p a hair short of the end.
        while (to - p > 0.5) {
            double w = random.range(8, 15);
            // A remainder under 6 is added to the current house. With 14 left and a draw of 9,
            // only 5 would remain, so the house takes all 14. A draw past the end gives a negative
            // remainder and is cut back the same way.
            if (to - (p + w) < 6)
                w = to - p;
            emit(p, p + w);
            p += w;
        }
    };
    parcel(x0, y0, x0 + depth, y0 + depth, RoofShape::Hipped);
    parcel(x1 - depth, y0, x1, y0 + depth, RoofShape::Hipped);
    parcel(x0, y1 - depth, x0 + depth, y1, RoofShape::Hipped);
    parcel(x1 - depth, y1 - depth, x1, y1, RoofShape::Hipped);
    // Ridges run parallel to the street: along x on the top and bottom sides, along y on the other
    // two.
    split(x0 + depth, x1 - depth, [&](double a, double c) { parcel(a, y0, c, y0 + depth, RoofShape::RidgeAlongX); });
    split(x0 + depth, x1 - depth, [&](double a, double c) { parcel(a, y1 - depth, c, y1, RoofShape::RidgeAlongX); });
    split(y0 + depth, y1 - depth, [&](double a, double c) { parcel(x0, a, x0 + depth, c, RoofShape::RidgeAlongY); });
    split(y0 + depth, y1 - depth, [&](double a, double c) { parcel(x1 - depth, a, x1, c, RoofShape::RidgeAlongY); });
    double court_w = (x1 - x0) - 2 * depth;
    double court_h = (y1 - y0) - 2 * depth;
    if (b.green_courtyard && court_w > 8 && court_h > 8) {
        // The crown stays a unit clear of the courtyard's sides, up to radius 4: a court 9 across
        // gives 3.5. Its centre at r + 1.5 leaves the crown's underside 1.5 above the ground.
        double r = std::min(4.0, std::min(court_w, court_h) / 2 - 1);
        m_balls.push_back({ { (x0 + x1) / 2, (y0 + y1) / 2, r + 1.5 }, r, 0, Material::Foliage, random.range(0.9, 1.1), false });
    }
}

// Lays a podium over the block, then drops towers at random and keeps those that fit. The try
// limit ends the search when a block has no room left, so it may hold fewer towers than wanted.
void CityLayout::add_tower_block(Block const& b, unsigned seed)
{
    Random random(seed * 104729u);
    double x0 = b.inner_x0;
    double x1 = b.inner_x1;
    double y0 = b.y0 + sidewalk;
    double y1 = b.y1 - sidewalk;
    double f = downtown((x0 + x1) / 2, (y0 + y1) / 2);
    // A low podium under the towers, its roof tarred.
    m_buildings.push_back({ x0 + 1, y0 + 1, x1 - 1, y1 - 1, 0, 5, Material::Asphalt, Material::Stone, RoofShape::Flat, true });
    struct Footprint {
        double x0, y0, x1, y1;
    };
    std::vector<Footprint> placed;
    // The limit is strict: a plot of 42 by 43 is 1806 and asks for three, one of 40 by 45 is
    // exactly 1800 and asks for two.
    int wanted = (x1 - x0) * (y1 - y0) > 1800 ? 3 : 2;
    for (int attempt = 0; attempt < 200 && int(placed.size()) < wanted; ++attempt) {
        double w = random.range(12, 21);
        double h = random.range(12, 21);
        // Leaves 3 units of podium on each side. Oversized draws must go before the position is
        // drawn, or its range would have its ends reversed.
        if (w > x1 - x0 - 6 || h > y1 - y0 - 6)
            continue;
        double tx = random.range(x0 + 3, x1 - 3 - w);
        double ty = random.range(y0 + 3, y1 - 3 - h);
        Footprint fp { tx, ty, tx + w, ty + h };
        // Two towers clash only if they are less than 4 apart on both axes. One ending at x = 20
        // and one starting at x = 24 are clear, since 24 < 24 fails.
        bool clear = std::none_of(placed.begin(), placed.end(), [&](Footprint const& o) {
            return fp.x0 < o.x1 + 4 && o.x0 < fp.x1 + 4 && fp.y0 < o.y1 + 4 && o.y0 < fp.y1 + 4;
        });
        if (!clear)
            continue;
        placed.push_back(fp);
        // Runs from 16 * 0.7 = 11.2 at the outskirts to 46 * 1.1 = 50.6 downtown. It is measured
        // from the ground, as towers pass through the podium.
        double height = mix(16, 46, f) * random.range(0.7, 1.1);
        Material wall = random.chance(0.6) ? Material::Glass : (random.chance(0.5) ? Material::Concrete : Material::Stone);
        Material roof = random.chance(0.7) ? Material::Concrete : Material::Pavement;
        m_buildings.push_back({ fp.x0, fp.y0, fp.x1, fp.y1, 0, height, roof, wall, RoofShape::Flat, true });
        // Plant rooms and machinery on the roof.
        int units = random.between(1, 3);
        for (int u = 0; u < units; ++u) {
            double uw = random.range(2.5, 5);
            double uh = random.range(2, 4);
            // Stays 2 units inside the tower's edge. The smallest tower, 12 wide, still leaves 3
            // units of play for the widest unit.
            double ux = random.range(fp.x0 + 2, fp.x1 - 2 - uw);
            double uy = random.range(fp.y0 + 2, fp.y1 - 2 - uh);
            m_buildings.push_back({ ux, uy, ux + uw, uy + uh, height, height + random.range(1.2, 2.5), Material::Paint, Material::Concrete,
                RoofShape::Flat, false });
        }
    }
}

// Divides the block into equal cells with one house in each and sometimes a tree in its garden.
void CityLayout::add_house_block(Block const& b, unsigned seed)
{
    Random random(seed * 15485863u);
    double x0 = b.inner_x0;
    double x1 = b.inner_x1;
    double y0 = b.y0 + sidewalk;
    double y1 = b.y1 - sidewalk;
    // A plot 46 by 25 gives 4 columns of 11.5 and 2 rows of 12.5. The minimum of 1 prevents a
    // division by zero on narrow plots.
    int columns = std::max(1, int((x1 - x0) / 11));
    int rows = std::max(1, int((y1 - y0) / 12));
    double cw = (x1 - x0) / columns;
    double ch = (y1 - y0) / rows;
    for (int j = 0; j < rows; ++j) {
        for (int i = 0; i < columns; ++i) {
            double cx0 = x0 + i * cw;
            double cy0 = y0 + j * ch;
            double w = cw * random.range(0.55, 0.75);
            double h = ch * random.range(0.5, 0.68);
            // Houses sit toward the street they face, gardens behind.
            double hx = cx0 + (cw - w) * random.range(0.3, 0.7);
            // Upper rows face the top street, the rest the bottom one. Dividing by 2.0 sends the
            // middle row of an odd count upward: of three rows, 0 and 1 face up.
            double hy = j < rows / 2.0 ? cy0 + 1 : cy0 + ch - h - 1;
            double roll = random.unit();
            // One roll shared out: 55 in 100 terracotta, 15 ochre, 30 slate.
            Material roof = roll < 0.55 ? Material::Terracotta : (roll < 0.7 ? Material::Ochre : Material::Slate);
            RoofShape shape = random.chance(0.3) ? RoofShape::Hipped : (w > h ? RoofShape::RidgeAlongX : RoofShape::RidgeAlongY);
            Material wall = random.chance(0.6) ? Material::Stone : Material::Brick;
            m_buildings.push_back({ hx, hy, hx + w, hy + h, 0, random.range(3.5, 6), roof, wall, shape, false });
            if (random.chance(0.55)) {
                double r = random.range(1.8, 3);
                double tx = random.chance(0.5) ? cx0 + r + 0.3 : cx0 + cw - r - 0.3;
                // The opposite end of the cell from the house. If the crown's bounding square
                // still meets the house, the tree is dropped rather than moved.
                double ty = j < rows / 2.0 ? cy0 + ch - r - 0.5 : cy0 + r + 0.5;
                if (tx - r > hx + w || tx + r < hx || ty - r > hy + h || ty + r < hy)
                    m_balls.push_back({ { tx, ty, r + 1 }, r, 0, Material::Foliage, random.range(0.85, 1.15), false });
            }
        }
    }
}

// Scatters crowns by trial: 600 random spots, each kept only if it is on lawn and clear of the
// crowns already kept. The tree count is whatever survives.
void CityLayout::add_park(Block const& b, unsigned seed)
{
    Random random(seed * 2654435761u);
    // Marks where this park's crowns begin, so trees of earlier blocks aren't compared.
    std::size_t first = m_balls.size();
    for (int attempt = 0; attempt < 600; ++attempt) {
        double r = random.range(2.2, 4.4);
        double x = random.range(b.inner_x0 + r, b.inner_x1 - r);
        double y = random.range(b.y0 + sidewalk + r, b.y1 - sidewalk - r);
        // Only 0.6 of the radius must be over lawn, so crowns may overhang paths and the pond's
        // rim a little.
        if (!park_lawn(b, x, y, r * 0.6))
            continue;
        // Neighbours may overlap by a fifth: two crowns of radius 3 can stand 4.8 apart. The
        // iterators are taken afresh each time because push_back can move the list.
        bool clear = std::none_of(m_balls.begin() + std::ptrdiff_t(first), m_balls.end(),
            [&](Ball const& o) { return std::hypot(o.centre.x - x, o.centre.y - y) < (o.radius + r) * 0.8; });
        if (clear)
            m_balls.push_back({ { x, y, r + 1.5 }, r, 0, Material::Foliage, random.range(0.8, 1.2), false });
    }
}

// Places one domed hall at the block's centre, with a small dome near each corner and tree rows
// along the top and bottom kerbs. It draws no random numbers, hence no seed.
void CityLayout::add_plaza(Block const& b)
{
    double cx = (b.x0 + b.x1) / 2;
    double cy = (b.y0 + b.y1) / 2;
    constexpr double half = 16;
    constexpr double base = 10;
    m_buildings.push_back({ cx - half, cy - half, cx + half, cy + half, 0, base, Material::Stone, Material::Stone, RoofShape::Flat, true });
    // The sphere's centre is 4 below the roof and the part under the roof is cut away, so the dome
    // rises from 10 to 20. The small ball on top starts at 18.4, sunk into the crown of the dome.
    m_balls.push_back({ { cx, cy, base - 4 }, 14, base, Material::Copper, 1.0, true });
    m_balls.push_back({ { cx, cy, base + 10.6 }, 2.2, 0, Material::Copper, 1.1, false });
    for (double sx : { -1.0, 1.0 })
        for (double sy : { -1.0, 1.0 })
            m_balls.push_back({ { cx + sx * (half - 2.5), cy + sy * (half - 2.5), base }, 3, base, Material::Copper, 1.0, true });
    // Rows of clipped trees around the square.
    for (double t = b.x0 + 5; t <= b.x1 - 5; t += 7.5) {
        // Spacing of 7.5 leaves 2.9 between crowns of radius 2.3. A plaza 54 wide gets six trees
        // in each row.
        m_balls.push_back({ { t, b.y0 + 5.5, 3.4 }, 2.3, 0, Material::Foliage, 1.05, false });
        m_balls.push_back({ { t, b.y1 - 5.5, 3.4 }, 2.3, 0, Material::Foliage, 1.05, false });
    }
}

// Adds what belongs to streets and river rather than to a block. All of it shares one generator,
// so adding a draw early on changes every random choice after it.
void CityLayout::add_street_furniture()
{
    Random random(424242);
    // Trees on the avenue's median and along the cross avenue.
    for (double y = 2; y < city_height; y += 8)
        if (!near_cross_street(y, 2.5))
            m_balls.push_back({ { avenue_x, y, 3.6 }, 2.5, 0, Material::Foliage, random.range(0.9, 1.1), false });
    for (double x = 3; x < city_width; x += 9) {
        // Keeps trees out of junctions and off the river and its quays.
        if (near_vertical_street(x, 2.5) || near_river(x, avenue_y, 3))
            continue;
        for (double side : { -1.0, 1.0 })
            m_balls.push_back({ { x, avenue_y + side * 7.4, 3.4 }, 2.3, 0, Material::Foliage, random.range(0.9, 1.1), false });
    }
    // Plane trees along both quays.
    for (double y = 3; y < city_height; y += 8) {
        if (near_cross_street(y, 2))
            continue;
        // Taken anew for each y so that the trees follow the bends. They stand 20.4 from the
        // centre, with the crown 0.8 clear of the quay's edge.
        double c = river_centre(y);
        for (double side : { -1.0, 1.0 })
            m_balls.push_back(
                { { c + side * (river_half_width + quay_width + 3.4), y, 3.6 }, 2.6, 0, Material::Foliage, random.range(0.85, 1.1), false });
    }
    for (double y : bridge_streets) {
        double c = river_centre(y);
        // Half a unit past the quay on either side, so the deck's ends rest on land: 17.5 each way
        // from the river's centre.
        double reach = river_half_width + quay_width + 0.5;
        m_buildings.push_back({ c - reach, y - 4.5, c + reach, y + 4.5, 0, 2.2, Material::Asphalt, Material::Stone, RoofShape::Flat, false });
    }
    // Two barges moored along the quays.
    for (auto [y, side] : { std::pair { 48.0, -1.0 }, std::pair { 160.0, 1.0 } }) {
        // The hull's centre is 10 from the river's centre and its side 12.2, leaving 1.8 of water
        // to the quay.
        double c = river_centre(y) + side * (river_half_width - 4);
        m_buildings.push_back({ c - 2.2, y - 8, c + 2.2, y + 8, 0, 1.4, Material::Paint, Material::Brick, RoofShape::Hipped, false });
        // The cabin starts at 1.4, exactly the top of the hull.
        m_buildings.push_back({ c - 1.4, y + 2, c + 1.4, y + 6.5, 1.4, 2.6, Material::Paint, Material::Paint, RoofShape::Flat, false });
    }
    // Traffic: a few cars in each lane, none on a junction.
    std::array<Material, 7> const paints { Material::Paint, Material::Paint, Material::Glass, Material::Terracotta, Material::Ochre,
        Material::Slate, Material::Paint };
    // Paint fills three of the seven entries, so it comes up about three times as often as any
    // other.
    auto car_paint = [&] { return paints[std::size_t(random.between(0, int(paints.size()) - 1))]; };
    for (Street const& s : vertical_streets) {
        // The step also runs after a skipped spot. Cars are 3.8 long and at least 9 apart, so two
        // in the same lane never touch.
        for (double y = random.range(0, 14); y < city_height; y += random.range(9, 30)) {
            if (near_cross_street(y, 3))
                continue;
            // Puts the car 1.8 in from either kerb: 2.2 from the centre of a street 8 wide, 5.2 on
            // the avenue.
            double lane = (random.chance(0.5) ? -1 : 1) * (s.width / 2 - 1.8);
            double x = s.centre + lane;
            m_buildings.push_back({ x - 1, y - 1.9, x + 1, y + 1.9, 0, 1.3, car_paint(), Material::Asphalt, RoofShape::Hipped, false });
        }
    }
    for (Street const& s : horizontal_streets) {
        for (double x = random.range(0, 14); x < city_width; x += random.range(9, 30)) {
            // Also keeps cars off the bridges: they are placed at ground level, 1.3 high, and
            // would be buried in a deck 2.2 high.
            if (near_vertical_street(x, 3) || near_river(x, s.centre, 1))
                continue;
            double lane = (random.chance(0.5) ? -1 : 1) * (s.width / 2 - 1.8);
            double y = s.centre + lane;
            m_buildings.push_back({ x - 1.9, y - 1, x + 1.9, y + 1, 0, 1.3, car_paint(), Material::Asphalt, RoofShape::Hipped, false });
        }
    }
}

// Finds the block whose kerbs enclose the point, or null on a street or outside the grid.
// Pavements count as part of the block. The pointer refers into m_blocks and lasts only while that
// list is unchanged.
CityLayout::Block const* CityLayout::block_at(double x, double y) const
{
    Block const* found = nullptr;
    for (Block const& b : m_blocks) {
        if (x >= b.x0 && x < b.x1 && y >= b.y0 && y < b.y1) {
            // Both banks share the river column; pick the one on this side.
            if (found == nullptr || x > river_centre(y))
                found = &b;
        }
    }
    return found;
}

}
