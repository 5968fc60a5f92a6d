/*
 * Carries a plan request from start and goal to a followed path, and marks the owner's footprint
 * on the path grid. RequestPathWith takes one step of planning per call and keeps the same path
 * object between calls until the planner finishes or gives up; a finished plan goes through
 * Follow, which sets the points, the index and the flags the walker reads. The footprint state
 * lives in the body, so agents sharing a body share its radius, mask and stamp. Holds and
 * RetargetPathEnd edit the followed points in place, without a new plan. The start and the goal
 * must be set before a plan or a straight-line test is asked for.
 */
#include "world/areas/PathAgent.h"

#include "base/math/Angles.h"
#include "base/math/GroundDistance.h"
#include "client/CClientExoApp.h"
#include "client/IGameModeController.h"
#include "world/areas/PathfindingSystem.h"
#include "world/pathfinding/PathRequest.h"

#include <algorithm>
#include <cstring>

namespace
{
// Big creatures plan with less detail this far from where the camera looks.
constexpr int32_t PathAgentLowDetailSizeClass = 2;
constexpr float PathAgentLowDetailDistance = 29.0f;
// The footprint mask covers the radius and a margin of this much.
constexpr float PathAgentMaskMargin = 1.0f;
constexpr int32_t PathAgentWaitLow = 200;
constexpr int32_t PathAgentWaitHigh = 400;
// The waits' generator: one state for every agent, and nothing else draws from it.
uint32_t s_pathAgentWaitState = 0;

const PathLocation EmptyPathLocation{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, InvalidObjectId};

// Reads 0 without an app or a controller, so the low-detail test in RequestPathWith fails and the
// plan keeps full detail.
float CameraPivotDistance(const Math::Vector3f& point)
{
    const CClientExoApp* app = CClientExoApp::GetInstance();
    const IGameModeController* controller = app ? app->GetGameModeController() : nullptr;
    return controller ? controller->DistanceFromCameraPivot(point) : 0.0f;
}
}

PathAgent::PathAgent() : PathAgent(nullptr, nullptr) {}

// A body passed in is borrowed and must outlive the agent; only one made here is owned.
PathAgent::PathAgent(PathfindingSystem* service, PathAgentBody* body) : m_service(service), m_body(body)
{
    if (!m_body)
    {
        m_ownBody = std::make_unique<PathAgentBody>();
        m_body = m_ownBody.get();
    }
    RecreatePath();
}

PathAgent::~PathAgent() = default;

// The stored pointer is compared by address and not followed, so a service that is gone cannot be
// touched here.
PathfindingSystem* PathAgent::GetService() const
{
    // The service is made again after the game layer shut it down; a pointer to the old one must
    // not be used.
    return m_service && m_service == PathfindingSystem::GetExisting() ? m_service : nullptr;
}

void PathAgent::Reset()
{
    m_start = EmptyPathLocation;
    m_goalLocation = EmptyPathLocation;
    m_pathFound = false;
    m_hasRequest = false;
    m_paused = false;
    m_request = PlanRequest{};
    ClearPath();
    m_following = false;
    m_failed = false;
    m_displaced = false;
    ClearSavedRequest();
}

void PathAgent::RecreatePath()
{
    m_state = StateFree;
    m_waitMs = 0;
    m_displaced = false;
    m_ignored = InvalidObjectId;
    m_wideAgent = false;
    m_holdState = 0;
    Reset();
    // Made after Reset, because Reset ends in ClearSavedRequest, which destroys the path object.
    m_pathRequest = std::make_unique<PathRequest>();
}

PathRequest& PathAgent::GetPathObject()
{
    if (!m_pathRequest)
        m_pathRequest = std::make_unique<PathRequest>();
    // The flag is only ever added here: a path object already marked wide stays wide even when the
    // agent itself is not.
    m_pathRequest->wideAgent = m_pathRequest->wideAgent || m_wideAgent;
    return *m_pathRequest;
}

