// Combat: effects that combat scripts build and apply (visual effects, areas of effect, damage,
// impacts, property changes), the engine-side parameters of effects, what scripts report back to
// the combat code (combat state, attack and ability results, the stored impact effects), weapon
// and body-bag data, and projectiles.

#include "script/commands/CVirtualMachineCommands.h"

#include "base/math/Truncate.h"
#include "client/CClientExoApp.h"
#include "client/GameLayerServices.h"
#include "client/IGameModeController.h"
#include "client/module/CCModule.h"
#include "script/data/CScriptEvent.h"
#include "script/vm/CVirtualMachine.h"
#include "script/vm/CVirtualMachineArray.h"
#include "world/actions/CGameEffect.h"
#include "world/actions/CScriptLocationValue.h"
#include "world/actions/CommandNode.h"
#include "world/actions/SEffectsHolder.h"
#include "world/areas/CCArea.h"
#include "world/core/CGameObject.h"
#include "world/core/ObjectRegistry.h"
#include "world/items/CCItem.h"
#include "world/items/ItemRules.h"
#include "world/objects/CCCreature.h"
#include "world/objects/CCObject.h"
#include "world/objects/creature/CreatureServices.h"
#include "world/objects/creature/CreatureStatsServices.h"

#include <memory>

namespace
{
// The type numbers that the Effect constructors below give to new effects. 1012 and 1058 are also
// read back: ExecuteCommandChangeEffectModifyProperty accepts only these two, so a further
// property effect type must be added there as well as in its constructor.
constexpr int32_t EffectTypeAreaOfEffect = 5;
constexpr int32_t EffectTypeModifyProperty = 1012;
constexpr int32_t EffectTypeDamage = 1013;
constexpr int32_t EffectTypeImpact = 1024;
constexpr int32_t EffectTypeModifyPropertyHostile = 1058;
// An attack that missed carries no impact to land.
constexpr int32_t AttackResultMiss = 3;
// The script events that carry the effect being applied or removed.
constexpr int32_t EventEffectApplied = 33;
constexpr int32_t EventEffectRemoved = 34;
// Engine int of an area of effect that carries the script's own value.
constexpr uint32_t AreaOfEffectEngineValue = 2;
// Property -1000 stands for the six primary attributes.
constexpr int32_t AllAttributes = -1000;
constexpr uint32_t AttackRatingColumn = 0xA2CE7725u;

// Command ids for the methods that serve several commands and tell them apart by id. 655 and 693
// have no case of their own: they run through the default branches of
// ExecuteCommandSetEffectEngineValue and ExecuteCommandWeaponValue.
enum : int32_t
{
    SetEngineInteger = 655,
    SetEngineVector = 727,
    SetEngineFloat = 761,
    SetEngineObject = 762,
    FireProjectile = 193,
    FireHomingProjectile = 370,
    GetWeaponAttackRating = 693,
    GetWeaponBaseDamage = 699,
    GetCreatureStrengthModifier = 700,
    GetWeaponStrengthModifier = 701,
    GetWeaponArmourPenetration = 703,
    RemoveEffectModifyProperty = 855,
    EffectModifyPropertyHostile = 847,
};

// The object's view of the kind, or null.
template <class T>
T* ResolveAs(CGameObject* object, T* (CGameObject::*view)())
{
    // The view is a member function pointer such as &CGameObject::AsItem, and T is deduced from
    // its return type. The null test lets callers pass the result of ResolveObject straight in.
    return object ? (object->*view)() : nullptr;
}

// Without a running app or a mode controller the answer is false, so "not on screen" can also mean
// that nothing is there to ask.
bool IsOnScreen(CCObject& object)
{
    CClientExoApp* app = CClientExoApp::GetInstance();
    const IGameModeController* modes = app ? app->GetGameModeController() : nullptr;
    return modes && modes->IsOnScreen(object.GetPosition(InvalidObjectId));
}

// Null while there is no app, so both projectile commands test the result before using it.
Client::IProjectileManager* Projectiles()
{
    CClientExoApp* app = CClientExoApp::GetInstance();
    return app ? app->GetProjectileManager() : nullptr;
}

// The effect that the caller's current event of type 33 or 34 carries.
CGameEffect* CurrentEventEffect(CGameObject* caller)
{
    // The returned pointer belongs to the event. Callers that hand the effect to a script must
    // copy it, while callers that mean to change the pending effect write through it.
    if (!caller)
        return nullptr;
    // Placed objects, areas and modules each keep their own current event, so the caller's kind
    // decides where to look. Any other caller leaves this null and ends up with no effect.
    const CDataArrays* current = nullptr;
    if (CCObject* placed = caller->AsCCObject())
        current = placed->GetCurrentEventData();
    else if (CCArea* area = caller->AsArea())
        current = area->GetCurrentEvent();
    else if (CCModule* module = caller->AsModule())
        current = module->GetCurrentEvent();
    // The event data is held by its base type. The cast gives null both for no event and for data
    // of another kind, so one test below covers both.
    const auto* event = dynamic_cast<const CScriptEvent*>(current);
    if (!event || (event->GetEventType() != EventEffectApplied && event->GetEventType() != EventEffectRemoved))
        return nullptr;
    // Pointer 0 is read as an effect only because the type was checked first. The cast itself
    // checks nothing, so another event type let through above would have its pointer misread.
    return static_cast<CGameEffect*>(event->GetPointer(0));
}
}

