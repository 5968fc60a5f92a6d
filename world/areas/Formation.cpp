/*
 * Turns a follower's slot number into a world position near the leader and keeps party followers
 * there by issuing move or jump commands. The per-frame step numbers the members in formation
 * order, asks whether each is out of place, gets its follow point and then redirects a running
 * walk, queues a new one or jumps the member. Point finding takes the offset from a table, rotates
 * it by the leader's heading, then tests it against the area and falls back to a free-position
 * search. Nothing is stored here: the order, options, slot distances and follower records come
 * from the party, and the commands live on the creatures.
 */
#include "world/areas/Formation.h"

#include "base/math/GroundDistance.h"
#include "client/CClientExoApp.h"
#include "client/IGameModeController.h"
#include "script/data/CDataArrays.h"
#include "world/actions/CommandNode.h"
#include "world/actions/CommandQueue.h"
#include "world/actions/SubActionNode.h"
#include "world/areas/CCArea.h"
#include "world/areas/CCParty.h"
#include "world/areas/PathAgent.h"
#include "world/areas/PathfindingSystem.h"
#include "world/core/ObjectRegistry.h"
#include "world/objects/CCCreature.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
using FormationSlotTable = std::array<std::array<float, 2>, FormationSlotCount>;

// Entries pair up as left and right: 0 with 1, then 3 with 4, 5 with 6, 7 with 8 and 9 with 10
// differ only in the sign of x, and slot 2 has x = 0. FormationMirrorSlot relies on that pairing,
// so all five tables must keep it. This table also supplies the slot distances, whichever table
// places the followers.
constexpr FormationSlotTable DefaultFormation = {{{-1.5f, -1.0f}, {1.5f, -1.0f}, {0.0f, -2.5f}, {-1.5f, -4.0f}, {1.5f, -4.0f},
                                         {-3.0f, -2.0f}, {3.0f, -2.0f}, {-1.0f, -3.0f}, {1.0f, -3.0f}, {-3.5f, -1.0f},
                                         {3.5f, -1.0f}}};
constexpr FormationSlotTable CloseFormation = {{{-1.0f, -0.5f}, {1.0f, -0.5f}, {0.0f, -1.0f}, {-2.0f, -1.0f}, {2.0f, -1.0f},
                                       {-3.0f, -1.0f}, {3.0f, -1.0f}, {-1.0f, -2.0f}, {1.0f, -2.0f}, {-3.0f, -2.0f},
                                       {3.0f, -2.0f}}};
// Tables 1 to 3 step from the default table to the close one in quarters, rounded to two decimals:
// slot 2 has y = -2.5, -2.13, -1.75, -1.38, -1.0. They are written out, so a change to either end
// does not carry over to them.
constexpr FormationSlotTable Formation1 = {{{-1.38f, -0.88f}, {1.38f, -0.88f}, {0.0f, -2.13f}, {-1.63f, -3.25f},
                                   {1.63f, -3.25f}, {-3.0f, -1.75f}, {3.0f, -1.75f}, {-1.0f, -2.75f}, {1.0f, -2.75f},
                                   {-3.38f, -1.25f}, {3.38f, -1.25f}}};
constexpr FormationSlotTable Formation2 = {{{-1.25f, -0.75f}, {1.25f, -0.75f}, {0.0f, -1.75f}, {-1.75f, -2.5f}, {1.75f, -2.5f},
                                   {-3.0f, -1.5f}, {3.0f, -1.5f}, {-1.0f, -2.5f}, {1.0f, -2.5f}, {-3.25f, -1.5f},
                                   {3.25f, -1.5f}}};
constexpr FormationSlotTable Formation3 = {{{-1.13f, -0.63f}, {1.13f, -0.63f}, {0.0f, -1.38f}, {-1.88f, -1.75f},
                                   {1.88f, -1.75f}, {-3.0f, -1.25f}, {3.0f, -1.25f}, {-1.0f, -2.25f}, {1.0f, -2.25f},
                                   {-3.13f, -1.75f}, {3.13f, -1.75f}}};
// Reached in two ways: as the party's own selector, or forced by a request for the close
// formation.
constexpr int32_t FormationCloseSelector = 4;

const FormationSlotTable& FormationTableFor(int32_t table)
{
    switch (table)
    {
    case 1: return Formation1;
    case 2: return Formation2;
    case 3: return Formation3;
    case FormationCloseSelector: return CloseFormation;
    default: return DefaultFormation;
    }
}