// Also sets the area CanStandAt asks about. The mask never shrinks: an unknown size (-1) or a
// smaller footprint leaves it alone, though the new radius is already in force.
void PathAgent::SetRadius(float radius, ObjectId area)
{
    m_body->radius = radius;
    m_area = area;
    const PathfindingSystem* service = GetService();
    if (!service)
        service = PathfindingSystem::GetExisting();
    const int32_t bytes = service ? service->GetFootprintMaskBytes(area, radius + PathAgentMaskMargin) : -1;
    if (bytes <= 0 || static_cast<size_t>(bytes) <= m_body->mask.size())
        return;
    // The bits of a stamped footprint stay where they are and the new ones are clear: the removal
    // goes by the stamped radius and must undo exactly the cells the stamp changed.
    std::vector<uint8_t> mask(static_cast<size_t>(bytes), 0);
    if (m_body->stamped)
        std::copy(m_body->mask.begin(), m_body->mask.end(), mask.begin());
    m_body->mask = std::move(mask);
}

void PathAgent::StampAt(const Math::Vector3f& position, ObjectId area, bool agentGroup, bool occupancy)
{
    // The old footprint must go first: its removal needs the mask, place, radius and group that
    // the next lines overwrite.
    Unstamp();
    m_body->stampedLocation = PathLocation{position, {0.0f, 0.0f, 0.0f}, area};
    // A copy, so that a later SetRadius does not change which cells the removal visits.
    m_body->stampedRadius = m_body->radius;
    m_body->agentGroup = agentGroup;
    m_body->occupancy = occupancy;
    PathfindingSystem* service = GetService();
    if (!service || m_body->mask.empty())
        return;
    std::fill(m_body->mask.begin(), m_body->mask.end(), uint8_t{0});
    m_body->stamped = true;
    service->StampFootprint(false, area, position, m_body->stampedRadius, agentGroup, occupancy,
                            m_body->mask.data(), m_body->mask.size());
}

// Undoes the last stamp from the values recorded with it, not from the present radius. Without a
// service or a mask nothing happens, and the stamped flag keeps its value.
void PathAgent::Unstamp()
{
    PathfindingSystem* service = GetService();
    if (!service || !m_body->stamped || m_body->mask.empty())
        return;
    m_body->stamped = false;
    service->StampFootprint(true, m_body->stampedLocation.area, m_body->stampedLocation.position,
                            m_body->stampedRadius, m_body->agentGroup, m_body->occupancy, m_body->mask.data(),
                            m_body->mask.size());
}

void PathAgent::SetStart(ObjectId area, const Math::Vector3f& position, const Math::Vector3f& orientation)
{
    m_start = PathLocation{position, orientation, area};
}

void PathAgent::SetGoal(ObjectId area, const Math::Vector3f& position, const Math::Vector3f& orientation)
{
    m_goalLocation = PathLocation{position, orientation, area};
}

int32_t PathAgent::RequestPath(float budgetSeconds)
{
    PathfindingSystem* service = GetService();
    return service ? RequestPathWith(*service, budgetSeconds) : PathfindingSystem::PlanNoPath;
}

int32_t PathAgent::RequestPathWith(PathfindingSystem& service, float budgetSeconds)
{
    const ObjectId area = m_start.area;
    int32_t scripted = 0;
    if (service.TakeScriptedResult(area, scripted))
    {
        // Only a found result replaces the path; other scripted codes are handed back with the
        // path as it was.
        if (scripted == PathfindingSystem::PlanFound)
            Follow({m_start.position, m_goalLocation.position});
        return scripted;
    }
    if (!service.FindGrid(area))
    {
        Follow({m_start.position, m_goalLocation.position});
        return PathfindingSystem::PlanFound;
    }
    PathRequest& path = PreparePathRequest(m_start.position, m_goalLocation.position);
    // Both limits are strict: size class 3 with a goal 30 from the pivot plans with low detail,
    // class 2 or a distance of exactly 29 does not.
    path.lowDetail = m_body->sizeClass > PathAgentLowDetailSizeClass &&
                     CameraPivotDistance(m_goalLocation.position) > PathAgentLowDetailDistance;
    if (PathRequestState* state = path.GetState())
        state->radius = m_body->radius;
    // A body wider than a cell keeps clear of crowds and of representatives beside walls.
    if (service.GetCellSize(area) < m_body->radius)
        m_wideAgent = true;
    // Once set, the flag lasts until RecreatePath, so a later plan stays wide even on a grid with
    // larger cells.
    path.wideAgent = m_wideAgent;
    service.GetPlanner().SetAgentGroup(m_body->agentGroup);
    // Working and route-found codes leave the path object in place for the next call to continue.
    // Any other code destroys it, here or inside Follow, so the path reference must not be used
    // after this branch.
    const int32_t code = service.RequestPath(m_start, m_goalLocation.position, m_body->owner, &path, budgetSeconds);
    if (code == PathfindingSystem::PlanFound)
        Follow(path.points, path.reachedGoal);
    else if (code != PathfindingSystem::PlanWorking && code != PathfindingSystem::PlanRouteFound)
        ClearPathRequest();
    return code;
}

