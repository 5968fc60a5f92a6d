// Walking: the movement step that every walking sub-action ends in (plan, steer, blockers,
// arrival, stalls), the choice of a destination near a target, the approach-point search on a
// circle, the combat stance switch for a walk, the walking sub-actions of table A, the movement
// controller's walk along the path agent's points and the pass test of placed objects.

#include "world/actions/CSSubActionHandler.h"

#include "base/log/Log.h"
#include "base/math/Angles.h"
#include "base/math/CrtRandom.h"
#include "base/math/GroundDistance.h"
#include "base/math/Truncate.h"
#include "client/CClientExoApp.h"
#include "client/module/CCModule.h"
#include "script/data/CDataArrays.h"
#include "script/data/CScriptEvent.h"
#include "world/actions/CommandNode.h"
#include "world/actions/CommandQueue.h"
#include "world/areas/CCArea.h"
#include "world/areas/CCParty.h"
#include "world/areas/Formation.h"
#include "world/areas/PathAgent.h"
#include "world/areas/PathfindingSystem.h"
#include "world/core/ObjectRegistry.h"
#include "world/objects/CCCreature.h"
#include "world/objects/creature/CreatureServices.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

// Stalled time, in milliseconds, that a fighting walker may collect before MoveStep fails with -4.
// Outside a fight MoveStep doubles it, so the default gives 1000 in combat and 2000 otherwise. It
// is static, so a change reaches every handler at once.
int32_t CSSubActionHandler::s_stallLimitMs = 1000;

namespace
{
// Lengths below this count as zero, which keeps the divisions that make unit vectors away from a
// zero divisor.
constexpr float WalkEpsilon = 0.000001f;
constexpr int32_t WalkForbiddenFlag = 1;
constexpr int32_t RoutePointReachedEvent = 79;
constexpr int32_t FollowWaitStep = 36;
constexpr int32_t FollowGenericStep = 41;
constexpr int32_t MoveToPointStepId = 14;
constexpr int32_t MoveToObjectStepId = 15;
constexpr int32_t DrawWeaponsStep = 48;
constexpr int32_t GoToPointWaitMs = 300;
// How close a walker has to come to a route point when another point follows; the last point of a
// route that does not loop uses the band in F2 instead.
constexpr float RouteArrivalBand = 1.5f;
// Floor for the radius of a free-place search. When F0 and F1 are equal the band is 0, and without
// the floor the search would have no room to shift the point.
constexpr float FreeSearchMinimum = 0.5f;
constexpr float JumpSearchToObject = 5.0f;
constexpr float JumpSearchToLocation = 20.0f;
constexpr float ApproachSlotDrift = 0.1f;
constexpr float PathEndsAtSlot = 0.003f;
constexpr float FacingAheadRange = 0.1f;
constexpr float PartyNearPlayer = 0.1f;
// Percent chance of going around a single blocker that is not settled by party order; each further
// blocker takes GoAroundPerBlocker off it.
constexpr int32_t GoAroundChance = 50;
constexpr int32_t GoAroundPerBlocker = 20;
// A wait lasts this base plus a draw below WaitSpreadMs, so 200 to 399 ms. The random part keeps
// two walkers that block each other from starting again in step.
constexpr int32_t WaitBaseMs = 200;
constexpr int32_t WaitSpreadMs = 200;
// The approach-point search: the angular step, its floor and ceiling, the jitter and the sweep.
constexpr float ApproachStepFactor = 1.26f;
// Bounds in degrees for the step between two candidates on the circle. The floor limits how many
// plans a wide circle can cost, the ceiling keeps a tight circle from being tried at one angle
// alone.
constexpr int32_t ApproachMaxStep = 90;
constexpr int32_t ApproachMinStep = 10;
constexpr int32_t ApproachJitterSpan = 20;
constexpr int32_t ApproachJitterLow = 10;
// The sweep runs up to this offset on both sides of the start heading, so the two halves stop
// short of meeting at 180 degrees.
constexpr int32_t ApproachSweepEnd = 170;
constexpr int32_t ApproachMirrorFrom = 5;
// A lenient stand test takes half the body; the strict one the whole body, clear of creatures.
constexpr float LenientStandShare = 0.5f;

// Looks the area up by id through the registry instead of keeping a pointer, and gives null when
// the registry is gone or the id no longer resolves. Callers have to test the result.
CCArea* AreaOfWalker(const CCObject& object)
{
    CGameObject* found = nullptr;
    return ObjectRegistry::IsAvailable() && ObjectRegistry::Lookup(object.GetAreaId(), found) == 0 && found
               ? found->AsArea()
               : nullptr;
}

// Null covers an invalid id, a missing registry and an object that has gone, so the callers need
// one test for all of these.
CCObject* FindWalkTarget(ObjectId id)
{
    CGameObject* found = nullptr;
    if (id == InvalidObjectId || !ObjectRegistry::IsAvailable() || ObjectRegistry::Lookup(id, found) != 0 || !found)
        return nullptr;
    return found->AsCCObject();
}

// A null object and one that is not a creature both count as not dead; callers test for a missing
// target separately.
bool IsDeadWalkTarget(CCObject* object)
{
    CCCreature* creature = object ? object->AsCreature() : nullptr;
    return creature && creature->IsDead();
}

// Without a time delta the step lasts 0 ms, so the wait, stall and give-up timers stand still.
int32_t WalkStepMilliseconds(CCObject& actor)
{
    const WorldTimeDelta* delta = actor.GetTimeDelta();
    return delta ? static_cast<int32_t>(delta->elapsed) : 0;
}

// Replaces the height with that of the ground. Without an area, or when the ground query fails,
// the point keeps the height it came with.
Math::Vector3f WalkPointOnGround(CCObject& actor, const Math::Vector3f& point)
{
    Math::Vector3f grounded = point;
    IPlacementArea* area = actor.GetArea();
    float height = point.z;
    Math::Vector4f normal;
    if (area && area->GetGroundHeight(point, height, normal))
        grounded.z = height;
    return grounded;
}

// Unit vector in the ground plane; heights are ignored. Points that coincide in the plane give the
// zero vector, which callers may multiply without a check but must not take for a heading.
Math::Vector3f WalkFlatDirection(const Math::Vector3f& from, const Math::Vector3f& to)
{
    const Math::Vector3f d(to.x - from.x, to.y - from.y, 0.0f);
    const float length = Math::HorizontalLength(d);
    return length < WalkEpsilon ? Math::Vector3f(0.0f, 0.0f, 0.0f) : Math::Vector3f(d.x / length, d.y / length, 0.0f);
}

bool IsWalkerFighting(const CCCreature& creature)
{
    const CombatState* combat = creature.GetCombatState();
    return combat && combat->state != 0;
}

// Shared end of a walk: MoveStep calls it when a step arrives or fails, and WalkRoute after its
// last point.
void StopWalkingCreature(CCCreature& creature)
{
    MovementController& controller = creature.GetMovementController();
    controller.Stop();
    controller.SetCatchUp(0.0f);
}

// The distances F0 (farthest) and F1 (nearest) made sane and the band between them.
void ClampWalkingBand(CDataArrays& p)
{
    // The far distance is fixed first because std::clamp needs its lower bound not to exceed the
    // upper one. F0 = 5 and F1 = 2 give a band of 3; F0 = 3 and F1 = 5 pull the near distance down
    // to 3 and leave a band of 0.
    const float far = std::max(p.GetFloat(0), 0.0f);
    const float near = std::clamp(p.GetFloat(1), 0.0f, far);
    p.SetFloat(0, far);
    p.SetFloat(1, near);
    p.SetFloat(2, std::max(far - near, 0.0f));
}

// Both edges are widened by ArrivalTolerance, so a walker that stopped on an edge still counts as
// inside. The lower edge is kept from going below 0.
bool IsWithinWalkingBand(const Math::Vector3f& from, const Math::Vector3f& to, float near, float far)
{
    const float d = Distance2D(from, to);
    return d <= far + CSSubActionHandler::ArrivalTolerance &&
           d >= std::max(near - CSSubActionHandler::ArrivalTolerance, 0.0f);
}

// The party's view of the walker and a blocker: who is a member, who is controlled, who comes
// first in the order.
const PartyFollowers* WalkingPartyFollowers()
{
    // The result points into the party itself and is not owned by the caller. Null means there is
    // no party, which MoveStep reads as nobody being a member and SteerFromInput as the creature
    // being under control.
    const CClientExoApp* app = CClientExoApp::GetInstance();
    CCParty* party = app ? app->GetPlayerParty() : nullptr;
    return party ? &party->GetFollowers() : nullptr;
}

// Index in the order of the active party, or -1 for an id that is not in it.
int32_t WalkingPlaceInParty(const PartyFollowers& party, ObjectId id)
{
    const std::vector<ObjectId>& members = party.GetActiveParty();
    const auto found = std::find(members.begin(), members.end(), id);
    return found == members.end() ? -1 : static_cast<int32_t>(found - members.begin());
}

// The closest point of the walker's way ahead to the other's position.
Math::Vector3f WalkMeetingPoint(const Math::Vector3f& from, const Math::Vector3f& ahead, const Math::Vector3f& other)
{
    // This is the squared length, which is what the projection divides by. From (0,0) with ahead
    // (2,0) and the other at (1,1), t is 2 / 4 = 0.5 and the result is (1,0). The clamp keeps the
    // point between the walker and the end of its look-ahead.
    const float length = ahead.x * ahead.x + ahead.y * ahead.y;
    if (length < WalkEpsilon)
        return from;
    const float t = std::clamp(((other.x - from.x) * ahead.x + (other.y - from.y) * ahead.y) / length, 0.0f, 1.0f);
    return Math::Vector3f(from.x + ahead.x * t, from.y + ahead.y * t, from.z);
}
}