// Guards every table lookup: the slot is cast to size_t for indexing, so a negative one would
// otherwise become a huge index.
bool IsFormationTableSlot(int32_t slot)
{
    return slot >= 0 && slot < FormationSlotCount;
}

// Free-point searches of the formation around the leader and back towards it.
constexpr float FormationFarSearchRadius = 4.0f;
constexpr float FormationCloseSearchRadius = 5.0f;
constexpr float FormationBackTowardsLeader = 2.0f;
constexpr float FormationCatchUpStart = 2.0f;
constexpr float FormationCatchUpSpan = 2.5f;
// A wanted direction whose horizontal length is below this does not count as a heading, and the
// leader's facing is used instead.
constexpr float FormationFacingFallback = 0.99f;
constexpr float FormationFollowTolerance = 0.000001f;
constexpr float FormationOutOfReach = 1.0f;
constexpr uint8_t FormationMoveCommand = 20;
constexpr uint8_t FormationDeathblowCommand = 38;
constexpr uint8_t FormationAnimationCommand = 14;
constexpr int32_t FormationMoveStep = 14;
constexpr int32_t FormationStatePlaying = 1;
constexpr int32_t FormationStateReturning = 7;
constexpr int32_t FormationExploreMode = 0;
constexpr int32_t FormationCombatMode = 1;

// Drops the height and scales the rest to length 1, so (3, 4, 5) gives (0.6, 0.8, 0). A vector
// with almost no horizontal part gives +y, which avoids a division by zero and still leaves
// callers a usable direction.
Math::Vector3f FormationFlatUnit(const Math::Vector3f& v)
{
    const float length = Math::HorizontalLength(v);
    return length < 1e-6f ? Math::Vector3f(0.0f, 1.0f, 0.0f) : Math::Vector3f(v.x / length, v.y / length, 0.0f);
}

Math::Vector3f FormationFacingOf(const CCObject& object)
{
    const Math::Vector4f& facing = object.GetFacing();
    return Math::Vector3f(facing.x, facing.y, 0.0f);
}

// Writes the leader's position to out before searching, so out holds a value on every return.
// Without an area that position counts as success; with an area but no follower the result is
// false, since the search needs the follower's agent.
bool FormationFreePointAroundLeader(CCArea* area, const Math::Vector3f& leaderPosition, float maxRadius, CCCreature* follower,
                           float startRadius, Math::Vector3f& out)
{
    out = leaderPosition;
    if (!area || !follower)
        return area == nullptr;
    return area->FindFreePosition(leaderPosition, maxRadius, &follower->GetAgent(), true, &out, true, true, startRadius) ==
           1;
}

// The walking step that carries a running move command's destination; null once it has ended
// (the command then only turns or waits).
SubActionNode* FormationMoveStepOf(CCCreature& creature)
{
    CommandActionState* state = creature.GetActionState();
    return state ? state->FindSubAction(FormationMoveStep) : nullptr;
}

// Null when the registry is not available, the lookup fails or the id names something other than
// an area; the point functions then work without testing the ground.
CCArea* FormationAreaOf(const CCObject& object)
{
    CGameObject* found = nullptr;
    return ObjectRegistry::IsAvailable() && ObjectRegistry::Lookup(object.GetAreaId(), found) == 0 && found
               ? found->AsArea()
               : nullptr;
}

FormationOptions FormationOptionsOf(const CCParty& party)
{
    return FormationOptions{party.GetFormationSelector(), party.GetFormationMirror()};
}
}

std::array<float, 2> FormationSlotOffset(int32_t table, int32_t slot)
{
    if (!IsFormationTableSlot(slot))
        return {0.0f, 0.0f};
    return FormationTableFor(table)[static_cast<size_t>(slot)];
}

// Odd slots from 3 up swap with the next even one: 3 gives 4 and 4 gives 3, and 10 gives 9, so a
// slot from 0 to 10 stays in range. Applying it twice returns the original slot.
int32_t FormationMirrorSlot(int32_t slot)
{
    if (slot == 0 || slot == 1)
        return 1 - slot;
    if (slot <= 2)
        return slot;
    return slot % 2 == 1 ? slot + 1 : slot - 1;
}

