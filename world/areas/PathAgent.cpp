#include "world/areas/PathAgent.h"

#include "base/math/GroundDistance.h"
#include "world/areas/PathfindingSystem.h"
#include "world/pathfinding/PathRequest.h"

PathAgent::PathAgent() = default;
PathAgent::~PathAgent() = default;

void PathAgent::Reset()
{
    m_hasRequest = false;
    m_paused = false;
    m_request = PlanRequest{};
    m_path.clear();
    m_following = false;
    m_failed = false;
    m_displaced = false;
    m_current = 0;
    ClearSavedRequest();
}

void PathAgent::RequestPlan(const Math::Vector3f& from, ObjectId area, bool flag, bool running)
{
    m_request = PlanRequest{from, area, flag, running};
    m_hasRequest = true;
    m_paused = false;
    ++m_requests;
}

void PathAgent::SetPath(const std::vector<Math::Vector3f>& points)
{
    m_path = points;
}

Math::Vector3f PathAgent::GetGoal() const
{
    return m_path.empty() ? m_request.from : m_path.back();
}

bool PathAgent::AdvanceWait(int32_t ms)
{
    if (m_state != StateReplanning && m_state != StateWaiting)
        return false;
    m_waitMs -= ms;
    if (m_waitMs > 0)
        return false;
    m_waitMs = 0;
    m_state = StateFree;
    return true;
}

void PathAgent::ClearSavedRequest()
{
    m_hasSaved = false;
    m_saved = SavedRequest{};
    m_pathRequest.reset();
}

PathRequest& PathAgent::PreparePathRequest(const Math::Vector3f& start, const Math::Vector3f& goal)
{
    if (!m_pathRequest || !m_pathRequest->GetState() || !(m_pathStart == start) || !(m_pathGoal == goal))
    {
        m_pathRequest = std::make_unique<PathRequest>();
        m_pathStart = start;
        m_pathGoal = goal;
    }
    return *m_pathRequest;
}

void PathAgent::ClearPathRequest()
{
    m_pathRequest.reset();
}

void PathAgent::Follow(const std::vector<Math::Vector3f>& points, bool reachesGoal)
{
    m_path = points;
    m_reachesGoal = reachesGoal;
    m_following = !points.empty();
    m_failed = false;
    // The first point is where the walk starts; the walker heads for the one after it.
    m_current = points.size() > 1 ? 1 : 0;
    ClearSavedRequest();
}

bool PathAgent::CanStandAt(const Math::Vector3f& point) const
{
    const PathfindingSystem* paths = PathfindingSystem::GetExisting();
    return !paths || paths->CanStand(m_area, point, m_radius);
}

float PathAgent::RemainingLength(const Math::Vector3f& from) const
{
    if (!m_following || m_current < 0 || m_current >= GetPointCount())
        return 0.0f;
    float length = Math::HorizontalLength(m_path[static_cast<size_t>(m_current)] - from);
    for (size_t i = static_cast<size_t>(m_current) + 1; i < m_path.size(); ++i)
        length += Math::HorizontalLength(m_path[i] - m_path[i - 1]);
    return length;
}
