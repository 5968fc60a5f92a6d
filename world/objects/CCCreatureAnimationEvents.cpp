// The creature's reactions to the events its animations send: hits and melee contact, weapon
// draws, ability impacts and projectile releases, body effects, stance and linked reactions,
// object links, root motion and hidden nodes; its hit reaction, timed animations and the small
// effect helpers.

#include "world/objects/CCCreature.h"
#include "world/objects/creature/Appearance.h"

#include "base/math/CrtRandom.h"
#include "base/math/GroundDistance.h"
#include "script/data/CScriptEvent.h"
#include "world/actions/CGameEffect.h"
#include "world/actions/CommandNode.h"
#include "world/actions/CommandQueue.h"
#include "world/core/ObjectRegistry.h"
#include "world/items/CCItem.h"
#include "world/items/ItemCombatServices.h"
#include "world/objects/WorldObjectServices.h"
#include "world/objects/creature/CreatureServices.h"
#include "world/objects/creature/CreatureStanceServices.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
// The AI master's game event that carries a script event to its target.
constexpr int32_t ScriptEventId = 10;
// The equipment index whose item answers for every hit before the hand's own.
constexpr int32_t StrikingItemSlot = 13;
constexpr int32_t VisualEffectType = 4;
constexpr int32_t AttackCommand = 1;
// A struck creature reacts only when it faces the attacker at most this far off.
constexpr float MeleeReactionAngle = 30.0f;
// Hand records of these kinds carry no weapon contact.
constexpr int32_t NoAttack = 0;
// The two hand events treat this kind in opposite ways: OnHitEvent stops after the script event,
// so no item properties are signalled, while OnMeleeContactEvent goes on to the stagger test for
// this kind alone.
constexpr int32_t ContactAttack = 3;
constexpr int32_t ItemAbilityKind = 4;

// A null event, or a text without "Left", means the main hand. The test is >= 0 because a match at
// the very start of the text has position 0.
bool NamesOffHand(const AnimationEvent* event)
{
    return event && event->text.Find(u"Left") >= 0;
}

// The invalid id is answered here, so callers can pass a record's target id unchecked and need
// only test the result for null.
CCCreature* FindCreature(ObjectId id)
{
    return id == InvalidObjectId ? nullptr : CCCreature::Find(id);
}

// Takes over the event. A result of 0 from the queue means it was not accepted, and it is deleted
// here; either way the caller must not touch the pointer afterwards. The event is posted to this
// creature itself, and whoever was struck travels inside it as the script target.
void PostToSelf(ObjectId self, CScriptEvent* event)
{
    if (CreatureServices::Get().AddEventDelayed(0, 0, self, self, ScriptEventId, event) == 0)
        delete event;
}

// An empty slot is simply skipped. The holder is whoever wears or wields the item, so it is the
// attacker for a weapon but the struck creature for its armour, while the target id in the record
// stays the same for both.
void ApplyOnHit(CCItem* item, const AttackRecord& record, ObjectId holder)
{
    if (item)
        item->SignalOnHitProperties({record.kind, record.value, record.targetId}, holder);
}

// A reaction takes the model off whatever anchor holds it, so that it plays where the creature
// stands; false for no animation.
bool PlayReactionAnimation(CCCreature& creature, uint32_t animation)
{
    if (animation == 0)
        return false;
    creature.DetachFromAnchor();
    creature.PlayAnimation(static_cast<int32_t>(animation), 1.0f, -1.0f, 0);
    return true;
}
}

