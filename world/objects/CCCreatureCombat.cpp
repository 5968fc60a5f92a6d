// The creature's combat stance: entering and leaving combat (weapons drawn and stowed through
// animations or queued commands, the animation set switched), its own way of playing an
// animation, the idle fidgets outside combat and the threat that fades while it fights.

#include "world/objects/CCCreature.h"

#include "base/math/Angles.h"
#include "base/math/CrtRandom.h"
#include "world/actions/CommandNode.h"
#include "world/objects/WorldObjectServices.h"
#include "world/objects/creature/CreatureServices.h"
#include "world/objects/creature/CreatureStanceServices.h"

namespace
{
// An idle creature fidgets only while a member of the player's party is this near (squared).
constexpr float FidgetPartyRange = 2500.0f;
// Passed as integer parameter 5 of the queued fidget in UpdateIdleFidget.
constexpr int32_t FidgetBlendMs = 400;
}

// Builds a play-animation command but does not queue it, so callers can add their own parameters
// first. The result is null when the creature has no command source or the source gives no node,
// and each caller has to test for that.
CommandNode* CCCreature::NewPlayAnimationCommand(uint32_t animation)
{
    ICommandNodeSource* source = GetCommandNodeSource();
    CommandNode* node = source ? source->NewCommandNode() : nullptr;
    if (!node)
        return nullptr;
    node->SetCommandType(PlayAnimationCommand);
    node->EnsureParameters().SetInt(0, static_cast<int32_t>(animation));
    return node;
}

void CCCreature::QueueStanceAnimation(uint32_t animation)
{
    CommandNode* node = NewPlayAnimationCommand(animation);
    if (!node)
        return;
    node->EnsureParameters().SetInt(3, 1);
    // It goes before whatever the creature was about to do, and stays when the queue is cleared.
    node->SetCompletionEvent(1);
    node->SetStatic(1);
    AddCommandNode(node, 1, -1);
}

// Integer 0 tells drawing (1) from stowing (0) and integer 1 holds the wait in milliseconds. The
// command goes in with plain 0, 0 arguments, unlike the stance animation above, which is put ahead
// of other work.
void CCCreature::QueueDrawCommand(bool draw, int32_t delayMs)
{
    ICommandNodeSource* source = GetCommandNodeSource();
    CommandNode* node = source ? source->NewCommandNode() : nullptr;
    if (!node)
        return;
    node->SetCommandType(DrawWeaponsCommand);
    CDataArrays& parameters = node->EnsureParameters();
    parameters.SetInt(0, draw ? 1 : 0);
    parameters.SetInt(1, delayMs);
    AddCommandNode(node, 0, 0);
}

// --- combat state -------------------------------------------------------------------------------

void CCCreature::SetCombatState(int32_t state)
{
    // Setting the state it already has does nothing, so repeated calls cannot queue a second draw
    // or stow.
    if (!m_combatState || m_combatState->state == state)
        return;
    m_combatState->state = state;
    // Only 1 counts as combat here; any other value takes the leaving path.
    if (state == 1)
        EnterCombatStance();
    else
        LeaveCombatStance();
    UpdateAILevel();
    SetInCombat(state == 1);
}

// Picks between a queued animation, a queued draw command, an overlay and a bare switch of the
// animation set. Weapons that are already drawn need only the switch.
void CCCreature::EnterCombatStance()
{
    const bool busy = GetCurrentCommand() != nullptr;
    if (!HasHumanoidCombatAnimations())
    {
        if (!busy)
        {
            // Returns without switching the set, because PlayAnimation does that when
            // DrawAnimation is played. A busy creature queues nothing and gets the combat set
            // directly at the end.
            QueueStanceAnimation(DrawAnimation);
            return;
        }
    }
    else if (!m_combatState->AreWeaponsDrawn())
    {
        if (!busy)
        {
            // A little spread, so that a group does not draw as one.
            QueueDrawCommand(true, YDBase::CrtRandom::Next() % 100);
        }
        else if (m_movement.IsInMotion() && !HasAnimation(DrawAnimation) && !HasAnimation(StowMovingAnimation))
        {
            // A creature that is walking under a command draws on top of its movement instead of
            // waiting for the command to end. The two HasAnimation tests keep this from
            // overlapping a draw or a moving stow.
            PlayOverlayAnimation(DrawMovingAnimation, true, 3.0f);
        }
    }
    SwitchCombatAnimationSet(true);
}

void CCCreature::LeaveCombatStance()
{
    // The target is forgotten before any of the early returns, so it is gone even when the weapons
    // stay out.
    m_combatState->targetId = InvalidObjectId;
    if (HasHumanoidCombatAnimations())
    {
        // The template keeps these weapons out, and the combat set with them.
        if (m_combatState->weaponsDrawn)
            return;
        if (m_combatState->AreWeaponsDrawn())
        {
            // A standing creature waits between 1000 and 2999 ms before it stows. A moving one
            // gets the overlay at once, unless a stow or a moving draw is already there.
            if (!m_movement.IsInMotion())
                QueueDrawCommand(false, 1000 + YDBase::CrtRandom::Next() % 2000);
            else if (!HasAnimation(StowAnimation) && !HasAnimation(DrawMovingAnimation))
                PlayOverlayAnimation(StowMovingAnimation, true, 3.0f);
            return;
        }
    }
    else if (!GetCurrentCommand())
    {
        QueueStanceAnimation(StowAnimation);
        return;
    }
    // Reached by a humanoid whose weapons are already away and by a busy creature without humanoid
    // combat animations. Neither has a stow to wait for, so the set changes now.
    SwitchCombatAnimationSet(false);
}