CCItem* CVirtualMachineCommands::ResolveItem(int32_t objectId)
{
    return ResolveAs(ResolveObject(objectId), &CGameObject::AsItem);
}

CCPlaceable* CVirtualMachineCommands::ResolvePlaceable(int32_t objectId)
{
    return ResolveAs(ResolveObject(objectId), &CGameObject::AsPlaceable);
}

ItemPossessor* CVirtualMachineCommands::ResolvePossessor(int32_t objectId)
{
    return ResolveAs(ResolveObject(objectId), &CGameObject::AsItemPossessor);
}

SEffectsHolder* CVirtualMachineCommands::ResolveEffectsHolder(int32_t objectId)
{
    return ResolveAs(ResolveObject(objectId), &CGameObject::AsEffectsHolder);
}

CGameObject* CVirtualMachineCommands::ResolveAreaOf(CGameObject& object)
{
    // An area stands for itself. It has to be caught before the view as a placed object, which
    // supplies the area id for everything else.
    if (object.GetObjectType() == GameObjectType::Area)
        return &object;
    const CCObject* placed = object.AsCCObject();
    // The area id goes through the registry again, so the result is null when the object names an
    // area that does not resolve.
    return placed ? ResolveObject(static_cast<int32_t>(placed->GetAreaId())) : nullptr;
}

// Builds a visual effect and applies it to the target in one step, pushing nothing. The creator
// may be unresolved and the effect is still made, but without a placed target it is dropped.
int32_t CVirtualMachineCommands::ExecuteCommandEffectVisualEffect(int32_t, int32_t)
{
    ObjectArg creator;
    ObjectArg target;
    int32_t visualEffect = 0;
    int32_t durationType = 0;
    float seconds = 0.0f;
    int32_t ability = 0;
    if (!PopArguments(creator, target, visualEffect, durationType, seconds, ability))
        return ErrorPop;
    auto effect = std::make_unique<CGameEffect>(VisualEffectType);
    // Only the low byte of the script's duration type counts: 258 becomes 2.
    effect->SetDurationType(durationType & 0xFF);
    effect->SetInt(0, visualEffect);
    // Durations were worked out in 64 bits and stored in 32: a huge one wraps, it does not clamp.
    const int64_t ms = Math::TruncateToInt64(static_cast<double>(seconds) * 1000.0);
    // The casts through unsigned keep the low 32 bits. 2.5 seconds give 2500, while 5000000
    // seconds give 5000000000 ms, which is stored as 705032704.
    effect->SetDuration(static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(ms))));
    effect->SetCreatorFromObject(ResolveObject(creator.id));
    effect->SetAbilityId(ability);
    // The target takes ownership through the move. If it does not resolve, the unique_ptr frees
    // the effect on return.
    if (CCObject* placed = ResolvePlacedObject(target.id))
        placed->ApplyEffect(std::move(effect));
    return 0;
}

// Gives an item a lasting visual effect with the item itself as creator. An id that is not a
// placed item is ignored, and the script is not told.
int32_t CVirtualMachineCommands::ExecuteCommandAddItemVfx(int32_t, int32_t)
{
    ObjectArg itemArg;
    int32_t visualEffect = 0;
    if (!PopArguments(itemArg, visualEffect))
        return ErrorPop;
    CCObject* placed = ResolvePlacedObject(itemArg.id);
    CCItem* item = placed ? placed->AsItem() : nullptr;
    if (!item)
        return 0;
    auto effect = std::make_unique<CGameEffect>(VisualEffectType);
    effect->SetDurationType(PermanentDuration);
    effect->SetInt(0, visualEffect);
    effect->SetCreatorFromObject(item);
    // An item nobody holds has no model to show it on yet; it keeps the effect for when it has.
    if (item->GetPossessorId() == InvalidObjectId)
        item->AddPendingVisualEffect(std::move(effect));
    else
        item->ApplyEffect(std::move(effect));
    return 0;
}