// Unless only sound is wanted, the sound and movement handling below the switch runs for every
// event type, handled or not. The result of a handler decides just one thing: whether the base
// class also gets the event.
bool CCCreature::HandleAnimationEvent(const AnimationEvent& event, bool soundOnly)
{
    if (soundOnly)
    {
        HandleSoundEvent(event);
        return true;
    }
    bool handled = false;
    switch (event.type)
    {
    case 1:
        OnHitEvent(&event);
        handled = true;
        break;
    case 2:
        handled = OnMeleeContactEvent(&event);
        break;
    case 3:
    case 4:
    case 5:
    case 6:
        handled = OnWeaponDrawEvent(event.type);
        break;
    case 7:
        // Stored before the call because OnAbilityImpactEvent reads the text from the target
        // record, not from the event, when it works out the hand.
        m_hands.target.eventText = event.text;
        OnAbilityImpactEvent(&event);
        handled = true;
        break;
    case 8:
        // Leaves handled false, so the base class receives this event as well.
        m_animationEventValue = event.text.ToInt();
        break;
    case 21:
        handled = PlayEventEffect8();
        break;
    case 28:
        handled = OnPartVisibilityEvent();
        break;
    case 29:
        handled = PlayBodyEffect();
        break;
    case 30:
        handled = ApplyEventEffect(&event);
        break;
    case 31:
        handled = OnStanceAnimationEvent();
        break;
    case 32:
        handled = PlayLinkedReactionAnimation(event);
        break;
    case 34:
    case 37:
        handled = OnLinkRateEvent(event);
        break;
    case 35:
        handled = BeginRootMotion();
        break;
    case 36:
        handled = EndRootMotion();
        break;
    case 39:
    case 40:
        handled = SetNodeHiddenEvent(event);
        break;
    default:
        break;
    }
    HandleSoundEvent(event);
    HandleAnimationEventEffects(event);
    if (handled)
        return true;
    return CCObject::HandleAnimationEvent(event, false);
}

// Posts the hit as a script event first, then signals the on-hit properties of the attacker's item
// and of the target's armour. The hand's record must already be filled in; with no attack in it
// the event is swallowed without effect.
bool CCCreature::OnHitEvent(const AnimationEvent* event)
{
    const int32_t hand = NamesOffHand(event) ? 1 : 0;
    const AttackRecord& record = hand == 1 ? m_hands.offHand : m_hands.mainHand;
    if (record.kind == NoAttack)
        return true;
    auto* script = new CScriptEvent();
    script->SetEventType(HitScriptEvent);
    script->SetCreator(GetId());
    script->SetObjectId(0, GetId());
    script->SetObjectId(1, record.targetId);
    script->SetTarget(record.targetId);
    script->SetInt(0, record.kind);
    script->SetInt(1, record.value);
    PostToSelf(GetId(), script);
    if (record.kind == ContactAttack)
        return true;
    // The hand number doubles as the equipment index, 0 for the main hand and 1 for the off hand,
    // when the striking item slot is empty. A creature without equipment skips this step, but its
    // target's armour is still signalled below.
    if (Equipment* equipment = GetEquipment())
    {
        CCItem* item = equipment->GetItemInSlot(StrikingItemSlot);
        ApplyOnHit(item ? item : equipment->GetItemInSlot(hand), record, GetId());
    }
    if (CCCreature* target = FindCreature(record.targetId); target && target->GetEquipment())
        ApplyOnHit(target->GetEquipment()->GetItemInSlot(Equipment::BodyArmour), record, target->GetId());
    return true;
}

// Makes the struck creature stagger or flinch by queueing an animation command on it. False is
// returned just for a missing event or an empty hand record, which passes the event on to the base
// class; every other way out counts as handled, even when the target does not react.
bool CCCreature::OnMeleeContactEvent(const AnimationEvent* event)
{
    if (!event)
        return false;
    const AttackRecord& record = NamesOffHand(event) ? m_hands.offHand : m_hands.mainHand;
    if (record.kind == NoAttack)
        return false;
    if (record.kind != ContactAttack)
        return true;
    CCCreature* target = FindCreature(record.targetId);
    if (!target || !target->ModelHasAnimation(FlinchAnimation))
        return true;

    // A target with no current command skips these tests and is judged on range and facing alone.
    if (const CommandNode* current = target->GetCurrentCommand())
    {
        // Only a creature that is itself swinging at this one, with a further attack lined up
        // behind, and with neither hand busy with a contact of its own, is staggered.
        const CommandNode* next = target->GetCommandQueue().Front();
        const CombatState* state = target->GetCombatState();
        if (current->GetCommandType() != AttackCommand || !next || next->GetCommandType() != AttackCommand ||
            !state || state->targetId != GetId() || state->state == 1)
            return true;
        // A hand of the target blocks the reaction when its record holds any kind other than 0 or
        // 3, so that an attack still to land is not cut off.
        const HandsRecord& hands = target->m_hands;
        for (const AttackRecord* hand : {&hands.mainHand, &hands.offHand})
        {
            if (hand->kind != NoAttack && hand->kind != ContactAttack)
                return true;
        }
    }

    // From here on the geometry is seen from the target: the vector runs from it to this creature
    // and is compared with the target's own facing, not the attacker's.
    if (!IsInMeleeRange(target->GetId()))
        return true;
    const Math::Vector3f& from = target->GetPositionValue();
    const Math::Vector3f& to = GetPositionValue();
    const float dx = to.x - from.x;
    const float dy = to.y - from.y;
    const Math::Vector4f& facing = target->GetFacing();
    // The product is zero when both stand on the same spot or the facing has no horizontal part.
    // There is no angle to measure then, and the division below would fail, so the target does not
    // react.
    const float lengths = Distance2D(to, from) * Math::HorizontalLength(Math::Vector3f(facing.x, facing.y, facing.z));
    if (lengths <= 0.0f)
        return true;
    // Rounding can push the quotient slightly past 1, for which acos gives NaN, hence the clamp.
    // With the target at (0, 0) facing (1, 0), an attacker at (2, 1) gives a cosine of about
    // 0.894, or 27 degrees, and the target reacts; one at (1, 1) gives 45 degrees and it does not.
    const float cosine = std::clamp((dx * facing.x + dy * facing.y) / lengths, -1.0f, 1.0f);
    if (std::acos(cosine) * 180.0f / std::numbers::pi_v<float> > MeleeReactionAngle)
        return true;

    CommandNode* node =
        NewPlayAnimationCommand(YDBase::CrtRandom::Next() % 2 == 0 ? StaggerAnimation : FlinchAnimation);
    if (!node)
        return true;
    CDataArrays& parameters = node->EnsureParameters();
    parameters.SetInt(7, 1);
    parameters.SetInt(1, 1);
    parameters.SetFloat(3, 1.0f);
    node->SetCompletionEvent(0);
    target->AddCommandNode(node, 1, 2);
    return true;
}