bool PathAgent::TestDirectPath(bool allowOwnType, bool ignoreAvoidance)
{
    PathfindingSystem* service = GetService();
    if (!service)
        return false;
    if (PathRequestState* state = GetPathObject().GetState())
        state->radius = m_body->radius;
    service->GetPlanner().SetRadius(m_body->radius);
    return service->TestStraightLine(m_start, m_goalLocation.position, allowOwnType, ignoreAvoidance);
}

bool PathAgent::IsSpotFree(const Math::Vector3f& point, ObjectId area, bool countType6, bool countAvoidance) const
{
    const PathfindingSystem* service = GetService();
    // Tests half the radius: a body of radius 0.8 needs 0.4 free.
    return !service || service->IsAreaFree(area, point, 0.5f * m_body->radius, countType6, countAvoidance);
}

Math::Vector3f PathAgent::GetWaypoint(int32_t index) const
{
    if (index < 0 || index >= GetPointCount())
        return {0.0f, 0.0f, 0.0f};
    return m_path[static_cast<size_t>(index)];
}

void PathAgent::AppendWaypoint(const Math::Vector3f& point)
{
    m_path.push_back(point);
    m_following = true;
}

void PathAgent::ClearPath()
{
    m_path.clear();
    m_current = 0;
    m_following = false;
    if (m_pathRequest)
        m_pathRequest->Reset();
}

bool PathAgent::IsPlanInProgress() const
{
    return m_pathRequest && (m_pathRequest->refining || !m_pathRequest->superRoute.empty());
}

// Copies the waypoint by value, so it survives the path being cleared or replaced before
// ApplyHold. The index is clamped: index 5 on a path of three points holds point 2.
void PathAgent::BeginHold()
{
    if (m_path.empty())
    {
        m_holdState = 0;
        return;
    }
    const Math::Vector3f held = GetWaypoint(std::clamp(m_current, 0, GetPointCount() - 1));
    m_heldWaypoint = Math::Vector4f(held.x, held.y, held.z, 0.0f);
    m_holdState = 1;
}

void PathAgent::ApplyHold()
{
    if (m_holdState != 1)
        return;
    const Math::Vector3f held(m_heldWaypoint.x, m_heldWaypoint.y, m_heldWaypoint.z);
    // Two copies give the shape Follow produces, a starting point at index 0 and the one headed
    // for at index 1.
    m_path.assign(2, held);
    m_following = true;
    m_current = 1;
    m_holdState = 2;
}

void PathAgent::ReleaseHold()
{
    if (m_holdState != 2 || !m_pathRequest || !m_pathRequest->refining)
        return;
    // Drops the two held copies, so points added behind them come to the front: H, H, A, B becomes
    // A, B, walked from index 0. The minimum guards a path that has become shorter than two.
    m_path.erase(m_path.begin(), m_path.begin() + std::min<ptrdiff_t>(2, static_cast<ptrdiff_t>(m_path.size())));
    m_current = 0;
    m_holdState = 0;
}

// Walks back from the last point towards the current one and stops at the first point without a
// straight way to the new goal, so the last point itself must have one. The budget is checked
// after a point passes, so at least one is tested.
bool PathAgent::RetargetPathEnd(const Math::Vector3f& position, const Math::Vector3f& newGoal, float budgetSeconds)
{
    PathfindingSystem* service = GetService();
    if (m_holdState == 2 || !service || m_path.empty())
        return false;
    YD::ITimer& timer = service->GetTimer();
    timer.Update(0.0f);
    const ObjectId area = m_start.area;
    const int32_t current = std::max(m_current, 0);
    int32_t best = -1;
    for (int32_t i = GetPointCount() - 1; i >= current; --i)
    {
        if (!service->TestStraightLineInArea(area, m_path[static_cast<size_t>(i)], newGoal, true, true))
            break;
        best = i;
        if (timer.GetElapsed() >= budgetSeconds)
            break;
    }
    if (best < 0)
        return false;
    const auto keep = [this](int32_t last) { m_path.resize(static_cast<size_t>(last) + 1); };
    // Every remaining point sees the goal, and so does the walker's own position: the current
    // waypoint becomes the goal and the rest is cut.
    if (best == current && current < GetPointCount() &&
        service->TestStraightLineInArea(area, position, newGoal, true, true))
    {
        m_path[static_cast<size_t>(current)] = newGoal;
        keep(current);
        return true;
    }
    // With points 0 to 4 and best 3, point 4 becomes the goal. With best 4 the goal is appended as
    // point 5.
    if (best + 1 < GetPointCount())
        m_path[static_cast<size_t>(best) + 1] = newGoal;
    else
        m_path.push_back(newGoal);
    keep(best + 1);
    return true;
}

