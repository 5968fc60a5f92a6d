// The sub-actions that fight and use abilities: the melee swing (1), the shot (2) with its held
// aim (6), the ability's cast (8), and the attack and ability-use handlers of table B (1, 25)
// that sub-action 50 runs when those commands start.
#include "world/actions/CSSubActionHandler.h"

#include "base/hash/Crc32.h"
#include "base/math/Angles.h"
#include "script/ai/AIEventPayload.h"
#include "script/data/CDataArrays.h"
#include "script/data/CScriptEvent.h"
#include "world/actions/SubActionNode.h"
#include "world/items/CCItem.h"
#include "world/items/ItemRules.h"
#include "world/objects/CCCreature.h"
#include "world/objects/CCObject.h"
#include "world/objects/IAnimatedModel.h"
#include "world/objects/WorldObjectServices.h"
#include "world/objects/creature/CreatureServices.h"
#include "world/objects/creature/CreatureStanceServices.h"

#include <cmath>
#include <memory>

namespace
{
constexpr int32_t CombatPlayStep = 37;
constexpr int32_t CombatMeleeStep = 1;
constexpr int32_t CombatShotStep = 2;
constexpr int32_t CombatHoldAimStep = 6;
constexpr int32_t CombatConjureStep = 7;
constexpr int32_t CombatCastStep = 8;
constexpr int32_t CombatSideOnStep = 13;
constexpr int32_t CombatDrawStep = 48;
constexpr int32_t CombatAimAnimation = 249;
constexpr int32_t CombatReleaseAnimation = 243;
constexpr uint32_t CombatNoActing = 4;
constexpr int32_t CombatAttackCommand = 1;
constexpr int32_t CombatUseAbilityCommand = 25;
constexpr int32_t CombatAttackEvent = 35;
constexpr int32_t CombatAbilityCoreEvent = 32;
constexpr int32_t CombatAbilityCastEvent = 31;
constexpr int32_t CombatItemAbilityKind = 4;
constexpr int32_t CombatSwingTable = 104;
// The column names are hashed at compile time, and the table lookups take the hash in place of the
// text.
constexpr uint32_t CombatAttackerAnimationColumn = Crc32Wide(u"attackeranimation");
constexpr uint32_t CombatCastAnimationColumn = Crc32Wide(u"castanim");
constexpr uint32_t CombatRangeColumn = Crc32Wide(u"range");
constexpr uint32_t CombatFlagsColumn = Crc32Wide(u"flags");
constexpr uint32_t CombatAbilityTypeColumn = Crc32Wide(u"abilitytype");
// The wield keys of a swing: any weapon style.
constexpr int32_t CombatAnyWield = 3;
constexpr float CombatSlotStepDistance = 0.25f;
constexpr float CombatSlotStepDegrees = 30.0f;
constexpr float CombatSteepestDegrees = 60.0f;
// Measured to either side of the facing, so the whole cone is 135 degrees wide.
constexpr float CombatAimConeDegrees = 67.5f;

// Heights are dropped and the angle has no sign, so a target 90 degrees to the left and one 90
// degrees to the right give the same result.
float CombatFacingAngleTo(CCObject& actor, const Math::Vector3f& point)
{
    const Math::Vector4f& facing = actor.GetFacing();
    const Math::Vector3f to = point - actor.GetPositionValue();
    return Math::AngleBetweenDegrees(Math::Vector3f(facing.x, facing.y, 0.0f), Math::Vector3f(to.x, to.y, 0.0f));
}

const YDBase::YDString& AbilityCoreScript()
{
    static const YDBase::YDString name(u"ability_core");
    return name;
}
}