bool CCCreature::OnWeaponDrawEvent(int32_t type)
{
    UpdateWeaponDraw(type);
    return true;
}

// Turns the pending ability in the target record into a script event for "ability_core". A null
// event skips the check for a replaced animation. The dispatcher ignores the result, so true and
// false matter just to other callers.
bool CCCreature::OnAbilityImpactEvent(const AnimationEvent* event)
{
    // A late event of an animation that has already been replaced.
    if (event && event->animation != GetCurrentAnimation())
        return true;
    AttackRecord& record = m_hands.target;
    if (record.abilityId == 0)
        return false;
    CreatureStanceServices& services = CreatureStanceServices::Get();
    services.NoteAbilityImpact(record.abilityId);
    const int32_t kind = CCCreatureStats::GetAbilityType(record.abilityId, 0);

    auto* script = new CScriptEvent();
    script->SetEventType(AbilityImpactScriptEvent);
    script->SetCreator(GetId());
    script->SetObjectId(0, GetId());
    script->SetObjectId(2, record.targetId);
    script->SetTarget(record.targetId);
    script->SetInt(0, record.abilityId);
    script->SetInt(1, record.value);
    AddAbilityDataToEvent(*script, record.abilityId);
    // The hand value is written only when there is a text: 1 for the left hand, 0 for any other.
    // Without a text this function leaves integer 3 unset.
    if (!record.eventText.IsEmpty())
        script->SetInt(3, record.eventText.Find(u"Left") >= 0 ? 1 : 0);
    script->SetVector(0, record.position);
    script->SetScriptName(YDBase::YDString(u"ability_core"));
    PostToSelf(GetId(), script);

    // An ability of this kind comes from an item, so the creature is registered as a user of that
    // item and the outcome of the registration becomes the result.
    if (kind == ItemAbilityKind)
        return services.AddItemAbilityUser(record.itemId, GetId()) != 0;
    return kind != 0;
}

bool CCCreature::OnPartVisibilityEvent()
{
    if (m_appearance)
    {
        m_appearance->SetPartFlag(1);
        UpdatePartVisibility(*m_appearance, GetAnimatedModel());
    }
    return true;
}

// False when the stance has no animation, which hands the event to the base class.
bool CCCreature::OnStanceAnimationEvent()
{
    return PlayReactionAnimation(*this, GetStanceAnimation());
}

bool CCCreature::PlayLinkedReactionAnimation(const AnimationEvent& /*event*/)
{
    return PlayReactionAnimation(*this, GetLinkedReactionAnimation());
}

// Follows the first link effect to the creature at its other end and derives this creature's
// animation from that one's stance. Further links are ignored.
uint32_t CCCreature::GetLinkedReactionAnimation()
{
    std::vector<CGameEffect*> links;
    GetEffectsByParameters(links, LinkEffectType, InvalidObjectId, 0, -1, 0);
    if (links.empty())
        return 0;
    const CCCreature* linked = FindCreature(links.front()->GetObjectId(0));
    const uint32_t stance = linked ? linked->GetStanceAnimation() : 0;
    // Zero means no animation and must stay zero; adding the offset to it would turn it into an id
    // that PlayReactionAnimation would try to play.
    return stance == 0 ? 0 : stance + LinkedReactionOffset;
}

