// The creature's two per-frame operations. The frame step (AIUpdate) runs for every creature in
// the AI master's update list, throttled by detail level: movement, visuals, head tracking, the
// corpse step of a creature in the world, stats and the interface data. The AI step
// (UpdateBehaviour, the AITick of the AI levels) runs for active creatures within the AI budget:
// effects, perception, the combat state, the leash and idle steps, the interval event and the
// command step. Also here: what health crossing zero does, and the combat target pointer.

#include "world/objects/CCCreature.h"

#include "client/IGameModeController.h"
#include "script/data/CScriptEvent.h"
#include "world/IPhysicsScene.h"
#include "world/actions/CGameEffect.h"
#include "world/actions/CommandNode.h"
#include "world/areas/PathAgent.h"
#include "world/objects/IAnimatedModel.h"
#include "world/objects/WorldObjectServices.h"
#include "world/objects/creature/Appearance.h"
#include "world/objects/creature/CreatureServices.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>

namespace
{
// The creature's integer variable 1 holds its AI flags: bit 0 runs the proximity check (and the
// idle step with it), bit 6 keeps the check from looking for the party.
constexpr uint32_t AIFlagsVariable = 1;
constexpr int32_t AIFlagProximity = 0x1;
constexpr int32_t AIFlagNoPartySearch = 0x40;
// Variable 4 of 1: the creature starts dead; a revival clears it.
constexpr uint32_t DeadAtStartVariable = 4;
// How long the camera eases after the player's creature once it starts walking.
constexpr float CameraFollowEaseSeconds = 0.5f;

int32_t FrameMilliseconds(float seconds)
{
    if (!(seconds > 0.0f))
        return 0;
    const float ms = seconds * 1000.0f;
    return ms >= 2147483647.0f ? INT32_MAX : static_cast<int32_t>(ms);
}

// The creatures whose combat target pointer is set: a creature that goes clears the pointers to
// itself from this set before it is freed. Update thread only.
std::set<CCCreature*>& CombatTargetHolders()
{
    static std::set<CCCreature*> holders;
    return holders;
}
}

// --- frame step -----------------------------------------------------------------------------------

void CCCreature::AIUpdate(float seconds)
{
    // Every frame, throttled or not: a model built in the background shows as soon as it is done.
    PollModelLoads();
    float elapsed = seconds;
    m_lastAIStepRan = ThrottleUpdate(elapsed);
    m_lastAIStepSeconds = m_lastAIStepRan ? elapsed : 0.0f;
    if (!m_lastAIStepRan)
    {
        // A throttled frame only lets the model's events through.
        ProcessAnimationEvents(false);
        return;
    }
    const int32_t frameMs = FrameMilliseconds(elapsed);
    CreatureServices& services = CreatureServices::Get();
    if (m_combatant == 0)
        SetInParty(services.IsInPlayerParty(GetId()));

    if (m_retaliationTimer > 0)
        m_retaliationTimer -= frameMs;
    ApplyIncline(elapsed);
    GrowCharacterController();
    ProcessAnimationEvents(false);
    UpdateVisuals(elapsed);
    // One ring a frame keeps the cost of the ten rings flat.
    UpdateEngagementRing(m_nextRingUpdate);
    m_nextRingUpdate = (m_nextRingUpdate + 1) % EngagementRingSet::RingCount;
    // The walk/run blend and the emitters follow the movement.
    UpdateMovementSounds(elapsed);
    UpdateHeadTracking(elapsed);
    // Out of the world the AI step runs the corpse step instead.
    if (IsInWorld())
        CorpseStep(frameMs);

    if (m_combatant == 0)
    {
        m_isDead.SetValue(IsDead());
        SetCombatTargetPointer(m_combatState ? Find(m_combatState->targetId) : nullptr);
        if (CCCreatureStats* stats = GetStats())
        {
            stats->RegenerationTick(frameMs, IsInCombat());
            stats->TickCooldowns(elapsed);
            stats->UpdateAttributeViews();
            stats->UpdateQuickSlots();
        }
        UpdateStatusEffect(false);
        RefreshPartyInterfaceData();
        UpdatePendingStealthLook();
    }
}