void CSSubActionHandler::InitializeActionHandlers()
{
    // Table A is indexed by sub-action id, the same number that AddSubAction is given, so an entry
    // here and the constant used to queue the step must agree.
    m_tableA[CombatMeleeStep] = &CSSubActionHandler::MeleeSwing;
    m_tableA[CombatShotStep] = &CSSubActionHandler::RangedAttack;
    m_tableA[5] = &CSSubActionHandler::ChangeAnimationSet;
    m_tableA[CombatHoldAimStep] = &CSSubActionHandler::HoldAim;
    m_tableA[CombatConjureStep] = &CSSubActionHandler::Conjure;
    m_tableA[CombatCastStep] = &CSSubActionHandler::UseAbility;
    m_tableA[CombatSideOnStep] = &CSSubActionHandler::TurnSideOn;
    m_tableA[17] = &CSSubActionHandler::DropItem;
    m_tableA[18] = &CSSubActionHandler::PickUpItem;
    m_tableA[19] = &CSSubActionHandler::EquipItemStep;
    m_tableA[20] = &CSSubActionHandler::MoveToBackpack;
    m_tableA[21] = &CSSubActionHandler::UsePlaceable;
    m_tableA[22] = &CSSubActionHandler::SwitchWeaponSetStep;
    m_tableA[30] = &CSSubActionHandler::GiveToPossessor;
    m_tableA[31] = &CSSubActionHandler::TakeIntoPossessor;
    m_tableA[CombatPlayStep] = &CSSubActionHandler::PlayAnimationPhases;
    m_tableA[39] = &CSSubActionHandler::TurnToObject;
    m_tableA[40] = &CSSubActionHandler::TurnToPoint;
    m_tableA[42] = &CSSubActionHandler::TurnAlong;
    m_tableA[47] = &CSSubActionHandler::StepToPoint;
    m_tableA[CombatDrawStep] = &CSSubActionHandler::DrawOrSheathe;
    m_tableA[51] = &CSSubActionHandler::EffectAnimation;
    m_tableA[53] = &CSSubActionHandler::TakePose;
    // Table B is indexed by command type instead, so 1 means the attack command here and the melee
    // swing in table A.
    m_tableB[CombatAttackCommand] = &CSSubActionHandler::AttackCommand;
    m_tableB[CombatUseAbilityCommand] = &CSSubActionHandler::UseAbilityCommand;
}

bool CSSubActionHandler::AskScriptsToAttack(CCObject& actor, ObjectId target, int32_t commandType, int32_t ability,
                                            ObjectId item, const Math::Vector3f& point)
{
    // Object 0 is the actor, 1 the target and 2 the item, which is the invalid id when none is
    // involved. The scripts must answer exactly 1 to allow the action; any other answer counts as
    // a refusal.
    auto* event = new CScriptEvent();
    event->SetEventType(CombatAttackEvent);
    event->SetCreator(actor.GetId());
    event->SetInt(0, commandType);
    event->SetInt(1, ability);
    event->SetVector(0, point);
    event->SetObjectId(0, actor.GetId());
    event->SetObjectId(1, target);
    event->SetObjectId(2, item);
    return actor.SignalEventForAnswer(event) == 1;
}

void CSSubActionHandler::QueueShot(CCObject& actor, ObjectId target, const Math::Vector3f& point)
{
    // Queues the shot as three steps that must stay in this order: the aim animation, HoldAim,
    // which watches the target, and the release animation.
    CCCreature* creature = actor.AsCreature();
    const IAnimatedModel* model = actor.GetAnimatedModel();
    auto aim = std::make_unique<CDataArrays>();
    aim->SetInt(0, CombatAimAnimation);
    // The aim lasts the creature's attack time; a creature without one aims at the animation's own
    // speed.
    const int32_t attackMs = creature && creature->GetCombatState() ? creature->GetCombatState()->attackDurationMs : 0;
    const int32_t aimMs = model ? model->GetAnimationLength(CombatAimAnimation) : 0;
    // The speed stretches the aim to the attack time: a 1000 ms animation and a 2000 ms attack
    // give 0.5, and PlayAnimationPhases divides the length by it to get 2000 ms. If either time is
    // missing the speed stays unset and the play runs at 1.
    if (attackMs > 0 && aimMs > 0)
        aim->SetFloat(3, static_cast<float>(aimMs) / static_cast<float>(attackMs));
    actor.AddSubAction(CombatPlayStep, std::move(aim), 0, 1, 0);
    auto hold = std::make_unique<CDataArrays>();
    // The point matters when the target id is invalid, as for a shot at the ground; with a valid
    // target HoldAim uses the target's current position.
    hold->SetObjectId(0, target);
    hold->SetVector(0, point);
    actor.AddSubAction(CombatHoldAimStep, std::move(hold), 0, 1, 0);
    auto release = std::make_unique<CDataArrays>();
    release->SetInt(0, CombatReleaseAnimation);
    actor.AddSubAction(CombatPlayStep, std::move(release), 0, 1, 0);
}