bool ComputeFormationPosition(ObjectId followerId, const Math::Vector3f& leaderPosition,
                              const Math::Vector3f& leaderFacing, int32_t slot, CCCreature* follower, CCArea* area,
                              Math::Vector3f& out, bool close, const FormationOptions& options)
{
    // Slots past the tables stand anywhere free near the leader.
    if (!IsFormationTableSlot(slot))
        return FormationFreePointAroundLeader(area, leaderPosition, FormationFarSearchRadius, follower, 0.0f, out);
    // Mirror set means the slot is used as it is; mirror off is the case that swaps sides.
    const int32_t place = options.mirror ? slot : FormationMirrorSlot(slot);
    const std::array<float, 2> offset = FormationSlotOffset(close ? FormationCloseSelector : options.selector, place);
    const Math::Vector3f forward = FormationFlatUnit(leaderFacing);
    // The heading turned a quarter clockwise seen from above, so positive x offsets fall to the
    // leader's right. With the leader at (10, 20) heading (1, 0), right is (0, -1); slot 0 with
    // mirror off becomes place 1, whose default offset (1.5, -1) gives (9, 18.5).
    const Math::Vector3f right(forward.y, -forward.x, 0.0f);
    out = Math::Vector3f(leaderPosition.x + right.x * offset[0] + forward.x * offset[1],
                         leaderPosition.y + right.y * offset[0] + forward.y * offset[1], leaderPosition.z);
    // A null follower also gets the plain table point back, because there is no agent to test it
    // with.
    if (!area || !follower)
        return true;

    PathAgent& agent = follower->GetAgent();
    bool usable = true;
    if (!agent.CanStandAt(out))
    {
        // Starts as the table point, so out keeps a sensible value if the search writes nothing.
        Math::Vector3f found = out;
        usable = area->FindFreePositionAlongDirection(out, FormationFlatUnit(leaderPosition - out), FormationBackTowardsLeader, &agent,
                                                      false, &found) == 1;
        out = found;
    }
    // Only the ordinary formation returns the result of the standing test; the close one goes on
    // and lets the walk to the leader decide.
    if (!close)
        return usable;

    // The close formation must be walkable to the leader: a planner of the follower's shape tries
    // the way from the place, so that the follower's own path stays as it is.
    PathAgent probe;
    probe.SetRadius(agent.GetRadius(), agent.GetAreaId());
    probe.SetOwnerId(followerId);
    CCCreature* leader = nullptr;
    // Only the leader's position is passed in, so the leader is identified as the first other
    // creature standing at exactly that position. With no match the probe ignores nobody and the
    // leader's radius counts as 0 below.
    for (const ObjectId id : area->GetObjectIds())
    {
        CCCreature* creature = CCCreature::Find(id);
        if (creature && creature != follower && creature->GetPositionValue() == leaderPosition)
        {
            leader = creature;
            break;
        }
    }
    probe.SetIgnoredId(leader ? leader->GetId() : InvalidObjectId);
    PathfindingSystem& paths = *PathfindingSystem::GetInstance();
    // The quick plan is tried first; the search with a time budget runs only when it fails.
    if (paths.QuickPlan(probe, out, leaderPosition) ||
        paths.PlanToEnd(probe, out, leaderPosition, CCArea::PathPlanBudgetSeconds) == PathfindingSystem::PlanFound)
        return true;
    const float startRadius = follower->GetRadius() + (leader ? leader->GetRadius() : 0.0f);
    return FormationFreePointAroundLeader(area, leaderPosition, FormationCloseSearchRadius, follower, startRadius, out);
}

// Uses the default table whatever the party's selector is. Slot 3 at (-1.5, -4) gives the square
// root of 18.25, about 4.27.
float FormationSlotDistance(int32_t slot)
{
    if (!IsFormationTableSlot(slot))
        return FormationFarSlotDistance;
    const std::array<float, 2>& offset = DefaultFormation[static_cast<size_t>(slot)];
    return std::sqrt(offset[0] * offset[0] + offset[1] * offset[1]);
}

void FormationFillSlotDistances(std::array<float, FormationSlotCount>& out)
{
    for (int32_t slot = 0; slot < FormationSlotCount; ++slot)
        out[static_cast<size_t>(slot)] = FormationSlotDistance(slot);
}

