#pragma once
// PathPlanner: turns a PathRequest into world points over many calls, one unit of work per call
// (a straight-line test, one abstract search, one leg refined on the grid, or one smoothing pass),
// each search bounded by the time limit, so that a long path never stalls a frame and the walker
// can set off on the first points.
//
// A route is planned over the super regions first (a corridor of 2 x 2-sector blocks), then over
// the regions inside it, and each leg between consecutive regions is refined on the grid. The
// points are then simplified, straightened (long straight spans refilled at `spacing`) and eased
// at their corners, just ahead of the walker's reported progress.
//
// Step codes: 1 finished, 3 work done (call again), 4 an abstract route found (call again),
// 5 no way, 6 a gate on the next leg (the request's blockedAt says where), 8 start or goal in no
// region. 7, start and goal in one region, is internal: the same call goes on to refine.
//
// The caller writes the agent group, radius, timer, time limit and grid before each call; the
// planner keeps nothing of a request between calls.
//
// Update thread only.

#include "base/math/Vector3f.h"
#include "base/time/ITimer.h"
#include "world/pathfinding/GridSearch.h"
#include "world/pathfinding/NodeSearch.h"

#include <cstdint>
#include <vector>

class PathGrid;
class PathRequest;

class PathPlanner
{
public:
    static constexpr int32_t Finished = 1;
    static constexpr int32_t Working = 3;
    static constexpr int32_t RouteFound = 4;
    static constexpr int32_t NoWay = 5;
    static constexpr int32_t Gate = 6;
    static constexpr int32_t SameRegion = 7;
    static constexpr int32_t NoRegion = 8;
    // The call at which a long super route (more than this many entries) is extended to the goal.
    static constexpr int32_t ExtensionStep = 10;
    static constexpr size_t LongSuperRoute = 25;
    static constexpr size_t CorridorSuperRoute = 5;

    int32_t Step(const Math::Vector3f& start, const Math::Vector3f& goal, PathRequest& request);
    // Whether a walker of the planner's radius and group may walk straight from one point to the
    // other: no cell near the line blocked, no avoided cell on it, no step higher than half a
    // unit. A walker narrower than a cell may pass a blocked cell beside the line, but not walk
    // along a wall (more than three neighbouring ring positions without a hit).
    bool TestStraightLine(const Math::Vector3f& from, const Math::Vector3f& to, bool allowOwnType,
                          bool ignoreAvoidance) const;

    void SetAgentGroup(bool group) { m_agentGroup = group; }
    bool GetAgentGroup() const { return m_agentGroup; }
    void SetRadius(float radius) { m_radius = radius; }
    float GetRadius() const { return m_radius; }
    void SetTimer(YD::ITimer* timer) { m_timer = timer; }
    void SetTimeLimit(float seconds) { m_timeLimit = seconds; }
    void SetGrid(const PathGrid* grid) { m_grid = grid; }
    const PathGrid* GetGrid() const { return m_grid; }
    float GetSpacing() const { return m_spacing; }

    Pathfinding::NodeSearch& GetNodeSearch() { return m_nodeSearch; }
    Pathfinding::GridSearch& GetGridSearch() { return m_gridSearch; }

private:
    int32_t PlanAbstract(const Math::Vector3f& start, const Math::Vector3f& goal, PathRequest& request);
    int32_t ExtendRoute(PathRequest& request);
    int32_t RefineLeg(PathRequest& request);
    int32_t SimplifyWindow(PathRequest& request);
    bool WindowNeedsStraightening(PathRequest& request) const;
    int32_t StraightenWindow(PathRequest& request);
    int32_t CutCorners(PathRequest& request);
    // The points standing in place of point j afterwards (0 when it was removed), and whether
    // anything changed.
    int32_t CutCorner(PathRequest& request, int32_t j, bool& changed);
    // Net numbers of points removed (negative when refilling added more).
    int32_t SimplifyRange(PathRequest& request, int32_t a, int32_t e);
    int32_t Straighten(PathRequest& request, int32_t a, int32_t b);
    Math::Vector3f CellPoint(uint32_t node) const;
    YD::ITimer& Timer() { return m_timer ? *m_timer : m_ownTimer; }

    Pathfinding::NodeSearch m_nodeSearch;
    Pathfinding::GridSearch m_gridSearch;
    bool m_agentGroup = false;
    float m_radius = 0.0f;
    float m_spacing = 2.0f;
    YD::ITimer* m_timer = nullptr;
    float m_timeLimit = 0.003f;
    const PathGrid* m_grid = nullptr;
    // Serves when no timer was written.
    YD::ITimer m_ownTimer;
    std::vector<uint32_t> m_nodes;
};