// An id that names no creature is ignored, but both arguments have been popped by then, so the
// stack stays balanced.
int32_t CVirtualMachineCommands::ExecuteCommandSetCombatState(int32_t, int32_t)
{
    ObjectArg creatureArg;
    int32_t state = 0;
    if (!PopArguments(creatureArg, state))
        return ErrorPop;
    if (CCCreature* creature = ResolveCreature(creatureArg.id))
        creature->SetCombatState(state);
    return 0;
}

int32_t CVirtualMachineCommands::ExecuteCommandGetCombatState(int32_t, int32_t)
{
    ObjectArg creatureArg;
    if (!PopArguments(creatureArg))
        return ErrorPop;
    CCCreature* creature = ResolveCreature(creatureArg.id);
    const CombatState* combat = creature ? creature->GetCombatState() : nullptr;
    // No creature and no combat state both read as state 0, so a script cannot tell them from a
    // creature whose state really is 0.
    return Push(combat ? combat->state : 0);
}

// Stores the outcome of up to two attacks of the attacker's current command. The script passes no
// target: it is taken from object parameter 0 of that command, the slot in which
// ExecuteCommandBuildCommand puts the target of an attack.
int32_t CVirtualMachineCommands::ExecuteCommandSetAttackResult(int32_t, int32_t)
{
    ObjectArg attackerArg;
    int32_t results[2] = {};
    // Each StructureArg owns the effect popped into it and releases it when the method returns, on
    // the early exits too. Whatever must outlive this call has to be copied.
    StructureArg impact1(*this, EffectKind);
    StructureArg impact2(*this, EffectKind);
    if (!PopArguments(attackerArg, results[0], impact1, results[1], impact2))
        return ErrorPop;
    CCCreature* attacker = ResolveCreature(attackerArg.id);
    const CommandNode* command = attacker ? attacker->GetCurrentCommand() : nullptr;
    const CDataArrays* parameters = command ? command->GetParameters() : nullptr;
    // Each link may be missing: the attacker, its current command, the command's parameters. All
    // of these end as InvalidObjectId, and nothing is recorded then.
    const ObjectId target = parameters ? parameters->GetObjectId(0) : InvalidObjectId;
    CombatState* combat = attacker ? attacker->GetCombatState() : nullptr;
    if (!combat || target == InvalidObjectId)
        return 0;
    const CGameEffect* impacts[2] = {static_cast<const CGameEffect*>(impact1.Get()),
                                     static_cast<const CGameEffect*>(impact2.Get())};
    // Slot 0 pairs the first result with the first impact, slot 1 the second with the second.
    // Results {3, 1} with two real effects write both records but store only the second impact.
    for (int slot = 0; slot < 2; ++slot)
    {
        AttackResult& record = combat->attackResults[static_cast<size_t>(slot)];
        record.result = results[slot];
        record.targetId = target;
        const CGameEffect* impact = impacts[slot];
        // Type 0 counts as no effect, just like a null pointer, so an impact has to be a typed
        // effect before it is stored.
        if (results[slot] != AttackResultMiss && impact && impact->GetType() != 0)
        {
            record.impactEffectId = impact->GetId();
            // A copy goes into the combat state because the argument still owns the original.
            // ExecuteCommandRetrieveAttackImpactDamageEffect later searches these stored effects
            // by id.
            combat->AddAttackResult(std::make_unique<CGameEffect>(*impact));
        }
    }
    return 0;
}

// Fills the single ability record of the combat state. Ability, target, position and second object
// come from the creature's current command, and the script supplies only the result and an
// optional extra number.
int32_t CVirtualMachineCommands::ExecuteCommandSetAbilityResult(int32_t, int32_t argumentCount)
{
    ObjectArg creatureArg;
    int32_t result = 0;
    if (!PopArguments(creatureArg, result))
        return ErrorPop;
    int32_t extra = 0;
    // Passed takes a zero-based position, so 2 asks for the third argument. Popping one that the
    // script did not push would take a value belonging to something else.
    if (Passed(argumentCount, 2) && !Pop(extra))
        return ErrorPop;
    CCCreature* creature = ResolveCreature(creatureArg.id);
    const CommandNode* command = creature ? creature->GetCurrentCommand() : nullptr;
    CombatState* combat = creature ? creature->GetCombatState() : nullptr;
    // Unlike the attack version, this one needs a current command but no target: a command without
    // a target still leaves a record.
    if (!command || !combat)
        return 0;
    // A command without parameters reads as all defaults.
    const CDataArrays none;
    // The reference points either into the command or at the local empty arrays, both of which
    // live to the end of this method.
    const CDataArrays& parameters = command->GetParameters() ? *command->GetParameters() : none;
    AbilityResult& record = combat->abilityResult;
    record.abilityId = parameters.GetInt(0);
    record.targetId = parameters.GetObjectId(0);
    record.result = result;
    // The command holds three components and the record four; the fourth is set to 0.
    record.targetPosition = Math::Vector4f(parameters.GetVector(0), 0.0f);
    record.secondObjectId = parameters.GetObjectId(1);
    record.extra = extra;
    return 0;
}

