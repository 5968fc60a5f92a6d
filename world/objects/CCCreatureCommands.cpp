// The creature's health flags, its world membership, the updates of commands it already runs
// (turn, facing, move), its move destination, the reset of a pooled creature and its engagement
// rings.

#include "world/objects/CCCreature.h"
#include "world/objects/creature/Appearance.h"

#include "base/hash/Crc32.h"
#include "base/math/GroundDistance.h"
#include "world/actions/CommandNode.h"
#include "world/actions/CommandQueue.h"
#include "world/actions/SubActionNode.h"
#include "script/data/CDataArrays.h"
#include "world/areas/IPlacementArea.h"
#include "world/areas/PathfindingSystem.h"
#include "world/items/CProjectileManager.h"
#include "world/items/ItemRules.h"
#include "world/objects/HeadTrackingController.h"
#include "world/objects/IAnimatedModel.h"
#include "world/objects/creature/CreatureServices.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
constexpr int32_t HealthProperty = 7;
constexpr int32_t StaminaProperty = 8;
constexpr float DegreesToRadians = 0.01745328f;
// First words of the sub-actions that command updates rewrite.
constexpr int32_t TurnStep = 16;
constexpr int32_t FacingStep = 40;
constexpr int32_t MoveStep = 14;
constexpr int32_t PoolIdleAnimation = 1;
// Rules table 2 columns of the rings.
constexpr uint32_t RingExtentAColumn = 0x6b668b36u;
constexpr uint32_t RingExtentBColumn = 0x126d9f8au;
constexpr uint32_t RingFloatColumn = 0xed58b0c9u;
constexpr uint32_t RingFlagColumn = 0x7acd13eeu;
constexpr uint32_t RingIntColumn = 0xcc54d0cu;
// Table offsets are held within this limit on both sides before the factor is applied, so the
// approach offset of the first ring stays within -0.3 and 0.3.
constexpr float RingFloatLimit = 0.5f;
constexpr float RingFloatFactor = 0.6f;
constexpr float SteepSlotDegrees = 60.0f;

// Turns a facing into a compass-like heading that is 0 along +y and grows counter-clockwise: (-1,
// 0) gives 90, while (1, 0) gives -90 and is brought up to 270.
float HeadingDegrees(const Math::Vector4f& facing)
{
    float degrees = std::atan2(-facing.x, facing.y) / DegreesToRadians;
    degrees = std::fmod(degrees, 360.0f);
    return degrees < 0.0f ? degrees + 360.0f : degrees;
}

}

// --- health flags and world membership ----------------------------------------------------------

void CCCreature::SetPlot(bool plot)
{
    CCObject::SetPlot(plot);
    if (CCCreatureStats* stats = GetStats())
    {
        if (CreatureProperty* health = stats->GetProperties().Find(HealthProperty))
            // A plot creature's health does not regenerate.
            health->SetRegenParameter(CreatureProperty::RegenerationDisabled, plot ? 1 : 0);
    }
}

void CCCreature::SetImmortal(uint32_t value)
{
    CCObject::SetImmortal(value);
    CCCreatureStats* stats = GetStats();
    if (!stats)
        return;
    // A minimum of 1 is what keeps an immortal creature's health above zero; clearing the flag
    // puts the floor back to 0.
    if (CreatureProperty* health = stats->GetProperties().Find(HealthProperty))
        health->SetMinimum(value != 0 ? 1.0f : 0.0f);
    stats->SetDirty(true);
}

void CCCreature::SetInWorld(bool inWorld)
{
    // Everything below is for a real change only. A repeated call would otherwise reset the
    // throttle and apply the item effects again.
    if (inWorld == IsInWorld())
        return;
    CCObject::SetInWorld(inWorld);
    // Entering runs the next AI step at once; leaving forgets the time gathered so far.
    m_throttleAccumulator = inWorld ? -1.0f : 0.0f;
    UpdateAILevel();
    UpdateCoarseSelectionActor();
    SetEquippedItemEffects(inWorld);
    m_movement.SetInWorld(inWorld);
}

void CCCreature::ResetFromPool()
{
    // Acts only on a creature that belongs to a pool and is not waiting in it.
    if (!m_poolEntry || m_poolEntry->waiting)
        return;
    if (CCCreatureStats* stats = GetStats())
    {
        // Sets the current health and stamina to the value the property list gives for each.
        for (const int32_t id : {HealthProperty, StaminaProperty})
            stats->SetPropertyCurrent(id, stats->GetProperties().GetPropertyValue(id), true);
    }
    if (IPlacementArea* area = GetArea())
    {
        // The area must be told the old team before SetTeamId overwrites it, or the creature would
        // be removed from the wrong one. Without an area the team is left as it is.
        area->RemoveFromTeam(GetId(), GetTeamId());
        area->AddToTeam(GetId(), GetInitialTeamId());
        SetTeamId(GetInitialTeamId());
    }
    PlayAnimation(PoolIdleAnimation, 1.0f, -1.0f, 1);
}

