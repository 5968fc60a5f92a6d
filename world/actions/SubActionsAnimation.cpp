// The sub-actions that play animations, change animation sets, draw and sheathe weapons, conjure
// and turn: 3-phase animation plays (37), the weapon draw (48), set changes (5), the conjure (7),
// the turns (39, 40, 42), the short step with a turn (47) and the turn side-on before a side
// attack (13).
#include "world/actions/CSSubActionHandler.h"

#include "base/math/Angles.h"
#include "base/math/Truncate.h"
#include "base/time/WorldTimeDelta.h"
#include "script/data/CDataArrays.h"
#include "script/data/CScriptEvent.h"
#include "world/actions/AnimationRequests.h"
#include "world/actions/CGameEffect.h"
#include "world/actions/EffectsManager.h"
#include "world/actions/SubActionNode.h"
#include "world/areas/PathfindingSystem.h"
#include "world/objects/CCCreature.h"
#include "world/objects/CCObject.h"
#include "world/objects/IAnimatedModel.h"
#include "world/objects/WorldObjectServices.h"
#include "world/objects/creature/CreatureServices.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace
{
constexpr int32_t AnimPlayStep = 37;
constexpr int32_t AnimSetStep = 5;
// Effect restriction bits.
constexpr uint32_t AnimNoTurning = 2;
constexpr uint32_t AnimNoActing = 4;
// How many automatic follow-ups a play length counts at most.
constexpr int32_t AnimChainLimit = 5;
constexpr float AnimTurnDoneDegrees = 1.0f;
// A half-turn takes a third of a second at this rate.
constexpr float AnimTurnDegreesPerSecond = 540.0f;
constexpr float AnimTinyLength = 0.000001f;
// The step height a short step may climb, as a level walk.
constexpr float StepStraightHeight = 0.5f;

// Gives 0 for animation 0 and for an animation without a row, so callers can take 0 or less as the
// end of a chain.
int32_t AnimFollowUp(int32_t animation)
{
    AnimationRow row;
    return animation != 0 && WorldObjectServices::Get().GetAnimationRow(static_cast<uint32_t>(animation), row)
               ? row.next
               : 0;
}

// Without a model the length is 0, so steps timed by it end without waiting.
int32_t AnimLength(const IAnimatedModel* model, int32_t animation)
{
    return model && animation > 0 ? model->GetAnimationLength(static_cast<uint32_t>(animation)) : 0;
}

// The animation's length with its automatic follow-ups up to the first one that loops.
int32_t AnimPlayLength(const IAnimatedModel* model, int32_t animation)
{
    // An 800 ms animation followed by one of 400 ms and then by a loop gives 1200: the loop's own
    // length is left out. The limit also ends chains whose rows lead back to each other.
    int32_t total = 0;
    for (int32_t i = 0; i < AnimChainLimit && animation > 0; ++i)
    {
        total += AnimLength(model, animation);
        const int32_t next = AnimFollowUp(animation);
        if (next <= 0 || (model && model->IsLooping(static_cast<uint32_t>(next))))
            break;
        animation = next;
    }
    return total;
}

bool AnimLoops(const IAnimatedModel* model, int32_t animation)
{
    return model && animation > 0 && model->IsLooping(static_cast<uint32_t>(animation));
}

// Through AnimBlendMs, choice 1 takes 333 ms, choice 2 is immediate and every other choice takes
// 400 ms.
float AnimBlendOf(int32_t choice)
{
    return choice == 1 ? 3.0f : choice == 2 ? -1.0f : 2.5f;
}

// A blend rate's time in milliseconds; an immediate blend (0 or less) takes none.
int32_t AnimBlendMs(float blend)
{
    return blend > 0.0f ? Math::TruncateToInt(1000.0f / blend) : 0;
}

// Totals are worked out in 64 bits because repeats can pass the 32-bit range, and taking off a
// blend longer than the animation can leave a negative time, which becomes 0 here.
int32_t AnimClampTotal(int64_t total)
{
    return static_cast<int32_t>(std::clamp<int64_t>(total, 0, std::numeric_limits<int32_t>::max()));
}

float AnimHeadingOf(const Math::Vector4f& facing)
{
    return Math::HeadingDegrees(Math::Vector3f(facing.x, facing.y, 0.0f));
}
}