// Finds an impact effect that ExecuteCommandSetAttackResult stored earlier. An unknown id, or a
// creature without combat state, gives the script an empty effect and no error.
int32_t CVirtualMachineCommands::ExecuteCommandRetrieveAttackImpactDamageEffect(int32_t, int32_t)
{
    ObjectArg creatureArg;
    int32_t effectId = 0;
    if (!PopArguments(creatureArg, effectId))
        return ErrorPop;
    CCCreature* creature = ResolveCreature(creatureArg.id);
    const CombatState* combat = creature ? creature->GetCombatState() : nullptr;
    const CGameEffect* stored = combat ? combat->FindAttackResult(effectId) : nullptr;
    // The script gets its own copy. The stored one stays in the combat state, so the same id can
    // be asked for again.
    return PushStructure(EffectKind, stored ? new CGameEffect(*stored) : nullptr);
}

// Looks the rating up by the item's base item row, so all items of one base item give the same
// answer.
int32_t CVirtualMachineCommands::ExecuteCommandGetItemAttackRating(int32_t, int32_t)
{
    ObjectArg itemArg;
    if (!PopArguments(itemArg))
        return ErrorPop;
    CGameObject* object = ResolveObject(itemArg.id);
    const CCItem* item = object ? object->AsItem() : nullptr;
    if (!item)
        return Push(0.0f);
    // The last argument is the fallback for a value the table cannot supply. It equals the answer
    // for an id that is no item, so 0.0 covers both.
    return Push(ItemRules::Get().FloatOr(ItemRules::BaseItemTable, item->GetBaseItem(), AttackRatingColumn, 0.0f));
}

int32_t CVirtualMachineCommands::ExecuteCommandSpawnBodyBag(int32_t, int32_t argumentCount)
{
    ObjectArg creatureArg;
    if (!PopArguments(creatureArg))
        return ErrorPop;
    // An omitted argument leaves this 0, which asks for the bag without force. Any other value
    // counts as true.
    int32_t force = 0;
    if (Passed(argumentCount, 1) && !Pop(force))
        return ErrorPop;
    if (CCCreature* creature = ResolveCreature(creatureArg.id))
        creature->SpawnBodyBag(force != 0);
    return 0;
}

int32_t CVirtualMachineCommands::ExecuteCommandEnableWeaponTrail(int32_t, int32_t)
{
    ObjectArg creatureArg;
    int32_t enable = 0;
    if (!PopArguments(creatureArg, enable))
        return ErrorPop;
    CCCreature* creature = ResolveCreature(creatureArg.id);
    // A creature without an animated model has nothing to draw a trail on, so the request is
    // dropped and not remembered for later.
    if (creature && creature->GetAnimatedModel())
        creature->EnableWeaponTrail(enable != 0);
    return 0;
}

int32_t CVirtualMachineCommands::ExecuteCommandGetCreatureBodyBag(int32_t, int32_t)
{
    ObjectArg creatureArg;
    if (!PopArguments(creatureArg))
        return ErrorPop;
    const CCCreature* creature = ResolveCreature(creatureArg.id);
    // An unresolved creature and one whose bag id is invalid give the script the same invalid
    // object.
    const ObjectId bag = creature ? creature->GetBodyBagId() : InvalidObjectId;
    return Push(ObjectArg{static_cast<int32_t>(bag)});
}

int32_t CVirtualMachineCommands::ExecuteCommandGetCreatureTreasureCategory(int32_t, int32_t)
{
    ObjectArg creatureArg;
    if (!PopArguments(creatureArg))
        return ErrorPop;
    const CCCreature* creature = ResolveCreature(creatureArg.id);
    return Push(creature ? creature->GetTreasureCategory() : 0);
}