// --- commands ----------------------------------------------------------------------------------

CommandNode* CCCreature::NewCommandOfType(uint8_t type)
{
    // Like NewPlayAnimationCommand, this hands back an unqueued node, or null when none can be
    // had.
    ICommandNodeSource* source = GetCommandNodeSource();
    CommandNode* node = source ? source->NewCommandNode() : nullptr;
    if (node)
        node->SetCommandType(type);
    return node;
}

// Integers, floats and vectors are numbered separately, so integer 0, float 0 and vector 0 are
// three different values. The result is false when no node was made or the queue did not take it.
bool CCCreature::QueueCommand20(const Math::Vector3f& point, int32_t a, float x, int32_t b, int32_t c, int32_t h,
                                int32_t l)
{
    CommandNode* node = NewCommandOfType(MoveCommand);
    if (!node)
        return false;
    CDataArrays& parameters = node->EnsureParameters();
    parameters.SetInt(1, a);
    parameters.SetFloat(0, x);
    parameters.SetVector(0, point);
    parameters.SetInt(6, b);
    parameters.SetInt(0, c);
    parameters.SetInt(9, h);
    parameters.SetInt(12, l);
    return AddCommandNode(node, 0, 0) != 0;
}

bool CCCreature::QueueCommand33(float a, float b, float c, bool flag)
{
    CommandNode* node = NewCommandOfType(TurnCommand);
    if (!node)
        return false;
    CDataArrays& parameters = node->EnsureParameters();
    // The position is taken when the command is queued, not when it starts.
    parameters.SetVector(0, GetPositionValue());
    parameters.SetFloat(0, a);
    parameters.SetFloat(1, b);
    parameters.SetFloat(2, c);
    parameters.SetInt(0, 0);
    parameters.SetInt(1, flag ? 1 : 0);
    return AddCommandNode(node, 1, 0) != 0;
}

bool CCCreature::QueueFacingCommand(float degrees)
{
    // A facing is queued only when no command is running; otherwise the request is refused with
    // false.
    if (GetCurrentCommand())
        return false;
    CommandNode* node = NewCommandOfType(FacingCommand);
    if (!node)
        return false;
    // The sign makes this the inverse of HeadingDegrees: 90 degrees becomes the direction (-1, 0),
    // which reads back as 90.
    const float radians = degrees * -DegreesToRadians;
    node->EnsureParameters().SetVector(0, Math::Vector3f(std::sin(radians), std::cos(radians), 0.0f));
    return AddCommandNode(node, 1, 0) != 0;
}

void CCCreature::UpdateTurnCommand(float a, float b, float c, bool flag)
{
    if (std::fabs(HeadingDegrees(GetFacing()) - a) > 90.0f)
        CreatureServices::Get().RefreshPartyFormation();
    // A turn in progress is steered by rewriting its step, so that a stream of new headings does
    // not pile up commands. Nothing is queued on this path, even when the step is not found.
    if (GetCurrentCommandType() == TurnCommand)
    {
        if (SubActionNode* step = GetActionState()->FindSubAction(TurnStep))
        {
            step->EnsureParameters().SetFloat(0, a);
            step->EnsureParameters().SetFloat(1, b);
            step->EnsureParameters().SetFloat(2, c);
            step->EnsureParameters().SetBool(1, flag ? 1 : 0);
            step->EnsureParameters().SetBool(2, 1);
        }
        return;
    }
    QueueCommand33(a, b, c, flag);
}

// Looks for a facing to redirect in three stages: the running command, then the first one waiting
// in the queue, and last a new command. The new one goes through QueueFacingCommand, so it is
// added only when nothing is running.
void CCCreature::UpdateFacingCommand(float degrees)
{
    const float radians = -degrees * DegreesToRadians;
    const Math::Vector3f direction(std::sin(radians), std::cos(radians), 0.0f);
    if (GetCurrentCommandType() == FacingCommand)
    {
        if (SubActionNode* step = GetActionState()->FindSubAction(FacingStep))
            step->EnsureParameters().SetVector(0, direction);
        return;
    }
    CommandQueue& queue = GetCommandQueue();
    for (int32_t i = 0; i < queue.Count(); ++i)
    {
        // The current command can also be in the queue; it was dealt with above and is passed over
        // here.
        if (queue.At(i) != GetCurrentCommand() && queue.At(i)->GetCommandType() == FacingCommand)
        {
            queue.At(i)->EnsureParameters().SetVector(0, direction);
            return;
        }
    }
    QueueFacingCommand(degrees);
}

