#pragma once
// PathfindingSystem: the path-finding singleton, made on first use and destroyed when the game
// layer shuts down; a later use makes it again. It keeps one path grid per loaded area, keyed by
// the area's id: the area registers its layout's grid when it loads (the grid is read and its
// regions read or built then) and removes it before it releases the layout. An area without a
// grid, or whose grid has no cells across or down, is open ground: one region, nothing blocked,
// every straight line walkable, and no height of its own (callers keep the height they have).

#include "base/math/Vector3f.h"
#include "base/objects/ObjectId.h"
#include "base/text/YDString.h"
#include "client/GameLayerServices.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

class PathAgent;

class GFF4StructView;
class PathGrid;

// A registered grid: the grid with its regions, the area's id and the second key the area gives.
struct PathGridEntry
{
    std::unique_ptr<PathGrid> grid;
    ObjectId area = InvalidObjectId;
    ObjectId secondKey = InvalidObjectId;
};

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
    // Deletes the singleton when there is one.
    static void DestroyInstance();

    // Reads the grid of a layout's struct 3020 (its field 3110) with its regions and keeps it for
    // the area. An area that has an entry keeps it unchanged. True either way; a layout without a
    // usable grid leaves the area open ground.
    bool AddAreaGrid(ObjectId area, ObjectId secondKey, const GFF4StructView& layout,
                     const YDBase::YDString& resourceName);
    // Deletes the area's grid with its regions. True either way.
    bool RemoveAreaGrid(ObjectId area);
    // The area's grid; null for an area without one (or with an empty one).
    PathGrid* FindGrid(ObjectId area) const;
    // The entry as registered, empty grids included.
    const PathGridEntry* FindEntry(ObjectId area) const;

    // The grid's step height; 1 for open ground.
    float GetStepHeight(ObjectId area) const;
    // The height of the cell under the position; 0 for open ground.
    float GetGroundHeight(ObjectId area, const Math::Vector3f& position) const;
    // The tag and zone id of the cell under the position; false for open ground.
    bool GetCellInfo(ObjectId area, const Math::Vector3f& position, int32_t* tag, int32_t* zone) const;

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


    // --- stamps ---
    // Bytes of the mask that a footprint stamp of the reach (the agent's radius + 1) records: one
    // bit per cell of a square of ceil(2 x reach / cell size) cells a side; -1 for open ground.
    int32_t GetFootprintMaskBytes(ObjectId area, float reach) const;
    // An agent's footprint: the cells near enough to the position become type 6 (group 0) or 5
    // (group set), and those in the outer ring (margin 1, or 0.5 when occupied) or any cell when
    // occupied are crowded instead. The mask records which cells were stamped, so that removal
    // (with the same position, radius, group, occupancy and mask) undoes exactly those; gates and
    // cells already type 6 are never stamped. Cells past the mask's end are not visited.
    void StampFootprint(bool remove, ObjectId area, const Math::Vector3f& position, float radius, bool group,
                        bool occupancy, uint8_t* mask, size_t maskBytes);

    // A placeable's footprint grid (its walkmesh struct, in the same fields as an area grid): the
    // arrays copied, no regions. Null, with a log line naming `source`, when it has no cells across
    // or down, or its cell bytes do not cover them.
    static std::unique_ptr<PathGrid> ReadFootprintGrid(const GFF4StructView& data, const YDBase::YDString& source);
    // A placeable's footprint (a small grid in its own frame, +y along its facing) laid over the
    // area's grid at the position: mode 0 writes each footprint cell's type into the area cells
    // that are still walkable (below 8), mode 1 gives the blocking types 7 and 8 back as 1. Other
    // modes, and open ground, do nothing.
    void StampPlaceableFootprint(ObjectId area, const Math::Vector3f& position, const Math::Vector3f& facing,
                                 const PathGrid& footprint, int32_t mode);
    // The same walk over the footprint: mode 0 raises the avoidance count of each covered area
    // cell, mode 1 lowers it (both saturate).
    void StampPlaceableAvoidance(ObjectId area, const Math::Vector3f& position, const Math::Vector3f& facing,
                                 const PathGrid& footprint, int32_t mode);

private:
    float m_planRadius = 0.0f;
    bool m_planLarge = false;
    int32_t m_plans = 0;
    std::map<ObjectId, std::deque<int32_t>> m_scripted;
    template <class CellStep>
    void WalkPlaceableFootprint(ObjectId area, const Math::Vector3f& position, const Math::Vector3f& facing,
                                const PathGrid& footprint, CellStep step);

    PathfindingSystem() = default;
    ~PathfindingSystem() override;

    std::map<ObjectId, PathGridEntry> m_grids;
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