// --- 1: the melee swing --------------------------------------------------------------------------

int32_t CSSubActionHandler::MeleeSwing(SubActionNode* node, CCObject* actor)
{
    CCCreature* creature = actor->AsCreature();
    // This test and the next one run on every call, so the attacker's death or an effect that
    // forbids acting ends a swing under way. The target is examined only until the swing has
    // started.
    if (!creature || creature->IsDead())
        return -1;
    if ((actor->CollectEffectFlags() & CombatNoActing) != 0)
        return -8;
    CDataArrays& p = node->EnsureParameters();
    if (p.GetBool(0) == 0)
    {
        CCObject* target = actor->LookupObject(p.GetObjectId(0));
        if (!target || IsDeadCreature(target))
            return -7;
        const Math::Vector3f to = target->GetPositionValue() - actor->GetPositionValue();
        // Flat reach alone is not enough: a target 2 up and 1 away lies at about 63 degrees and is
        // refused. The actor cannot swing at itself.
        if (target == actor || std::fabs(Math::ElevationAngle(to)) > CombatSteepestDegrees ||
            !creature->IsInMeleeRange(target->GetId()))
        {
            actor->TraceCommand(YDBase::YDString::Formatted(
                u"Swing at %u refused: out of reach or too steep (%.2f away, %.1f degrees)",
                static_cast<uint32_t>(target->GetId()), std::sqrt(Math::LengthSquared2D(to)),
                static_cast<double>(Math::ElevationAngle(to))));
            return -1;
        }
        // A kind of 0 means kind 1. AttackCommand passes its own Int(2) through to here.
        const int32_t variant = p.GetInt(2) != 0 ? p.GetInt(2) : 1;
        const int32_t keys[] = {variant, CombatAnyWield};
        // The module's rules may come after the handler was made: the index is built once they
        // are there.
        if (!m_attackAnimations.IsBuilt())
            BuildAttackAnimationIndex();
        // Picks at random among the rows that match the kind and the any-wield key; row 0 means
        // that none does.
        const int32_t row = m_attackAnimations.PickRandom(keys, {}, {});
        int32_t animation = 0;
        // Row 0 is ruled out first so that it is not read from the table. Having no usable
        // animation ends the step with 1, without a swing, and not as a failure.
        if (row == 0 || !ItemRules::Get().GetInt(CombatSwingTable, row, CombatAttackerAnimationColumn, animation) ||
            animation <= 0)
        {
            actor->TraceCommand(YDBase::YDString::Formatted(u"Swing at %u: no swing for kind %d (row %d)",
                                                            static_cast<uint32_t>(target->GetId()), variant, row));
            return 1;
        }
        actor->TraceCommand(YDBase::YDString::Formatted(u"Swing at %u: animation %d (row %d)",
                                                        static_cast<uint32_t>(target->GetId()), animation, row));
        const int32_t duration = creature->PlayAnimationTimed(static_cast<uint32_t>(animation));
        // The first-run flag is set only when the animation reports a duration, so later runs
        // merely count down a swing that really started.
        if (duration > 0)
        {
            p.SetBool(0, 1);
            node->duration = duration;
            CCCreature* victim = target->AsCreature();
            // A victim that is already fighting this actor is left out. For any other, the actor
            // is moved to an approach slot around the victim while it swings.
            if (victim && !(victim->GetCombatState() && victim->GetCombatState()->targetId == actor->GetId()))
            {
                Math::Vector3f slot;
                if (!victim->GetApproachPosition(actor->GetId(), slot, true))
                    return -5;
                const Math::Vector3f& at = actor->GetPositionValue();
                // Small corrections of up to 0.25 are not worth a move. Adding the actor's
                // position cancels the subtraction inside CombatFacingAngleTo, so the angle is
                // between the present facing and the one needed on the slot. With the slot at (1,
                // 0) and the target at (3, 0), that direction is (2, 0) wherever the actor stands.
                // More than 30 degrees off, the actor stays put.
                if (std::sqrt(Math::DistanceSquared2D(slot, at)) > CombatSlotStepDistance &&
                    CombatFacingAngleTo(*actor, target->GetPositionValue() - slot + at) <= CombatSlotStepDegrees)
                {
                    // Half the swing is allowed for the move, 600 of 1200 ms, and the heading is
                    // taken from the slot and not from where the actor stands now.
                    if (IAnimatedModel* model = creature->GetAnimatedModel())
                        model->GetAlignment().AlignTo(Math::Vector4f(slot.x, slot.y, slot.z, 1.0f),
                                                      Math::HeadingDegrees(target->GetPositionValue() - slot),
                                                      duration / 2, true, false);
                }
            }
        }
    }
    return GetRemainingTime(node) < 1 ? 1 : 0;
}

