#pragma once
// PathAgent: one creature's presence on the path grid of its area. It carries the shape the grid
// plans for (radius, height, detail level), its owner, the last plan request and the path that
// answered it. A request is planned by the path-finding service's planner over several calls,
// and the agent follows the points once it finishes (a test world may script the results
// instead).
//
// A busy agent is one whose plan is in flight; queries that move the owner's neighbours pause it
// so that the plan does not run against a layout that is about to change, and request it again
// afterwards.
//
// The agent also stamps its owner's footprint on the grid (the body, shared by the agents of one
// mover) and carries the small items of state with which the owner's move commands handle
// blocking: wait, hold the waypoint being walked while a new plan runs, re-end a path at a goal
// that moved.
//
// Update thread only.

#include "base/math/Vector3f.h"
#include "base/math/Vector4f.h"
#include "base/objects/ObjectId.h"
#include "world/pathfinding/PathRequest.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class PathfindingSystem;

// The footprint of a mover on the path grid, made with its owner and shared by its agents.
struct PathAgentBody
{
    ObjectId owner = InvalidObjectId;
    float radius = 0.0f;
    // The owner's head height.
    float height = 0.5f;
    // The owner's size category; big creatures far from the camera plan with less detail.
    int32_t sizeClass = -1;
    // Where, and with what radius, the footprint was last stamped; the removal must visit the same
    // cells in the same order for the mask to mean anything.
    PathLocation stampedLocation{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, InvalidObjectId};
    bool stamped = false;
    float stampedRadius = 0.0f;
    // One bit per cell the stamp visited, in the grid's visiting order. Small cells make masks of
    // more than 255 bytes, so the count is a size_t.
    std::vector<uint8_t> mask;
    // Group 1 stamps and avoids cell type 5, group 0 type 6.
    bool agentGroup = false;
    // A moving owner only crowds the cells, with the narrower margin.
    bool occupancy = false;
};

class PathAgent
{
public:
    // Without a body the agent keeps one of its own (placeables, probes, tests).
    PathAgent();
    PathAgent(PathfindingSystem* service, PathAgentBody* body);
    ~PathAgent();
    PathAgent(const PathAgent&) = delete;
    PathAgent& operator=(const PathAgent&) = delete;

    struct PlanRequest
    {
        Math::Vector3f from{0.0f, 0.0f, 0.0f};
        ObjectId area = InvalidObjectId;
        bool flag = false;
        bool running = false;
    };

    // Forgets the path and any request, clears start and goal; the shape, owner and avoidance
    // state stay, and the path object is kept.
    void Reset();
    // Reset, and the avoidance state, the displaced start, the target and the path object too: a
    // new path object forgets a wide-agent flag.
    void RecreatePath();

    // The radius on the area's grid. The mask grows for a wider footprint; a stamped footprint's
    // bits are kept so that the removal, which goes by the stamped radius, undoes what was done.
    void SetRadius(float radius, ObjectId area);
    float GetRadius() const { return m_body->radius; }
    ObjectId GetAreaId() const { return m_area; }
    void SetHeight(float height) { m_body->height = height; }
    float GetHeight() const { return m_body->height; }
    void SetDetailLevel(int32_t level) { m_detailLevel = level; }
    int32_t GetDetailLevel() const { return m_detailLevel; }
    void SetSizeClass(int32_t sizeClass) { m_body->sizeClass = sizeClass; }
    int32_t GetSizeClass() const { return m_body->sizeClass; }
    void SetOwnerId(ObjectId owner) { m_body->owner = owner; }
    ObjectId GetOwnerId() const { return m_body->owner; }
    // The object the agent heads for: it never counts as standing in the way, and a creature's
    // footprint is lifted while the walker plans.
    void SetIgnoredId(ObjectId id) { m_ignored = id; }
    ObjectId GetIgnoredId() const { return m_ignored; }
    ObjectId GetTargetObjectId() const { return m_ignored; }

    // --- the service and the body ---
    // The path-finding service, or null; one that has been destroyed since reads as none.
    PathfindingSystem* GetService() const;
    void SetService(PathfindingSystem* service) { m_service = service; }
    PathfindingSystem* GetServicePointer() const { return m_service; }
    PathAgentBody& GetBody() { return *m_body; }
    const PathAgentBody& GetBody() const { return *m_body; }