void CCCreature::UpdateVisuals(float seconds)
{
    if (IsDead())
        return;
    // The walk advances here, once per frame step with the frame's own time: the walking
    // sub-actions only plan, steer and judge arrival, so a command step that runs more or less
    // often than the frame cannot change the pace.
    MovementController& controller = m_movement;
    AdvanceActionCountdown(seconds);
    const int32_t mode = controller.GetLocomotionMode();
    if (controller.IsInMotion() && !controller.IsDirectControl() && !controller.IsSuspended() &&
        controller.GetAgent().GetState() != PathAgent::StateWaiting)
    {
        WalkAlongPath(seconds);
    }
    // A standing creature asked to face elsewhere turns in place, and a walk that ended plays its
    // stop out, through the controller, which returns to idle once it is done.
    else if ((mode == LocomotionTurnInPlace || mode == LocomotionStopping) && !controller.IsInMotion() &&
             !controller.IsDirectControl())
    {
        MovementFrame frame = MakeMovementFrame(seconds);
        const Math::Vector3f before = frame.facing;
        if (controller.Update(frame) && !(frame.facing == before))
            SetOrientation(frame.facing);
    }
    CCObject::UpdateVisuals(seconds);
}

MovementFrame CCCreature::MakeMovementFrame(float seconds)
{
    MovementFrame frame;
    const Math::Vector3f position = GetPositionValue();
    frame.position = Math::Vector4f(position.x, position.y, position.z, 0.0f);
    const Math::Vector4f& facing = GetFacing();
    frame.facing = Math::Vector3f::Normalize(Math::Vector3f(facing.x, facing.y, 0.0f));
    const Math::Vector4f& normal = GetGroundNormal();
    if (normal.x != 0.0f || normal.y != 0.0f || normal.z != 0.0f)
        frame.groundNormal = Math::Vector3f(normal.x, normal.y, normal.z);
    frame.milliseconds = FrameMilliseconds(seconds);
    frame.area = GetArea();
    return frame;
}

void CCCreature::WalkAlongPath(float seconds)
{
    MovementController& controller = m_movement;
    if (controller.GetAgent().GetPointCount() == 0)
    {
        controller.Stop();
        return;
    }
    // The sub-actions choose walking or running; the stop at the path's end forgets the choice,
    // which a walk handed points back (Rewind) keeps.
    const bool run = controller.IsRunning();
    const int32_t wanted = run ? LocomotionRun : LocomotionWalk;
    if (controller.GetLocomotionMode() != wanted)
        controller.SetLocomotionMode(wanted);
    // A follower left behind catches up on the table's pace.
    controller.SetExtraSpeed(controller.GetCatchUp());

    MovementFrame frame = MakeMovementFrame(seconds);
    frame.target =
        controller.GetFacingTargetId() != InvalidObjectId ? LookupObject(controller.GetFacingTargetId()) : nullptr;
    controller.SetFaceTarget(frame.target != nullptr);
    // The locomotion animation is made with the walk, for the model the creature has now.
    if (IAnimatedModel* model = GetAnimatedModel())
    {
        if (!controller.GetAnimationController())
        {
            if (const CAppearance* appearance = GetAppearance())
                controller.SetAppearanceRow(static_cast<uint16_t>(appearance->GetAppearanceType()));
            controller.CreateAnimationController(frame, *model, GetGender());
        }
        controller.SetAnimationActive(IsInWorld());
    }

    const Math::Vector3f previous = GetPositionValue();
    const Math::Vector3f before = frame.facing;
    controller.Update(frame);
    const Math::Vector3f reached(frame.position.x, frame.position.y, frame.position.z);
    bool moved = !(reached == previous);
    if (moved && WorldObjectServices::Get().BlocksDialogueStep(GetId(), previous, reached))
    {
        // It waits on its path at the edge of the box; the dialogue mode lets it go on.
        controller.Rewind(Math::Vector3f::Distance(previous, reached), reached);
        controller.SetSuspended(true);
        moved = false;
    }
    // The path is walked once the controller leaves walking and running (the stop plays out on
    // its own).
    const int32_t after = controller.GetLocomotionMode();
    if (after != LocomotionWalk && after != LocomotionRun)
        controller.SetInMotion(false);
    if (moved)
        MoveTo(seconds, reached, previous);
    if (controller.IsInMotion())
        controller.SetRunning(run);
    if (!(frame.facing == before) && frame.facing.x * frame.facing.x + frame.facing.y * frame.facing.y > 1e-12f)
        SetOrientation(frame.facing);
    // The camera swings after the player's creature as it walks, and stops when it is held.
    WorldObjectServices& world = WorldObjectServices::Get();
    if (GetId() == world.GetPlayerCreatureId())
        world.RequestCameraFollowEase(moved ? CameraFollowEaseSeconds : -1.0f);
}