// Works only while the caller handles an event of type 33 or 34; at any other time the script gets
// an empty effect. Changes made to the returned copy do not reach the effect being applied.
int32_t CVirtualMachineCommands::ExecuteCommandGetCurrentEffect(int32_t, int32_t)
{
    const CGameEffect* effect = CurrentEventEffect(ResolveObject(GetCallerId()));
    return PushStructure(EffectKind, effect ? new CGameEffect(*effect) : nullptr);
}

// Writes to the effect inside the event itself, not to a copy as ExecuteCommandGetCurrentEffect
// returns. That is how a script's verdict reaches the code that raised the event.
int32_t CVirtualMachineCommands::ExecuteCommandSetIsCurrentEffectValid(int32_t, int32_t)
{
    int32_t valid = 0;
    if (!PopArguments(valid))
        return ErrorPop;
    // The flag is stored the other way round: the script passes 0 for not valid, and the effect is
    // marked invalid.
    if (CGameEffect* effect = CurrentEventEffect(ResolveObject(GetCallerId())))
        effect->SetMarkedInvalid(valid == 0);
    return 0;
}

// Serves four commands that differ only in the type of the value. The effect popped here is a
// copy, so a script sees the change only in the effect pushed at the end and has to keep that one.
int32_t CVirtualMachineCommands::ExecuteCommandSetEffectEngineValue(int32_t id, int32_t)
{
    StructureArg effectArg(*this, EffectKind);
    int32_t index = 0;
    if (!PopArguments(effectArg, index))
        return ErrorPop;
    auto* effect = static_cast<CGameEffect*>(effectArg.Get());
    // A script array holds at most 1025 entries; an index past that (or a negative one, which
    // reads as four billion) would grow the list beyond anything a script can address.
    const bool inRange = index >= 0 && static_cast<uint32_t>(index) <= CVirtualMachineArray::MaxIndex;
    // A null list stands for no effect or a bad index. The cases below still pop their value
    // before testing it, because skipping the pop would leave that value on the stack.
    CDataArrays* engine = effect && inRange ? &effect->GetSecondaryParameters() : nullptr;
    // A negative index turns into a huge number here, but it is never used: the range test has
    // already left engine null.
    const auto at = static_cast<uint32_t>(index);
    // Each case must pop exactly the type its command pushes. An id without a case is read as an
    // integer, which is how 655 gets here.
    switch (id)
    {
    case SetEngineVector:
    {
        Math::Vector3f value;
        if (!Pop(value))
            return ErrorPop;
        if (engine)
            engine->SetVector(at, value);
        break;
    }
    case SetEngineFloat:
    {
        float value = 0.0f;
        if (!Pop(value))
            return ErrorPop;
        if (engine)
            engine->SetFloat(at, value);
        break;
    }
    case SetEngineObject:
    {
        ObjectArg value;
        if (!Pop(value))
            return ErrorPop;
        if (engine)
            engine->SetObjectId(at, static_cast<ObjectId>(value.id));
        break;
    }
    default:
    {
        int32_t value = 0;
        if (!Pop(value))
            return ErrorPop;
        if (engine)
            engine->SetInt(at, value);
        break;
    }
    }
    // Take hands the popped effect on instead of letting the argument release it. It is pushed
    // even when nothing was set, so a bad index returns the effect unchanged.
    return PushStructure(EffectKind, effectArg.Take());
}

// Reads two argument lists. 193 takes type, start, target point, value, flag and owner; 370 takes
// a target object in place of the point and has no flag. The order of the pops is the order of the
// script's arguments.
int32_t CVirtualMachineCommands::ExecuteCommandFireProjectile(int32_t id, int32_t)
{
    Client::ProjectileLaunch launch;
    if (!PopArguments(launch.projectileType, launch.start))
        return ErrorPop;
    if (id == FireHomingProjectile)
    {
        ObjectArg target;
        if (!Pop(target))
            return ErrorPop;
        launch.targetId = static_cast<ObjectId>(target.id);
    }
    else if (!Pop(launch.targetPosition))
        return ErrorPop;
    if (!Pop(launch.value))
        return ErrorPop;
    // A homing projectile passes no flag, so launch.flag keeps its initial value. Popping here for
    // that command would consume the owner.
    if (id == FireProjectile)
    {
        int32_t flag = 0;
        if (!Pop(flag))
            return ErrorPop;
        launch.flag = flag != 0;
    }
    ObjectArg owner;
    if (!Pop(owner))
        return ErrorPop;
    launch.ownerId = static_cast<ObjectId>(owner.id);
    // Type 0 launches nothing. The test stands after the last pop so that even this exit leaves
    // the stack balanced.
    if (launch.projectileType == 0)
        return Push(ObjectArg{-1});
    Client::IProjectileManager* projectiles = Projectiles();
    // Without a projectile manager the script gets an invalid object, as it does for type 0.
    const ObjectId made = projectiles ? projectiles->LaunchProjectile(launch) : InvalidObjectId;
    return Push(ObjectArg{static_cast<int32_t>(made)});
}