// The value grows from 0 at 2 units: 4.5 units give 1 and 7 units give 2. The distance includes
// height, unlike the other range tests here. An early return leaves the controller's present value
// alone, and without a game mode controller the on-screen test is skipped.
void FormationUpdateCatchUp(CCCreature& leader, CCCreature& follower)
{
    const CombatState* combat = follower.GetCombatState();
    if (combat && combat->state != 0)
        return;
    const Math::Vector3f d = leader.GetPositionValue() - follower.GetPositionValue();
    const float distance = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    if (distance <= FormationCatchUpStart)
        return;
    const CClientExoApp* app = CClientExoApp::GetInstance();
    const IGameModeController* modes = app ? app->GetGameModeController() : nullptr;
    if (modes && modes->IsOnScreen(follower.GetPositionValue()))
        return;
    follower.GetMovementController().SetCatchUp((distance - FormationCatchUpStart) / FormationCatchUpSpan);
}

bool FormationGetFollowPoint(CCCreature& follower, CCCreature& leader, int32_t slot, bool close,
                             const FormationOptions& options, Math::Vector3f& out)
{
    const Math::Vector3f leaderPosition = leader.GetPositionValue();
    CCArea* area = FormationAreaOf(leader);
    if (!IsFormationTableSlot(slot))
        return FormationFreePointAroundLeader(area, leaderPosition, FormationFarSearchRadius, &follower, 0.0f, out);
    // The direction the leader wants to go comes first, so the formation turns with its intent
    // before its body has finished turning.
    Math::Vector3f facing = leader.GetMovementController().GetWantedDirection();
    if (Math::HorizontalLength(facing) < FormationFacingFallback)
        facing = FormationFacingOf(leader);
    return ComputeFormationPosition(follower.GetId(), leaderPosition, facing, slot, &follower, area, out, close, options);
}

// Areas are compared first because positions in different areas cannot be measured against each
// other. Exactly 30 units still counts as near.
bool FormationIsNearby(CCCreature& leader, CCCreature& other)
{
    return leader.GetAreaId() == other.GetAreaId() &&
           Distance2D(leader.GetPositionValue(), other.GetPositionValue()) <= FormationNearbyRange;
}

bool FormationIsOutOfPlace(const std::array<float, FormationSlotCount>& distances, CCCreature& follower,
                           CCCreature& leader, int32_t slot)
{
    Math::Vector3f reference = leader.GetPositionValue();
    const PathAgent& leaderAgent = leader.GetAgent();
    const bool leaderMoving = leader.GetMovementController().IsInMotion();
    // While the leader follows a path, the follower is measured against the path point the leader
    // is heading for, not where it stands. The index check must precede the lookup, as the current
    // point may lie past the end of the path.
    if (leaderMoving && leaderAgent.IsFollowing() && leaderAgent.GetPointCount() > 1 &&
        leaderAgent.GetCurrentPoint() < leaderAgent.GetPointCount())
        reference = leaderAgent.GetPath()[static_cast<size_t>(leaderAgent.GetCurrentPoint())];
    const float slotDistance = IsFormationTableSlot(slot) ? distances[static_cast<size_t>(slot)] : FormationFarSlotDistance;
    // For slot 0 (distance about 1.8) and a follower of radius 0.5, this allows about 4.3 units
    // while the leader moves and 6.3 while it stands.
    const float allowed =
        follower.GetRadius() + slotDistance + FormationFollowMargin + (leaderMoving ? 0.0f : FormationStandingMargin);
    if (Distance2D(follower.GetPositionValue(), reference) < allowed)
        return false;
    if (leader.GetCurrentCommandType() == FormationDeathblowCommand || leader.GetAreaId() != follower.GetAreaId() ||
        follower.IsDead())
        return false;
    if (const CCParty* party = CClientExoApp::GetInstance() ? CClientExoApp::GetInstance()->GetPlayerParty() : nullptr)
    {
        // A follower without a record is not held back here; one with a record must be in one of
        // the two accepted states.
        const PartyFollowers::PartyFollowerRecord* status = const_cast<CCParty*>(party)->GetFollowers().FindStatus(follower.GetId());
        if (status && status->state != FormationStatePlaying && status->state != FormationStateReturning)
            return false;
    }
    const CombatState* combat = follower.GetCombatState();
    if (combat && (combat->state != 0 || combat->targetId != InvalidObjectId))
        return false;

    bool moves = false;
    const CommandNode* current = follower.GetCurrentCommand();
    // With nothing running, the front of the queue decides; with neither, the type is taken as 0
    // and the follower is free to move.
    const CommandNode* command = current ? current : follower.GetCommandQueue().Front();
    switch (command ? command->GetCommandType() : 0)
    {
    case FormationMoveCommand:
    {
        const SubActionNode* step = current ? FormationMoveStepOf(follower) : nullptr;
        const CDataArrays* p = step ? step->parameters.get() : command->GetParameters();
        // A move with bool 6 set is left alone, while one without parameters may be redirected.
        // FormationUpdateFollowers clears bool 6 on the steps it redirects, so they can be
        // redirected again in later frames.
        moves = !(p && p->GetBool(6) != 0);
        break;
    }
    case 0:
    case FormationAnimationCommand: moves = true; break;
    default: moves = false; break;
    }
    // A follower busy with another command is still fetched once it is more than 30 units from the
    // leader. The areas are already known to match, so only the distance matters here.
    if (!moves && !follower.IsDead())
        moves = !FormationIsNearby(leader, follower);
    return moves;
}