// --- 37: start, loop and exit --------------------------------------------------------------------

int32_t CSSubActionHandler::PlayAnimationPhases(SubActionNode* node, CCObject* actor)
{
    // Int(3) holds the phase between runs: 0 is the start, 1 the loop, 2 the exit. A phase sets
    // its own duration and returns 0 until that has run down; the next run after it picks the
    // following phase or returns 1.
    CDataArrays& p = node->EnsureParameters();
    IAnimatedModel* model = actor->GetAnimatedModel();
    CCCreature* creature = actor->AsCreature();
    const int32_t start = p.GetInt(0);
    // Int(4) names the loop animation. Bool(4) alone also plans a loop, whose animation is then
    // taken from the start's follow-up when the start ends.
    const bool loopPlanned = p.GetInt(4) != 0 || p.GetBool(4) != 0;
    if (p.GetBool(0) == 0)
    {
        // A loop that is not the start's own follow-up has to be blended in by hand. Int(5) is the
        // time for that, at least 100 ms; the start phase ends that much early.
        const int32_t ownFollowUp = AnimFollowUp(start);
        if (p.GetInt(4) != 0 && p.GetInt(4) != ownFollowUp)
            p.SetInt(5, std::max(p.GetInt(5), 100));
        // With a loop planned only the start is timed here, since the loop gets its own phase;
        // otherwise the follow-ups belong to this one duration.
        int64_t duration = loopPlanned ? AnimLength(model, start) : AnimPlayLength(model, start);
        const float speed = p.GetFloat(3);
        // Speed 2 turns 1000 ms into 500. A speed of 0 or less leaves the length alone and plays
        // at 1.
        if (speed > 0.0f)
            duration = Math::TruncateToInt64(static_cast<double>(duration) / speed);
        const float blend = AnimBlendOf(p.GetInt(7));
        // Ends the step early by the blend time, so whatever comes next can start blending while
        // this animation still moves: 1000 ms at the default rate become 600.
        if (p.GetBool(3) != 0)
            duration -= AnimBlendMs(blend);
        // A start that loops by itself has no separate start phase: it goes straight to phase 1,
        // with at least one pass even when the count is 0 or negative.
        if (AnimLoops(model, start))
        {
            duration *= std::max(p.GetInt(2), 1);
            p.SetInt(3, 1);
        }
        node->duration = AnimClampTotal(duration);
        // Bool(6) leaves the animation undisturbed when it is already playing, though the step's
        // time still counts from now.
        const bool playing = model && model->GetCurrentAnimation() == static_cast<uint32_t>(start);
        if (!(p.GetBool(6) != 0 && playing))
            actor->PlayAnimation(start, speed > 0.0f ? speed : 1.0f, blend, 0);
        // The alignment is given the length of the start alone, whatever the duration worked out
        // above.
        if (p.GetBool(1) != 0 || p.GetBool(2) != 0)
            AlignedAnimation::Apply(*actor, AlignedAnimation::FromParameters(p), AnimLength(model, start));
        if (p.GetBool(5) != 0 && creature)
            creature->SetAnimationLocked(true);
        p.SetBool(0, 1);
    }
    const int32_t remaining = GetRemainingTime(node);
    // Int(6) releases the lock before the phase ends: with 200 it opens once 200 ms or less
    // remain. Clearing Bool(5) makes this happen once.
    if (p.GetBool(5) != 0 && remaining - p.GetInt(6) < 1)
    {
        if (creature)
            creature->SetAnimationLocked(false);
        p.SetBool(5, 0);
    }
    if (remaining - p.GetInt(5) >= 1)
        return 0;
    switch (p.GetInt(3))
    {
    case 0:
    {
        // Without a planned loop the start is the whole step. An object that is to be deactivated
        // after its animation also stops here, even if a loop was planned.
        if (actor->GetDeactivateAfterAnimation() || !loopPlanned)
            return 1;
        if (p.GetInt(4) == 0)
            p.SetInt(4, AnimFollowUp(start));
        const int32_t loop = p.GetInt(4);
        if (loop <= 0)
            return 1;
        // With no blend time the loop is the start's own follow-up and comes on by itself, so it
        // must not be started again. Otherwise the time becomes a rate: 100 ms gives 10.
        if (p.GetInt(5) > 0)
            actor->PlayAnimation(loop, 1.0f, 1000.0f / static_cast<float>(p.GetInt(5)), 0);
        // Cleared so that the next phase runs its full time instead of ending early too.
        p.SetInt(5, 0);
        node->elapsed = 0;
        // Three passes of a 600 ms loop last 1800 ms, and a count of 0 gives the loop no time. An
        // animation that does not loop plays once and counts as the last phase.
        if (AnimLoops(model, loop))
        {
            // A negative count loops until the command is cleared.
            node->duration = p.GetInt(2) < 0 ? std::numeric_limits<int32_t>::max()
                                              : AnimClampTotal(int64_t{AnimLength(model, loop)} * p.GetInt(2));
            p.SetInt(3, 1);
        }
        else
        {
            node->duration = AnimLength(model, loop);
            p.SetInt(3, 2);
        }
        return 0;
    }
    case 1:
    {
        if (p.GetInt(2) < 0)
            return 2;
        // Int(4) can still be 0 when a looping start came directly to this phase; the start is
        // then the loop whose follow-up serves as the exit.
        const int32_t loop = p.GetInt(4) != 0 ? p.GetInt(4) : start;
        const int32_t exit = AnimFollowUp(loop);
        if (exit <= 0)
            return 1;
        actor->PlayAnimation(exit, 1.0f, -2.0f, 0);
        node->elapsed = 0;
        node->duration = AnimLength(model, exit);
        p.SetInt(3, 2);
        return 0;
    }
    case 2:
        return 1;
    default:
        return -3;
    }
}