bool PathAgent::IsPathLongerThan(float distance) const
{
    const int32_t count = GetPointCount();
    // Comes before the straight-distance test, so an empty or single-point path is never long,
    // however far apart start and goal are.
    if (count < 2)
        return false;
    if (count > 4)
        return true;
    const float limit = distance * distance;
    if (limit < Math::DistanceSquared2D(m_start.position, m_goalLocation.position))
        return true;
    float sum = 0.0f;
    for (size_t i = 1; i < m_path.size(); ++i)
    {
        // For a distance of 5 the limit is 25: two segments of 3 add up to 18 and do not pass it,
        // segments of 3 and 5 add up to 34 and do.
        sum += Math::DistanceSquared2D(m_path[i - 1], m_path[i]);
        if (sum > limit)
            return true;
    }
    return false;
}

int32_t PathAgent::RandomWaitMs()
{
    // Unsigned arithmetic wraps by design. From state 0 the next state is 2531011, whose upper
    // bits give 38, so the first wait after a reset is 238.
    s_pathAgentWaitState = s_pathAgentWaitState * 214013u + 2531011u;
    return PathAgentWaitLow +
           static_cast<int32_t>((s_pathAgentWaitState >> 16) & 0x7FFFu) % (PathAgentWaitHigh - PathAgentWaitLow);
}

void PathAgent::ResetRandomWait()
{
    // Restarts the sequence for every agent, since the state is shared.
    s_pathAgentWaitState = 0;
}

void PathAgent::RequestPlan(const Math::Vector3f& from, ObjectId area, bool flag, bool running)
{
    m_request = PlanRequest{from, area, flag, running};
    m_hasRequest = true;
    m_paused = false;
    ++m_requests;
}

// Replaces the points alone; the index and the following flag stay as they were, unlike in Follow.
void PathAgent::SetPath(const std::vector<Math::Vector3f>& points)
{
    m_path = points;
}

Math::Vector3f PathAgent::GetGoal() const
{
    return m_path.empty() ? m_request.from : m_path.back();
}

// A wait of 250 counted down by 100 leaves 150, then 50, and the third call frees the agent and
// returns true. Other states have no countdown and return false.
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
    // The path object goes with the saved request, so a plan in flight is dropped too.
    m_pathRequest.reset();
}

PathRequest& PathAgent::PreparePathRequest(const Math::Vector3f& start, const Math::Vector3f& goal)
{
    // The comparison is exact: a start that moved even slightly begins a new plan, so a caller
    // continuing one must pass the same start and goal.
    if (!m_pathRequest || !m_pathRequest->GetState() || !(m_pathStart == start) || !(m_pathGoal == goal))
    {
        m_pathRequest = std::make_unique<PathRequest>();
        m_pathRequest->wideAgent = m_wideAgent;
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
    // The copy must come before ClearSavedRequest: the points may belong to the path object which
    // that call destroys.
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
    // Asks the existing service rather than the agent's own pointer, so it also answers for an
    // agent that was given none. Without a service any point will do.
    const PathfindingSystem* paths = PathfindingSystem::GetExisting();
    return !paths || paths->CanStand(m_area, point, m_body->radius);
}

// Ignores height. From (0, 0) with (3, 0) and (3, 4) still ahead it gives 3 + 4 = 7; zero when
// nothing is followed or the index is past the end.
float PathAgent::RemainingLength(const Math::Vector3f& from) const
{
    if (!m_following || m_current < 0 || m_current >= GetPointCount())
        return 0.0f;
    float length = Math::HorizontalLength(m_path[static_cast<size_t>(m_current)] - from);
    for (size_t i = static_cast<size_t>(m_current) + 1; i < m_path.size(); ++i)
        length += Math::HorizontalLength(m_path[i] - m_path[i - 1]);
    return length;
}