// --- the pass test and the controller's walk ----------------------------------------------------

bool CCObject::CanPass(float walkerRadius, const Math::Vector3f& meetingPoint)
{
    // Room beside this body at the meeting point lets the walker by.
    return Distance2D(GetPositionValue(), meetingPoint) >= GetRadius() + walkerRadius;
}

// Takes the walker's path index back by a distance, counted from the point it reached. The current
// point is the next one to walk to. With points at 0, 5 and 10 on a line, index 2, 7 reached and a
// distance of 3, the leg back to 5 uses up 2; the 1 left does not reach 0, so the index becomes 1
// and the walker heads for 5 again.
void MovementController::Rewind(float distance, const Math::Vector3f& reached)
{
    const std::vector<Math::Vector3f>& path = GetAgent().GetPath();
    // The index equals the path size once the last point is passed, and the path may have become
    // shorter, so it is capped before it is used to look backwards.
    int32_t index = std::min(GetAgent().GetCurrentPoint(), static_cast<int32_t>(path.size()));
    Math::Vector3f from = reached;
    float left = distance;
    while (index > 0 && left > 0.0f)
    {
        const Math::Vector3f& passed = path[static_cast<size_t>(index - 1)];
        const float leg = Distance2D(from, passed);
        if (leg >= left)
            break;
        left -= leg;
        from = passed;
        --index;
    }
    GetAgent().SetCurrentPoint(index);
    // A walker that had come to the end of its points has some ahead again after the rewind, so it
    // is set going.
    if (index < static_cast<int32_t>(path.size()))
        m_inMotion = true;
}

// --- the generator, the hold and the stance ---------------------------------------------------

int32_t CSSubActionHandler::NextRandom()
{
    // Advances the handler's own generator state. Each draw shifts those that follow, so adding or
    // reordering draws changes later random choices too.
    return YDBase::CrtRandom::Step(m_randomState);
}

// Two separate reasons hold a creature. An effect with the forbidding flag holds it whatever its
// command is. The party's hold order applies just to commands the player did not issue and that
// carry a rules flag, and needs both the controller and the party to be holding.
bool CSSubActionHandler::IsMovementHeld(CCCreature* actor)
{
    if (!actor)
        return false;
    if (actor->CollectEffectFlags() & WalkForbiddenFlag)
        return true;
    const CommandNode* command = actor->GetCurrentCommand();
    if (!command || command->GetPlayerIssued() != 0 || !actor->GetMovementController().IsHoldingPosition())
        return false;
    const CClientExoApp* app = CClientExoApp::GetInstance();
    const CCParty* party = app ? app->GetPlayerParty() : nullptr;
    return party && party->IsHoldingPosition() && command->GetRulesFlag() != 0;
}

// Wanted is 1 to draw and 2 to put away; other values, such as an unset 0, leave the stance alone.
// The change goes through a queued sub-action when a handler for it exists and the caller does not
// ask for it at once.
void CSSubActionHandler::SwitchCombatStance(CCCreature* creature, int32_t wanted, bool immediate)
{
    CombatState* combat = creature ? creature->GetCombatState() : nullptr;
    if (!combat || (wanted != 1 && wanted != 2))
        return;
    const bool draw = wanted == 1;
    MovementController& controller = creature->GetMovementController();
    if (combat->AreWeaponsDrawn() == draw)
    {
        // The weapons agree but the gait still shows the other stance: only the gait changes.
        if (controller.GetStanceFlag() != draw && creature->GetHands().mainHand.itemId == InvalidObjectId)
            controller.SetStanceFlag(draw);
        return;
    }
    // The stance sub-action goes to the front of the queue. Nothing is changed here, neither the
    // weapons nor the gait flag.
    if (!immediate && HasHandler(DrawWeaponsStep))
    {
        auto p = std::make_unique<CDataArrays>();
        p->SetInt(0, draw ? 1 : 0);
        creature->AddSubAction(DrawWeaponsStep, std::move(p), 1, 1, 0);
        return;
    }
    // Without the draw animation the stance changes at once.
    combat->SetWeaponsDrawn(draw, 0);
    controller.SetStanceFlag(draw);
}

// Decides whether a chase needs a new plan. V3 is where the target stood when the walk was last
// aimed, V0 where it stood at the previous step, so callers have to update V0 after this test and
// not before it.
bool CSSubActionHandler::HasTargetMoved(const CDataArrays& p, const Math::Vector3f& targetPosition, float remaining)
{
    const float moved = Distance2D(p.GetVector(3), targetPosition);
    // The farther the walker still has to go, the more drift it tolerates: with 10 units of path
    // left, a target that moved 4 does not cause a new plan, while with 3 left it can.
    if (moved - remaining <= WalkEpsilon)
        return false;
    // After a large move a small shift since the previous step is ignored, which saves planning
    // again at each step of a target that creeps on.
    const float tolerance = moved > TargetMovedFar ? TargetMovedTolerance : 0.0f;
    return Distance2D(p.GetVector(0), targetPosition) > tolerance;
}

// --- the destination -------------------------------------------------------------------------------

