/*
 * Divides a rectangle into square cells that list the ids touching them; insertion and lookup
 * share one floor-based mapping, which sends points just before the origin to -1 instead of cell
 * 0.
 */
#include "SpatialGrid.h"

#include <algorithm>
#include <cmath>

namespace assets {

SpatialGrid::SpatialGrid(double x0, double y0, double x1, double y1, double cell)
    : m_x0(x0)
    , m_y0(y0)
    , m_cell(cell)
    , m_columns(std::max(1, int(std::ceil((x1 - x0) / cell))))
    , m_rows(std::max(1, int(std::ceil((y1 - y0) / cell))))
    , m_cells(std::size_t(m_columns) * std::size_t(m_rows))
{
}

int SpatialGrid::column(double x) const { return int(std::floor((x - m_x0) / m_cell)); }
int SpatialGrid::row(double y) const { return int(std::floor((y - m_y0) / m_cell)); }

void SpatialGrid::insert(std::uint32_t id, double x0, double y0, double x1, double y1)
{
    // A box wholly outside leaves an empty range, such as c0 = 5 with c1 = 3, so nothing is
    // stored.
    int c0 = std::max(0, column(x0));
    int c1 = std::min(m_columns - 1, column(x1));
    int r0 = std::max(0, row(y0));
    int r1 = std::min(m_rows - 1, row(y1));
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c)
            m_cells[std::size_t(r) * std::size_t(m_columns) + std::size_t(c)].push_back(id);
}

std::span<std::uint32_t const> SpatialGrid::at(double x, double y) const
{
    int c = column(x);
    int r = row(y);
    if (c < 0 || r < 0 || c >= m_columns || r >= m_rows)
        return {};
    // The span views the bucket itself, so a later insert into this cell can invalidate it.
    return m_cells[std::size_t(r) * std::size_t(m_columns) + std::size_t(c)];
}

}
