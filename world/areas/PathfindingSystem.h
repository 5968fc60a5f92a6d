#pragma once
// PathfindingSystem: the path-finding singleton, made on first use and released when the game
// layer shuts down; a later use makes it again. The grids come with the areas' navigation meshes:
// each area hands its grid in when it is ready and takes it back before it goes. An area without
// a grid is open ground: one region, nothing blocked, every straight line walkable, and no height
// of its own (callers keep the height they have).

#include "base/math/Vector3f.h"
#include "base/objects/ObjectId.h"
#include "base/text/YDString.h"
#include "client/GameLayerServices.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

class PathAgent;

class CellGrid;
class GFF4StructView;
class IPathGrid;

class PathfindingSystem final : public Client::IPathfinder
{
public:
    // The region of every point of an area without a grid.
    static constexpr int32_t OpenRegion = 0;

    // Made on first use; update thread only.
    static PathfindingSystem* GetInstance();
    // Null when none is made.
    static PathfindingSystem* GetExisting();

    // Deletes the singleton.
    void Release() override;

    // The grid is not owned; null takes the area's grid out.
    void SetGrid(ObjectId area, const IPathGrid* grid);
    const IPathGrid* FindGrid(ObjectId area) const;
    // A cell grid handed in this way is the area's grid and also takes the stamps of its areas
    // of effect; null takes it out.
    void SetCellGrid(ObjectId area, CellGrid* grid);
    // Null when the area's grid was not handed in as a cell grid.
    CellGrid* FindCellGrid(ObjectId area) const;

    // The region that holds the point; -1 where the grid cannot be reached.
    int32_t CanReach(ObjectId area, const Math::Vector3f& point) const;
    bool IsBlocked(ObjectId area, const Math::Vector3f& point) const;
    bool AreConnected(ObjectId area, const Math::Vector3f& a, const Math::Vector3f& b) const;
    // False (height unchanged) where the grid has none.
    bool GetHeight(ObjectId area, const Math::Vector3f& point, float& height) const;
    // The grid's cell size; open ground reads as cells of OpenGroundCellSize, so that searches
    // there step as on a grid of common size.
    float GetCellSize(ObjectId area) const;
    static constexpr float OpenGroundCellSize = 0.5f;
    // Whether a body of the radius may stand at the point (open ground: anywhere).
    bool CanStand(ObjectId area, const Math::Vector3f& point, float radius) const;
    // Whether the box overlaps the static geometry on the area's grid (open ground: never).
    bool OverlapsStaticBox(ObjectId area, const Math::Vector3f& min, const Math::Vector3f& max) const;

    // --- plans for walkers ---
    // Plan results: 1 found (the agent follows the path), 2 still being planned (the budget ran
    // out; ask again with the same request), 5 no path, 6 the goal cannot be used, 8 nothing to
    // plan for. 3, 4 and 7 are the navigation meshes' (still planning at a coarser level, an
    // abstract route found that wants refining, the request queued): a grid never gives them, a
    // test world scripts them.
    static constexpr int32_t PlanFound = 1;
    static constexpr int32_t PlanPending = 2;
    static constexpr int32_t PlanNoPath = 5;
    static constexpr int32_t PlanBadGoal = 6;
    static constexpr int32_t PlanNothing = 8;
    // Cells a budgeted plan expands per millisecond of its budget: the budget is counted in work,
    // not in clock time, so that a plan ends the same way on every machine.
    static constexpr int32_t CellsPerMillisecond = 2000;
    // The straight way: when the agent may stand at the goal and every cell between is open, the
    // two points become its path. False leaves the agent as it was.
    bool QuickPlan(PathAgent& agent, const Math::Vector3f& start, const Math::Vector3f& goal) const;
    // A search over the grid's cells within the budget (seconds of work), carried on by the next
    // call with the same request while it gives 2.
    int32_t Plan(PathAgent& agent, const Math::Vector3f& start, const Math::Vector3f& goal, float budgetSeconds);
    // A body of the radius walking straight from start to goal: every cell on the way open and the
    // heights along it never stepping by more than `stepHeight`.
    bool SweepStraight(ObjectId area, const Math::Vector3f& start, const Math::Vector3f& goal, float radius,
                       float stepHeight) const;
    // The shape the next plans are for.
    void SetPlanShape(float radius, bool large)
    {
        m_planRadius = radius;
        m_planLarge = large;
    }
    float GetPlanRadius() const { return m_planRadius; }
    bool IsPlanLarge() const { return m_planLarge; }
    // Test worlds: the area's next plans answer with these results in turn (1 takes the straight
    // way as the path), before any quick plan; an empty list ends the script.
    void ScriptPlanResults(ObjectId area, std::vector<int32_t> results);
    bool HasScriptedResults(ObjectId area) const;
    int32_t GetPlanCount() const { return m_plans; }


    // --- placeable walkmeshes ---
    // The fields of a footprint grid struct, as a placeable's walkmesh file lists them.
    static constexpr uint32_t FootprintColumnsField = 3086;
    static constexpr uint32_t FootprintRowsField = 3087;
    static constexpr uint32_t FootprintCellSizeField = 3088;
    static constexpr uint32_t FootprintOriginField = 3090;
    static constexpr uint32_t FootprintCellsField = 3092;
    // A footprint grid read from its struct: columns, rows, cell size (at least 0.01), the corner
    // in the owner's frame and one cell byte per cell (only the type is kept). Null, with a log line
    // naming `source`, when a count is not positive or the cell bytes are not columns x rows.
    static std::unique_ptr<CellGrid> ReadFootprintGrid(const GFF4StructView& data, const YDBase::YDString& source);
    // A placeable's footprint (a small grid in its own frame, +y along its facing) laid over the
    // area's grid at the position: mode 0 writes each footprint cell's type into the area cells
    // that are still walkable (below 8), mode 1 gives the blocking types 7 and 8 back as 1. Other
    // modes, and areas without a stampable grid, do nothing.
    void StampPlaceableFootprint(ObjectId area, const Math::Vector3f& position, const Math::Vector3f& facing,
                                 const CellGrid& footprint, int32_t mode);
    // The same walk over the footprint: mode 0 raises the avoidance count of each covered area
    // cell, mode 1 lowers it (both saturate).
    void StampPlaceableAvoidance(ObjectId area, const Math::Vector3f& position, const Math::Vector3f& facing,
                                 const CellGrid& footprint, int32_t mode);

private:
    float m_planRadius = 0.0f;
    bool m_planLarge = false;
    int32_t m_plans = 0;
    std::map<ObjectId, std::deque<int32_t>> m_scripted;
    template <class CellStep>
    void WalkPlaceableFootprint(ObjectId area, const Math::Vector3f& position, const Math::Vector3f& facing,
                                const CellGrid& footprint, CellStep step);

    PathfindingSystem() = default;
    ~PathfindingSystem() override = default;

    std::map<ObjectId, const IPathGrid*> m_grids;
    std::map<ObjectId, CellGrid*> m_cellGrids;
};

// The state of a budgeted plan between calls: the cells reached, their costs and the frontier.
struct PathSearch
{
    struct Cell
    {
        float cost = 0.0f;
        int64_t parent = 0;
        bool closed = false;
    };
    Math::Vector3f start{0.0f, 0.0f, 0.0f};
    Math::Vector3f goal{0.0f, 0.0f, 0.0f};
    float step = 0.0f;
    // The lattice point the search starts from: the one whose square holds the start.
    int64_t first = 0;
    std::unordered_map<int64_t, Cell> cells;
    // (estimate, key), the smallest first.
    std::vector<std::pair<float, int64_t>> frontier;
};
