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
#include "base/time/ITimer.h"
#include "client/GameLayerServices.h"
#include "world/pathfinding/PathPlanner.h"
#include "world/pathfinding/PathRequest.h"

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

    // The region node (sector << 16) | region under the point; -1 where no region holds it (off
    // the grid, a blocked cell, a grid without regions); OpenRegion for open ground.
    int32_t CanReach(ObjectId area, const Math::Vector3f& point) const;
    bool IsBlocked(ObjectId area, const Math::Vector3f& point) const;

    // --- path requests and line tests
    // One step of the planner for the request (step codes of PathPlanner): 8 for a request without
    // state, or an area without a grid. A request without points starts afresh: its state's
    // expansions, agent data, lists and first value are reset first. The planner's agent group is
    // the caller's to write before; the radius comes from the request's state.
    int32_t RequestPath(const PathLocation& start, const Math::Vector3f& goal, ObjectId owner, PathRequest* request,
                        float budgetSeconds);
    int32_t StepPath(const PathLocation& start, const Math::Vector3f& goal, ObjectId owner, PathRequest& request,
                     float budgetSeconds);
    // The planner's straight-line walk test on the start's area (see PathPlanner::TestStraightLine),
    // for the planner's agent group and radius as the caller wrote them. An area without a grid is
    // open ground: every line there is walkable.
    bool TestStraightLine(const PathLocation& start, const Math::Vector3f& end, bool allowOwnType,
                          bool ignoreAvoidance);
    bool TestStraightLineInArea(ObjectId area, const Math::Vector3f& start, const Math::Vector3f& end,
                                bool allowOwnType, bool ignoreAvoidance);
    // Whether no obstacle cell (type 7 and up; type 6 and avoided cells when asked) lies within the
    // radius of the point, or within one cell of it: a radius of 0 still keeps a cell's width.
    // False for an area without a grid.
    bool IsAreaFree(ObjectId area, const Math::Vector3f& point, float radius, bool countType6,
                    bool countAvoidance) const;
    // Whether no cell of type 7 and up lies inside the triangle. Only a triangle given clockwise
    // (x right, y up) can reject a cell: callers that want both windings pass the points so.
    // False for an area without a grid.
    bool IsTriangleClear(ObjectId area, const Math::Vector3f& a, const Math::Vector3f& b,
                         const Math::Vector3f& c) const;
    PathPlanner& GetPlanner() { return m_planner; }
    // The clock the searches' time limits are measured on; tests hand in their own.
    void SetClock(YD::MicrosecondClock clock, void* context);
    YD::ITimer& GetTimer() { return *m_timer; }
    // The grid's cell size; open ground reads as cells of OpenGroundCellSize, so that searches
    // there step as on a grid of common size.
    float GetCellSize(ObjectId area) const;
    static constexpr float OpenGroundCellSize = 0.5f;
    // Whether a body of the radius may stand at the point (open ground: anywhere).
    bool CanStand(ObjectId area, const Math::Vector3f& point, float radius) const;
    // Whether the box overlaps the static geometry on the area's grid (open ground: never).
    bool OverlapsStaticBox(ObjectId area, const Math::Vector3f& min, const Math::Vector3f& max) const;

    // --- plans for walkers ---
    // Plan results: 1 found (the agent follows the path), 2 still being planned, 3 work done and
    // 4 an abstract route found (both: ask again with the same request), 5 no path, 6 a gate on
    // the way or a goal that cannot be used, 8 nothing to plan for (start or goal in no region).
    static constexpr int32_t PlanFound = 1;
    static constexpr int32_t PlanPending = 2;
    static constexpr int32_t PlanWorking = 3;
    static constexpr int32_t PlanRouteFound = 4;
    static constexpr int32_t PlanNoPath = 5;
    static constexpr int32_t PlanBadGoal = 6;
    static constexpr int32_t PlanNothing = 8;
    // The straight way: when the agent may stand at the goal and the straight line there is
    // walkable, the two points become its path. False leaves the agent as it was.
    bool QuickPlan(PathAgent& agent, const Math::Vector3f& start, const Math::Vector3f& goal);
    // One planner step for the agent's request within the budget (seconds per search), carried on
    // by the next call with the same start and goal while it gives 3 or 4. On 1 the agent follows
    // the points; whether they reach the goal is the agent's `ReachesGoal`.
    int32_t Plan(PathAgent& agent, const Math::Vector3f& start, const Math::Vector3f& goal, float budgetSeconds);
    // Plan called until it ends, each call bounded by the budget: for probes that need an answer
    // now. The calls are bounded too; a plan still running after them counts as no path.
    int32_t PlanToEnd(PathAgent& agent, const Math::Vector3f& start, const Math::Vector3f& goal, float budgetSeconds);
    static constexpr int32_t MaxProbeSteps = 200;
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
    // The area's next scripted result, taken off the script; false when none is left.
    bool TakeScriptedResult(ObjectId area, int32_t& result);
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

    PathfindingSystem();
    ~PathfindingSystem() override;

    std::map<ObjectId, PathGridEntry> m_grids;
    PathPlanner m_planner;
    std::unique_ptr<YD::ITimer> m_timer;
};
