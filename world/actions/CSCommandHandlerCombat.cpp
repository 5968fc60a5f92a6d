// The attack (1), use-ability (25) and deathblow (38) commands: their start handlers choose the
// approach, test the ability's target rules, time the conjure and pick the deathblow animation;
// their finishes take back what a failed or ended command leaves on the creature.
#include "world/actions/CSCommandHandler.h"

#include "base/hash/Crc32.h"
#include "base/math/Truncate.h"
#include "client/CClientExoApp.h"
#include "script/data/CDataArrays.h"
#include "world/actions/AnimationRequests.h"
#include "world/actions/CGameEffect.h"
#include "world/actions/CommandQueue.h"
#include "world/actions/EffectsManager.h"
#include "world/actions/SubActionNode.h"
#include "world/areas/IPlacementArea.h"
#include "world/core/ObjectRegistry.h"
#include "world/items/CCItem.h"
#include "world/items/Equipment.h"
#include "world/items/ItemRules.h"
#include "world/objects/AbilityInstance.h"
#include "world/objects/CCCreature.h"
#include "world/objects/CCObject.h"
#include "world/objects/IAnimatedModel.h"
#include "world/objects/WorldObjectServices.h"
#include "world/objects/creature/Appearance.h"
#include "world/objects/creature/CreatureServices.h"

#include <algorithm>
#include <limits>
#include <memory>

namespace
{
using CombatParams = std::unique_ptr<CDataArrays>;

// Sub-action kinds passed to AddSubAction. The start handlers queue the move and face kinds first
// and the kind 50 step last, so the step that carries the command's data follows the positioning.
constexpr int32_t FightApproachStep = 4;
constexpr int32_t FightAnimationSetStep = 5;
constexpr int32_t FightMoveToPointStep = 14;
constexpr int32_t FightMoveToObjectStep = 15;
constexpr int32_t FightFaceObjectStep = 39;
constexpr int32_t FightFacePointStep = 40;
constexpr int32_t FightTableBStep = 50;
// Each value indexes the m_execute and m_finish tables and is also written to I0 of the kind 50
// step, where it tells an attack from an ability.
constexpr uint8_t FightAttackType = 1;
constexpr uint8_t FightUseAbilityType = 25;

// Row sources differ by table: 0 is read with the model's current animation, 134 with the
// ability's range value and 135 with the ability's speed value.
constexpr int32_t FightAnimationTable = 0;
constexpr int32_t FightRangeTable = 134;
constexpr int32_t FightLoopCountTable = 135;
// The abilitytype value of an ability that works through an item: StartUseAbility then requires an
// existing item, and FinishUseAbility gives up the creature's use of it.
constexpr int32_t FightItemAbility = 4;
constexpr int32_t FightBowType = 5;
constexpr int32_t FightCrossbowType = 6;
constexpr float FightMaxRange = 60.0f;
// Default for a base item with no range value. StartAttack takes the minimum with FightMaxRange,
// so a missing range ends up as 60, not as a refused attack.
constexpr float FightMissingRange = 65505.0f;
constexpr float FightTouchRange = 0.25f;
constexpr int32_t FightVisualEffectType = 4;
constexpr int32_t FightDeathPoseType = 7;
constexpr int32_t FightIdleAnimation = 1;
// Played when no deathblow row was chosen; FightDefaultDeathblowAnimation is for a chosen row
// whose castanim is 0 or missing.
constexpr int32_t FightNoRowAnimation = 107;
constexpr int32_t FightDefaultDeathblowAnimation = 250;
// Variants 1 to 5 are added to this base and give animations 118 to 122. FightPairedDefault stands
// in only when the link's scale is looked up without a paired animation.
constexpr int32_t FightPairedAnimationBase = 117;
constexpr int32_t FightPairedDefault = 118;
constexpr float FightFreeSpotRadius = 5.0f;
// Bits of CollectEffectFlags. They are tested separately, so a creature that may not walk can
// still be turned towards its target.
constexpr uint32_t FightNoWalking = 1;
constexpr uint32_t FightNoTurning = 2;

constexpr uint32_t FightAbilityTypeColumn = Crc32Wide(u"abilitytype");
constexpr uint32_t FightAbilityTargetTypeColumn = Crc32Wide(u"targettype");
constexpr uint32_t FightAbilityRangeColumn = Crc32Wide(u"range");
constexpr uint32_t FightAbilityProjectileColumn = Crc32Wide(u"projectile");
constexpr uint32_t FightAbilityAutoDrawColumn = Crc32Wide(u"autodraw");
constexpr uint32_t FightAbilityConjureColumn = Crc32Wide(u"conjureanim");
// Read in two tables: in the ability table the value is a row of table 135, and in that row the
// column of the same name holds the loop count.
constexpr uint32_t FightAbilitySpeedColumn = Crc32Wide(u"speed");
constexpr uint32_t FightAbilityConjureVisualColumn = Crc32Wide(u"conjurevfx");
constexpr uint32_t FightRangePrimaryColumn = Crc32Wide(u"primaryrange");
// The same hash as FightAbilityRangeColumn, but used on the base item table, where the value is a
// distance and not a row number.
constexpr uint32_t FightBaseItemRangeColumn = Crc32Wide(u"range");
constexpr uint32_t FightDeathblowCastColumn = Crc32Wide(u"castanim");
constexpr uint32_t FightAnimationStateColumn = Crc32Wide(u"state");
// Columns known by their hash alone.
constexpr uint32_t FightDeathblowWeaponColumn = 0x97F088C1u;
constexpr uint32_t FightDeathblowSpecialColumn = 0x79D3E5B1u;
constexpr uint32_t FightAppearanceSpecialDeathblowColumn = 0xDC9C928Du;
constexpr uint32_t FightAppearanceDeathblowKeyColumn = 0x8A442AFEu;

CCObject* FightFindPlaced(ObjectId id)
{
    // While the client app exists its answer is final, even when null; the registry is asked only
    // when there is no app.
    if (CClientExoApp* app = CClientExoApp::GetInstance())
        return app->GetCCObjectByObjectId(id);
    CGameObject* object = ObjectRegistry::Find(id);
    return object ? object->AsCCObject() : nullptr;
}

CCItem* MainHandItem(CCCreature& creature)
{
    const Equipment* equipment = creature.GetEquipment();
    return equipment ? equipment->GetItemInSlot(Equipment::MainHand) : nullptr;
}

// Gives 0 for an empty hand, missing equipment or a missing table row, so callers can compare
// types without testing for an item first.
int32_t MainHandType(CCCreature& creature)
{
    const CCItem* item = MainHandItem(creature);
    return item ? ItemRules::Get().IntOr(ItemRules::BaseItemTable, item->GetBaseItem(), BaseItemColumn::Type, 0) : 0;
}

// A true result implies a main hand item, since an empty hand has type 0. StartAttack relies on
// this when it reads the weapon without a null test.
bool FightUsesRangedWeapon(CCCreature& creature)
{
    const int32_t type = MainHandType(creature);
    return creature.HasHumanoidCombatAnimations() && (type == FightBowType || type == FightCrossbowType);
}

// A conjure visual names its row in I0 (the visual manager keeps it in I2 as well).
bool EffectIsConjureVisual(const CGameEffect& effect, int32_t visual)
{
    return effect.GetType() == FightVisualEffectType && (effect.GetInt(0) == visual || effect.GetInt(2) == visual);
}
}