void FormationUpdateFollowers(CCParty& party)
{
    const CClientExoApp* app = CClientExoApp::GetInstance();
    CCCreature* leader = app ? CCCreature::Find(app->GetPlayerCreatureId()) : nullptr;
    if (!leader || leader->IsDead())
        return;
    const int32_t mode = app->GetGameMode();
    if (mode != FormationExploreMode && mode != FormationCombatMode)
        return;
    PartyFollowers& followers = party.GetFollowers();
    if (party.IsHoldingPosition())
        return;
    // A copy, so a change to the party's order while commands are being issued cannot upset the
    // loop.
    std::vector<ObjectId> order = party.GetFormationOrder();
    const FormationOptions options = FormationOptionsOf(party);
    int32_t slot = -1;
    for (const ObjectId id : order)
    {
        if (id == leader->GetId())
            continue;
        // Counted before the checks below, so a member that is missing or told not to follow keeps
        // its slot and the others do not shift. With the leader first, then a missing member, the
        // third takes slot 1.
        ++slot;
        CCCreature* member = CCCreature::Find(id);
        if (!member)
            continue;
        const PartyFollowers::PartyFollowerRecord* status = followers.FindStatus(id);
        if (status && !status->followLeader)
            continue;
        if (slot >= FormationSlotCount || !FormationIsOutOfPlace(party.GetSlotDistances(), *member, *leader, slot))
            continue;
        Math::Vector3f point;
        FormationGetFollowPoint(*member, *leader, slot, false, options, point);
        // Being out of place is judged by distance from the leader; this second test spares a
        // member already within 1 unit of its actual point a pointless order.
        if (Distance2D(point, member->GetPositionValue()) <= FormationOutOfReach)
            continue;
        if (FormationIsNearby(*leader, *member))
        {
            FormationUpdateCatchUp(*leader, *member);
            // A walk in progress gets its destination changed in place, so the member keeps
            // walking instead of stopping for a new command each frame.
            SubActionNode* step = member->GetCurrentCommandType() == FormationMoveCommand ? FormationMoveStepOf(*member) : nullptr;
            if (step)
            {
                CDataArrays& p = step->EnsureParameters();
                p.SetVector(0, point);
                p.SetVector(1, point);
                p.SetBool(3, 1);
                p.SetBool(1, 1);
                p.SetBool(6, 0);
                continue;
            }
            // Earlier follow orders still queued would walk the member back to old places: the
            // member's queued moves go, every other command it holds stays.
            CommandQueue& queue = member->GetCommandQueue();
            // Runs from the back so that a removal does not shift the entries still to be visited.
            // The current command is skipped even when it is a move.
            for (int32_t i = queue.Count() - 1; i >= 0; --i)
            {
                if (queue.At(i) && queue.At(i) != member->GetCurrentCommand() &&
                    queue.At(i)->GetCommandType() == FormationMoveCommand)
                    member->RemoveCommandAt(static_cast<uint16_t>(i));
            }
            auto move = std::make_unique<CDataArrays>();
            move->SetVector(0, point);
            move->SetFloat(0, FormationFollowTolerance);
            move->SetBool(1, 1);
            member->AddCommand(FormationMoveCommand, std::move(move), 0, 0, 0, 0, 0);
            continue;
        }
        Math::Vector3f close;
        FormationGetFollowPoint(*member, *leader, slot, true, options, close);
        // Must come before the jump is added, or it would wipe the jump as well. Any other command
        // the member held is lost here, unlike in the walking case.
        member->ClearAllCommands();
        member->SetOrientation(FormationFacingOf(*leader));
        member->AddJumpToLocationCommand(close, leader->GetAreaId(), 0, 0, 0);
    }
}