// Redirects a running move without restarting it, and queues a fresh one when the current command
// is something else or there is none.
void CCCreature::UpdateMoveCommand(const Math::Vector3f& point, int32_t a, float x, int32_t b, int32_t c)
{
    CommandNode* current = GetCurrentCommand();
    if (current && current->GetCommandType() == MoveCommand)
    {
        current->SetCompletionEvent(1);
        if (SubActionNode* step = GetActionState()->FindSubAction(MoveStep))
        {
            step->EnsureParameters().SetBool(1, a);
            step->EnsureParameters().SetFloat(0, x);
            // The step keeps the destination in vector 1, while the command itself keeps it in
            // vector 0.
            step->EnsureParameters().SetVector(1, point);
            step->EnsureParameters().SetBool(3, 1);
            step->EnsureParameters().SetBool(6, b);
            step->EnsureParameters().SetInt(0, c);
        }
        // The command's own copy has to follow the step, because GetMoveDestination reads the
        // command and would otherwise still report the old point.
        CDataArrays& own = current->EnsureParameters();
        own.SetVector(0, point);
        own.SetBool(6, b);
        return;
    }
    QueueCommand20(point, a, x, b, c, 0, 0);
}

bool CCCreature::GetMoveDestination(Math::Vector3f& out)
{
    // The queued commands wait behind the one being carried out; the first queued move wins.
    CommandQueue& queue = GetCommandQueue();
    CommandNode* current = GetCurrentCommand();
    const CommandNode* found = nullptr;
    bool pending = false;
    for (int32_t i = 0; i < queue.Count() && !found; ++i)
    {
        CommandNode* node = queue.At(i);
        if (node == current)
            continue;
        // Any waiting command, of whatever type, rules out the current move as the answer. With a
        // move to A running and a move to B queued the result is B; with only some other command
        // queued there is no destination.
        pending = true;
        if (node->GetCommandType() == MoveCommand)
            found = node;
    }
    if (!pending && current && current->GetCommandType() == MoveCommand)
        found = current;
    // On failure the caller's vector is left untouched.
    if (!found || !found->GetParameters())
        return false;
    out = found->GetParameters()->GetVector(0);
    return true;
}

// Sends the other creature, not this one, to a free spot beside the point. It fails when there is
// no area, when the other is not idle or when no spot is found.
bool CCCreature::PlaceNextTo(CCCreature& other, const Math::Vector3f& point)
{
    IPlacementArea* area = GetArea();
    if (!area || !other.IsIdle())
        return false;
    // Adds two unit vectors, from the point to the other creature and from this creature to it, so
    // it is sent to its own side of the point and away from this one. With the point at (0, 0),
    // the other at (1, 0) and this creature at (0, -1), the direction is about (0.92, 0.38).
    const Math::Vector3f& there = other.GetPositionValue();
    const Math::Vector3f direction =
        Math::Vector3f::Normalize(Math::Vector3f::Normalize(there - point) +
                                  Math::Vector3f::Normalize(there - GetPositionValue()));
    // Both radii together leave room for one creature on the point and the other next to it.
    const float radii = GetRadius() + other.GetRadius();
    const Math::Vector3f target(point.x + direction.x * radii, point.y + direction.y * radii, point.z);
    Math::Vector3f found;
    if (area->FindFreePosition(target, other.GetRadius() * 5.0f, &other.GetAgent(), false, &found, true, true, 0.0f) !=
        1)
        return false;
    other.QueueCommand20(found, 1, 0.0f, 0, 0, 1, 0);
    return true;
}

// --- engagement rings --------------------------------------------------------------------------