// --- 48: draw or sheathe -------------------------------------------------------------------------

int32_t CSSubActionHandler::DrawOrSheathe(SubActionNode* node, CCObject* actor)
{
    // Does its work in one run: the animation is queued as steps of its own, and the stance is
    // changed here without waiting for them.
    CCCreature* creature = actor->AsCreature();
    CombatState* combat = creature ? creature->GetCombatState() : nullptr;
    if (!combat)
        return 1;
    const CDataArrays& p = node->EnsureParameters();
    if (p.GetBool(0) != 0 && CreatureServices::Get().IsStateRecordActive(creature->GetId()))
        return 1;
    const bool draw = p.GetInt(0) != 0;
    // A creature already in the wanted state finishes here, so a repeated request queues no second
    // animation.
    if (combat->AreWeaponsDrawn() == draw || creature->HasEffectOfType(draw ? 108 : 109))
        return 1;
    const bool offHandSet = creature->GetHands().offHand.itemId != InvalidObjectId;
    // A filled off hand selects the two-handed pair: drawing plays 177 instead of 100, sheathing
    // 178 instead of 101.
    const int32_t animation = draw ? (offHandSet ? 177 : 100) : (offHandSet ? 178 : 101);
    IAnimatedModel* model = creature->GetAnimatedModel();
    if (model && model->CanPlay(static_cast<uint32_t>(animation)))
    {
        auto play = std::make_unique<CDataArrays>();
        play->SetInt(0, animation);
        play->SetBool(3, 1);
        creature->AddSubAction(AnimPlayStep, std::move(play), 1, 1, 0);
        // Queued behind the play so that the remembered animation sets are removed after the
        // weapon animation, not under it.
        auto restore = std::make_unique<CDataArrays>();
        restore->SetBool(0, 1);
        creature->AddSubAction(AnimSetStep, std::move(restore), 0, 1, 0);
    }
    else
    {
        // The fallback is played directly and nothing waits for it.
        const int32_t quick = draw ? 110 : 111;
        if (model && model->CanPlay(static_cast<uint32_t>(quick)))
            creature->PlayAnimation(quick, 1.0f, -2.0f, 0);
    }
    // The stance is the creature's state from the moment the draw starts: the walk, the next
    // swing and the scripts all read it before the animation ends.
    creature->SwapIdleBanks(draw, 0);
    creature->GetMovementController().SetStanceFlag(draw);
    return 1;
}