int32_t CVirtualMachineCommands::ExecuteCommandSetProjectileImpactEvent(int32_t, int32_t)
{
    ObjectArg projectile;
    StructureArg event(*this, EventKind);
    if (!PopArguments(projectile, event))
        return ErrorPop;
    Client::IProjectileManager* projectiles = Projectiles();
    // The event is passed by reference and remains the argument's own, to be released on return.
    // An empty event, or no manager, makes the command do nothing.
    if (const auto* impact = static_cast<const CScriptEvent*>(event.Get()); impact && projectiles)
        projectiles->SetProjectileImpactEvent(static_cast<ObjectId>(projectile.id), *impact);
    return 0;
}

// Raises the off-screen damage signal, and only for one pairing: a hostile target hit by a member
// of the party.
int32_t CVirtualMachineCommands::ExecuteCommandSignalDamage(int32_t, int32_t)
{
    ObjectArg targetArg;
    ObjectArg attackerArg;
    if (!PopArguments(targetArg, attackerArg))
        return ErrorPop;
    CCCreature* target = ResolveCreature(targetArg.id);
    CCCreature* attacker = ResolveCreature(attackerArg.id);
    // The null tests come first because the two calls after them go through the pointers.
    if (!target || !attacker || !target->IsHostile() || !attacker->IsInParty())
        return 0;
    // The player only needs the signal for a fight that their own view does not show.
    if (!IsOnScreen(*attacker) || IsOnScreen(*target))
        return 0;
    if (Client::IFloatyManager* floaties = Client::GetFloatyManager())
        floaties->ShowOffScreenDamageSignal(target->GetId());
    return 0;
}

// Builds an area effect for a script to apply later. The caller becomes its creator, and the
// script resource is stored by its bare lower-case name.
int32_t CVirtualMachineCommands::ExecuteCommandEffectAreaOfEffect(int32_t, int32_t argumentCount)
{
    int32_t areaEffectType = 0;
    ResourceArg script;
    if (!PopArguments(areaEffectType, script))
        return ErrorPop;
    int32_t engineValue = 0;
    if (Passed(argumentCount, 2) && !Pop(engineValue))
        return ErrorPop;
    auto* effect = new CGameEffect(EffectTypeAreaOfEffect);
    effect->SetInt(0, areaEffectType);
    // Lower case comes first so that the search below finds the ending in any spelling: "Fire.NCS"
    // becomes "fire.ncs" and then "fire".
    YDBase::YDString name = script.name.ToLower();
    const int extension = name.Find(u".ncs");
    // Cuts out the first ".ncs" wherever it stands and joins what is before and after it. The 4 is
    // the length of that text; a name without it is kept whole.
    if (extension >= 0)
        name = name.Left(static_cast<YDBase::YDString::size_type>(extension)) +
               name.Mid(static_cast<YDBase::YDString::size_type>(extension) + 4);
    effect->SetString(0, name);
    // The creator is set only if the caller still resolves, so the effect never carries the id of
    // an object that is gone.
    if (ResolveObject(GetCallerId()))
        effect->SetCreatorId(static_cast<uint32_t>(GetCallerId()));
    // Zero and negative values count as not passed, and the engine parameter is then left unset.
    if (engineValue > 0)
        effect->GetSecondaryParameters().SetInt(AreaOfEffectEngineValue, engineValue);
    return PushStructure(EffectKind, effect);
}

// Builds a damage effect with the amount as float 0 and the three numbers as ints 0 to 2. Nothing
// is dealt here; the script receives the effect and decides where to apply it.
int32_t CVirtualMachineCommands::ExecuteCommandEffectDamage(int32_t, int32_t)
{
    float amount = 0.0f;
    int32_t p[3] = {};
    if (!PopArguments(amount, p[0], p[1], p[2]))
        return ErrorPop;
    auto* effect = new CGameEffect(EffectTypeDamage);
    effect->SetFloat(0, amount);
    for (uint32_t i = 0; i < 3; ++i)
        effect->SetInt(i, p[i]);
    effect->SetCreatorFromObject(ResolveObject(GetCallerId()));
    return PushStructure(EffectKind, effect);
}