bool CSSubActionHandler::FindApproachPoint(CCCreature* actor, const Math::Vector3f& centre, float radius,
                                           Math::Vector3f& out)
{
    // Searches the circle around the centre for a place to stand, beginning on the walker's side
    // and widening to the left and right. A candidate that is clear for the whole body wins at
    // once; otherwise the first reachable one that passed the looser test is used. A radius of 0
    // or less finds nothing.
    CCArea* area = AreaOfWalker(*actor);
    if (!area || radius <= 0.0f)
        return false;
    PathAgent& agent = actor->GetAgent();
    const Math::Vector3f from = actor->GetPositionValue();
    float start = 0.0f;
    // On the centre itself there is no direction back to the walker, so the sweep starts at a
    // random heading.
    if (Distance2D(from, centre) < WalkEpsilon)
        start = static_cast<float>(NextRandom() % 720 - 360);
    else
        start = Math::HeadingDegrees(WalkFlatDirection(centre, from));
    // The step grows with the body and shrinks with the circle. A body radius of 0.5 on a circle
    // of 2 gives 180 / 2.52 = 71 degrees after truncation; on a circle of 20 it would be 7, which
    // is raised to 10.
    int32_t step = Math::TruncateToInt(actor->GetRadius() * 360.0f / (radius * ApproachStepFactor));
    step = std::min(step, ApproachMaxStep);
    if (step <= ApproachMinStep - 1)
        step = ApproachMinStep;
    // One jitter of -10 to 9 degrees for the whole sweep, so several walkers coming from the same
    // side do not all pick the same angle.
    const int32_t jitter = NextRandom() % ApproachJitterSpan - ApproachJitterLow;

    PathfindingSystem& paths = *PathfindingSystem::GetInstance();
    // Candidates are planned on a separate agent, so the walker's own points survive the trials.
    // It takes over the walker's radius, area and owner id so that the trial plans fit the same
    // body.
    PathAgent probe;
    probe.SetRadius(agent.GetRadius(), agent.GetAreaId());
    probe.SetOwnerId(actor->GetId());
    bool haveFallback = false;
    Math::Vector3f fallback;
    // The tests run from cheap to costly: half the body must fit, then a path must exist, then the
    // whole body must fit clear of creatures. Returns true just for a strict hit; a looser one is
    // remembered in the fallback.
    const auto tryAngle = [&](float heading) {
        const Math::Vector3f d = Math::DirectionFromHeadingDegrees(heading);
        const Math::Vector3f candidate(centre.x + d.x * radius, centre.y + d.y * radius, centre.z);
        if (!paths.CanStand(agent.GetAreaId(), candidate, agent.GetRadius() * LenientStandShare))
            return false;
        probe.Reset();
        // The full planner with its time budget runs only when the quick plan fails. A result
        // other than PlanFound, an unfinished plan included, rejects the candidate.
        if (!paths.QuickPlan(probe, from, candidate) &&
            paths.PlanToEnd(probe, from, candidate, CCArea::PathPlanBudgetSeconds) != PathfindingSystem::PlanFound)
            return false;
        const bool strict = paths.CanStand(agent.GetAreaId(), candidate, agent.GetRadius()) &&
                            area->IsPositionFree(candidate, &agent, true);
        if (strict)
        {
            out = candidate;
            return true;
        }
        // The first looser hit is kept and later ones are ignored, because the sweep widens and
        // later candidates tend to lie farther from the walker's side.
        if (!haveFallback)
        {
            haveFallback = true;
            fallback = candidate;
        }
        return false;
    };
    // With a jitter of 0 and a step of 71 the offsets are 0, 71 and 142; 213 lies past the end.
    // Tried in order are 0, +71, -71, +142 and -142 degrees from the start.
    for (int32_t k = 0; jitter + k * step <= ApproachSweepEnd; ++k)
    {
        const int32_t offset = jitter + k * step;
        if (tryAngle(start + static_cast<float>(offset)))
            return true;
        // Offsets up to 5 are not mirrored: the other side would be nearly the same place, or for
        // a negative offset one the sweep comes to anyway.
        if (offset > ApproachMirrorFrom && tryAngle(start - static_cast<float>(offset)))
            return true;
    }
    if (haveFallback)
    {
        out = fallback;
        return true;
    }
    agent.Resume();
    return false;
}

// Turns the target and its distances into a concrete place in V1 and sets B3 so that the next
// MoveStep plans towards it. On failure the parameters stay as they were.
bool CSSubActionHandler::ChooseDestination(CCCreature* actor, CDataArrays& p, CCArea* area)
{
    if (!actor || !area)
        return false;
    Math::Vector3f chosen;
    // A circle radius in F4 switches to the approach search, which takes its centre from V1. V1 is
    // also where the result goes, so callers must put the target back into V1 before choosing
    // again.
    const float circle = p.GetFloat(4);
    if (circle != 0.0f)
    {
        if (!FindApproachPoint(actor, p.GetVector(1), circle, chosen))
            return false;
    }
    else
    {
        const Math::Vector3f target = p.GetVector(0);
        const Math::Vector3f position = actor->GetPositionValue();
        const float near = p.GetFloat(1);
        const float far = p.GetFloat(0);
        // The wished place lies at the near distance on the walker's side. For a target at (0,0),
        // a walker at (10,0), near 2 and far 5 it is (2,0), searched within 3. A walker standing
        // on the target gets a zero direction and the target itself as the wished place.
        const Math::Vector3f towards = WalkFlatDirection(target, position);
        const Math::Vector3f wanted(target.x + towards.x * near, target.y + towards.y * near, target.z);
        PathAgent* agent = &actor->GetAgent();
        if (area->FindFreePosition(wanted, std::max(far - near, FreeSearchMinimum), agent, false, &chosen, true, true,
                                   0.0f) != 1)
        {
            // A walker already inside the band gains nothing from a directed search, so the choice
            // fails here. Outside it a second search is made along the line between walker and
            // target.
            const float distance = Distance2D(position, target);
            if (distance >= near && distance <= far)
                return false;
            // Too close: look away from the target; too far: towards it.
            const Math::Vector3f direction = distance < near ? towards : towards * -1.0f;
            if (area->FindFreePositionAlongDirection(wanted, direction, std::max(far - near, FreeSearchMinimum), agent,
                                                     false, &chosen) != 1)
                return false;
        }
    }
    p.SetVector(1, chosen);
    p.SetBool(3, 1);
    return true;
}

// --- the movement step -----------------------------------------------------------------------------