// --- 5: animation sets ---------------------------------------------------------------------------

int32_t CSSubActionHandler::ChangeAnimationSet(SubActionNode* node, CCObject* actor)
{
    CCCreature* creature = actor->AsCreature();
    if (!creature)
        return -1;
    const CDataArrays& p = node->EnsureParameters();
    // Bool(0) picks removal, the form DrawOrSheathe queues; otherwise Int(1), String(0) and
    // Bool(1) describe the set to apply.
    if (p.GetBool(0) != 0)
        creature->RemoveRememberedAnimationSets();
    else
        creature->ApplyAnimationSet(p.GetInt(1), p.GetString(0), p.GetBool(1) != 0);
    return 1;
}

// --- 7: the conjure ------------------------------------------------------------------------------

int32_t CSSubActionHandler::Conjure(SubActionNode* node, CCObject* actor)
{
    CDataArrays& p = node->EnsureParameters();
    // Tested on every run, so an effect that arrives halfway also ends the conjure. Int(2) is the
    // mask of blocking effects; 0 blocks nothing.
    if ((actor->CollectEffectFlags() & static_cast<uint32_t>(p.GetInt(2))) != 0)
        return -8;
    if (p.GetBool(0) == 0)
    {
        // An ability without a conjure animation finishes before any effect is removed or the
        // stance is touched.
        const int32_t animation = p.GetInt(5);
        if (animation == 0)
            return 1;
        actor->TraceCommand(YDBase::YDString::Formatted(u"Conjure of ability %d: animation %d for %d ms", p.GetInt(1),
                                                        animation, p.GetInt(4)));
        if (p.GetInt(3) != 0)
        {
            if (EffectsManager* effects = GetEffectsManager())
                effects->RemoveEffects(*actor, {{&EffectHasId, p.GetInt(3)}}, false);
        }
        if (p.GetInt(4) > 0)
            actor->PlayAnimation(animation, p.GetFloat(0) > 0.0f ? p.GetFloat(0) : 1.0f, -2.0f, 0);
        if (CCCreature* creature = actor->AsCreature())
            SwitchCombatStance(creature, p.GetInt(6), false);
        // With 1500 the step returns 0 until 1500 ms have passed. With 0 or less nothing is played
        // and the duration is 0.
        node->duration = std::max(p.GetInt(4), 0);
        p.SetBool(0, 1);
    }
    return GetRemainingTime(node) < 1 ? 1 : 0;
}

// --- 39, 40, 42: turning -------------------------------------------------------------------------

int32_t CSSubActionHandler::Turn(SubActionNode* node, CCObject* actor, const Math::Vector3f& direction)
{
    // Only the horizontal part counts. A direction without length has no heading, as when the
    // target stands on the actor's own spot, so there is nothing to turn to.
    const Math::Vector3f flat(direction.x, direction.y, 0.0f);
    if (std::sqrt(Math::LengthSquared2D(flat)) < AnimTinyLength)
        return 1;
    CDataArrays& p = node->EnsureParameters();
    const float wanted = Math::HeadingDegrees(flat);
    // Wrapping picks the short way round: from heading 350 to 10 the raw difference is -340, which
    // becomes +20.
    const float difference = Math::WrapAngleDegrees(wanted - AnimHeadingOf(actor->GetFacing()), -180.0f, 180.0f);
    const bool done = std::fabs(difference) <= AnimTurnDoneDegrees;
    if (p.GetBool(0) == 0)
    {
        // A first run that already faces the right way returns before the controller is touched,
        // so it does not stop a movement under way.
        if (done)
            return 1;
        p.SetBool(0, 1);
    }
    // An effect that forbids turning does not matter once the turn is done.
    if (!done && (actor->CollectEffectFlags() & AnimNoTurning) != 0)
        return -8;
    CCCreature* creature = actor->AsCreature();
    // Objects other than creatures have no movement controller and face the new way at once.
    if (!creature)
    {
        actor->SetOrientation(Math::Vector3f::Normalize(flat));
        return 1;
    }
    MovementController& controller = creature->GetMovementController();
    if (done)
    {
        // The wanted direction is cleared before stopping, so the controller does not hold on to a
        // finished turn.
        controller.SetDesiredDirection(Math::Vector3f(0.0f, 0.0f, 0.0f));
        controller.Stop();
        return 1;
    }
    controller.SetDesiredDirection(Math::Vector3f::Normalize(flat));
    // The controller keeps the wanted direction but does not turn a standing creature: the turn
    // steps it round here, by the frame's share of a steady rate.
    const WorldTimeDelta* delta = actor->GetTimeDelta();
    // A 20 ms frame allows 10.8 degrees, so a 90-degree turn takes nine such frames. Without a
    // time delta the step is 0 and the facing stays.
    const float step = AnimTurnDegreesPerSecond * static_cast<float>(delta ? delta->elapsed : 0) / 1000.0f;
    // The last step is cut to what is left, which keeps the turn from swinging past the heading;
    // the next run then finds it done.
    const float turned = std::fabs(difference) <= step ? difference : std::copysign(step, difference);
    actor->SetOrientation(Math::DirectionFromHeadingDegrees(AnimHeadingOf(actor->GetFacing()) + turned));
    return 0;
}

