#include "world/areas/PathAgent.h"

void PathAgent::Reset()
{
    m_hasRequest = false;
    m_paused = false;
    m_request = PlanRequest{};
    m_path.clear();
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