// --- 2 and 6: the shot ---------------------------------------------------------------------------

int32_t CSSubActionHandler::RangedAttack(SubActionNode* node, CCObject* actor)
{
    // Runs once: it checks the attack and queues the shot's steps, which do the waiting.
    CCCreature* creature = actor->AsCreature();
    if (!creature || creature->IsDead())
        return -3;
    if ((actor->CollectEffectFlags() & CombatNoActing) != 0)
        return -8;
    const CDataArrays& p = node->EnsureParameters();
    CCObject* target = actor->LookupObject(p.GetObjectId(0));
    if (!target || IsDeadCreature(target))
        return -7;
    // A non-zero Int(2) is stored as the animation count and the scripts are not asked; with 0 the
    // scripts decide whether the attack may go on.
    if (p.GetInt(2) != 0)
    {
        if (CombatState* combat = creature->GetCombatState())
            combat->animationCount = p.GetInt(2);
    }
    else if (!AskScriptsToAttack(*actor, target->GetId(), CombatAttackCommand, 1, InvalidObjectId,
                                 Math::Vector3f(0.0f, 0.0f, 0.0f)))
        return -1;
    // Reach is tested after the scripts have answered. A target too far away leaves no shot
    // queued, and the step still ends with 1.
    if (creature->IsWithinReach(target->GetId(), target->GetPositionValue()))
        QueueShot(*actor, target->GetId(), target->GetPositionValue());
    return 1;
}

int32_t CSSubActionHandler::HoldAim(SubActionNode* node, CCObject* actor)
{
    CDataArrays& p = node->EnsureParameters();
    if (p.GetBool(0) == 0)
    {
        CCCreature* creature = actor->AsCreature();
        const CombatState* combat = creature ? creature->GetCombatState() : nullptr;
        // The holding time comes from the combat state on the first run. Without a combat state it
        // is 0, so there is no hold.
        node->duration = combat ? combat->aimLoopDurationMs : 0;
        p.SetBool(0, 1);
    }
    // Tested before the target, so a hold whose time has run out succeeds even if the target has
    // just died or left the cone.
    if (GetRemainingTime(node) <= 0)
        return 1;
    // The stored point serves when there is no target; otherwise the target's position is read
    // anew on every run, so the aim test follows it as it moves.
    Math::Vector3f point = p.GetVector(0);
    if (p.GetObjectId(0) != InvalidObjectId)
    {
        CCObject* target = actor->LookupObject(p.GetObjectId(0));
        if (!target)
            return -1;
        if (IsDeadCreature(target))
            return -7;
        point = target->GetPositionValue();
    }
    // The hold does not turn the actor. A target that gets more than 67.5 degrees off the facing
    // breaks the aim with -1.
    return CombatFacingAngleTo(*actor, point) <= CombatAimConeDegrees ? 0 : -1;
}

// --- 8: the cast ---------------------------------------------------------------------------------