int32_t CSSubActionHandler::TurnToObject(SubActionNode* node, CCObject* actor)
{
    // Looked up on every run, so the turn follows a target that moves and fails with -7 when it is
    // gone.
    CCObject* target = actor->LookupObject(node->EnsureParameters().GetObjectId(0));
    if (!target)
        return -7;
    return Turn(node, actor, target->GetPositionValue() - actor->GetPositionValue());
}

int32_t CSSubActionHandler::TurnToPoint(SubActionNode* node, CCObject* actor)
{
    // Vector(0) is a place in the world here, so the direction changes if the actor moves;
    // TurnAlong takes the same slot as a direction already.
    return Turn(node, actor, node->EnsureParameters().GetVector(0) - actor->GetPositionValue());
}

int32_t CSSubActionHandler::TurnAlong(SubActionNode* node, CCObject* actor)
{
    return Turn(node, actor, node->EnsureParameters().GetVector(0));
}

// --- 47: a short step with a turn ----------------------------------------------------------------

namespace
{
// Animation 0 means that no turn was chosen. The turn is the signed number of degrees added to the
// heading the play is aligned to.
struct StepTurn
{
    int32_t animation;
    float turn;
};

// The turn animation for the signed angle to the wanted facing, where the creature has it.
StepTurn ChooseStepTurn(const IAnimatedModel* model, float angle)
{
    // The bands mirror each other: 30 picks 369, 60 picks 288 and 150 picks 367, while -30, -60
    // and -150 pick 370, 289 and 368. An angle of exactly 0 falls in the small negative band.
    StepTurn choice{0, 0.0f};
    if (angle > 0.0f && angle < 45.0f)
        choice = {369, 30.0f};
    else if (angle >= 45.0f && angle <= 120.0f)
        choice = {288, 90.0f};
    else if (angle > 120.0f)
        choice = {367, 180.0f};
    else if (angle > -45.0f && angle <= 0.0f)
        choice = {370, -30.0f};
    else if (angle >= -120.0f && angle <= -45.0f)
        choice = {289, -90.0f};
    else
        choice = {368, -180.0f};
    if (!model || !model->CanPlay(static_cast<uint32_t>(choice.animation)))
        return {0, 0.0f};
    return choice;
}
}

