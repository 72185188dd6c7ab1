#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace assets {

// Buckets of object ids over a rectangle of the plane, so that a ray only tests the
// objects whose bounds cover the point it starts from.
class SpatialGrid {
public:
    SpatialGrid(double x0, double y0, double x1, double y1, double cell);

    // Adds `id` to every cell the box [x0, x1] x [y0, y1] touches; parts outside the grid
    // are dropped.
    void insert(std::uint32_t id, double x0, double y0, double x1, double y1);

    // The ids in the cell holding (x, y); none outside the grid.
    std::span<std::uint32_t const> at(double x, double y) const;

private:
    int column(double x) const;
    int row(double y) const;

    double m_x0;
    double m_y0;
    double m_cell;
    int m_columns;
    int m_rows;
    std::vector<std::vector<std::uint32_t>> m_cells;
};

}