// Has the layout of the damage effect plus object 0. Float 0 and ints 0 to 2 sit in separate typed
// lists, so the same index in two of them does not clash.
int32_t CVirtualMachineCommands::ExecuteCommandEffectImpact(int32_t, int32_t)
{
    float value = 0.0f;
    ObjectArg object;
    int32_t p[3] = {};
    if (!PopArguments(value, object, p[0], p[1], p[2]))
        return ErrorPop;
    auto* effect = new CGameEffect(EffectTypeImpact);
    effect->SetFloat(0, value);
    // The id is stored without being resolved, so it may be invalid or refer to an object that is
    // gone by the time the effect is read.
    effect->SetObjectId(0, static_cast<ObjectId>(object.id));
    for (uint32_t i = 0; i < 3; ++i)
        effect->SetInt(i, p[i]);
    effect->SetCreatorFromObject(ResolveObject(GetCallerId()));
    return PushStructure(EffectKind, effect);
}

// Builds a property change from up to three pairs of property and value. The two commands differ
// only in the effect type, and pair i is stored as int i with float i, which is how
// ExecuteCommandChangeEffectModifyProperty reads it back.
int32_t CVirtualMachineCommands::ExecuteCommandEffectModifyProperty(int32_t id, int32_t)
{
    int32_t properties[3] = {};
    float values[3] = {};
    if (!PopArguments(properties[0], values[0], properties[1], values[1], properties[2], values[2]))
        return ErrorPop;
    auto* effect = new CGameEffect(id == EffectModifyPropertyHostile ? EffectTypeModifyPropertyHostile
                                                                     : EffectTypeModifyProperty);
    // The pairs are a list: a third pair only counts after a second one.
    for (uint32_t i = 0; i < 3; ++i)
    {
        // The first pair is stored whatever it holds, so -1000 for all attributes works there. In
        // a later pair it ends the list, being below 1. Properties {5, 0, 7} keep only the pair
        // for 5.
        if (i > 0 && properties[i] <= 0)
            break;
        effect->SetInt(i, properties[i]);
        effect->SetFloat(i, values[i]);
    }
    effect->SetCreatorFromObject(ResolveObject(GetCallerId()));
    return PushStructure(EffectKind, effect);
}

// Answers 1 only for a creature that lacks the no-permanent-death mark and is not in the player's
// party. An unresolved id answers 0.
int32_t CVirtualMachineCommands::ExecuteCommandGetCanDiePermanently(int32_t, int32_t)
{
    ObjectArg creatureArg;
    if (!PopArguments(creatureArg))
        return ErrorPop;
    const CCCreature* creature = ResolveCreature(creatureArg.id);
    if (!creature)
        return Push(0);
    const bool follower = CreatureServices::Get().IsInPlayerParty(creature->GetId());
    return Push(!creature->IsNoPermDeath() && !follower ? 1 : 0);
}

int32_t CVirtualMachineCommands::ExecuteCommandGetCombatantType(int32_t, int32_t)
{
    ObjectArg creatureArg;
    if (!PopArguments(creatureArg))
        return ErrorPop;
    const CCCreature* creature = ResolveCreature(creatureArg.id);
    // 0 is also the answer for an id that names no creature.
    return Push(creature ? creature->GetCombatant() : 0);
}

// Works out where a visual effect is. A location is always pushed; for another effect type, or an
// object that does not resolve, it keeps its default values.
int32_t CVirtualMachineCommands::ExecuteCommandGetVisualEffectLocation(int32_t, int32_t)
{
    StructureArg effectArg(*this, EffectKind);
    if (!PopArguments(effectArg))
        return ErrorPop;
    auto* location = new CScriptLocationValue();
    const auto* effect = static_cast<const CGameEffect*>(effectArg.Get());
    if (effect && effect->GetType() == VisualEffectType)
    {
        // Object 0 of the effect says what it is attached to, and that decides whether the
        // effect's own vectors or the object's position count.
        const ObjectId where = effect->GetObjectId(0);
        CGameObject* object = ResolveObject(static_cast<int32_t>(where));
        if (object && object->GetObjectType() == GameObjectType::Area)
        {
            // On an area the effect does not move, so its vector 0 is the position and vector 1
            // the orientation.
            location->area = where;
            location->position = effect->GetVector(0);
            location->orientation = effect->GetVector(1);
        }
        else if (CCObject* placed = object ? object->AsCCObject() : nullptr)
        {
            // On a placed object the answer follows the object: it is the position at the time of
            // this call, not the one at which the effect was applied.
            location->area = placed->GetAreaId();
            location->position = placed->GetPosition(InvalidObjectId);
            const Math::Vector4f& facing = placed->GetFacing();
            // The facing has four components and a location three; the fourth is dropped.
            location->orientation = Math::Vector3f(facing.x, facing.y, facing.z);
        }
    }
    return PushStructure(LocationKind, location);
}