void CCCreature::HandleAnimationEventEffects(const AnimationEvent& event)
{
    // The movement animation takes its cues (planted feet, turns) from the same events.
    m_movement.HandleAnimationEvent(event);
}

bool CCCreature::PlayEventEffect8()
{
    if (GetCurrentModelMode() < 3)
        CreateVisualEffect(EventEffect, 1.0f);
    return true;
}

// An effect that is not allowed or could not be created, shown by -1, returns false so that the
// base class still sees the event.
bool CCCreature::PlayBodyEffect()
{
    if (!MayShowBodyEffects())
        return false;
    return CreateVisualEffect(BodyEffect, 1.0f) != -1;
}

bool CCCreature::ApplyEventEffect(const AnimationEvent* event)
{
    if (!MayShowBodyEffects())
        return true;
    const int32_t value = event ? event->text.ToInt() : 0;
    auto* effect = new CGameEffect(VisualEffectType);
    effect->SetDurationType(1);
    effect->SetDuration(0);
    // A value of 0 selects the default, so an event text cannot ask for effect 0.
    effect->SetInt(0, value != 0 ? value : DefaultEventEffect);
    effect->SetCreatorId(GetId());
    WorldObjectServices::Get().ApplyEffect(*this, effect);
    return true;
}

bool CCCreature::OnLinkRateEvent(const AnimationEvent& event)
{
    if (m_objectLink.targetId == InvalidObjectId || !CreatureStanceServices::Get().IsObjectLinkEnabled())
        return true;
    // Event texts are data: the link takes a rate that is no finite number as 0.
    const float rate = event.text.ToFloat();
    // Attaching comes before the rate is set, and only for a positive rate. Zero, a negative
    // number or NaN fails this comparison, so the link is not attached but its rate is still
    // updated.
    if (rate > 0.0f)
        m_objectLink.Attach(event.type == 37);
    m_objectLink.SetRate(rate);
    return true;
}

// Paired with EndRootMotion: the controller hold goes to 0 and the flag is set here, and both are
// reversed there. The controller and flag steps do not depend on a model being present.
bool CCCreature::BeginRootMotion()
{
    if (IAnimatedModel* model = GetAnimatedModel())
        model->GetAlignment().SetHold(true);
    SetCharacterControllerHold(0);
    SetRootMotionFlag();
    return true;
}

bool CCCreature::EndRootMotion()
{
    SetCharacterControllerHold(1);
    ClearRootMotionFlag();
    return true;
}

bool CCCreature::SetNodeHiddenEvent(const AnimationEvent& event)
{
    IAnimatedModel* model = GetAnimatedModel();
    IModelNode* node = model ? model->FindNode(event.text) : nullptr;
    if (!node)
        return true;
    // Type 39 adds the hidden bit and type 40 removes it, leaving the other render flags alone.
    // The occlusion flags are refreshed after the new render flags are in place, and a repeated
    // event that changes nothing skips both calls.
    const uint32_t flags = node->GetRenderFlags();
    const uint32_t wanted = event.type == 39 ? (flags | IModelNode::HiddenFlag) : (flags & ~IModelNode::HiddenFlag);
    if (wanted != flags)
    {
        node->SetRenderFlags(wanted);
        node->UpdateOcclusionFlags();
    }
    return true;
}

// Looks at the first pending projectile only and does not remove it from the list. Its ability
// script is run directly instead of being posted, so it comes before the base class handling of
// the release.
bool CCCreature::HandleAnimEventType10(const AnimationEvent& event)
{
    m_headTracking.flags[0] = false;
    int32_t ability = 0;
    Math::Vector3f target;
    const std::vector<ObjectId>& pending = GetPendingProjectiles();
    if (!pending.empty() && ItemCombatServices::Get().GetProjectileAbility(pending.front(), ability, target) &&
        ability != 0)
    {
        auto* script = new CScriptEvent();
        script->SetEventType(ProjectileScriptEvent);
        script->SetCreator(GetId());
        script->SetObjectId(0, GetId());
        script->SetInt(0, ability);
        script->SetVector(0, target);
        RunEventScript(script, YDBase::YDString(u"ability_core"));
    }
    return CCObject::HandleAnimEventType10(event);
}