int32_t CSSubActionHandler::MoveStep(SubActionNode* node, CCCreature* actor, float tolerance, int32_t flags)
{
    // One frame of a walk: plan, steer, look for creatures in the way, then judge arrival. 0 means
    // keep walking and 1 arrived. Of the failures, -3 is a missing node or area, -4 no way on or a
    // stall, -6 no clear sight of the target, -8 movement held and -9 planner answer 6. A later
    // phase runs just while the result is still 0.
    CCArea* area = actor ? AreaOfWalker(*actor) : nullptr;
    if (!node || !area)
        return -3;
    CDataArrays& p = node->EnsureParameters();
    PathAgent& agent = actor->GetAgent();
    MovementController& controller = actor->GetMovementController();
    const int32_t stepMs = WalkStepMilliseconds(*actor);
    // The wait timer moves before the state is read, so a wait that runs out in this frame can end
    // in this frame.
    agent.AdvanceWait(stepMs);
    if (agent.GetState() == PathAgent::StateWaiting)
    {
        // A waiting walker stands until its timer runs out.
        controller.Stop();
        return 0;
    }
    // Read before the steering part overwrites V2 with the present position; the stall test
    // further down needs the old value to see whether the walker moved.
    const Math::Vector3f lastCheck = p.GetVector(2);
    int32_t result = 0;

    // Planning.
    const bool goAround = agent.GetState() == PathAgent::StateGoAround;
    // A walker told in an earlier step to go around its blocker gets a new plan now.
    if (goAround)
        p.SetBool(3, 1);
    // Planning runs when a new plan is wanted (B3), when the walk has not begun (B0 clear) or when
    // an earlier request is still unfinished (B4).
    if (p.GetBool(3) != 0 || p.GetBool(0) == 0 || p.GetBool(4) != 0)
    {
        std::vector<Math::Vector3f> kept;
        int32_t keptPoint = 0;
        if (p.GetBool(3) != 0)
        {
            // A detour does not clear the stall clock. If it did, a walker that keeps going around
            // the same blocker would never be found stalled.
            if (!goAround)
            {
                p.SetInt(1, 0);
                p.SetBool(8, 1);
            }
            // A walker on its way keeps walking the old points while the new plan is made.
            if (p.GetBool(0) != 0)
            {
                kept = agent.GetPath();
                keptPoint = agent.GetCurrentPoint();
            }
            agent.Reset();
            if (p.GetBool(0) == 0)
                controller.Stop();
            agent.SetStateWithTimer(PathAgent::StateReplanning, ReplanWaitMs);
        }
        else if (p.GetBool(4) != 0)
        {
            // Asking again may change the agent's points, so those being walked are saved here as
            // well.
            kept = agent.GetPath();
            keptPoint = agent.GetCurrentPoint();
        }
        agent.SetOwnerId(actor->GetId());
        // The target is exempted by id, and the blocker test skips this id too. Otherwise a walker
        // would treat the creature it walks to as an obstacle.
        if (p.GetObjectId(0) != InvalidObjectId)
            agent.SetIgnoredId(p.GetObjectId(0));
        const Math::Vector3f from = p.GetVector(4);
        const int32_t planned = area->RequestCreaturePath(actor, p.GetVector(1), (flags & MoveFromV4) ? &from : nullptr);
        p.SetBool(3, 0);
        // Answer 1 is a finished plan. 5 and 8 mean there is no way, so the points are dropped. 6
        // puts the old points back and reports -9, which ApproachToFight may turn into another
        // try. The rest keep B4 set, so the next step asks again.
        switch (planned)
        {
        case 1: p.SetBool(4, 0); break;
        case 5:
        case 8:
            agent.SetPath({});
            controller.Stop();
            result = -4;
            break;
        case 6:
            agent.SetPath(kept);
            agent.SetCurrentPoint(keptPoint);
            agent.ClearSavedRequest();
            result = -9;
            break;
        default:
            // Still being planned: 2, 3 and 7, and 4 (a coarse route that wants refining) alike.
            p.SetBool(4, 1);
            if (!agent.IsFollowing() && !kept.empty())
            {
                agent.SetPath(kept);
                agent.SetCurrentPoint(keptPoint);
            }
            break;
        }
        // The gait is chosen when a path begins or the walker stands, so a new plan in mid-walk
        // does not switch between walking and running. Direct control, which SteerFromInput turns
        // on, is taken back here.
        if (result == 0 && (agent.GetCurrentPoint() <= 1 || !controller.IsInMotion()))
        {
            controller.SetDirectControl(false);
            const bool run = (p.GetBool(1) != 0 || IsWalkerFighting(*actor)) && !controller.IsRunForbidden();
            controller.SetRunning(run);
        }
    }

    Math::Vector3f ahead(0.0f, 0.0f, 0.0f);
    if (result == 0 && (flags & MoveSteer))
    {
        // Marks the walk as begun, even while its plan is pending. The sub-actions test B0 to run
        // their first-step setup once.
        p.SetBool(0, 1);
        // With B2 set, or without a target, the faced id is cleared, so no facing from an earlier
        // step lingers.
        CCObject* faced = p.GetBool(2) == 0 ? FindWalkTarget(p.GetObjectId(0)) : nullptr;
        controller.SetFacingTargetId(faced ? faced->GetId() : InvalidObjectId);
        // The creature's frame step walks the points; the step only sets the controller going.
        if (!controller.IsSuspended() && agent.GetCurrentPoint() < agent.GetPointCount())
            controller.SetInMotion(true);
        p.SetVector(2, actor->GetPositionValue());
        p.SetInt(0, agent.GetCurrentPoint());
        // The way ahead leads to the first point the walker does not already stand on.
        const std::vector<Math::Vector3f>& path = agent.GetPath();
        // When the walker stands on all remaining points, or the path is empty, the way ahead
        // stays at practically zero length and the blocker part is skipped.
        for (size_t next = static_cast<size_t>(std::max(agent.GetCurrentPoint(), 0)); next < path.size(); ++next)
        {
            ahead = path[next] - actor->GetPositionValue();
            if (Math::HorizontalLength(ahead) > WalkEpsilon)
                break;
        }
    }

    // Creatures in the way.
    const float aheadLength = Math::HorizontalLength(ahead);
    // Large walkers take no notice of creatures in their way, and the loop below leaves large
    // creatures out as blockers.
    if (result == 0 && !controller.IsLarge() && aheadLength > WalkEpsilon)
    {
        const Math::Vector3f position = actor->GetPositionValue();
        // The look-ahead stops at the next path point. Beyond it the path may turn, and a creature
        // there need not be in the way.
        const float look = std::min(BlockerLookAhead, aheadLength);
        const Math::Vector3f way(ahead.x / aheadLength * look, ahead.y / aheadLength * look, 0.0f);
        std::vector<CCCreature*> inWay;
        area->GatherCreaturesAhead(*actor, position + way, true, inWay);
        const PartyFollowers* party = WalkingPartyFollowers();
        const bool walkerMember = party && party->IsActiveMember(actor->GetId());
        const ObjectId player = CClientExoApp::GetInstance() ? CClientExoApp::GetInstance()->GetPlayerCreatureId()
                                                             : InvalidObjectId;
        std::vector<CCCreature*> blockers;
        for (CCCreature* other : inWay)
        {
            if (!other || other == actor || other->GetMovementController().IsLarge() ||
                other->GetId() == agent.GetIgnoredId())
                continue;
            const bool otherMember = party && party->IsActiveMember(other->GetId());
            const Math::Vector3f meeting = WalkMeetingPoint(position, way, other->GetPositionValue());
            bool blocks = false;
            // Between party members the player's creature blocks outright and others just when
            // there is no room to pass. Someone outside the party blocks whoever meets them. A
            // member in the way of an outsider blocks when its body is larger or there is no room.
            // With two radii of 0.5, room means the other stands at least 1 unit from the meeting
            // point.
            if (walkerMember && otherMember)
            {
                if (other->GetId() == player)
                {
                    // With B12 set, running into the player's creature is as good as arriving, and
                    // the walk ends with 1.
                    if (p.GetBool(12) != 0)
                    {
                        result = 1;
                        break;
                    }
                    blocks = true;
                }
                else
                    blocks = !other->CanPass(actor->GetRadius(), meeting);
            }
            else if (!otherMember)
                blocks = true;
            else
                blocks = other->GetRadius() > actor->GetRadius() || !other->CanPass(actor->GetRadius(), meeting);
            if (blocks)
                blockers.push_back(other);
        }
        // A decision is made only from the free state. A walker that is replanning keeps its
        // state, so the same blocker does not start a second detour or wait on top of the first.
        if (result == 0 && !blockers.empty() && agent.GetState() == PathAgent::StateFree)
        {
            const CCCreature* first = blockers.front();
            bool around = false;
            bool decided = false;
            if (walkerMember && party && party->IsActiveMember(first->GetId()))
            {
                // Inside the party the order settles who yields, so two members do not both step
                // aside. With the controlled creature at place 0, the walker at 1 and the blocker
                // at 2, the walker goes around as 1 < 2; seen from the other side 2 < 1 fails and
                // that one waits. Equal distances wait, and the controlled creature goes around.
                const int32_t controlled = WalkingPlaceInParty(*party, party->GetControlled());
                const int32_t walkerPlace = WalkingPlaceInParty(*party, actor->GetId()) - controlled;
                const int32_t blockerPlace = WalkingPlaceInParty(*party, first->GetId()) - controlled;
                around = actor->GetId() == party->GetControlled() || std::abs(walkerPlace) < std::abs(blockerPlace);
                decided = true;
            }
            if (!decided)
            {
                // One blocker gives 50, two give 30, three give 10. From four on the chance is
                // negative and the walker waits. The comparison includes equality, so 50 covers
                // the 51 draws from 0 to 50.
                const int32_t chance = GoAroundChance - GoAroundPerBlocker * (static_cast<int32_t>(blockers.size()) - 1);
                around = chance >= NextRandom() % 100;
            }
            // The new state takes effect in the next step: going around leads to a new plan there,
            // waiting to an early return.
            if (around)
                agent.SetState(PathAgent::StateGoAround);
            else
                agent.SetStateWithTimer(PathAgent::StateWaiting, WaitBaseMs + NextRandom() % WaitSpreadMs);
        }
    }

    // Arrival and stalls.
    if (result == 0)
    {
        // Arrival is measured to the chosen place in V1 and not to the target. F2 widens it, so
        // the whole band between near and far can count.
        bool arrived = Distance2D(actor->GetPositionValue(), p.GetVector(1)) <= p.GetFloat(2) + tolerance;
        // Arrival that wants a clear line to a creature target: out of sight, the band narrows by
        // a unit and the walk goes on while it still has room, else it fails.
        CCCreature* watched = p.GetBool(7) != 0 ? CCCreature::Find(p.GetObjectId(0)) : nullptr;
        if (arrived && watched && watched != actor &&
            !actor->CanSee(watched->GetId(), false, actor->GetAreaId(), true, actor->GetPositionValue()))
        {
            // A walker 1.5 units from the creature with a band of 3 goes on with a band of 2, as
            // 1.5 < 2. If it arrives again without sight, the band falls to 1 and the step fails
            // with -6.
            p.SetFloat(2, std::max(p.GetFloat(2) - 1.0f, 0.0f));
            if (Distance2D(actor->GetPositionValue(), watched->GetPositionValue()) < p.GetFloat(2))
                arrived = false;
            else
                result = -6;
        }
        // WalkRoute leaves this flag out and judges arrival itself, so neither the stall clock nor
        // the end-of-points test applies to its walks.
        if (result == 0 && (flags & MoveArrive))
        {
            if (arrived)
                result = 1;
            else if (agent.IsFollowing() && !agent.ReachesGoal() && agent.GetCurrentPoint() >= agent.GetPointCount())
                // The planner gave up short of the goal and the walker stands where its points end:
                // there is no way on, as when the plan found none.
                result = -4;
            else
            {
                const bool moved = (actor->GetPositionValue() - lastCheck).LengthSquared() >= StallDistanceSquared;
                // A walker waiting for its plan is not stalled: a long plan takes many frames.
                const bool planning = p.GetBool(4) != 0 && !agent.IsFollowing();
                if (!moved && p.GetBool(8) != 0 && !planning)
                {
                    // The first motionless step just raises the counter; time is added from the
                    // second one on. Very long steps are left out, so one hitch of the program
                    // does not use up the limit.
                    controller.SetRepeatCounter(controller.GetRepeatCounter() + 1);
                    if (controller.GetRepeatCounter() > 1 && stepMs < StallCountedStepMs)
                        p.SetInt(1, p.GetInt(1) + stepMs);
                    const CombatState* combat = actor->GetCombatState();
                    const bool fighting = combat && combat->state != 0 && actor->IsInCombat();
                    const int32_t limit = fighting ? s_stallLimitMs : 2 * s_stallLimitMs;
                    if (p.GetInt(1) > limit)
                        result = -4;
                }
                else if (moved)
                {
                    // Real movement clears both the stalled time and the counter, so short stops
                    // along the way do not add up.
                    p.SetBool(8, 1);
                    p.SetInt(1, 0);
                    controller.SetRepeatCounter(0);
                }
            }
        }
    }
    if (result != 0)
        StopWalkingCreature(*actor);
    // The hold is tested last and replaces just a running result, so an arrival or a failure in
    // the same step is still reported as such.
    if ((result == 0 || result == 2) && IsMovementHeld(actor))
        result = -8;
    return result;
}