void CCCreature::AdvanceActionCountdown(float seconds)
{
    MovementController& controller = m_movement;
    const int32_t state = controller.GetMovementState();
    if (state != MovementController::StateTimedAction && state != MovementController::StateTimedHalt)
        return;
    const float left = controller.GetActionCountdown() - seconds * 1000.0f;
    if (left < 1.0f)
    {
        controller.SetMovementState(state == MovementController::StateTimedHalt ? MovementController::StateMoving
                                                                                : MovementController::StateIdle);
        return;
    }
    controller.SetMovementState(state, left);
    // A timed halt keeps a walking or running creature where it is until it runs out.
    if (state == MovementController::StateTimedHalt && controller.GetLocomotionMode() != 0)
    {
        controller.GetAgent().Reset();
        controller.Stop();
    }
}

// --- moving through the character controller ------------------------------------------------------

void CCCreature::MoveWithCharacterController(float seconds, const Math::Vector3f& target)
{
    if (!m_controller)
    {
        Math::Vector3f point = target;
        SnapToGround(point);
        SetPosition(point, false);
        return;
    }
    const Math::Vector3f& at = GetPositionValue();
    Math::Vector3f move(target.x - at.x, target.y - at.y, 0.0f);
    if (!IsGroundCacheValid())
        UpdateGroundCache();
    // Ground steeper than 60 degrees lets the creature slide, faster the longer it stays on it.
    const Math::Vector4f& normal = GetGroundNormal();
    static const float steepestUp = std::cos(1.0471967f) + 1e-6f;
    if (normal.z < steepestUp)
    {
        m_slideSpeed = std::min(20.0f, m_slideSpeed + 5.0f * seconds);
        const float across = std::sqrt(normal.x * normal.x + normal.y * normal.y);
        if (m_slideSpeed > 0.01f && across > 0.0f)
        {
            const float step = seconds * m_slideSpeed / across;
            move.x += normal.x * step;
            move.y += normal.y * step;
        }
    }
    else
    {
        m_slideSpeed *= std::clamp(1.0f - 3.0f * seconds, 0.1f, 0.9f);
    }
    move.z = -9.81f;
    if ((m_controller->MoveBy(move, ControllerMoveGroups, 0.001f, 1.0f) & Physics::IPhysicsController::MoveBlocked) != 0)
    {
        m_controller->SetStepOffset(0.0f);
        m_controller->MoveBy(move, ControllerMoveGroups, 0.001f, 1.0f);
        m_controller->SetStepOffset(ControllerStepOffset);
    }
    SyncPositionFromController();
}

// --- AI step --------------------------------------------------------------------------------------

void CCCreature::UpdateBehaviour()
{
    if (!IsActive())
        return;
    const int32_t mode = WorldObjectServices::Get().GetGameMode();
    if (mode == GameModeNumber::None || (mode == GameModeNumber::Dialog && IsInActiveConversation()))
        return;
    RefreshUpdateTimer();
    const int32_t frameMs = GetTimeDelta() ? static_cast<int32_t>(std::min<uint32_t>(GetTimeDelta()->elapsed, INT32_MAX)) : 0;
    CreatureServices& services = CreatureServices::Get();

    const bool partyMember = services.IsInPlayerParty(GetId());
    const int32_t aiFlags = partyMember ? 0 : GetIndexedIntVariable(AIFlagsVariable);
    if ((aiFlags & AIFlagProximity) != 0)
    {
        m_aiFlagTimerMs += static_cast<float>(frameMs);
        if (m_aiFlagTimerMs > static_cast<float>(AIFlagProximityMs))
        {
            m_aiFlagTimerMs = 0.0f;
            const ObjectId member = (aiFlags & AIFlagNoPartySearch) != 0
                                        ? InvalidObjectId
                                        : services.FindPartyMemberNear(GetPositionValue(), ProximityRange);
            if (member != InvalidObjectId)
            {
                auto* event = new CScriptEvent();
                event->SetEventType(ProximityEventType);
                event->SetObjectId(0, member);
                SignalEvent(event);
            }
        }
        UpdateIdleFidget(frameMs);
    }

    UpdateEffects();
    if (!IsInWorld())
        CorpseStep(frameMs);

    if (m_combatant == 0)
    {
        if (WorldObjectServices::Get().IsPerceptionAllowed())
            UpdatePerception(frameMs);
        // A statue keeps still: no combat clock, leash or idle.
        if (!m_statue)
        {
            DecayThreat(frameMs);
            TickCountdown(frameMs);
            CheckLeash(frameMs);
            if ((aiFlags & AIFlagProximity) == 0)
                UpdateIdleFidget(frameMs);
        }
    }

    if (m_heartbeatInterval > 0.0f)
    {
        m_heartbeatElapsed += static_cast<float>(frameMs) * 0.001f;
        if (m_heartbeatElapsed > m_heartbeatInterval)
        {
            auto* event = new CScriptEvent();
            event->SetEventType(IntervalEventType);
            event->SetFloat(0, m_heartbeatElapsed);
            m_heartbeatElapsed = 0.0f;
            SignalEvent(event);
        }
    }
    UpdateCommands();
}