// --- tables ----------------------------------------------------------------------------------------

void CSCommandHandler::InitializeCombatCommands()
{
    m_execute[FightAttackType] = &CSCommandHandler::StartAttack;
    m_finish[FightAttackType] = &CSCommandHandler::FinishAttack;
    m_execute[FightUseAbilityType] = &CSCommandHandler::StartUseAbility;
    m_finish[FightUseAbilityType] = &CSCommandHandler::FinishUseAbility;
    m_execute[CCCreature::NoDeathCommandType] = &CSCommandHandler::StartDeathblow;
    m_finish[CCCreature::NoDeathCommandType] = &CSCommandHandler::FinishDeathblow;
    BuildDeathblowIndex();
}

bool CSCommandHandler::BuildDeathblowIndex()
{
    // The three column groups must stay in the order and size of the key arrays in
    // LookupDeathblowRow: weapon, then position, appearance and wield, then special.
    static const uint32_t weapon[] = {FightDeathblowWeaponColumn};
    static const uint32_t placement[] = {Crc32Wide(u"position"), Crc32Wide(u"appearance"), Crc32Wide(u"weaponwield")};
    static const uint32_t special[] = {FightDeathblowSpecialColumn};
    return m_deathblows.Build(DeathblowTable, weapon, placement, special);
}

int32_t CSCommandHandler::LookupDeathblowRow(int32_t weapon, int32_t variant, int32_t appearance, int32_t wield,
                                             int32_t special)
{
    // The module's rules may come after the handler was made.
    if (!m_deathblows.IsBuilt())
        BuildDeathblowIndex();
    // The keys pair with the columns by place: variant goes with position and wield with
    // weaponwield. Swapping two of them would still compile but match other rows.
    const int32_t first[] = {weapon};
    const int32_t second[] = {variant, appearance, wield};
    const int32_t third[] = {special};
    return m_deathblows.PickRandom(first, second, third);
}