bool CCCreature::PlayAnimation(int32_t animation, float speed, float blendRate, int32_t reset)
{
    WorldObjectServices& services = WorldObjectServices::Get();
    AnimationRow row;
    // The old state must be read before the base call starts the new animation. An animation
    // without a table row counts as state -1.
    const int32_t oldState = services.GetAnimationRow(GetCurrentAnimation(), row) ? row.state : -1;
    const int32_t newState = services.GetAnimationRow(static_cast<uint32_t>(animation), row) ? row.state : -1;
    CCObject::PlayAnimation(animation, speed, blendRate, 1);
    if (reset != 0 || static_cast<uint32_t>(animation) == IdleAnimation)
    {
        m_objectLink.SetRate(0.0f);
        m_objectLink.Release();
    }
    const uint32_t played = static_cast<uint32_t>(animation);
    // By now the base call and the link release have already happened. A false result only means
    // that the set switch and the incline update below are skipped.
    if (!ModelHasAnimation(played))
        return false;
    // This ties the animation set to the animation itself, so the stance code can queue a draw or
    // stow and leave the switch to the moment it plays.
    if (played == DrawAnimation || played == DrawAltAnimation)
        SwitchCombatAnimationSet(true);
    else if (played == StowAnimation || played == StowAltAnimation)
        SwitchCombatAnimationSet(false);
    if (newState == 1 || newState != oldState)
    {
        m_inclineDirty = true;
        m_inclineSnap = false;
    }
    return true;
}

// --- idle fidgets and threat ----------------------------------------------------------------------

void CCCreature::UpdateIdleFidget(int32_t frameMs)
{
    if (!m_combatState || m_combatState->state == 1 || GetCurrentAnimation() != IdleAnimation ||
        GetCurrentCommand() != nullptr)
        return;
    CreatureStanceServices& services = CreatureStanceServices::Get();
    if (GetAILevel() < 2 && !CreatureServices::Get().HasPlayerParty())
        return;
    if (!services.IsPartyNear(GetPositionValue(), FidgetPartyRange))
        return;
    // The timer runs only while every test above passes, so it stands still during combat,
    // commands or the party's absence and then goes on from where it was.
    m_idleTimer -= frameMs;
    if (m_idleTimer > 0)
        return;
    // The tests run left to right, so DrawOrStowWeapons is not called when the stats block idling,
    // and a true result from it leaves no room for a fidget.
    if (!services.DoStatsBlockIdling(GetId()) && !DrawOrStowWeapons(false, false) &&
        !m_combatState->AreWeaponsDrawn())
    {
        if (m_movement.IsInCombat())
        {
            if (CommandNode* node = NewPlayAnimationCommand(StowAltAnimation))
            {
                node->EnsureParameters().SetBool(3, 1);
                AddCommandNode(node, 0, 0);
            }
        }
        if (const uint32_t fidget = PickIdleAnimation(); fidget != 0)
        {
            if (CommandNode* node = NewPlayAnimationCommand(fidget))
            {
                CDataArrays& parameters = node->EnsureParameters();
                parameters.SetInt(5, FidgetBlendMs);
                parameters.SetInt(2, -1);
                parameters.SetBool(4, 1);
                parameters.SetBool(7, 1);
                AddCommandNode(node, 0, 0);
            }
            RefreshHeadTracking(fidget);
        }
    }
    // Restarted even when nothing was played; otherwise the timer would stay at or below zero and
    // the whole choice would be repeated on each update.
    ResetIdleTimer(0);
}

void CCCreature::DecayThreat(int32_t frameMs)
{
    if (!m_combatState || m_combatState->state == 0)
        return;
    float rate = 0.0f;
    if (const CCCreatureStats* stats = GetStats())
    {
        if (const CreatureProperty* property = stats->GetProperties().Find(ThreatDecayProperty))
            rate = property->GetTotal();
    }
    // The property is a rate per second: a rate of 4 over a 500 ms frame passes 2. Without stats
    // or the property the rate is 0, but the threats are still updated with the current position.
    m_combatState->threats.Update(rate * static_cast<float>(frameMs) * 0.001f, GetPositionValue());
}

// --- the side a blow comes from ----------------------------------------------------------------

int32_t CCCreature::GetAttackDirection(ObjectId victim)
{
    CCObject* other = LookupObject(victim);
    // The result is 1 for the front, 2 for the right, 3 for behind and 4 for the left. A missing
    // victim, or the creature itself, counts as a blow from the front.
    if (!other || other == this)
        return 1;
    const Math::Vector4f& facing = other->GetFacing();
    const Math::Vector3f ahead(facing.x, facing.y, 0.0f);
    const Math::Vector3f toAttacker = GetPositionValue() - other->GetPositionValue();
    // With both at nearly the same spot, or a facing that has no horizontal part, there is no
    // angle to measure.
    if (Math::LengthSquared2D(toAttacker) < 0.000001f || Math::LengthSquared2D(ahead) < 0.000001f)
        return 1;
    // Positive angles lie counter-clockwise of the victim's facing: on its left.
    const float angle = Math::SignedAngleDegrees(ahead, Math::Vector3f(toAttacker.x, toAttacker.y, 0.0f));
    if (angle > -45.0f && angle < 45.0f)
        return 1;
    if (angle >= 135.0f || angle <= -135.0f)
        return 3;
    // With the victim facing +y and the attacker towards +x the angle is -90, which gives 2. The
    // borders at exactly -45 and 45 belong to the sides, those at -135 and 135 to the back.
    return angle < 0.0f ? 2 : 4;
}