bool CCCreature::StopEventAnimation(const AnimationEvent& event)
{
    // The switch waits for the end of the stowing animation and is skipped if the weapons are
    // drawn again by then or the combat state is 1. The base class stops the animation in every
    // case.
    if (event.animation == StowMovingAnimation && m_combatState && m_combatState->state != 1 &&
        !m_combatState->AreWeaponsDrawn())
        SwitchCombatAnimationSet(false);
    return CCObject::StopEventAnimation(event);
}

// --- hit reaction, timed animations and effects ----------------------------------------------------

void CCCreature::StartHitReaction(const Math::Vector4f& direction)
{
    IAnimatedModel* model = GetAnimatedModel();
    IAnimatedModel::HitReaction* reaction = model ? model->GetHitReaction() : nullptr;
    // Bit 0 of the effect flags suppresses the reaction. Otherwise a new hit overwrites one still
    // running, with its own direction and a full duration.
    if (!reaction || (CollectEffectFlags() & 1u) != 0)
        return;
    reaction->active = false;
    reaction->second = false;
    reaction->hold = true;
    reaction->direction = direction;
    reaction->active = true;
    reaction->durationMs = HitReactionMs;
}

bool CCCreature::IsHitReacting()
{
    // The hold field is the one tested, not active: StartHitReaction sets it and ClearHitReaction
    // resets it.
    IAnimatedModel* model = GetAnimatedModel();
    IAnimatedModel::HitReaction* reaction = model ? model->GetHitReaction() : nullptr;
    return reaction && reaction->hold;
}

void CCCreature::ClearHitReaction()
{
    IAnimatedModel* model = GetAnimatedModel();
    if (IAnimatedModel::HitReaction* reaction = model ? model->GetHitReaction() : nullptr)
    {
        reaction->durationMs = 0;
        reaction->active = false;
        reaction->second = false;
        reaction->hold = false;
    }
}

// Fits the animation to the attack duration in the combat state and returns the time in
// milliseconds left after the blend. Without a duration, a 1000 ms animation blends for 200 ms,
// plays at speed 1 and returns 800.
int32_t CCCreature::PlayAnimationTimed(uint32_t animation)
{
    if (!ModelHasAnimation(animation))
        animation = FallbackTimedAnimation;
    int32_t length = GetAnimationLengthMs(animation);
    // The blend takes a fifth of the animation; at least 1 ms, so that a very short (or missing)
    // animation still gives a finite blend rate.
    int32_t blend = std::max(1, length * 20 / 100);
    float speed = 1.0f;
    const int32_t duration = m_combatState ? m_combatState->attackDurationMs : 0;
    if (duration > 0)
    {
        // With a duration of 500 ms and a 1000 ms animation, the blend is 100 ms and the speed
        // (1000 - 100) / 500 = 1.8. Length becomes 600, so that taking the blend off again at the
        // end returns exactly the 500 ms asked for.
        blend = std::max(1, duration * 20 / 100);
        speed = static_cast<float>(length - blend) / static_cast<float>(duration);
        length = duration + blend;
    }
    PlayAnimation(static_cast<int32_t>(animation), speed, 1000.0f / static_cast<float>(blend), 1);
    return length - blend;
}

// Returns 0, meaning no animation, outside game modes 0, 1 and 3. Otherwise the remainder picks
// one of FidgetCount consecutive ids, from FirstFidgetAnimation up to FirstFidgetAnimation +
// FidgetCount - 1.
uint32_t CCCreature::PickIdleAnimation()
{
    const int32_t mode = WorldObjectServices::Get().GetGameMode();
    if (mode != 0 && mode != 1 && mode != 3)
        return 0;
    return FirstFidgetAnimation + static_cast<uint32_t>(YDBase::CrtRandom::Next() % FidgetCount);
}

void CCCreature::ApplyAbilityEffect3007(ObjectId target)
{
    // The target is looked up before the effect is allocated, so an id that no longer resolves
    // leaves nothing to free.
    CCObject* object = LookupObject(target);
    if (!object)
        return;
    auto* effect = new CGameEffect(VisualEffectType);
    effect->SetDurationType(4);
    effect->SetInt(0, AbilityEffect3007);
    effect->SetAbilityId(AbilityEffect3007Ability);
    effect->SetCreatorId(GetId());
    WorldObjectServices::Get().ApplyEffect(*object, effect);
}