void CCCreature::SetupEngagementRings()
{
    // Starts from empty rings, so everything held on them before is lost. The first ring takes its
    // size from the creature itself, the others from their tables.
    m_rings.Reset();
    const ItemRules& rules = ItemRules::Get();
    const float radius = GetRadius();
    const int32_t appearance = m_appearance ? m_appearance->GetAppearanceType() : 0;
    float arcStart = 0.0f;
    float arcEnd = 0.0f;
    float offset = 0.0f;
    bool alwaysActive = false;
    rules.GetFloat(CAppearance::AppearanceTable, appearance, RingExtentAColumn, arcStart);
    rules.GetFloat(CAppearance::AppearanceTable, appearance, RingExtentBColumn, arcEnd);
    rules.GetFloat(CAppearance::AppearanceTable, appearance, RingFloatColumn, offset);
    rules.GetBool(CAppearance::AppearanceTable, appearance, RingFlagColumn, alwaysActive);
    // This test has to come before the clamp, since a NaN would pass through std::clamp unchanged.
    if (!std::isfinite(offset))
        offset = 0.0f;
    // A table value of 2 is cut to 0.5 here and becomes an offset of 0.3 on the ring.
    offset = std::clamp(offset, -RingFloatLimit, RingFloatLimit);

    EngagementRing& first = m_rings[0];
    first.radius = radius + ReachMargin;
    first.Rebuild();
    first.blockedArcStart = arcStart;
    first.blockedArcEnd = arcEnd;
    first.approachOffset = offset * RingFloatFactor;
    first.alwaysActive = alwaysActive;

    // The column name is hashed once, on the first call, and shared by all creatures.
    static const uint32_t radiusColumn = Crc32Wide(u"radius");
    for (int32_t i = 1; i < EngagementRingSet::RingCount; ++i)
    {
        const int32_t table = FirstRingTable + i - 1;
        // A missing table skips just its own ring, whereas a missing level value for this
        // appearance ends the loop and leaves the later rings as Reset left them.
        if (!rules.HasTable(table))
            continue;
        int32_t levelTag = 0;
        if (!rules.GetInt(table, appearance, RingIntColumn, levelTag))
            break;
        EngagementRing& ring = m_rings[i];
        float ringRadius = 0.0f;
        rules.GetFloat(table, appearance, radiusColumn, ringRadius);
        // The radius must be set before Rebuild, which lays the ring out anew; the remaining
        // values are filled in afterwards.
        ring.radius = ringRadius + ReachMargin;
        ring.Rebuild();
        rules.GetFloat(table, appearance, RingExtentAColumn, ring.blockedArcStart);
        rules.GetFloat(table, appearance, RingExtentBColumn, ring.blockedArcEnd);
        rules.GetBool(table, appearance, RingFlagColumn, ring.alwaysActive);
        ring.levelTag = levelTag;
    }
    PlaceEngagementRings();
}

namespace
{
// A living creature still standing in the owner's area; ids of the dead and the gone must not keep
// slots taken.
bool RingIdStillStands(ObjectId id, ObjectId areaId)
{
    CCCreature* other = CCCreature::Find(id);
    return other && !other->IsDead() && other->GetAreaId() == areaId;
}

void DropStaleRingIds(EngagementRing& ring, ObjectId areaId)
{
    // Ids are gathered first and released afterwards, because releasing changes the very segments
    // and approachers being walked. One creature can hold several slots, so each id is noted once.
    std::vector<ObjectId> stale;
    const auto check = [&](ObjectId id) {
        if (id != InvalidObjectId && std::find(stale.begin(), stale.end(), id) == stale.end() &&
            !RingIdStillStands(id, areaId))
            stale.push_back(id);
    };
    for (const RingSegment& segment : ring.GetSegments())
    {
        check(segment.occupant);
        check(segment.occupantMargin);
        check(segment.reservation);
        check(segment.reservationMargin);
    }
    for (const ObjectId id : ring.GetApproachers())
        check(id);
    for (const ObjectId id : stale)
    {
        ring.ReleaseOccupant(id);
        ring.ReleaseApproacher(id);
    }
}
}

void CCCreature::UpdateEngagementRing(int32_t index)
{
    if (index < 0 || index >= EngagementRingSet::RingCount)
        return;
    EngagementRing& ring = m_rings[index];
    if (!ring.IsBuilt())
        return;
    // Comes before the approacher test, so that a ring held only by the dead or departed is seen
    // as unused and reset.
    DropStaleRingIds(ring, GetAreaId());
    ring.sizeClass = 0;
    // A ring that nobody approaches is cleared and skips the costly path tests, unless its table
    // marks it as always active.
    if (!ring.HasApproachers() && !ring.alwaysActive)
    {
        ring.Reset();
        return;
    }
    // The centre comes first because the slot positions depend on it, and the blocked arc comes
    // before BlockUnreachableSlots, which reads the blocked flags.
    ring.centre = GetPositionValue();
    ring.MarkBlockedArc(HeadingDegrees(GetFacing()));
    BlockUnreachableSlots(ring);
    for (const ObjectId id : m_perceived)
    {
        if (id == GetId())
            continue;
        CCCreature* other = CCCreature::Find(id);
        if (other && !other->IsDead())
        {
            ring.RegisterOccupant(id, other->GetPositionValue(), other->GetRadius());
            // The other creature remembers whose ring it stands on, so the link is known from both
            // ends.
            other->NoteRingHolder(GetId());
        }
    }
}