    // --- requests through the service ---
    void SetStart(ObjectId area, const Math::Vector3f& position, const Math::Vector3f& orientation);
    void SetGoal(ObjectId area, const Math::Vector3f& position, const Math::Vector3f& orientation);
    const PathLocation& GetStartLocation() const { return m_start; }
    const PathLocation& GetGoalLocation() const { return m_goalLocation; }
    // One step of the service's planner from the start to the goal (codes of the planner: 1 done,
    // 2, 3, 4 and 7 ask again, 5 failed, 6 a gate, 8 nothing to plan for); 5 without a service,
    // the path untouched. The planner's points are followed once the code is 1.
    int32_t RequestPath(float budgetSeconds);
    // The same step through the given service (probes and planners that hold no service of their
    // own). A test world's scripted answer comes first; an area without a grid is open ground,
    // the straight way its path.
    int32_t RequestPathWith(PathfindingSystem& service, float budgetSeconds);
    // The straight line from start to goal for the body's radius; false without a service.
    bool TestDirectPath(bool allowOwnType, bool ignoreAvoidance);
    // Whether half the body's radius is free at the point; true without a service.
    bool IsSpotFree(const Math::Vector3f& point, ObjectId area, bool countType6, bool countAvoidance) const;
    // The path object the service plans into; always there.
    PathRequest& GetPathObject();
    bool IsPathFound() const { return m_pathFound; }
    void SetPathFound(bool found) { m_pathFound = found; }
    bool IsUnreachable() const { return m_unreachable; }
    void SetUnreachable(bool unreachable) { m_unreachable = unreachable; }
    float GetArrivalRadius() const { return m_arrivalRadius; }
    void SetArrivalRadius(float radius) { m_arrivalRadius = radius; }

    // --- the footprint ---
    void StampAt(const Math::Vector3f& position, ObjectId area, bool agentGroup, bool occupancy);
    void Unstamp();
    bool IsStamped() const { return m_body->stamped; }

    // --- waypoints: the points followed ---
    int32_t GetWaypointIndex() const { return m_current; }
    void SetWaypointIndex(int32_t index) { m_current = index; }
    int32_t GetWaypointCount() const { return GetPointCount(); }
    // Zero out of range.
    Math::Vector3f GetWaypoint(int32_t index) const;
    void AppendWaypoint(const Math::Vector3f& point);
    void ClearPath();
    // Whether the service still works on a plan: refining, or a coarse route not yet walked down.
    bool IsPlanInProgress() const;

    // --- holds: a forced new plan replaces a path being walked ---
    // 0 none, 1 the waypoint being walked is held, 2 the path is that waypoint alone.
    int32_t GetHoldState() const { return m_holdState; }
    void BeginHold();
    void ApplyHold();
    void ReleaseHold();
    // Ends the path at the new goal from the furthest waypoint with a straight way there, found
    // within the budget (seconds); false while holding or when no waypoint sees the goal.
    bool RetargetPathEnd(const Math::Vector3f& position, const Math::Vector3f& newGoal, float budgetSeconds);
    // Whether the path is long enough to run: over four waypoints always, else by the straight
    // distance or the sum of the squared segment lengths (squared, not their lengths).
    bool IsPathLongerThan(float distance) const;
    // A wait in [200, 400) milliseconds from one generator shared by every agent.
    static int32_t RandomWaitMs();
    static void ResetRandomWait();

    // Asks for a plan from the point; the agent is busy until the plan is taken.
    void RequestPlan(const Math::Vector3f& from, ObjectId area, bool flag, bool running);
    bool HasRequest() const { return m_hasRequest; }
    const PlanRequest& GetRequest() const { return m_request; }
    int32_t GetRequestCount() const { return m_requests; }

    bool IsBusy() const { return m_hasRequest && !m_paused; }
    void Pause() { m_paused = true; }
    bool IsPaused() const { return m_paused; }

    // The planned path: its points and the point it leads to.
    void SetPath(const std::vector<Math::Vector3f>& points);
    const std::vector<Math::Vector3f>& GetPath() const { return m_path; }
    int32_t GetPointCount() const { return static_cast<int32_t>(m_path.size()); }
    // The path's last point; the request's start without a path.
    Math::Vector3f GetGoal() const;

