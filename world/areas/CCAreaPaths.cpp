// The area's path requests for creatures: a walker's start and goal made standable, the straight
// way when it is walkable, then a budgeted search, with the grid and the corridor walk test
// deciding where the search gives up on level ground. The footprints of the walker and of the
// creature it walks to are off the grid while it plans.

#include "world/areas/CCArea.h"

#include "base/math/GroundDistance.h"
#include "world/areas/PathAgent.h"
#include "world/areas/PathfindingSystem.h"
#include "world/objects/CCCreature.h"

#include <algorithm>
#include <cmath>

float CCArea::s_pathPlanFactor = 1.0f;

namespace
{
// A goal the agent may not stand on moves back towards the start by up to this much; a start by
// up to the fan's radius, else along the way.
constexpr float PathGoalShift = 2.0f;
constexpr float PathStartShift = 5.0f;
// Level enough for the straight walk to decide, and the step it may climb.
constexpr float PathLevelHeight = 0.5f;
constexpr int32_t PathRepeatsBeforeMoreBudget = 3;
// Creatures of a higher AI level plan with twice the budget.
constexpr int32_t PathBudgetAILevel = 3;

bool IsPlanStillRunning(int32_t result)
{
    return result == 2 || result == 3 || result == 4 || result == 7;
}

// A footprint lifted while a plan runs, to be put back as it was.
struct LiftedFootprint
{
    PathAgent* agent = nullptr;
    bool stamped = false;

    void Lift(PathAgent* lifted)
    {
        agent = lifted;
        stamped = lifted && lifted->IsStamped();
        if (stamped)
            lifted->Unstamp();
    }
    void Restore(const Math::Vector3f& position, ObjectId area, bool occupancy) const
    {
        if (stamped)
            agent->StampAt(position, area, agent->GetBody().agentGroup, occupancy);
    }
};
}

int32_t CCArea::RequestCreaturePath(CCCreature* creature, const Math::Vector3f& destination,
                                    const Math::Vector3f* startOverride)
{
    if (!creature)
        return PathfindingSystem::PlanNothing;
    PathAgent& agent = creature->GetAgent();
    if (agent.IsFollowing())
        return PathfindingSystem::PlanFound;
    PathfindingSystem& paths = *PathfindingSystem::GetInstance();
    MovementController& controller = creature->GetMovementController();
    paths.SetPlanShape(agent.GetRadius(), controller.IsLarge());
    paths.GetPlanner().SetAgentGroup(agent.GetAgentGroup());
    paths.GetPlanner().SetRadius(agent.GetRadius());

    PathAgent::SavedRequest request;
    if (agent.HasSavedRequest())
        request = agent.GetSavedRequest();
    else
    {
        request.start = startOverride ? *startOverride : creature->GetPositionValue();
        request.goal = destination;
        request.direction = Math::Vector3f::Normalize(request.goal - request.start);
        Math::Vector3f moved;
        if (!agent.CanStandAt(request.goal) &&
            FindFreePositionAlongDirection(request.goal, request.direction * -1.0f, PathGoalShift, &agent, false, &moved) == 1)
            request.goal = moved;
        if (!agent.CanStandAt(request.start))
        {
            if (FindFreePositionInFan(request.start, request.direction, PathStartShift, &agent, &moved))
            {
                request.start = moved;
                agent.SetDisplaced(true);
            }
            else if (FindFreePositionAlongDirection(request.start, request.direction, PathStartShift, &agent, false,
                                                    &moved) == 1)
            {
                request.start = moved;
                creature->SetPosition(moved, true);
            }
        }
        agent.SaveRequest(request);
    }
    const Math::Vector4f& facing = creature->GetFacing();
    agent.SetStart(GetId(), request.start, Math::Vector3f(facing.x, facing.y, 0.0f));
    agent.SetGoal(GetId(), request.goal, request.direction);

    // The walker and its target hold still, and off the grid, while the plan runs.
    CCCreature* target = CCCreature::Find(agent.GetIgnoredId());
    PathAgent* targetAgent = target && target != creature ? &target->GetAgent() : nullptr;
    const bool targetWasPaused = targetAgent && targetAgent->IsPaused();
    agent.Suspend();
    if (targetAgent)
        targetAgent->Suspend();
    LiftedFootprint own;
    LiftedFootprint targetFootprint;
    own.Lift(&agent);
    targetFootprint.Lift(targetAgent);

    int32_t result = PathfindingSystem::PlanFound;
    if (!paths.QuickPlan(agent, request.start, request.goal))
    {
        const int32_t repeats = controller.GetRepeatCounter();
        const float share =
            repeats > PathRepeatsBeforeMoreBudget ? static_cast<float>(std::min(repeats - 2, 2)) : 1.0f;
        const float level = creature->GetAILevel() > PathBudgetAILevel ? 2.0f : 1.0f;
        result = paths.Plan(agent, request.start, request.goal,
                            PathPlanBudgetSeconds * level * s_pathPlanFactor * share);
        const bool kept = result == 1 || IsPlanStillRunning(result) || result == 6;
        // On level ground the straight walk has the last word over a search that found nothing,
        // when the corridor through the area's geometry is clear. An area without a physics scene
        // has no geometry to test, so the path grid stands in for it there.
        if (!kept && std::fabs(request.start.z - request.goal.z) <= PathLevelHeight)
        {
            result = PathfindingSystem::PlanNoPath;
            const bool gridClear =
                GetPhysicsScene() != nullptr ||
                paths.SweepStraight(GetId(), request.start, request.goal, agent.GetRadius(), PathLevelHeight);
            if (gridClear &&
                TestWalkCorridor(request.start, request.goal, agent.GetRadius(), PathLevelHeight, nullptr) == 1)
            {
                agent.Follow({request.start, request.goal});
                result = PathfindingSystem::PlanFound;
            }
        }
    }

    own.Restore(creature->GetPositionValue(), GetId(), controller.IsInMotion());
    if (target)
        targetFootprint.Restore(target->GetPositionValue(), GetId(), target->GetAgent().GetBody().occupancy);
    agent.Resume();
    if (targetAgent && !targetWasPaused)
        targetAgent->Resume();
    if (result == PathfindingSystem::PlanNoPath || (result == PathfindingSystem::PlanFound && !agent.ReachesGoal()))
    {
        agent.MarkFailed();
        agent.SetUnreachable(result == PathfindingSystem::PlanNoPath);
    }
    if (result == PathfindingSystem::PlanFound)
        agent.SetPathFound(true);
    if (!IsPlanStillRunning(result))
        agent.ClearSavedRequest();
    return result;
}