// Sets one decay time for the whole module, not for a single creature. Without a loaded module the
// value is lost.
int32_t CVirtualMachineCommands::ExecuteCommandSetCreaturesTimeBeforeDecay(int32_t, int32_t)
{
    int32_t value = 0;
    if (!PopArguments(value))
        return ErrorPop;
    CClientExoApp* app = CClientExoApp::GetInstance();
    if (CCModule* module = app ? app->GetModule() : nullptr)
        module->SetCorpseDecayTime(value);
    return 0;
}

// Serves five commands whose arguments differ: 700 takes only the creature, 703 takes creature,
// target and hand, and the rest take creature and hand. The pops below follow that order.
int32_t CVirtualMachineCommands::ExecuteCommandWeaponValue(int32_t id, int32_t)
{
    ObjectArg creatureArg;
    if (!Pop(creatureArg))
        return ErrorPop;
    ObjectArg targetArg;
    // The target lies between the creature and the hand, so it has to be popped before the hand.
    if (id == GetWeaponArmourPenetration && !Pop(targetArg))
        return ErrorPop;
    int32_t hand = 0;
    if (id != GetCreatureStrengthModifier && !Pop(hand))
        return ErrorPop;
    const CCCreature* creature = ResolveCreature(creatureArg.id);
    // Armour penetration needs both creatures. Clearing the creature when the target is missing
    // sends that case through the same failure value as a missing creature.
    if (id == GetWeaponArmourPenetration && !ResolveCreature(targetArg.id))
        creature = nullptr;
    // The failure value has the type of the command's result: -1 for the integer commands and -0.1
    // for the float ones. Pushing the other type would leave the script with a value it does not
    // expect.
    switch (id)
    {
    case GetCreatureStrengthModifier:
        return Push(creature && creature->GetStats() ? 0 : -1);
    case GetWeaponBaseDamage:
        // The fraction is cut off, not rounded: 7.9 gives 7.
        return Push(creature ? Math::TruncateToInt(creature->GetWeaponBaseDamage(hand)) : -1);
    case GetWeaponStrengthModifier:
        return Push(creature ? creature->GetWeaponStrengthModifier(hand) : -0.1f);
    case GetWeaponArmourPenetration:
        return Push(creature ? creature->GetWeaponArmourPenetration(static_cast<ObjectId>(targetArg.id), hand) : -0.1f);
    default:
        return Push(creature ? creature->GetWeaponAttackRating(hand) : -0.1f);
    }
}

// Puts the pairs of a property effect on the caller's stats or takes them off again. It acts on
// the object running the script, not on the effect's creator, and pushes nothing.
int32_t CVirtualMachineCommands::ExecuteCommandChangeEffectModifyProperty(int32_t id, int32_t)
{
    StructureArg effectArg(*this, EffectKind);
    if (!PopArguments(effectArg))
        return ErrorPop;
    const auto* effect = static_cast<const CGameEffect*>(effectArg.Get());
    // Ints and floats mean property and value only in these two types. In a damage effect, for
    // example, int 0 would be misread as a property.
    if (!effect || (effect->GetType() != EffectTypeModifyProperty && effect->GetType() != EffectTypeModifyPropertyHostile))
        return 0;
    CCCreature* creature = ResolveCreature(GetCallerId());
    CCCreatureStats* stats = creature ? creature->GetStats() : nullptr;
    if (!stats)
        return 0;
    // Removal adds the negated values, so it cancels an earlier application only if the effect
    // still holds the same numbers.
    const float sign = id == RemoveEffectModifyProperty ? -1.0f : 1.0f;
    for (uint32_t i = 0; i < 3; ++i)
    {
        const int32_t property = effect->GetInt(i);
        // Like the effect's own pairs, a list that ends at the first empty property after the first.
        if (i > 0 && property == 0)
            break;
        const float value = sign * effect->GetFloat(i);
        // One entry spreads over attributes 1 to 6. Property -1000 with value 2 makes six calls
        // with 2 each, or with -2 each on removal.
        if (property == AllAttributes)
        {
            for (int32_t attribute = 1; attribute <= 6; ++attribute)
                stats->AddPropertyModifier(attribute, value, true);
        }
        else
            stats->AddPropertyModifier(property, value, true);
    }
    return 0;
}