// --- the ability rules -----------------------------------------------------------------------------

bool CSCommandHandler::IsValidAbilityTarget(ObjectId caster, ObjectId target, uint8_t targetType)
{
    // No target means a point on the ground, which is allowed only when the mask has the ground
    // bit.
    if (target == InvalidObjectId)
        return (targetType & TargetGround) != 0;
    CCObject* casterObject = FightFindPlaced(caster);
    CCObject* object = casterObject ? casterObject->LookupObject(target) : FightFindPlaced(target);
    if (!object)
        return false;
    if (CCCreature* creature = object->AsCreature())
    {
        // The order of the tests decides the class. Self comes before health, so a caster at 0
        // health who targets itself is judged by the self bit and not by the dead bit.
        if (target == caster)
            return (targetType & TargetSelf) != 0;
        // Tested before hostility, so a corpse needs the dead bit whether it was friend or foe.
        if (creature->GetCurrentHealth() <= 0)
            return (targetType & TargetDead) != 0;
        CreatureServices& services = CreatureServices::Get();
        if (!services.AreHostile(caster, target))
            return (targetType & TargetFriendly) != 0;
        // Reached only for hostile pairs. When both are in the player's party the party member bit
        // replaces the hostile bit, so an ability with only the hostile bit is refused.
        const bool bothInParty = services.IsInPlayerParty(caster) && services.IsInPlayerParty(target);
        return (targetType & (bothInParty ? TargetPartyMember : TargetHostile)) != 0;
    }
    if (object->GetObjectType() == GameObjectType::Placeable)
        return (targetType & TargetPlaceable) != 0;
    if (object->GetObjectType() == GameObjectType::AreaOfEffect)
        return (targetType & TargetAreaOfEffect) != 0;
    // Objects that are neither creature, placeable nor area of effect are accepted whatever the
    // mask holds.
    return true;
}

int32_t CSCommandHandler::GetAbilityAutoDraw(CCCreature& creature, int32_t abilityId)
{
    const ItemRules& rules = ItemRules::Get();
    // With a bow the autodraw column is ignored and only ability type 2 gives 1. Crossbows, other
    // weapons and empty hands go by the column.
    if (MainHandItem(creature) && MainHandType(creature) == FightBowType)
        return rules.IntOr(ItemRules::AbilityTable, abilityId, FightAbilityTypeColumn, 0) == 2 ? 1 : 0;
    return rules.IntOr(ItemRules::AbilityTable, abilityId, FightAbilityAutoDrawColumn, 0);
}