int32_t CSSubActionHandler::StepToPoint(SubActionNode* node, CCObject* actor)
{
    // Chooses an animation and queues it as an aligned play, then finishes; the actor is not moved
    // here. Vector(0) is the place to reach and Vector(1) the direction to face there.
    CDataArrays& p = node->EnsureParameters();
    const Math::Vector3f target = p.GetVector(0);
    const Math::Vector3f along = p.GetVector(1);
    const Math::Vector3f& at = actor->GetPositionValue();
    const float distance = std::sqrt(Math::DistanceSquared2D(at, target));
    const float heading = AnimHeadingOf(actor->GetFacing());
    const float wanted = Math::HeadingDegrees(Math::Vector3f(along.x, along.y, 0.0f));
    const float angle = Math::WrapAngleDegrees(wanted - heading, -180.0f, 180.0f);
    // Both place and facing must already match; a creature on the spot but facing elsewhere still
    // needs the step.
    if (distance < AnimTinyLength && std::fabs(angle) < AnimTinyLength)
        return 1;
    if (distance > 30.0f)
        return -4;
    CCCreature* creature = actor->AsCreature();
    // Bool(0) skips the test for a clear straight way, and objects other than creatures are not
    // tested. Without a pathfinding system the way counts as blocked.
    if (p.GetBool(0) == 0 && creature)
    {
        PathfindingSystem* paths = PathfindingSystem::GetInstance();
        if (!paths || !paths->SweepStraight(creature->GetAreaId(), at, target, creature->GetRadius(), StepStraightHeight))
            return -4;
    }
    IAnimatedModel* model = actor->GetAnimatedModel();
    StepTurn choice{0, 0.0f};
    // Turning on the spot is for targets inside the actor's own radius. With radius 0.5 and an
    // angle of 60, distance 0.3 can pick turn 288, while distance 2 takes the plain step 251.
    if (distance < 15.0f && distance < actor->GetRadius())
        choice = ChooseStepTurn(model, angle);
    if (choice.animation == 0)
        choice = {distance < 15.0f ? 251 : 252, 0.0f};
    float info = 0.0f;
    if (creature && !(model && model->GetAnimationInfo(static_cast<uint32_t>(choice.animation), 35, info)))
        creature->StopMovement(true);
    // The model can supply its own share of the animation's length: 600 of 1000 gives 0.6. Without
    // that entry or a length the share stays 0.7.
    float blend = 0.7f;
    const int32_t length = AnimLength(model, choice.animation);
    if (model && length > 0 && model->GetAnimationInfo(static_cast<uint32_t>(choice.animation), 36, info))
        blend = info / static_cast<float>(length);
    auto play = std::make_unique<CDataArrays>();
    play->SetInt(0, choice.animation);
    // Either flag makes PlayAnimationPhases align the actor on its first run, using the place,
    // heading and share set below.
    play->SetBool(1, 1);
    play->SetBool(2, 1);
    play->SetVector(1, target);
    play->SetFloat(2, wanted + choice.turn);
    play->SetFloat(1, blend);
    actor->AddSubAction(AnimPlayStep, std::move(play), 0, 1, 0);
    return 1;
}

// --- 13: side-on before a side attack ------------------------------------------------------------

int32_t CSSubActionHandler::TurnSideOn(SubActionNode* node, CCObject* actor)
{
    if ((actor->CollectEffectFlags() & (AnimNoTurning | AnimNoActing)) != 0)
        return -8;
    const CDataArrays& p = node->EnsureParameters();
    CCObject* target = actor->LookupObject(p.GetObjectId(0));
    if (!target)
        return -7;
    // The scripts can refuse the attack before any animation is queued.
    if (!AskScriptsToAttack(*actor, target->GetId(), 1, 1, InvalidObjectId, Math::Vector3f(0.0f, 0.0f, 0.0f)))
        return -1;
    const Math::Vector3f toTarget = target->GetPositionValue() - actor->GetPositionValue();
    const float heading = AnimHeadingOf(actor->GetFacing());
    const float bearing = Math::HeadingDegrees(Math::Vector3f(toTarget.x, toTarget.y, 0.0f));
    // Headings grow counter-clockwise: a target on the right lies at a negative difference.
    const bool onRight = Math::WrapAngleDegrees(bearing - heading, -180.0f, 180.0f) < 0.0f;
    auto play = std::make_unique<CDataArrays>();
    play->SetInt(0, onRight ? 179 : 180);
    play->SetBool(2, 1);
    // Leaves the target exactly side-on, on the side where it already is. Facing 45 with the
    // target at bearing 0, it is on the right, and the new heading is 90. A bearing of 170 on the
    // right gives 260, wrapped to -100.
    play->SetFloat(2, Math::WrapAngleDegrees(bearing + (onRight ? 90.0f : -90.0f), -180.0f, 180.0f));
    play->SetFloat(1, 0.25f);
    actor->AddSubAction(AnimPlayStep, std::move(play), 0, 1, 0);
    return 1;
}