// --- health crossing zero -------------------------------------------------------------------------

void CCCreature::OnHealthChanged(float before, bool notify)
{
    const int32_t now = GetCurrentHealth();
    CreatureServices& services = CreatureServices::Get();
    const bool partyMember = services.IsInPlayerParty(GetId());
    if (before > 0.0f && now <= 0)
    {
        const CommandNode* current = GetCurrentCommand();
        const bool held = (current && current->GetCommandType() == NoDeathCommandType) || GetDeactivateAfterAnimation();
        if (notify && !held)
            StopForEffects();
        ClearPerception();
        if (partyMember)
            MarkEffectsChanged();
        // The dead leave whatever they held a pose with (a seat, a paired stance): row 0 is none.
        m_poseState = PoseState{};
        // A death pose already given (by a script or a deathblow) stands: a holder keeps one.
        if (!GetDeathPose())
            ApplyDeathEffect();
        m_isDead.SetValue(true);
    }
    else if (before <= 0.0f && now > 0)
    {
        ClearAllCommands();
        if (notify)
            RestartForEffects();
        // A revived creature's corpse is gone: the next death starts a new timer and a new container.
        m_deathTimerMs = 0;
        m_lootDone = false;
        std::vector<ObjectId>& corpses = GetDecayingCorpses();
        corpses.erase(std::remove(corpses.begin(), corpses.end(), GetId()), corpses.end());
        SetOpacity(1.0f);
        if (partyMember)
            MarkEffectsChanged();
        if (GetIndexedIntVariable(DeadAtStartVariable) == 1)
        {
            auto& ints = GetVariables().GetVariables(SCRIPTVAR_INT);
            GetVariables().SetInt(ints[DeadAtStartVariable].name, 0, false, true);
        }
        RemoveDeathEffects();
        m_isDead.SetValue(false);
    }
    // The party's survival skill counts its living members only.
    if ((before > 0.0f) != (now > 0))
        services.NotifyPartyMemberChanged(GetId());
}

// --- party interface data -------------------------------------------------------------------------

void CCCreature::RefreshPartyInterfaceData()
{
    if (!m_effectsChanged)
        return;
    m_effectsChanged = false;
    if (!CreatureServices::Get().IsInPlayerParty(GetId()))
        return;
    m_paralyzed.SetValue(HasEffectOfType(ParalyzedEffectType));
    m_poisoned.SetValue(HasEffectOfType(PoisonedEffectType));
    const uint32_t flags = CollectEffectFlags();
    m_canChangeEquipment.SetValue((flags & NoEquipmentChangeFlag) == 0);
    RebuildEffectList();
    std::vector<CGameEffect*> summons;
    GetEffectsByParameters(summons, SummonEffectType, InvalidObjectId, 0, -1, 0);
    bool summoned = false;
    uint32_t summoner = static_cast<uint32_t>(InvalidObjectId);
    if (summons.size() == 1)
    {
        if (summons.front()->GetObjectId(0) == GetId())
            summoner = summons.front()->GetObjectId(1);
        else
            summoned = true;
    }
    m_isSummonedCreature.SetValue(summoned);
    m_summonedCreatureId.SetValue(summoner);
}

// --- combat target --------------------------------------------------------------------------------

void CCCreature::SetCombatTargetPointer(CCCreature* target)
{
    if (target == this)
        target = nullptr;
    if (m_combatTarget.Value() == target)
        return;
    m_combatTarget.SetValue(target);
    if (target)
        CombatTargetHolders().insert(this);
    else
        CombatTargetHolders().erase(this);
}

void CCCreature::ReleaseCombatTargetPointers()
{
    std::set<CCCreature*>& holders = CombatTargetHolders();
    holders.erase(this);
    for (auto it = holders.begin(); it != holders.end();)
    {
        CCCreature* holder = *it;
        if (holder->m_combatTarget.Value() == this)
        {
            holder->m_combatTarget.SetValue(nullptr);
            it = holders.erase(it);
        }
        else
        {
            ++it;
        }
    }
}