void CCCreature::BlockUnreachableSlots(EngagementRing& ring)
{
    std::vector<RingSegment>& segments = ring.GetSegments();
    // Old results are cleared on each pass, since the creature may have moved. Without a
    // pathfinding system all slots therefore count as reachable.
    for (RingSegment& segment : segments)
        segment.unreachable = false;
    PathfindingSystem* paths = PathfindingSystem::GetExisting();
    if (!paths)
        return;
    const ObjectId area = GetAreaId();
    const Math::Vector3f& centre = ring.centre;
    // When the whole ring fits at the centre, the line tests are not needed. Otherwise each slot
    // that is not already blocked must have a straight way from the centre.
    if (!paths->CanStand(area, centre, ring.radius))
    {
        for (size_t i = 0; i < segments.size(); ++i)
        {
            const int32_t slot = static_cast<int32_t>(i);
            if (!segments[i].blocked && !paths->TestStraightLineInArea(area, centre, ring.GetArcPoint(slot, ring.radius), true, true))
                segments[i].unreachable = true;
        }
    }
    // An arc up or down a slope steeper than a creature can fight on is no place to stand.
    const float steepTangent = std::tan(SteepSlotDegrees * DegreesToRadians);
    for (size_t i = 0; i < segments.size(); ++i)
    {
        if (segments[i].unreachable)
            continue;
        Math::Vector3f point = ring.GetArcPoint(static_cast<int32_t>(i), ring.radius);
        if (!paths->FindGrid(area))
            continue;
        // The arc point gets the real ground height, so the test below compares the ground at the
        // slot with the height of the centre.
        point.z = paths->GetGroundHeight(area, point);
        const float across = Distance2D(point, centre);
        // The tangent of 60 degrees is about 1.73, so a slot 2 units away may lie up to about 3.46
        // units above or below the centre.
        if (std::fabs(point.z - centre.z) > across * steepTangent)
            segments[i].unreachable = true;
    }
}

bool CCCreature::SuppressesOnHitVisuals() const
{
    const CombatState* combat = GetCombatState();
    return combat && combat->suppressesOnHitVisuals;
}

// Clears what a command leaves behind: the walk, the ring slot on its target, head tracking,
// waiting projectiles, combat results, the pending ability and the model's alignment flags.
void CCCreature::EndCommand(ObjectId commandTarget)
{
    MovementController& controller = m_movement;
    // The player's steering is not a command's walk: it goes on through whatever command ends.
    if (!controller.IsDirectControl())
    {
        controller.ClearTarget();
        // One step without time lets the stop reach the locomotion animation now.
        MovementFrame frame = MakeMovementFrame(0.0f);
        // Update can change the facing in the frame, so the old one is kept for comparison and the
        // orientation is written only when it really differs.
        const Math::Vector3f before = frame.facing;
        if (controller.Update(frame) && !(frame.facing == before))
            SetOrientation(frame.facing);
    }
    if (commandTarget != InvalidObjectId)
        ReleaseRingSlotOn(commandTarget);
    if (HeadTrackingController* tracking = FindHeadTrackingController())
        tracking->Stop();
    // A projectile waits at the launcher for the release event; once the command is gone that
    // event never comes for it.
    std::vector<ObjectId>& pending = GetPendingProjectiles();
    if (!pending.empty())
    {
        // The list is emptied before the first projectile is destroyed, so nothing that happens
        // during those calls can disturb the ids being walked. The ids are dropped even when there
        // is no projectile manager.
        const std::vector<ObjectId> ids = std::move(pending);
        pending.clear();
        if (CProjectileManager* projectiles = CProjectileManager::GetInstance())
        {
            for (const ObjectId id : ids)
                projectiles->DestroyProjectile(id);
        }
    }
    if (CombatState* combat = GetCombatState())
    {
        // Timings and results of the ended command are wiped together, so the next one starts from
        // default values.
        combat->aimLoopDurationMs = 0;
        combat->attackDurationMs = 0;
        combat->abilityResult = AbilityResult();
        combat->attackResults.fill(AttackResult());
    }
    // A later command must never act on an ability use this one left, which the player may have
    // cancelled.
    m_pendingAbility = PendingAbility();
    // A paired animation's window and held placement end with the command that started it.
    if (IAnimatedModel* model = GetAnimatedModel())
        model->GetAlignment().ClearFlags();
}