// --- the walking sub-actions -----------------------------------------------------------------------

namespace
{
// F5 is in seconds: 1.5 arms the timer with 1500 ms. At 0 or below no timer is armed here. When
// the timer runs out, the walks that use it fail with -10.
void ArmWalkGiveUp(MovementController& controller, const CDataArrays& p)
{
    if (p.GetFloat(5) > 0.0f)
        controller.ArmGiveUpTimer(static_cast<int32_t>(p.GetFloat(5) * 1000.0f));
}

// A walk to O0 within F0 (and no nearer than `near`) at the front, running as B1 says.
void QueueWalkToObject(CCCreature& creature, const CDataArrays& p, float near)
{
    // The queued walk gets its own parameter set, so what it writes into its slots does not touch
    // those of the step that asked for it.
    auto walk = std::make_unique<CDataArrays>();
    walk->SetObjectId(0, p.GetObjectId(0));
    walk->SetFloat(0, p.GetFloat(0));
    walk->SetFloat(1, near);
    walk->SetBool(1, p.GetBool(1));
    creature.AddSubAction(MoveToObjectStepId, std::move(walk), 1, 1, 0);
}

// One gate for the walking sub-actions: null for a missing actor, one that is not a creature and a
// dead one. As it runs in each step, a creature that dies on the way ends its walk at the next
// one.
CCCreature* LivingWalker(CCObject* actor)
{
    CCCreature* creature = actor ? actor->AsCreature() : nullptr;
    return creature && !creature->IsDead() ? creature : nullptr;
}
}

// First-step setup shared by the walks. Returns 1 when the walker is already in the band, -4 when
// no place can be found and 0 when the walk may begin. The distances are clamped before they are
// used for the arrival test and the choice of a place.
int32_t CSSubActionHandler::StartWalk(SubActionNode* node, CCCreature* creature, CCArea* area, bool arrivalCounts)
{
    CDataArrays& p = node->EnsureParameters();
    p.SetVector(2, creature->GetPositionValue());
    const Math::Vector3f target = WalkPointOnGround(*creature, p.GetVector(0));
    // V0 stays the target while V1 becomes the destination. V1 starts out as the target too,
    // because the search on a circle reads its centre from there.
    p.SetVector(0, target);
    p.SetVector(1, target);
    ClampWalkingBand(p);
    // A walk onto a circle passes false here, since being near the target is not the same as
    // standing on the circle.
    if (arrivalCounts && IsWithinWalkingBand(creature->GetPositionValue(), target, p.GetFloat(1), p.GetFloat(0)))
        return 1;
    // Comes after the arrival test, so a creature that is already there does not draw or put away
    // its weapons for nothing.
    SwitchCombatStance(creature, p.GetInt(2), false);
    if (!ChooseDestination(creature, p, area))
        return -4;
    return 0;
}

// V3 becomes the new reference for HasTargetMoved, and V1 goes back to the target so that a circle
// search does not run around the old destination. A successful choice asks for a new plan.
bool CSSubActionHandler::RetargetWalk(CCCreature* creature, CDataArrays& p, CCArea* area, const Math::Vector3f& where)
{
    p.SetVector(0, where);
    p.SetVector(3, where);
    p.SetVector(1, where);
    return ChooseDestination(creature, p, area);
}

int32_t CSSubActionHandler::MoveToPoint(SubActionNode* node, CCObject* actor)
{
    CCCreature* creature = LivingWalker(actor);
    CCArea* area = creature ? AreaOfWalker(*creature) : nullptr;
    if (!creature)
        return -3;
    CDataArrays& p = node->EnsureParameters();
    // B0 and B4 are both clear only before the walk has begun; later steps go straight to
    // MoveStep.
    if (p.GetBool(0) == 0 && p.GetBool(4) == 0)
    {
        if (!area)
            return -3;
        const int32_t started = StartWalk(node, creature, area, true);
        if (started != 0)
            return started;
    }
    return MoveStep(node, creature, ArrivalTolerance, MoveSteer | MoveArrive | 1);
}

