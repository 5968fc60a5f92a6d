/*
 * Presents three graphs to a path search, namely grid cells, regions and super regions, through
 * the same two questions: which nodes follow this one, and what a step costs. A node is one 32-bit
 * number with column and row, sector and region, or super sector and super region in its halves. A
 * route over super regions can be handed to the region graph as a corridor, which then offers only
 * neighbours inside it. Costs start from the octile distance, and surcharges are only ever added
 * to it.
 */
#include "world/pathfinding/SearchEnvironment.h"

#include "world/areas/PathGrid.h"
#include "world/pathfinding/PathPlanner.h"

#include <algorithm>
#include <cstdlib>

namespace Pathfinding
{
namespace
{
// For the two upper graphs this half holds the sector or super sector, and NodeRow gives the
// region or super region.
int32_t NodeColumn(uint32_t node)
{
    return static_cast<int32_t>(node >> 16);
}
int32_t NodeRow(uint32_t node)
{
    return static_cast<int32_t>(node & 0xFFFFu);
}
// Column 3 and row 5 give 196613. The low half is masked so that it cannot spill into the high
// one.
uint32_t NodeOf(int32_t high, int32_t low)
{
    return (static_cast<uint32_t>(high) << 16) | (static_cast<uint32_t>(low) & 0xFFFFu);
}
// A representative cell that a walker cannot use as a waypoint.
bool RepresentativeUnusable(const PathGrid& grid, int32_t row, int32_t column, bool strict)
{
    if (!grid.IsWalkable(row, column) || grid.GetCellType(row, column) == 6 || grid.IsCrowded(row, column))
        return true;
    if (!strict)
        return false;
    // Strict mode also wants all eight cells around the representative walkable.
    for (int32_t dr = -1; dr <= 1; ++dr)
        for (int32_t dc = -1; dc <= 1; ++dc)
            if ((dr != 0 || dc != 0) && !grid.IsWalkable(row + dr, column + dc))
                return true;
    return false;
}
// What a representative adds to the step into its region: `unit` (twice the region level's block
// side) when its cell is avoided, and again when a walker cannot use it as a waypoint.
float RepresentativePenalty(const PathGrid* grid, int32_t row, int32_t column, bool strict, float unit)
{
    if (!grid)
        return 0.0f;
    float penalty = 0.0f;
    if (grid->GetAvoidanceCount(row, column) != 0)
        penalty += unit;
    // The two surcharges are independent, so a cell that is both avoided and unusable costs twice
    // the unit.
    if (grid->IsPresent() && RepresentativeUnusable(*grid, row, column, strict))
        penalty += unit;
    return penalty;
}
}

SearchEnvironment::~SearchEnvironment() = default;

float OctileDistance(int32_t dx, int32_t dy, float diagonal)
{
    dx = std::abs(dx);
    dy = std::abs(dy);
    // The longer axis minus the shorter is walked straight, the rest diagonally: 5 and 2 with a
    // diagonal of 1.5 give 3 + 3 = 6.
    return static_cast<float>(std::abs(dx - dy)) + diagonal * static_cast<float>(std::min(dx, dy));
}

// --- grid ---------------------------------------------------------------------------------------

bool MapSearchEnvironment::TakesCell(int32_t fromRow, int32_t fromColumn, int32_t row, int32_t column) const
{
    return m_grid.CanStep(fromRow, fromColumn, row, column) && (!avoidCrowd || !m_grid.IsCrowded(row, column));
}

void MapSearchEnvironment::GetSuccessors(uint32_t node, std::vector<uint32_t>& out) const
{
    const int32_t row = NodeRow(node);
    const int32_t column = NodeColumn(node);
    // Side steps in the order right, left, up, down; a diagonal needs both sides it passes
    // between, and never squeezes past a gate.
    const int32_t sides[4][2] = {{0, 1}, {0, -1}, {1, 0}, {-1, 0}};
    bool open[4] = {};
    for (int32_t i = 0; i < 4; ++i)
    {
        const int32_t r = row + sides[i][0];
        const int32_t c = column + sides[i][1];
        if (TakesCell(row, column, r, c))
        {
            // A gate (type 7) is still offered as a side step, but does not count as open, so both
            // diagonals next to it are dropped. With avoidCrowd set, a crowded side closes them in
            // the same way.
            open[i] = m_grid.GetCellType(r, c) != 7;
            out.push_back(NodeOf(c, r));
        }
    }
    // (dr, dc, the row side, the column side)
    const int32_t diagonals[4][4] = {{-1, -1, 3, 1}, {-1, 1, 3, 0}, {1, -1, 2, 1}, {1, 1, 2, 0}};
    for (const auto& d : diagonals)
    {
        if (!open[d[2]] || !open[d[3]])
            continue;
        const int32_t r = row + d[0];
        const int32_t c = column + d[1];
        if (TakesCell(row, column, r, c))
            out.push_back(NodeOf(c, r));
    }
}

float MapSearchEnvironment::GetCost(uint32_t from, uint32_t to, uint32_t goal) const
{
    const float base = OctileDistance(NodeColumn(to) - NodeColumn(from), NodeRow(to) - NodeRow(from), 1.5f);
    // The goal cell carries no surcharge, so a goal in a costly spot is not made more expensive to
    // enter.
    if (distanceOnly || to == goal || base == 0.0f)
        return base;
    const int32_t row = NodeRow(to);
    const int32_t column = NodeColumn(to);
    const uint8_t type = m_grid.GetCellType(row, column);
    float cost = base;
    // With an agent group, type 5 is the costly cell, and type 6 and crowding add nothing; without
    // one it is the reverse. A side step into a crowded type 6 cell then costs 1 + 7 + 3 = 11
    // before the other surcharges.
    if (m_planner && m_planner->GetAgentGroup())
    {
        if (type == 5)
            cost += 7.0f;
    }
    else
    {
        if (type == 6)
            cost += 7.0f;
        if (m_grid.IsCrowded(row, column))
            cost += 3.0f;
    }
    if (type == 7)
        cost += 8.0f;
    // Only the four diagonal neighbours are looked at. Blocked ones add 1 apiece, up to 4, while
    // gates add 1 in total however many there are.
    bool gateBeside = false;
    const int32_t corners[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
    for (const auto& corner : corners)
    {
        const uint8_t beside = m_grid.GetCellType(row + corner[0], column + corner[1]);
        if (beside >= 8)
            cost += 1.0f;
        gateBeside = gateBeside || beside == 7;
    }
    if (gateBeside)
        cost += 1.0f;
    if (m_grid.GetAvoidanceCount(row, column) != 0)
        cost += 2.0f;
    return cost;
}

bool MapSearchEnvironment::IsGate(uint32_t node) const
{
    return m_grid.GetCellType(NodeRow(node), NodeColumn(node)) == 7;
}

// --- regions ------------------------------------------------------------------------------------

void MapAbstractionSearchEnvironment::SetCorridor(const std::vector<uint32_t>& superPath)
{
    // Starts from all zero bits, which discards the previous corridor. If there are super sectors
    // and an upper level, an empty path therefore shuts out every region instead of lifting the
    // limit.
    m_corridor.assign(static_cast<size_t>(std::max(0, m_abstraction.GetSuperSectorCount())), 0u);
    for (const uint32_t node : superPath)
    {
        const size_t superSector = node >> 16;
        // One bit per super region: node 0x00020005 sets bit 5 of super sector 2. Nodes beyond the
        // last super sector are ignored.
        if (superSector < m_corridor.size())
            m_corridor[superSector] |= 1u << ((node & 0xFFFFu) % 32);
    }
}

void MapAbstractionSearchEnvironment::GetSuccessors(uint32_t node, std::vector<uint32_t>& out) const
{
    // The neighbour list is a member reused between calls, so one environment must not serve two
    // searches at the same time.
    m_neighbours.clear();
    m_abstraction.GetRegionNeighbours(NodeColumn(node), NodeRow(node), m_neighbours);
    const bool held = !m_corridor.empty() && m_abstraction.HasUpperLevel();
    for (const PathRegionAbstraction::Node& next : m_neighbours)
    {
        if (held)
        {
            const int32_t superSector = m_abstraction.GetSuperSectorIndex(next.sector);
            const int32_t superRegion = m_abstraction.GetSuperRegion(next.sector, next.region);
            // A neighbour whose super sector or super region is unknown is treated as outside the
            // corridor.
            if (superSector < 0 || superRegion < 0 || static_cast<size_t>(superSector) >= m_corridor.size() ||
                (m_corridor[static_cast<size_t>(superSector)] & (1u << (superRegion % 32))) == 0)
                continue;
        }
        out.push_back(NodeOf(next.sector, next.region));
    }
}

float MapAbstractionSearchEnvironment::GetCost(uint32_t from, uint32_t to, uint32_t goal) const
{
    int32_t fx = 0, fy = 0, tx = 0, ty = 0;
    m_abstraction.GetRegionCell(NodeColumn(from), NodeRow(from), fx, fy);
    m_abstraction.GetRegionCell(NodeColumn(to), NodeRow(to), tx, ty);
    const float base = OctileDistance(tx - fx, ty - fy, 1.4142135f);
    if (to == goal || base == 0.0f)
        return base;
    // Sectors split into several regions cost slightly more to enter, which favours undivided ones
    // when distances are equal.
    const float extra = m_abstraction.GetRegionCount(NodeColumn(to)) != 1 ? 1.0f : 0.0f;
    // The cell is passed as row, then column, hence ty before tx. With a sector size of 10 the
    // unit is 20, so an avoided and unusable representative adds 40.
    return base + extra +
           RepresentativePenalty(m_grid, ty, tx, strict, 2.0f * static_cast<float>(m_abstraction.GetSectorSize()));
}

// --- super regions ------------------------------------------------------------------------------

void MapSuperAbstractionSearchEnvironment::GetSuccessors(uint32_t node, std::vector<uint32_t>& out) const
{
    m_neighbours.clear();
    m_abstraction.GetSuperRegionNeighbours(NodeColumn(node), NodeRow(node), m_neighbours);
    for (const PathRegionAbstraction::Node& next : m_neighbours)
        out.push_back(NodeOf(next.sector, next.region));
}

float MapSuperAbstractionSearchEnvironment::GetCost(uint32_t from, uint32_t to, uint32_t goal) const
{
    int32_t fx = 0, fy = 0, tx = 0, ty = 0;
    m_abstraction.GetSuperRegionCell(NodeColumn(from), NodeRow(from), fx, fy);
    m_abstraction.GetSuperRegionCell(NodeColumn(to), NodeRow(to), tx, ty);
    const float base = OctileDistance(tx - fx, ty - fy, 1.4142135f);
    if (to == goal || base == 0.0f)
        return base;
    // Never strict here, and the unit is twice that of the region graph, in step with super
    // sectors being two sectors wide.
    return base + RepresentativePenalty(m_grid, ty, tx, false, 4.0f * static_cast<float>(m_abstraction.GetSectorSize()));
}
}