int32_t CSSubActionHandler::UseAbility(SubActionNode* node, CCObject* actor)
{
    if (!actor)
        return -3;
    CDataArrays& p = node->EnsureParameters();
    // Reads the same parameter layout as Conjure, because UseAbilityCommand copies its own
    // parameters to both: Int(1) is the ability, Int(2) the mask of blocking effects and Int(6)
    // the stance.
    const int32_t ability = p.GetInt(1);
    const ItemRules& rules = ItemRules::Get();
    int32_t castAnimation = 0;
    // An ability that has no value here cannot be cast. A value of 0 is valid and means there is
    // no cast animation.
    if (!rules.GetInt(ItemRules::AbilityTable, ability, CombatCastAnimationColumn, castAnimation))
        return -1;
    if ((actor->CollectEffectFlags() & static_cast<uint32_t>(p.GetInt(2))) != 0)
        return -8;
    const ObjectId targetId = p.GetObjectId(0);
    // The target has to exist and be alive only when the ability's range is 0 and the target is
    // another object. An invalid id or the actor itself passes without a lookup.
    if (targetId != InvalidObjectId && targetId != actor->GetId() &&
        rules.IntOr(ItemRules::AbilityTable, ability, CombatRangeColumn, 0) == 0)
    {
        CCObject* target = actor->LookupObject(targetId);
        if (!target || IsDeadCreature(target))
            return -1;
    }
    const bool itemAbility =
        rules.IntOr(ItemRules::AbilityTable, ability, CombatAbilityTypeColumn, 0) == CombatItemAbilityKind;
    // The core event is run right here, before the stance changes and before any cast animation is
    // queued.
    auto* core = new CScriptEvent();
    core->SetEventType(CombatAbilityCoreEvent);
    core->SetCreator(actor->GetId());
    core->SetObjectId(0, actor->GetId());
    core->SetObjectId(1, itemAbility ? p.GetObjectId(1) : InvalidObjectId);
    core->SetObjectId(2, targetId);
    core->SetInt(0, ability);
    actor->RunEventScript(core, AbilityCoreScript());
    CCCreature* creature = actor->AsCreature();
    if (creature)
        SwitchCombatStance(creature, p.GetInt(6), false);
    if (castAnimation != 0)
    {
        auto play = std::make_unique<CDataArrays>();
        play->SetInt(0, castAnimation);
        // Lets the play end early by its blend time, so the next animation can blend in.
        play->SetBool(3, 1);
        actor->AddSubAction(CombatPlayStep, std::move(play), 0, 1, 0);
    }
    else if (p.GetBool(1) != 0 && creature)
    {
        // The event is filled from the creature's pending ability, which UseAbilityCommand wrote,
        // and not from this step's parameters.
        const CCCreature::PendingAbility& pending = creature->GetPendingAbility();
        auto* cast = new CScriptEvent();
        cast->SetEventType(CombatAbilityCastEvent);
        cast->SetCreator(actor->GetId());
        cast->SetObjectId(0, actor->GetId());
        cast->SetObjectId(1, pending.item);
        cast->SetObjectId(2, pending.target);
        cast->SetInt(0, pending.ability);
        cast->SetInt(1, pending.value);
        cast->SetVector(0, pending.point);
        cast->SetScriptName(AbilityCoreScript());
        // A party member's item ability runs the item's property scripts through the creature's
        // own handler at once; every other cast waits for the AI master's turn.
        if (itemAbility && CreatureServices::Get().IsInPlayerParty(actor->GetId()))
            actor->HandleAIEvent(AI::SignalledScriptEvent, actor->GetId(), cast, 0, 0);
        else
            actor->SignalEventLater(cast);
    }
    return 1;
}

// --- table B: attack and ability use -------------------------------------------------------------

int32_t CSSubActionHandler::AttackCommand(SubActionNode* node, CCObject* actor)
{
    // Plans the attack and does not carry it out: it queues the draw if needed and then one of the
    // shot, the side-on turn or the melee swing.
    if (!actor)
        return -1;
    const CDataArrays& p = node->EnsureParameters();
    CCObject* target = actor->LookupObject(p.GetObjectId(0));
    if (!target || IsDeadCreature(target))
        return -7;
    CCCreature* creature = actor->AsCreature();
    // Queued ahead of the attack so that the weapons are out before it begins. Objects without a
    // combat state have nothing to draw.
    if (creature && creature->GetCombatState() && !creature->GetCombatState()->AreWeaponsDrawn())
    {
        auto draw = std::make_unique<CDataArrays>();
        draw->SetInt(0, 1);
        actor->AddSubAction(CombatDrawStep, std::move(draw), 1, 1, 0);
    }
    auto attack = std::make_unique<CDataArrays>();
    attack->SetObjectId(0, target->GetId());
    attack->SetInt(2, p.GetInt(2));
    // An Int(1) of 1 chooses the shot. It returns before the angle is looked at, since side
    // attacks are for melee.
    if (p.GetInt(1) == 1)
    {
        actor->AddSubAction(CombatShotStep, std::move(attack), 0, 0, 0);
        return 1;
    }
    const float off = CombatFacingAngleTo(*actor, target->GetPositionValue());
    // The angle has no sign, so the range covers both flanks: a target at 90 degrees gets the
    // side-on turn, while 30 in front and 160 behind get the plain swing.
    if (creature && creature->AllowsSideAttacks() && off >= 45.0f && off <= 135.0f)
    {
        attack->SetInt(2, 0);
        actor->AddSubAction(CombatSideOnStep, std::move(attack), 0, 1, 0);
    }
    else
        actor->AddSubAction(CombatMeleeStep, std::move(attack), 0, 1, 0);
    return 1;
}