int32_t CSSubActionHandler::MoveToObject(SubActionNode* node, CCObject* actor)
{
    CCCreature* creature = LivingWalker(actor);
    CCArea* area = creature ? AreaOfWalker(*creature) : nullptr;
    if (!creature || !area)
        return -3;
    CDataArrays& p = node->EnsureParameters();
    CCObject* target = FindWalkTarget(p.GetObjectId(0));
    // The target is tested anew in each step. It is lost when it is gone, in another area, or dead
    // without B13 set. A creature may be its own target just with a circle radius, since otherwise
    // there would be nowhere to go.
    if (!target || (IsDeadWalkTarget(target) && p.GetBool(13) == 0) || target->GetAreaId() != creature->GetAreaId() ||
        (target == creature && p.GetFloat(4) == 0.0f))
        return -7;
    MovementController& controller = creature->GetMovementController();
    const Math::Vector3f where = target->GetPositionValue();
    if (p.GetBool(0) == 0 && p.GetBool(4) == 0)
    {
        // Armed once, in the first step. Later steps run the timer down, so the time limit covers
        // the whole walk and not one plan.
        ArmWalkGiveUp(controller, p);
        p.SetVector(0, where);
        p.SetVector(3, where);
        const int32_t started = StartWalk(node, creature, area, p.GetFloat(4) == 0.0f);
        if (started != 0)
            return started;
        return MoveStep(node, creature, ArrivalTolerance, MoveSteer | MoveArrive | 1);
    }
    // B5 pins the walk to the place chosen first, however far the target wanders.
    if (p.GetBool(5) == 0 && HasTargetMoved(p, where, controller.GetRemainingPathLength(creature->GetPositionValue())) &&
        !RetargetWalk(creature, p, area, where))
        return -4;
    // Has to follow the test above, which compares the target's new position with the one from the
    // previous step.
    p.SetVector(0, where);
    if (controller.AdvanceGiveUpTimer(WalkStepMilliseconds(*creature)))
        return -10;
    return MoveStep(node, creature, ArrivalTolerance, MoveSteer | MoveArrive | 1);
}

// Walks up to a target to fight it. A creature target hands out a place for this attacker and
// fails with -5 when it has none, while other objects start from their own position and also end
// the walk once they are within reach.
int32_t CSSubActionHandler::ApproachToFight(SubActionNode* node, CCObject* actor)
{
    CCCreature* creature = LivingWalker(actor);
    CCArea* area = creature ? AreaOfWalker(*creature) : nullptr;
    if (!creature || !area)
        return -3;
    CDataArrays& p = node->EnsureParameters();
    CCObject* target = FindWalkTarget(p.GetObjectId(0));
    if (!target || IsDeadWalkTarget(target))
        return -7;
    const bool creatureTarget = target->AsCreature() != nullptr;
    Math::Vector3f slot = target->GetPositionValue();
    if (creatureTarget && !target->GetApproachPosition(creature->GetId(), slot, true))
        return -5;
    MovementController& controller = creature->GetMovementController();
    const int32_t stepMs = WalkStepMilliseconds(*creature);
    if (p.GetBool(0) == 0 && p.GetBool(4) == 0)
    {
        ArmWalkGiveUp(controller, p);
        p.SetVector(0, slot);
        p.SetVector(3, slot);
        p.SetVector(1, slot);
        p.SetInt(3, ApproachReaskMs);
        if (Distance2D(creature->GetPositionValue(), slot) <= ArrivalTolerance ||
            (!creatureTarget && target->IsWithinReach(creature->GetId(), slot)))
            return 1;
        SwitchCombatStance(creature, p.GetInt(2), false);
        p.SetVector(2, creature->GetPositionValue());
        // The place asked for is the exact goal, so the distances are zeroed; arrival then needs
        // the walker within ArrivalTolerance of V1.
        p.SetFloat(0, 0.0f);
        p.SetFloat(1, 0.0f);
        p.SetFloat(2, 0.0f);
        if (!ChooseDestination(creature, p, area))
            return -4;
    }
    else
    {
        if (creature->CollectEffectFlags() & WalkForbiddenFlag)
            return -8;
        bool reask = false;
        if (!creatureTarget)
        {
            if (target->IsWithinReach(creature->GetId(), p.GetVector(1)))
                return 1;
            // For objects the distance between their place and the destination is looked at when
            // this timer runs out, not in each step. A difference above 0.1 leads to a new
            // destination.
            p.SetInt(3, p.GetInt(3) - stepMs);
            if (p.GetInt(3) <= 0)
            {
                p.SetInt(3, ApproachReaskMs);
                reask = Distance2D(slot, p.GetVector(1)) > ApproachSlotDrift;
            }
        }
        if ((reask || HasTargetMoved(p, slot, controller.GetRemainingPathLength(creature->GetPositionValue()))) &&
            !RetargetWalk(creature, p, area, slot))
            return -4;
        p.SetVector(0, slot);
        const PathAgent& agent = creature->GetAgent();
        // The points already end within 0.003 of the wanted place, so the request for a new plan
        // is withdrawn and the present path is walked on.
        if (creatureTarget && agent.GetPointCount() > 0 && Distance2D(agent.GetPath().back(), slot) <= PathEndsAtSlot)
            p.SetBool(3, 0);
    }
    if (controller.AdvanceGiveUpTimer(stepMs))
        return -10;
    const int32_t result = MoveStep(node, creature, ArrivalTolerance, MoveSteer | MoveArrive | 1);
    const CombatState* combat = creature->GetCombatState();
    // Applies just to an object that the walker's combat state names as its target. In other cases
    // -9 goes back to the caller.
    if (result == -9 && !creatureTarget && combat && combat->targetId == target->GetId())
    {
        // The goal on an object's side would not do: ask for its place again and walk on.
        target->GetApproachPosition(creature->GetId(), slot, true);
        p.SetVector(1, slot);
        ChooseDestination(creature, p, area);
        p.SetInt(3, ApproachReaskMs);
        p.SetBool(3, 0);
        return 0;
    }
    return result;
}