    // --- walking: the agent's state, its wait, the saved request and the path being followed ---
    // 0 free; 2 asked to go around a blocker (the walker plans again next step); 3 waiting for a
    // new plan to settle; 4 waiting (a blocker ahead, a conversation).
    static constexpr int32_t StateFree = 0;
    static constexpr int32_t StateGoAround = 2;
    static constexpr int32_t StateReplanning = 3;
    static constexpr int32_t StateWaiting = 4;
    int32_t GetState() const { return m_state; }
    void SetState(int32_t state) { m_state = state; }
    // The state with a timer in milliseconds; the timer's end puts the agent back to free.
    void SetStateWithTimer(int32_t state, int32_t ms)
    {
        m_state = state;
        m_waitMs = ms;
    }
    int32_t GetWaitMs() const { return m_waitMs; }
    // Counts the timer of states 3 and 4 down; true when the agent became free by it.
    bool AdvanceWait(int32_t ms);
    // A start, goal and direction kept from a request that is still being planned, so that the
    // next call carries on with the same one instead of starting a new plan.
    struct SavedRequest
    {
        Math::Vector3f start{0.0f, 0.0f, 0.0f};
        Math::Vector3f goal{0.0f, 0.0f, 0.0f};
        Math::Vector3f direction{0.0f, 0.0f, 0.0f};
    };
    bool HasSavedRequest() const { return m_hasSaved; }
    const SavedRequest& GetSavedRequest() const { return m_saved; }
    void SaveRequest(const SavedRequest& request)
    {
        m_saved = request;
        m_hasSaved = true;
    }
    void ClearSavedRequest();
    // The planner's request in flight, kept between calls while it plans from the same start to
    // the same goal; a new start or goal starts a new one. Null when none runs.
    PathRequest* GetPathRequest() const { return m_pathRequest.get(); }
    PathRequest& PreparePathRequest(const Math::Vector3f& start, const Math::Vector3f& goal);
    void ClearPathRequest();
    // The planner's agent group: whose footprints the agent's plans go around.
    void SetAgentGroup(bool group) { m_body->agentGroup = group; }
    bool GetAgentGroup() const { return m_body->agentGroup; }
    // Whether the path followed ends at the goal asked for; a planner that gave up keeps the
    // points it found, which lead only part of the way.
    bool ReachesGoal() const { return m_reachesGoal; }
    // A path that was planned and is being walked: the index of the point walked towards.
    bool IsFollowing() const { return m_following; }
    // Takes the points as the path and walks it from its first point.
    void Follow(const std::vector<Math::Vector3f>& points, bool reachesGoal = true);
    bool HasFailed() const { return m_failed; }
    void MarkFailed() { m_failed = true; }
    int32_t GetCurrentPoint() const { return m_current; }
    void SetCurrentPoint(int32_t index) { m_current = index; }
    // Whether the agent may stand at the point of its area (its radius on the area's grid).
    bool CanStandAt(const Math::Vector3f& point) const;
    // Holds the request while something moves the agent's neighbours; Resume lets it go on.
    void Suspend() { Pause(); }
    void Resume() { m_paused = false; }
    // Displaced: the planner moved the start off a spot the agent could not stand on.
    bool IsDisplaced() const { return m_displaced; }
    void SetDisplaced(bool displaced) { m_displaced = displaced; }
    // The length still to walk from the point along the path's remaining points.
    float RemainingLength(const Math::Vector3f& from) const;

private:
    int32_t m_state = StateFree;
    int32_t m_waitMs = 0;
    bool m_hasSaved = false;
    SavedRequest m_saved;
    std::unique_ptr<PathRequest> m_pathRequest;
    Math::Vector3f m_pathStart{0.0f, 0.0f, 0.0f};
    Math::Vector3f m_pathGoal{0.0f, 0.0f, 0.0f};
    bool m_reachesGoal = true;
    bool m_following = false;
    bool m_failed = false;
    bool m_displaced = false;
    int32_t m_current = 0;

    int32_t m_detailLevel = 0;
    ObjectId m_area = InvalidObjectId;
    ObjectId m_ignored = InvalidObjectId;
    PathfindingSystem* m_service = nullptr;
    std::unique_ptr<PathAgentBody> m_ownBody;
    PathAgentBody* m_body = nullptr;
    PathLocation m_start{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, InvalidObjectId};
    PathLocation m_goalLocation{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, InvalidObjectId};
    float m_arrivalRadius = 0.0f;
    bool m_pathFound = false;
    bool m_unreachable = false;
    // Kept across resets: only a new path object forgets that the body is wider than a cell.
    bool m_wideAgent = false;
    int32_t m_holdState = 0;
    Math::Vector4f m_heldWaypoint{0.0f, 0.0f, 0.0f, 0.0f};
    bool m_hasRequest = false;
    bool m_paused = false;
    int32_t m_requests = 0;
    PlanRequest m_request;
    std::vector<Math::Vector3f> m_path;
};
