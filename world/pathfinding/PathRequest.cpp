/*
 * Holds the point list and the lifetime of a path request. Point edits check their index first, so
 * a bad one never reaches the vector. Reset, Release and Restart clear increasingly much: Release
 * leaves no state object, and Restart builds on it to put a fresh one in place.
 */
#include "world/pathfinding/PathRequest.h"

#include <algorithm>

namespace
{
const Math::Vector3f s_noPoint(0.0f, 0.0f, 0.0f);
}

PathRequest::PathRequest() : state(std::make_unique<PathRequestState>()) {}

PathRequest::~PathRequest()
{
    Release();
}

// The reference points into the vector or to the shared zero point, so it can dangle once points
// are added or removed.
const Math::Vector3f& PathRequest::GetPoint(int32_t i) const
{
    return i >= 0 && i < GetPointCount() ? points[static_cast<size_t>(i)] : s_noPoint;
}

void PathRequest::SetPoint(const Math::Vector3f& point, int32_t i)
{
    if (i >= 0 && i < GetPointCount())
        points[static_cast<size_t>(i)] = point;
}

void PathRequest::InsertPoint(const Math::Vector3f& point, int32_t i)
{
    // A negative index appends too, just like one past the end.
    if (i < 0 || i >= GetPointCount())
        points.push_back(point);
    else
        points.insert(points.begin() + i, point);
}

void PathRequest::SetLastPoint(const Math::Vector3f& point, int32_t i)
{
    if (i < 0 || i >= GetPointCount())
    {
        points.push_back(point);
        return;
    }
    points[static_cast<size_t>(i)] = point;
    points.resize(static_cast<size_t>(i) + 1);
}

void PathRequest::RemovePoint(int32_t i)
{
    if (i >= 0 && i < GetPointCount())
        points.erase(points.begin() + i);
}

void PathRequest::RemovePoints(int32_t i, int32_t k)
{
    if (i < 0 || i >= GetPointCount() || k <= 0)
        return;
    const int32_t end = std::min(GetPointCount(), i + k);
    points.erase(points.begin() + i, points.begin() + end);
}

// Creates the point on first use, so merely calling this makes HasBlockedAt true.
Math::Vector3f& PathRequest::GetBlockedAt()
{
    if (!blockedAt)
        blockedAt = std::make_unique<Math::Vector3f>(0.0f, 0.0f, 0.0f);
    return *blockedAt;
}

void PathRequest::Reset()
{
    // The state is null after Release until Restart makes a new one.
    if (state)
    {
        state->agentValueA = -1;
        state->agentValueB = -1;
        state->radius = 0.0f;
    }
    points.clear();
}

void PathRequest::Release()
{
    progress = 0;
    points.clear();
    points.shrink_to_fit();
    state.reset();
    blockedAt.reset();
}

void PathRequest::Restart()
{
    // The radius must be read before Release destroys the state; it is the one state value carried
    // over. The start, the goal, lowDetail and wideAgent are not touched.
    const float radius = state ? state->radius : 0.0f;
    Release();
    refining = false;
    complete = false;
    reachedGoal = false;
    route.clear();
    superRoute.clear();
    steps = 0;
    lastNode = 0;
    segment = 0;
    windowStart = windowEnd = 0;
    measuredLength = -1.0f;
    cornerIndex = cornerPasses = followIndex = failures = 0;
    state = std::make_unique<PathRequestState>();
    state->radius = radius;
}