// Moves the creature straight from the player's input, without a planned path. F0 is the heading
// to move in, F1 the heading to face, B1 asks to run and B2 signals new input.
int32_t CSSubActionHandler::SteerFromInput(SubActionNode* node, CCObject* actor)
{
    CCCreature* creature = LivingWalker(actor);
    CCArea* area = creature ? AreaOfWalker(*creature) : nullptr;
    if (!creature || !area || !node->parameters)
        return -3;
    if (IsMovementHeld(creature))
        return -8;
    CDataArrays& p = *node->parameters;
    PathAgent& agent = creature->GetAgent();
    MovementController& controller = creature->GetMovementController();
    const bool first = p.GetBool(0) == 0;
    if (first)
    {
        p.SetBool(0, 1);
        // The path agent is suspended while input drives the creature and resumed when the step
        // ends with 1.
        agent.Suspend();
        SwitchCombatStance(creature, p.GetInt(2), false);
    }
    const PartyFollowers* party = WalkingPartyFollowers();
    const bool controlled = !party || party->GetControlled() == creature->GetId();
    // A move heading below 0 is the input letting go.
    const bool wantsToMove = p.GetFloat(0) >= 0.0f;
    // Input is taken from the controlled creature alone. Once it stands still with no new input,
    // this block is skipped and the step comes to its end below.
    if (controlled && (first || p.GetBool(2) != 0 || controller.IsInMotion()))
    {
        const Math::Vector3f move =
            wantsToMove ? Math::DirectionFromHeadingDegrees(p.GetFloat(0)) : Math::Vector3f(0.0f, 0.0f, 0.0f);
        const Math::Vector3f facing = Math::DirectionFromHeadingDegrees(p.GetFloat(1));
        controller.SetDirectInput(move, facing);
        controller.SetDirectControl(true);
        controller.SetRunning(p.GetBool(1) != 0 && !controller.IsRunForbidden());
        // Distance for this frame: a speed of 4 over 50 ms gives 0.2 units.
        const float step = controller.GetSpeed() * static_cast<float>(WalkStepMilliseconds(*creature)) / 1000.0f;
        const Math::Vector3f position = creature->GetPositionValue();
        if (wantsToMove)
        {
            std::vector<CCCreature*> inWay;
            area->GatherCreaturesAhead(*creature, position + move * std::min(BlockerLookAhead, std::max(step, WalkEpsilon)),
                                       true, inWay);
            const Math::Vector3f next(position.x + move.x * step, position.y + move.y * step, position.z);
            // A blocked way leaves the creature where it is but still in motion, so the step stays
            // alive and tries again in the next frame. Stopping here would end the steering at the
            // first touch of a wall.
            if (inWay.empty() && agent.CanStandAt(next))
                creature->SetPosition(WalkPointOnGround(*creature, next), false);
            controller.SetInMotion(true);
        }
        else
            controller.Stop();
        // Something to face right ahead takes the facing.
        std::vector<ObjectId> near;
        // The sphere lies 0.1 ahead with a radius of 0.1, so it reaches from the creature's own
        // position to 0.2 in front of it. The creature itself can be in the list and is skipped.
        area->ListObjectsInSphere(position + facing * FacingAheadRange, FacingAheadRange, near);
        ObjectId faced = InvalidObjectId;
        for (const ObjectId id : near)
            if (id != creature->GetId())
            {
                faced = id;
                break;
            }
        controller.SetFacingTargetId(faced);
        creature->SetOrientation(facing);
    }
    // The new-input mark is used up here; whoever feeds the step has to set it again.
    p.SetBool(2, 0);
    p.SetVector(0, creature->GetPositionValue());
    if (controller.IsInMotion())
        return 0;
    agent.Resume();
    controller.SetFacingTargetId(InvalidObjectId);
    return 1;
}

int32_t CSSubActionHandler::WalkRoute(SubActionNode* node, CCObject* actor)
{
    CCCreature* creature = LivingWalker(actor);
    CCArea* area = creature ? AreaOfWalker(*creature) : nullptr;
    if (!creature || !area)
        return -3;
    CDataArrays& p = node->EnsureParameters();
    const int32_t count = p.GetInt(4);
    constexpr int32_t FirstRoutePoint = 5;
    if (count <= 0)
        return 1;
    // Runs once for the route. The points are put on the ground and moved to free places, and the
    // results replace the ones in the parameters. A point without a free place nearby stays where
    // it was.
    if (p.GetBool(14) == 0)
    {
        p.SetVector(2, creature->GetPositionValue());
        p.SetBool(3, 1);
        p.SetBool(4, 1);
        p.SetBool(14, 1);
        ClampWalkingBand(p);
        for (int32_t i = 0; i < count; ++i)
        {
            Math::Vector3f free;
            const Math::Vector3f point = WalkPointOnGround(*creature, p.GetVector(static_cast<uint32_t>(FirstRoutePoint + i)));
            if (area->FindFreePosition(point, std::max(p.GetFloat(0) - p.GetFloat(1), FreeSearchMinimum),
                                       &creature->GetAgent(), false, &free, true, false, 0.0f) == 1)
                p.SetVector(static_cast<uint32_t>(FirstRoutePoint + i), free);
        }
        p.SetInt(5, 0);
        p.SetVector(1, p.GetVector(FirstRoutePoint));
    }
    // The index is held in range because the count is read from the parameters again in each step.
    const int32_t index = std::clamp(p.GetInt(5), 0, count - 1);
    const Math::Vector3f point = p.GetVector(static_cast<uint32_t>(FirstRoutePoint + index));
    p.SetVector(1, point);
    const int32_t stepped = MoveStep(node, creature, ArrivalTolerance, MoveSteer | 1);
    const bool more = index + 1 < count || p.GetBool(15) != 0;
    // On a route of three points without a loop, points 0 and 1 count as reached from 1.5 units
    // away, unless F2 is larger, and point 2 within F2. With B15 set no point is the last one.
    const float band = std::max(p.GetFloat(2), more ? RouteArrivalBand : 0.0f);
    if (stepped < 0)
        return stepped;
    // A 1 from MoveStep counts as reaching the point, whatever the distance.
    if (stepped == 0 && Distance2D(creature->GetPositionValue(), point) > band + ArrivalTolerance)
        return 0;
    // The event carries the zero-based index of the point just reached and the number of points.
    auto* event = new CScriptEvent();
    event->SetEventType(RoutePointReachedEvent);
    event->SetInt(0, index);
    event->SetInt(1, count);
    creature->SignalEvent(event);
    int32_t next = index + 1;
    if (next >= count)
    {
        if (p.GetBool(15) == 0)
        {
            StopWalkingCreature(*creature);
            return 1;
        }
        next = 0;
    }
    p.SetInt(5, next);
    // The next leg is planned now, from where the creature stands, so that it walks on.
    p.SetVector(1, p.GetVector(static_cast<uint32_t>(FirstRoutePoint + next)));
    // B0 is still set, so MoveStep keeps the old points while the new leg is planned and the
    // creature does not stop at each route point.
    p.SetBool(3, 1);
    return 0;
}

// Queues one round of following and stays in the queue itself. Both steps go to the front and the
// wait is added last, so the order is the wait, the generic follow and then this step again.
int32_t CSSubActionHandler::FollowObject(SubActionNode* node, CCObject* actor)
{
    if (!actor)
        return -1;
    CDataArrays& p = node->EnsureParameters();
    auto generic = std::make_unique<CDataArrays>();
    generic->SetObjectId(0, p.GetObjectId(0));
    generic->SetFloat(0, p.GetFloat(0));
    generic->SetInt(0, p.GetInt(0));
    actor->AddSubAction(FollowGenericStep, std::move(generic), 1, 1, 0);
    auto wait = std::make_unique<CDataArrays>();
    wait->SetInt(0, p.GetInt(1));
    actor->AddSubAction(FollowWaitStep, std::move(wait), 1, 1, 0);
    // The walk behind this step runs only once the follow ends: one queued walk is enough, however
    // often this step repeats.
    const CommandActionState* state = actor->GetActionState();
    bool trailing = false;
    bool behind = false;
    // Walks ahead of this step belong to something else, so the search starts counting once it has
    // passed this node.
    for (int32_t i = 0; state && i < state->SubActionCount(); ++i)
    {
        const SubActionNode* other = state->SubActionAt(i);
        if (other == node)
            behind = true;
        else if (behind && other->id == MoveToObjectStepId)
            trailing = true;
    }
    if (!trailing)
    {
        // Goes behind this step, not in front of it. No distances are set, so it leads up to the
        // target, at a run.
        auto walk = std::make_unique<CDataArrays>();
        walk->SetObjectId(0, p.GetObjectId(0));
        walk->SetBool(1, 1);
        actor->AddSubAction(MoveToObjectStepId, std::move(walk), 0, 1, 0);
    }
    return 0;
}

