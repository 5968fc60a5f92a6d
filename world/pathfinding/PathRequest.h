#pragma once
// PathRequest: one walker's path while the planner builds it over several frames, with the
// planner's progress (abstract routes, the leg being refined, the smoothing window) and the
// points found so far. The walker owns it, writes its progress and detail level into it and reads
// the points; the planner does the rest.
//
// `reachedGoal` tells a finished path that ends at the goal from one that stopped short: refining
// gives up after two legs in a row miss their targets and still answers "finished" with the
// points it has, which walkers follow as far as they lead.
//
// Update thread only.

#include "base/math/Vector3f.h"
#include "base/objects/ObjectId.h"

#include <cstdint>
#include <memory>
#include <vector>

// One end of a request: where, facing which way, in which area.
struct PathLocation
{
    Math::Vector3f position{0.0f, 0.0f, 0.0f};
    Math::Vector3f orientation{0.0f, 1.0f, 0.0f};
    ObjectId area = InvalidObjectId;
};

// The values a request shares with its walker; the planner only sums the expansions and reads the
// radius.
struct PathRequestState
{
    int32_t agentValueA = -1;
    int32_t agentValueB = -1;
    float radius = 0.0f;
    void* agentData = nullptr;
    int32_t expansions = 0;
    std::vector<uint32_t> agentListA;
    std::vector<uint32_t> agentListB;
};

class PathRequest
{
public:
    PathRequest();
    ~PathRequest();
    PathRequest(const PathRequest&) = delete;
    PathRequest& operator=(const PathRequest&) = delete;

    // --- points; an index out of range reads a zero point and changes nothing
    int32_t GetPointCount() const { return static_cast<int32_t>(points.size()); }
    const Math::Vector3f& GetPoint(int32_t i) const;
    void SetPoint(const Math::Vector3f& point, int32_t i);
    void AppendPoint(const Math::Vector3f& point) { points.push_back(point); }
    // Before point i; appended when i is not below the count.
    void InsertPoint(const Math::Vector3f& point, int32_t i);
    // Point i becomes the point and every later one goes; appended when i is out of range.
    void SetLastPoint(const Math::Vector3f& point, int32_t i);
    void RemovePoint(int32_t i);
    // k points from i, or all from i when fewer remain.
    void RemovePoints(int32_t i, int32_t k);
    // Where the gate that stopped planning lies; (0, 0, 0) until one did.
    Math::Vector3f& GetBlockedAt();
    bool HasBlockedAt() const { return blockedAt != nullptr; }

    // The walker's values back to none and the points gone; the planner's progress stays.
    void Reset();
    // Everything back to a new request's values, the state and blockedAt gone.
    void Release();
    PathRequestState* GetState() const { return state.get(); }
    // A request that starts over: planner progress, points and state as new.
    void Restart();

    // --- the planner's progress
    bool refining = false;
    bool complete = false;
    // The finished path ends at the goal (or is the straight line to it).
    bool reachedGoal = false;
    std::vector<uint32_t> route;
    std::vector<uint32_t> superRoute;
    int32_t steps = 0;
    uint32_t lastNode = 0;
    int32_t segment = 0;
    int32_t windowStart = 0;
    int32_t windowEnd = 0;
    float measuredLength = -1.0f;
    int32_t cornerIndex = 0;
    int32_t cornerPasses = 0;
    int32_t followIndex = 0;
    int32_t failures = 0;
    Math::Vector3f start{0.0f, 0.0f, 0.0f};
    Math::Vector3f goal{0.0f, 0.0f, 0.0f};
    std::vector<Math::Vector3f> points;
    std::unique_ptr<PathRequestState> state;
    std::unique_ptr<Math::Vector3f> blockedAt;
    // --- written by the walker
    int32_t progress = 0;
    bool lowDetail = false;
    bool wideAgent = false;
};
