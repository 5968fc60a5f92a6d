#pragma once
// The graphs the path searches run over. An environment answers three questions about its nodes:
// the nodes one step away, the cost of a step (and, with the goal as target, the bare distance
// that serves as the heuristic) and whether a found path must be cut at a node.
//
// Three graphs: the cells of a path grid (node (column << 16) | row), the regions of its
// abstraction (node (sector << 16) | region) and the super regions above them (node
// (super sector << 16) | super region).
//
// Update thread only.

#include "world/pathfinding/PathRegionAbstraction.h"

#include <cstdint>
#include <vector>

class PathGrid;
class PathPlanner;

namespace Pathfinding
{
class SearchEnvironment
{
public:
    virtual ~SearchEnvironment();
    // Appends the nodes one step from the node.
    virtual void GetSuccessors(uint32_t node, std::vector<uint32_t>& out) const = 0;
    // The cost of the step; with `to` the goal it is the bare distance estimate.
    virtual float GetCost(uint32_t from, uint32_t to, uint32_t goal) const = 0;
    // A path that holds this node is cut at it.
    virtual bool IsGate(uint32_t node) const = 0;
};

// The cells of a grid. Steps go to the four sides first (column + 1, column - 1, row + 1,
// row - 1), then to the diagonals, each only between two side steps that were taken and are no
// gates. Diagonal steps cost 1.5: the planner's paths prefer straight runs, which smooth better.
class MapSearchEnvironment final : public SearchEnvironment
{
public:
    // `planner` gives the agent group whose stamps cost more; null plans as group 0.
    MapSearchEnvironment(const PathGrid& grid, const PathPlanner* planner) : m_grid(grid), m_planner(planner) {}
    void GetSuccessors(uint32_t node, std::vector<uint32_t>& out) const override;
    float GetCost(uint32_t from, uint32_t to, uint32_t goal) const override;
    bool IsGate(uint32_t node) const override;

    // Crowded cells are not stepped into.
    bool avoidCrowd = false;
    // Bare distances, no penalties.
    bool distanceOnly = false;

private:
    bool TakesCell(int32_t fromRow, int32_t fromColumn, int32_t row, int32_t column) const;

    const PathGrid& m_grid;
    const PathPlanner* m_planner;
};

// The regions of the abstraction, optionally held to a corridor of super regions.
class MapAbstractionSearchEnvironment final : public SearchEnvironment
{
public:
    // `grid` may be null: representatives are then never judged by their cells.
    MapAbstractionSearchEnvironment(const PathRegionAbstraction& abstraction, const PathGrid* grid)
        : m_abstraction(abstraction), m_grid(grid)
    {
    }
    void GetSuccessors(uint32_t node, std::vector<uint32_t>& out) const override;
    float GetCost(uint32_t from, uint32_t to, uint32_t goal) const override;
    bool IsGate(uint32_t) const override { return false; }
    // Only regions of the listed super regions are stepped into from now on.
    void SetCorridor(const std::vector<uint32_t>& superPath);
    void ClearCorridor() { m_corridor.clear(); }
    const std::vector<uint32_t>& GetCorridor() const { return m_corridor; }

    // A representative with a blocked neighbour costs as much as a blocked one (wide agents).
    bool strict = false;

private:
    const PathRegionAbstraction& m_abstraction;
    const PathGrid* m_grid;
    // One mask per super sector, a bit per super region (mod 32); empty without a corridor.
    std::vector<uint32_t> m_corridor;
    mutable std::vector<PathRegionAbstraction::Node> m_neighbours;
};

class MapSuperAbstractionSearchEnvironment final : public SearchEnvironment
{
public:
    MapSuperAbstractionSearchEnvironment(const PathRegionAbstraction& abstraction, const PathGrid* grid)
        : m_abstraction(abstraction), m_grid(grid)
    {
    }
    void GetSuccessors(uint32_t node, std::vector<uint32_t>& out) const override;
    float GetCost(uint32_t from, uint32_t to, uint32_t goal) const override;
    bool IsGate(uint32_t) const override { return false; }

private:
    const PathRegionAbstraction& m_abstraction;
    const PathGrid* m_grid;
    mutable std::vector<PathRegionAbstraction::Node> m_neighbours;
};

// Octile distance with the given diagonal factor.
float OctileDistance(int32_t dx, int32_t dy, float diagonal);
}