// Places the creature beside the target in one step. The kind of target decides the wished point
// and the facing; the nearest fitting free place is then searched in the target's area, which may
// differ from the creature's own.
int32_t CSSubActionHandler::JumpToObject(SubActionNode* node, CCObject* actor)
{
    CCCreature* creature = LivingWalker(actor);
    CDataArrays& p = node->EnsureParameters();
    CCObject* target = FindWalkTarget(p.GetObjectId(0));
    if (!creature || !target || target == creature)
        return -3;
    Math::Vector3f point = target->GetPositionValue();
    Math::Vector3f facing(0.0f, 1.0f, 0.0f);
    const CClientExoApp* app = CClientExoApp::GetInstance();
    const ObjectId player = app ? app->GetPlayerCreatureId() : InvalidObjectId;
    CCCreature* targetCreature = target->AsCreature();
    const PartyFollowers* party = WalkingPartyFollowers();
    // A party member that jumps to the player's creature takes its place in the formation and
    // looks towards the player.
    if (targetCreature && target->GetId() == player && party && party->IsActiveMember(creature->GetId()))
    {
        creature->GetFormationPoint(*targetCreature, point);
        facing = WalkFlatDirection(point, target->GetPositionValue());
    }
    else if (targetCreature)
    {
        // Next to another creature the side is random. The distance is the sum of both radii, so
        // 0.5 and 0.4 give 0.9 and the bodies just touch; the jumper faces the target.
        const float bearing = static_cast<float>(NextRandom() % 360);
        const Math::Vector3f d = Math::DirectionFromHeadingDegrees(bearing);
        const float distance = creature->GetRadius() + target->GetRadius();
        point = Math::Vector3f(point.x + d.x * distance, point.y + d.y * distance, point.z);
        facing = d * -1.0f;
    }
    else if (target->GetObjectType() == GameObjectType::Waypoint)
    {
        // A waypoint is stood on directly and lends its own facing.
        const Math::Vector4f& f = target->GetFacing();
        facing = Math::Vector3f(f.x, f.y, 0.0f);
    }
    else
    {
        // Before another kind of object the creature stands one body radius in front and looks
        // back at it.
        const Math::Vector4f& f = target->GetFacing();
        const Math::Vector3f front(f.x, f.y, 0.0f);
        point = point + front * creature->GetRadius();
        facing = front * -1.0f;
    }
    CCArea* area = AreaOfWalker(*target);
    Math::Vector3f free;
    if (!area || area->FindFreePosition(point, JumpSearchToObject, &creature->GetAgent(), false, &free, true, true, 0.0f) != 1)
        return -1;
    // The old path belongs to the place being left. Without the reset the creature could walk back
    // along it after the jump.
    creature->GetAgent().Reset();
    if (creature->GetAreaId() == target->GetAreaId())
        creature->SetPosition(free, true);
    else if (creature->GetId() == player)
    {
        // The player's creature cannot simply appear in another area: the world around it has to
        // follow, so the jump becomes an area transition that lands on the free point.
        CCModule* module = app ? app->GetModule() : nullptr;
        CCModule::EntryPoint entry;
        entry.area = area->GetResourceName();
        entry.position = free;
        // The entry point needs a usable facing, so a zero one is replaced by (0,1). The function
        // returns after the request because the entry carries the facing and the orientation below
        // is not needed.
        entry.facing = Math::HorizontalLength(facing) > WalkEpsilon ? facing : Math::Vector3f(0.0f, 1.0f, 0.0f);
        if (!module || !module->RequestAreaListSwap(entry))
        {
            QM_LOG(Warning, u"Walking: the player's creature cannot jump into area \"%ls\"; the module does not list it",
                   entry.area.c_str());
            return -1;
        }
        return 1;
    }
    else
        creature->AddToArea(area, free, false);
    if (Math::HorizontalLength(facing) > WalkEpsilon)
        creature->SetOrientation(facing);
    return 1;
}

// O0 names the area, V0 the point, V1 the facing, and B0 is passed on to the search for a free
// place. The creature moves only after a free place is found, so a failed jump leaves it where it
// was.
int32_t CSSubActionHandler::JumpToLocation(SubActionNode* node, CCObject* actor)
{
    CCCreature* creature = LivingWalker(actor);
    CDataArrays& p = node->EnsureParameters();
    CGameObject* found = nullptr;
    CCArea* area = ObjectRegistry::IsAvailable() && ObjectRegistry::Lookup(p.GetObjectId(0), found) == 0 && found
                       ? found->AsArea()
                       : nullptr;
    if (!creature || !area)
        return -1;
    creature->GetAgent().SetOwnerId(creature->GetId());
    Math::Vector3f point = p.GetVector(0);
    const CClientExoApp* app = CClientExoApp::GetInstance();
    CCCreature* player = app ? CCCreature::Find(app->GetPlayerCreatureId()) : nullptr;
    const PartyFollowers* party = WalkingPartyFollowers();
    // Party members sent to the very spot where the player's creature stands, within 0.1, spread
    // out into their formation places instead of crowding onto one point.
    if (player && player != creature && party && party->IsActiveMember(creature->GetId()) &&
        Distance2D(point, player->GetPositionValue()) <= PartyNearPlayer)
        creature->GetFormationPoint(*player, point);
    Math::Vector3f free;
    if (area->FindFreePosition(point, JumpSearchToLocation, &creature->GetAgent(), p.GetBool(0) != 0, &free, true, true,
                               0.0f) != 1)
        return -1;
    creature->GetAgent().Reset();
    if (creature->GetAreaId() == area->GetId())
        creature->SetPosition(free, true);
    else
        creature->AddToArea(area, free, false);
    const Math::Vector3f facing = p.GetVector(1);
    // The facing is flattened and brought to unit length. A zero V1 keeps the orientation the
    // creature has.
    if (Math::HorizontalLength(facing) > WalkEpsilon)
        creature->SetOrientation(Math::Vector3f::Normalize(Math::Vector3f(facing.x, facing.y, 0.0f)));
    return 1;
}

// Ends with 1 once the target is within F0. Otherwise it puts a walk in front of itself and
// returns 0, so the distance is tested again after the walk. A target in another area is a
// failure, since the queued walk could not reach it.
int32_t CSSubActionHandler::KeepWithin(SubActionNode* node, CCObject* actor)
{
    CCCreature* creature = LivingWalker(actor);
    CDataArrays& p = node->EnsureParameters();
    CCObject* target = FindWalkTarget(p.GetObjectId(0));
    if (!creature || !target)
        return -7;
    if (target->GetAreaId() != creature->GetAreaId())
        return -1;
    if (Distance2D(creature->GetPositionValue(), target->GetPositionValue()) <= p.GetFloat(0) + ArrivalTolerance)
        return 1;
    QueueWalkToObject(*creature, p, 0.0f);
    return 0;
}

// Works like KeepWithin but with a lower limit as well: the near distance goes into the walk, so a
// creature that stands too close is sent away from the target.
int32_t CSSubActionHandler::KeepBetween(SubActionNode* node, CCObject* actor)
{
    CCCreature* creature = LivingWalker(actor);
    CDataArrays& p = node->EnsureParameters();
    CCObject* target = FindWalkTarget(p.GetObjectId(0));
    if (!creature || !target)
        return -7;
    if (IsWithinWalkingBand(creature->GetPositionValue(), target->GetPositionValue(), p.GetFloat(1), p.GetFloat(0)))
        return 1;
    QueueWalkToObject(*creature, p, p.GetFloat(1));
    return 0;
}

// Repeats until the creature stands on the point. The wait is queued after the walk and so lands
// in front of it: 300 ms of waiting, then the walk, then this test again.
int32_t CSSubActionHandler::GoToPoint(SubActionNode* node, CCObject* actor)
{
    CCCreature* creature = LivingWalker(actor);
    if (!creature)
        return -3;
    const Math::Vector3f point = node->EnsureParameters().GetVector(0);
    if (Distance2D(creature->GetPositionValue(), point) <= ArrivalTolerance)
        return 1;
    auto walk = std::make_unique<CDataArrays>();
    walk->SetVector(0, point);
    creature->AddSubAction(MoveToPointStepId, std::move(walk), 1, 1, 0);
    auto wait = std::make_unique<CDataArrays>();
    wait->SetInt(0, GoToPointWaitMs);
    creature->AddSubAction(FollowWaitStep, std::move(wait), 1, 1, 0);
    return 0;
}