int32_t CSSubActionHandler::UseAbilityCommand(SubActionNode* node, CCObject* actor)
{
    if (!actor)
        return -3;
    const CDataArrays& p = node->EnsureParameters();
    const int32_t ability = p.GetInt(1);
    const ItemRules& rules = ItemRules::Get();
    const bool itemAbility =
        rules.IntOr(ItemRules::AbilityTable, ability, CombatAbilityTypeColumn, 0) == CombatItemAbilityKind;
    const ObjectId item = itemAbility ? p.GetObjectId(1) : InvalidObjectId;
    // The answer is kept, not acted on yet. The pending ability, the cue and the item's user are
    // recorded before it is tested below, so a refusal leaves them in place.
    const bool allowed = AskScriptsToAttack(*actor, p.GetObjectId(0), CombatUseAbilityCommand, ability, item,
                                            p.GetVector(0));
    CCCreature* creature = actor->AsCreature();
    if (creature)
    {
        // UseAbility builds its cast event from this record later on, so it has to be complete
        // before the cast step runs.
        CCCreature::PendingAbility& pending = creature->GetPendingAbility();
        pending.ability = ability;
        pending.value = p.GetInt(2);
        pending.item = item;
        pending.target = p.GetObjectId(0);
        pending.point = p.GetVector(0);
        creature->AddAbilityCue(ability);
    }
    if (itemAbility)
    {
        CCItem* owned = CCItem::Find(item);
        const ObjectId player = WorldObjectServices::Get().GetPlayerCreatureId();
        // The actor must hold the item itself, or be in the party of the player's creature that
        // holds it. Testing for a valid player keeps an item without a possessor from matching a
        // missing player.
        const bool ours = owned && (owned->GetPossessorId() == actor->GetId() ||
                                    (owned->GetPossessorId() == player && player != InvalidObjectId &&
                                     CreatureServices::Get().IsInPlayerParty(actor->GetId())));
        // The user is added only after ownership is settled, and any result other than 1 ends the
        // command.
        if (!ours || CreatureStanceServices::Get().AddItemAbilityUser(item, actor->GetId()) != 1)
            return -1;
    }
    if (!allowed)
        return -1;
    // Bit 0 decides how the ability is delivered after the conjure: set, it is shot like a ranged
    // attack; clear, it goes through the cast step.
    const int32_t flags = rules.IntOr(ItemRules::AbilityTable, ability, CombatFlagsColumn, 0);
    auto conjure = std::make_unique<CDataArrays>(p);
    // The copy carries over the command's flags, and Conjure takes Bool(0) as its first-run-done
    // mark. Left set, the conjure would skip its animation and its duration.
    conjure->SetBool(0, 0);
    actor->AddSubAction(CombatConjureStep, std::move(conjure), 0, 1, 0);
    if ((flags & 1) == 0)
    {
        auto cast = std::make_unique<CDataArrays>(p);
        cast->SetBool(0, 0);
        // Allows the cast step to send the cast event itself when the ability has no cast
        // animation.
        cast->SetBool(1, 1);
        actor->AddSubAction(CombatCastStep, std::move(cast), 0, 1, 0);
    }
    if (creature)
    {
        // Starts the new ability with a clean progress record, so that nothing of the previous one
        // carries over.
        ActionProgress& progress = creature->GetActionProgressRecord();
        progress.SetCurrentId(0);
        progress.SetProgress(0.0f);
        progress.SetFlag(false);
    }
    // Called after the conjure has been queued, so that the aim, hold and release come behind it.
    if ((flags & 1) != 0)
        QueueShot(*actor, p.GetObjectId(0), p.GetVector(0));
    return 1;
}
