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
// Update thread only.

#include "base/math/Vector3f.h"
#include "base/objects/ObjectId.h"

#include <cstdint>
#include <memory>
#include <vector>

class PathRequest;

class PathAgent
{
public:
    PathAgent();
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

    // Forgets the path and any request; the shape and owner stay.
    void Reset();

    void SetRadius(float radius, ObjectId area)
    {
        m_radius = radius;
        m_area = area;
    }
    float GetRadius() const { return m_radius; }
    ObjectId GetAreaId() const { return m_area; }
    void SetHeight(float height) { m_height = height; }
    float GetHeight() const { return m_height; }
    void SetDetailLevel(int32_t level) { m_detailLevel = level; }
    int32_t GetDetailLevel() const { return m_detailLevel; }
    void SetOwnerId(ObjectId owner) { m_owner = owner; }
    ObjectId GetOwnerId() const { return m_owner; }
    // The object the agent heads for: it never counts as standing in the way.
    void SetIgnoredId(ObjectId id) { m_ignored = id; }
    ObjectId GetIgnoredId() const { return m_ignored; }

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
    void SetAgentGroup(bool group) { m_agentGroup = group; }
    bool GetAgentGroup() const { return m_agentGroup; }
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
    bool m_agentGroup = false;
    bool m_reachesGoal = true;
    bool m_following = false;
    bool m_failed = false;
    bool m_displaced = false;
    int32_t m_current = 0;

    float m_radius = 0.0f;
    float m_height = 0.0f;
    int32_t m_detailLevel = 0;
    ObjectId m_area = InvalidObjectId;
    ObjectId m_owner = InvalidObjectId;
    ObjectId m_ignored = InvalidObjectId;
    bool m_hasRequest = false;
    bool m_paused = false;
    int32_t m_requests = 0;
    PlanRequest m_request;
    std::vector<Math::Vector3f> m_path;
};