// Adds the start animation and its loops, in milliseconds: 500 start, 1000 per loop and 3 loops
// give 3500. With fewer than one loop and no caller time the result is 0, not startMs.
int32_t CSCommandHandler::ConjureTotal(int32_t startMs, int32_t loopMs, int32_t loopCount, float callerSeconds)
{
    // Rules data and animation lengths are outside input: the sum is taken in 64 bits and kept
    // within what a sub-action's duration can hold.
    int64_t total = 0;
    if (loopCount >= 1)
        total = int64_t{loopCount} * loopMs + startMs;
    // A positive caller time replaces the loop part instead of adding to it: 500 start and 2.0
    // seconds give 2500, whatever the loop count.
    if (callerSeconds > 0.0f)
        total = int64_t{startMs} + Math::TruncateToInt64(static_cast<double>(callerSeconds) * 1000.0);
    return static_cast<int32_t>(
        std::clamp<int64_t>(total, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// --- attack ----------------------------------------------------------------------------------------

int32_t CSCommandHandler::StartAttack(CommandNode* node, CCObject* object)
{
    CCCreature* creature = object ? object->AsCreature() : nullptr;
    const CDataArrays& p = ParametersOf(node);
    // The target is looked up only once the object is known to be a creature, so this one null
    // test covers a missing object, a non-creature and a missing target.
    CCObject* target = creature ? object->LookupObject(p.GetObjectId(0)) : nullptr;
    if (!target)
        return 0;
    if (CombatState* combat = creature->GetCombatState())
        combat->targetId = target->GetId();
    // Decides both the kind of approach and I1 of the attack step, so the two can't disagree about
    // the weapon.
    const bool ranged = FightUsesRangedWeapon(*creature);
    CombatParams approach = std::make_unique<CDataArrays>();
    approach->SetObjectId(0, target->GetId());
    if (ranged)
    {
        const CCItem* weapon = MainHandItem(*creature);
        const float range = ItemRules::Get().FloatOr(ItemRules::BaseItemTable, weapon->GetBaseItem(),
                                                     FightBaseItemRangeColumn, FightMissingRange);
        // F0 is the distance to stop at, capped at 60: a weapon range of 80 gives 60, one of 35
        // stays 35. Melee leaves it at 0 and passes the creature's own radius in F3.
        approach->SetFloat(0, std::min(range, FightMaxRange));
        approach->SetFloat(1, CCObject::CombinedRadius(creature, target));
        approach->SetBool(7, 1);
    }
    else
    {
        approach->SetFloat(1, 0.0f);
        approach->SetFloat(0, 0.0f);
        approach->SetFloat(3, creature->GetRadius());
        approach->SetBool(1, 1);
    }
    approach->SetInt(2, 1);
    approach->SetFloat(5, p.GetFloat(5));
    object->AddSubAction(ranged ? FightMoveToObjectStep : FightApproachStep, std::move(approach), 0, 0, 0);
    // Starts from a copy of the command's parameters, so values not set below still reach the
    // attack step; the command itself is left unchanged.
    CombatParams attack = CopyOf(node);
    attack->SetInt(0, FightAttackType);
    attack->SetInt(1, ranged ? 1 : 0);
    attack->SetInt(2, p.GetInt(2));
    attack->SetObjectId(0, target->GetId());
    object->AddSubAction(FightTableBStep, std::move(attack), 0, 0, 0);
    return 1;
}

int32_t CSCommandHandler::FinishAttack(CommandNode* node, CCObject* object)
{
    if (CCCreature* creature = object ? object->AsCreature() : nullptr)
    {
        // A result other than 1 may leave the creature holding a ranged pose, so it is put back to
        // the idle animation. Melee attackers get no such reset here.
        if (m_finishResult != 1 && FightUsesRangedWeapon(*creature))
            creature->PlayAnimation(FightIdleAnimation, 1.0f, -2.0f, 0);
        // Done for every result, so alignment flags don't outlive the attack.
        if (IAnimatedModel* model = creature->GetAnimatedModel())
            model->GetAlignment().ClearFlags();
    }
    return FinishGeneric(node, object);
}

// --- use ability -----------------------------------------------------------------------------------

int32_t CSCommandHandler::StartUseAbility(CommandNode* node, CCObject* object)
{
    if (!node || !object || object->IsDead())
        return 0;
    CCCreature* caster = object->AsCreature();
    if (!caster)
        return 0;
    // Creates the parameters if the command has none. This is the command's own set, so the item
    // id written below stays with the command.
    CDataArrays& p = node->EnsureParameters();
    const int32_t ability = p.GetInt(0);
    const ItemRules& rules = ItemRules::Get();
    int32_t abilityType = 0;
    int32_t targetType = 0;
    int32_t range = 0;
    // All three columns are required; a missing row or column refuses the command before anything
    // is queued or changed.
    if (!rules.GetInt(ItemRules::AbilityTable, ability, FightAbilityTypeColumn, abilityType) ||
        !rules.GetInt(ItemRules::AbilityTable, ability, FightAbilityTargetTypeColumn, targetType) ||
        !rules.GetInt(ItemRules::AbilityTable, ability, FightAbilityRangeColumn, range))
        return 0;
    ObjectId itemId = InvalidObjectId;
    if (abilityType == FightItemAbility)
    {
        itemId = p.GetObjectId(1);
        // Without an explicit item, the creature's own instance of the ability, picked by id and
        // S0, supplies its source item. The id is stored in O1 so later reads of the command find
        // it.
        if (itemId == InvalidObjectId)
        {
            CCCreatureStats* stats = caster->GetStats();
            const AbilityInstance* instance = stats ? stats->GetAbilityInstance(ability, p.GetString(0)) : nullptr;
            if (!instance)
                return 0;
            itemId = instance->sourceItem.Value();
            p.SetObjectId(1, itemId);
        }
        // Also catches an id that was given or stored earlier but whose item no longer exists.
        if (!CCItem::Find(itemId))
            return 0;
    }
    CCCreatureStats* stats = caster->GetStats();
    if (!stats || stats->CanActivateAbility(ability, nullptr, p.GetString(0)) != 1)
        return 0;
    // An id that finds no object is turned into InvalidObjectId and the command's V0 is used, so a
    // vanished target is judged as a ground target and passes only with the ground bit.
    ObjectId targetId = p.GetObjectId(0);
    Math::Vector3f point = p.GetVector(0);
    if (CCObject* target = targetId != InvalidObjectId ? object->LookupObject(targetId) : nullptr)
        point = target->GetPositionValue();
    else
        targetId = InvalidObjectId;
    if (!IsValidAbilityTarget(caster->GetId(), targetId, static_cast<uint8_t>(targetType)))
        return 0;
    // Casting on oneself or on the ground leaves the combat target as it was.
    if (targetId != InvalidObjectId && targetId != caster->GetId())
    {
        if (CombatState* combat = caster->GetCombatState())
            combat->targetId = targetId;
    }
    const int32_t autoDraw = GetAbilityAutoDraw(*caster, ability);
    // A caster who targets itself needs neither approach nor turn; only the kind 50 step is
    // queued.
    if (targetId != caster->GetId())
    {
        const uint32_t flags = caster->CollectEffectFlags();
        if ((flags & FightNoWalking) == 0)
        {
            CombatParams approach = std::make_unique<CDataArrays>();
            approach->SetBool(1, 1);
            approach->SetInt(2, autoDraw);
            approach->SetFloat(5, p.GetFloat(5));
            // Stays in force for ground targets, with or without a range. The branches below
            // change it only when there is an object to move to.
            int32_t step = FightMoveToPointStep;
            if (range != 0)
            {
                approach->SetObjectId(0, targetId);
                approach->SetFloat(1, 0.0f);
                // The ability's range is a row number, not a distance: range 3 reads primaryrange
                // from row 3 of table 134. A missing value gives 0, and values above 60 are cut to
                // 60.
                approach->SetFloat(0, std::min(rules.FloatOr(FightRangeTable, range, FightRangePrimaryColumn, 0.0f),
                                               FightMaxRange));
                if (rules.IntOr(ItemRules::AbilityTable, ability, FightAbilityProjectileColumn, 0) != 0)
                    approach->SetBool(7, 1);
                if (targetId == InvalidObjectId)
                    approach->SetVector(0, point);
                else
                {
                    // Marks an approach to a target that may be dead, taken from the ability's
                    // mask and not from the target's present health.
                    approach->SetBool(13, (targetType & TargetDead) != 0 ? 1 : 0);
                    step = FightMoveToObjectStep;
                }
            }
            else if (targetId == InvalidObjectId)
                approach->SetVector(0, point);
            else
            {
                // Range 0 against an object means touch: close in to 0.25, with the caster's own
                // radius in F3 as in a melee attack.
                approach->SetObjectId(0, targetId);
                approach->SetFloat(1, 0.0f);
                approach->SetFloat(0, FightTouchRange);
                approach->SetFloat(3, caster->GetRadius());
                step = FightApproachStep;
            }
            object->AddSubAction(step, std::move(approach), 0, 0, 0);
        }
        // Queued after the approach, so the turn is made from where the caster ends up. It is
        // added even when walking is barred.
        if ((flags & FightNoTurning) == 0)
        {
            CombatParams face = std::make_unique<CDataArrays>();
            if (targetId == InvalidObjectId)
                face->SetVector(0, point);
            else
                face->SetObjectId(0, targetId);
            object->AddSubAction(targetId == InvalidObjectId ? FightFacePointStep : FightFaceObjectStep,
                                 std::move(face), 0, 0, 0);
        }
    }
    CombatParams use = CopyOf(node);
    int32_t conjure = 0;
    int32_t loopRow = 0;
    int32_t visual = 0;
    // The conjure part is optional. If a column is missing or the animation is 0, the step goes
    // out without conjure values and with F0 as the command gave it.
    if (rules.GetInt(ItemRules::AbilityTable, ability, FightAbilityConjureColumn, conjure) &&
        rules.GetInt(ItemRules::AbilityTable, ability, FightAbilitySpeedColumn, loopRow) &&
        rules.GetInt(ItemRules::AbilityTable, ability, FightAbilityConjureVisualColumn, visual) && conjure != 0)
    {
        const IAnimatedModel* model = caster->GetAnimatedModel();
        const int32_t startMs = model ? model->GetAnimationLength(static_cast<uint32_t>(conjure)) : 0;
        int32_t loopMs = 0;
        int32_t count = 0;
        AnimationRow row;
        // The conjure animation's own row names the animation that follows it. It counts as a loop
        // only if its row says that it loops; otherwise loopMs and count stay 0.
        const int32_t loop =
            WorldObjectServices::Get().GetAnimationRow(static_cast<uint32_t>(conjure), row) ? row.next : 0;
        AnimationRow loopRowInfo;
        if (loop > 0 && WorldObjectServices::Get().GetAnimationRow(static_cast<uint32_t>(loop), loopRowInfo) &&
            loopRowInfo.Loops())
        {
            loopMs = model ? model->GetAnimationLength(static_cast<uint32_t>(loop)) : 0;
            // loopRow picks the row in table 135; a missing row gives no loops.
            count = rules.IntOr(FightLoopCountTable, loopRow, FightAbilitySpeedColumn, 0);
        }
        const int32_t total = ConjureTotal(startMs, loopMs, count, p.GetFloat(0));
        float rate = 1.0f;
        if (total < startMs && loopMs == 0 && total >= 1)
            rate = static_cast<float>(startMs) / static_cast<float>(total);
        if (visual >= 1)
        {
            auto effect = std::make_unique<CGameEffect>(FightVisualEffectType);
            effect->SetDurationType(EffectsManager::DurationTimed);
            effect->SetDuration(Math::TruncateToInt(static_cast<double>(total) / rate));
            effect->SetCreatorId(caster->GetId());
            // The ability id and the visual in I0 are what FinishUseAbility matches when it takes
            // the effect off again, so both must be set.
            effect->SetAbilityId(ability);
            effect->SetInt(0, visual);
            effect->GetSecondaryParameters().SetBool(5, 1);
            effect->GetSecondaryParameters().SetInt(5, 1);
            // Read before the move below, after which the local pointer is empty. The id travels
            // to the step in I3.
            const int32_t effectId = effect->GetId();
            caster->ApplyEffect(std::move(effect));
            use->SetInt(3, effectId);
        }
        use->SetInt(4, total);
        use->SetInt(5, conjure);
        // F0 held the caller's seconds in the copy and now holds the playback rate; the command's
        // own F0 is unchanged.
        use->SetFloat(0, rate);
    }
    use->SetInt(0, FightUseAbilityType);
    use->SetInt(1, ability);
    // Turns the ability type into a single bit from bit 2 up: type 0 gives 4, type 4 gives 64. The
    // clamp to 27 keeps the highest bit at 29, so the value stays positive in an int32_t.
    use->SetInt(2, static_cast<int32_t>(4u << static_cast<uint32_t>(std::clamp(abilityType, 0, 27))));
    use->SetInt(6, autoDraw);
    // For an object target this is its position when the command started; O0 carries the id as
    // well, or InvalidObjectId for a ground target.
    use->SetVector(0, point);
    use->SetObjectId(0, targetId);
    use->SetObjectId(1, itemId);
    object->AddSubAction(FightTableBStep, std::move(use), 0, 0, 0);
    return 1;
}

int32_t CSCommandHandler::FinishUseAbility(CommandNode* node, CCObject* object)
{
    if (CCCreature* creature = object ? object->AsCreature() : nullptr)
    {
        const int32_t ability = ParametersOf(node).GetInt(0);
        // Only a result other than 1 needs this: it takes back the conjure visual, the hold on the
        // item, the animation and the cue.
        if (m_finishResult != 1)
        {
            const int32_t visual =
                ItemRules::Get().IntOr(ItemRules::AbilityTable, ability, FightAbilityConjureVisualColumn, 0);
            if (visual != 0)
            {
                if (EffectsManager* effects = GetEffectsManager())
                    effects->RemoveEffects(*creature, {{&EffectHasAbility, ability}, {&EffectIsConjureVisual, visual}},
                                           false);
            }
            // The item is released by the pending ability's type and id, not by the command's
            // ability, since the pending record names the item the creature is using.
            const CCCreature::PendingAbility& pending = creature->GetPendingAbility();
            if (ItemRules::Get().IntOr(ItemRules::AbilityTable, pending.ability, FightAbilityTypeColumn, 0) ==
                FightItemAbility)
            {
                // The item may have been destroyed in the meantime, in which case there is no user
                // entry left to remove.
                if (CCItem* item = CCItem::Find(pending.item))
                    item->RemoveUser(creature->GetId());
            }
            creature->PlayAnimation(FightIdleAnimation, 1.0f, -2.0f, 0);
            creature->ReleaseAbilityCue(ability);
        }
        // Outside combat the ability's target is not kept as the creature's foe.
        CombatState* combat = creature->GetCombatState();
        if (combat && combat->state != 1)
            combat->targetId = InvalidObjectId;
    }
    return FinishGeneric(node, object);
}

// --- deathblow -------------------------------------------------------------------------------------

int32_t CSCommandHandler::StartDeathblow(CommandNode* node, CCObject* object)
{
    CCCreature* attacker = object ? object->AsCreature() : nullptr;
    if (!node || !node->GetParameters() || !attacker || !attacker->HasHumanoidCombatAnimations())
        return 0;
    // Comes before the weapon test, so an attacker whose command is then refused has been stopped
    // all the same.
    attacker->StopMovement(true);
    // A reference to the command's own parameters: S0 and B1 written below must be there when the
    // command finishes.
    CDataArrays& p = *node->GetParameters();
    // The attacker's own id or an unknown id gives no victim. The animation is then queued without
    // a partner, pose or link target.
    CCCreature* victim = p.GetObjectId(0) != attacker->GetId() ? CCCreature::Find(p.GetObjectId(0)) : nullptr;
    int32_t row = p.GetInt(0);
    int32_t variant = 0;
    const ItemRules& rules = ItemRules::Get();
    // A row given in I0 is used as it is, which skips the weapon test and the checks on the
    // victim's state.
    if (row == 0)
    {
        const CCItem* weapon = MainHandItem(*attacker);
        const int32_t weaponValue =
            weapon ? rules.IntOr(ItemRules::BaseItemTable, weapon->GetBaseItem(), FightDeathblowWeaponColumn, 0) : 0;
        // An empty hand or a missing value gives 0 and ends the command. Of the two accepted
        // values, 1 becomes key 1 and 2 becomes key 0.
        if (weaponValue != 1 && weaponValue != 2)
            return 0;
        const int32_t weaponKey = weaponValue == 1 ? 1 : 0;
        int32_t appearanceKey = 0;
        int32_t wieldKey = 0;
        int32_t specialKey = 0;
        bool choose = true;
        if (victim)
        {
            const CommandNode* current = victim->GetCurrentCommand();
            AnimationRow animation;
            const IAnimatedModel* model = victim->GetAnimatedModel();
            // A victim already in its death pose is dropped, so it gets no second pose effect; the
            // attacker falls back to the animation for no row.
            if (victim->IsInDeathPose(false))
            {
                victim = nullptr;
                // With choose false the row stays 0. Unlike this case, a victim in a static
                // command or in an animation of state 1 is kept and still receives the pose
                // effect.
                choose = false;
            }
            else if ((current && current->GetStatic() != 0 && current->GetCommandType() != 32) ||
                     (model && rules.IntOr(FightAnimationTable, static_cast<int32_t>(model->GetCurrentAnimation()),
                                           FightAnimationStateColumn, 0) == 1))
                choose = false;
            else if (const CAppearance* appearance = victim->GetAppearance())
            {
                const int32_t type = appearance->GetAppearanceType();
                YDBase::YDString special;
                if (WorldObjectServices::Get().AllowsSpecialDeathblows() &&
                    rules.GetString(ItemRules::AppearanceTable, type, FightAppearanceSpecialDeathblowColumn, special) &&
                    !special.IsEmpty())
                    specialKey = 1;
                // Humanoid victims keep appearance key 0; others take it from their appearance
                // row, where a negative value rules out a choice.
                if (!victim->HasHumanoidCombatAnimations())
                {
                    appearanceKey = rules.IntOr(ItemRules::AppearanceTable, type, FightAppearanceDeathblowKeyColumn, 0);
                    if (appearanceKey == 2)
                    {
                        // Key 2 means that the row depends on direction: it is looked up as key 1
                        // with the attack direction as variant, raised to at least 1 so that it
                        // can't read as no variant.
                        appearanceKey = 1;
                        variant = std::max(1, attacker->GetAttackDirection(victim->GetId()));
                    }
                    else if (appearanceKey < 0)
                        choose = false;
                }
            }
        }
        if (choose)
        {
            // Wield matters only without a variant; a directional lookup leaves it 0.
            if (variant == 0 && attacker->GetCombatState())
                wieldKey = attacker->GetCombatState()->kind;
            row = LookupDeathblowRow(weaponKey, variant, appearanceKey, wieldKey, specialKey);
        }
    }
    // Rows 19 to 23 stand for variants 1 to 5, so row 21 gives variant 3. This also covers a row
    // given by the caller and replaces a variant found above.
    if (row >= 19 && row <= 23)
        variant = row - 18;
    ObjectLink& link = attacker->GetObjectLink();
    if (link.GetState())
        link.SetRate(1.0f);
    if (victim)
    {
        auto pose = std::make_unique<CGameEffect>(FightDeathPoseType);
        pose->SetDurationType(EffectsManager::DurationProtected);
        pose->SetCreatorId(attacker->GetId());
        // I0 is never 0: without a row it holds 1, and I1 tells whether that number is a chosen
        // row (1) or the filler (0).
        pose->SetInt(0, row != 0 ? row : 1);
        pose->SetInt(1, row != 0 ? 1 : 0);
        // The holder reads the variant mark from B3; I3 carries it for the effect's scripts.
        if (variant != 0)
        {
            pose->GetSecondaryParameters().SetInt(3, 1);
            pose->GetSecondaryParameters().SetBool(3, 1);
        }
        victim->ApplyEffect(std::move(pose));
        const YDBase::YDString line = victim->GetDeathblowVoiceLine();
        if (!line.IsEmpty())
        {
            CombatParams voice = std::make_unique<CDataArrays>();
            voice->SetString(0, line);
            voice->SetInt(1, 1);
            voice->SetBool(1, 1);
            // The line is the victim's, but the step is queued on the attacker. The same text is
            // kept in the command's S0.
            attacker->AddSubAction(FightAnimationSetStep, std::move(voice), 1, 0, 0);
            p.SetString(0, line);
        }
    }
    // Three outcomes: no row plays 107, a row with a castanim plays that, and a row without one
    // plays 250.
    int32_t animation = FightNoRowAnimation;
    if (row != 0)
    {
        animation = rules.IntOr(DeathblowTable, row, FightDeathblowCastColumn, 0);
        if (animation == 0)
            animation = FightDefaultDeathblowAnimation;
    }
    SyncedAnimationRequest request;
    if (victim)
    {
        request.kind = 1;
        request.target = victim->GetId();
        if (variant == 0)
        {
            // Negative, and grows with both bodies: a combined radius of 1.0 gives -2.2. Only
            // pairs without a variant use a distance; the others align by animation and appearance
            // row.
            request.distance = -(CCObject::CombinedRadius(attacker, victim) + 1.2f);
            request.blendTime = 0.15f;
        }
        else if (const CAppearance* appearance = victim->GetAppearance())
        {
            // Variant 3 gives animation 120, aligned by the victim's appearance row.
            request.animation = FightPairedAnimationBase + variant;
            request.alignmentRow = appearance->GetAppearanceType();
        }
        link.targetId = victim->GetId();
        const CAppearance* appearance = victim->GetAppearance();
        // Without a paired animation the scale is read for 118, and a victim without an appearance
        // uses row 0.
        link.SetScaleFromTable(request.animation != 0 ? request.animation : FightPairedDefault,
                               appearance ? appearance->GetAppearanceType() : 0, attacker->GetId());
        attacker->SetSpecialStance(true);
    }
    // The creature is listed and the camera held only after the animation is queued, so a refusal
    // here leaves neither behind.
    if (!AlignedAnimation::Queue(*attacker, animation, request, false, false, true, -1))
        return 0;
    WorldObjectServices& services = WorldObjectServices::Get();
    services.AddDeathblowCreature(attacker->GetId());
    if (variant != 0)
    {
        services.KeepInCameraView(attacker->GetId(), true);
        // Records that the camera hold was taken; FinishDeathblow reads B1 and releases the hold
        // only then.
        p.SetBool(1, 1);
    }
    return 1;
}

int32_t CSCommandHandler::FinishDeathblow(CommandNode* node, CCObject* object)
{
    CCCreature* creature = object ? object->AsCreature() : nullptr;
    if (creature && node && node->GetParameters())
    {
        WorldObjectServices& services = WorldObjectServices::Get();
        if (node->GetParameters()->GetBool(1) != 0)
            services.KeepInCameraView(creature->GetId(), false);
        services.RemoveDeathblowCreature(creature->GetId());
        // The lock, stance and link are reset whatever the result, and also when there was no
        // victim and the stance was never set.
        creature->SetAnimationLocked(false);
        creature->SetSpecialStance(false);
        creature->GetObjectLink().BlendOut();
        Math::Vector3f free;
        IPlacementArea* area = creature->GetArea();
        // The paired animation may leave the creature in an occupied spot, so it is moved to a
        // free one within 5.0. Without an area, or with any result but 1, it stays where it is.
        if (area && area->FindFreePosition(creature->GetPositionValue(), FightFreeSpotRadius, &creature->GetAgent(),
                                           false, &free, true, true, 0.0f) == 1)
            creature->SetPosition(free, true);
    }
    return FinishGeneric(node, object);
}
