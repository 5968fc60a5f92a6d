// Engine commands that ask what an object is and change its state: validity, type, template and
// tag, names, the destroyable, plot and immortal flags, the AI level, health, a creature's gender,
// race, perception and threat list; the shared getter and setter of single flags and values by
// command id; and the conversions of script values to text.

#include "script/commands/CVirtualMachineCommands.h"

#include "base/math/Truncate.h"
#include "client/CClientExoApp.h"
#include "client/IScriptGameLayer.h"
#include "resources/tlk/TlkString.h"
#include "script/data/ScriptVarTable.h"
#include "script/vm/CVirtualMachine.h"
#include "script/vm/CVirtualMachineStack.h"
#include "script/vm/ScriptCode.h"
#include "world/areas/CCArea.h"
#include "world/core/ObjectRegistry.h"
#include "world/objects/AbilitySet.h"
#include "world/objects/CCCreature.h"
#include "world/objects/CCObject.h"
#include "world/objects/creature/CreatureComponents.h"
#include "world/objects/creature/CreatureServices.h"
#include "world/actions/CScriptLocationValue.h"
#include "world/actions/CommandNode.h"
#include "world/areas/IPlacementArea.h"
#include "world/items/CCAreaOfEffectObject.h"
#include "world/items/CCItem.h"
#include "world/items/CCPlaceable.h"
#include "world/items/ItemRules.h"
#include "world/movement/RulesLookups.h"
#include "world/objects/WorldObjectServices.h"

#include <algorithm>

namespace
{
// The 16-bit health fields take the low half of what the script passes, sign and all.
int32_t Low16(int32_t value)
{
    // The mask is applied to the unsigned value, then the low half is read as signed: 70000
    // becomes 4464, 40000 becomes -25536, and -5 stays -5.
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(value) & 0xFFFFu));
}

// Several commands share one handler, which tells them apart by these ids. They must match the ids
// under which the commands are registered, or the handler takes the wrong branch.
constexpr int32_t CommandIsDestroyable = 215;
constexpr int32_t CommandIsPlot = 217;
constexpr int32_t CommandIsImmortal = 219;
constexpr int32_t CommandGetAILevel = 221;
constexpr int32_t CommandSetDestroyable = 216;
constexpr int32_t CommandSetPlot = 218;
constexpr int32_t CommandSetImmortal = 220;
constexpr int32_t CommandGetHealth = 233;
constexpr int32_t CommandGetMaxHealth = 235;
constexpr int32_t CommandIsDead = 237;
// SetObjectFlag handles this id by ChangeHealth, while an id it does not name goes to
// SetHealthDirect.
constexpr int32_t CommandSetHealth = 234;
constexpr int32_t CommandSetAttackDuration = 353;
constexpr int32_t CommandGetTag = 209;
}

// --- identity ---------------------------------------------------------------------------------

int32_t CVirtualMachineCommands::ExecuteCommandIsObjectValid(int32_t, int32_t)
{
    ObjectArg o;
    if (!Pop(o))
        return ErrorPop;
    CGameObject* object = ResolveObject(o.id);
    bool valid = false;
    if (object)
    {
        const GameObjectType type = object->GetObjectType();
        // Being found is not enough. An object that is neither a placed object nor an area has to
        // be of one of these three types, or it answers 0.
        valid = object->AsCCObject() || object->AsArea() || type == GameObjectType::Module ||
                type == GameObjectType::MapLocation || type == GameObjectType::MapObject;
    }
    return Push(valid ? 1 : 0);
}

int32_t CVirtualMachineCommands::ExecuteCommandGetObjectType(int32_t, int32_t)
{
    ObjectArg o;
    if (!Pop(o))
        return ErrorPop;
    CGameObject* object = ResolveObject(o.id);
    const int32_t type = object ? static_cast<int32_t>(object->GetObjectType()) : 0;
    // The type becomes a single bit, so scripts can combine types in a mask: type 1 gives 1, type
    // 2 gives 2 and type 3 gives 4. Type 0 and an unresolved object give 0. The mask of 31 keeps
    // the shift inside the 32 bits.
    return Push(type > 0 ? static_cast<int32_t>(1u << ((type - 1) & 31)) : 0);
}

// GETRESREF and GETTAG: a placed object's template name or tag; an area's resource name or tag;
// the module's tag as the game layer describes it.
int32_t CVirtualMachineCommands::ExecuteCommandGetResRefOrTag(int32_t id, int32_t)
{
    ObjectArg o;
    if (!Pop(o))
        return ErrorPop;
    // Any id other than GETTAG is treated as the request for the resource name.
    const bool tag = id == CommandGetTag;
    YDBase::YDString text;
    CGameObject* object = ResolveObject(o.id);
    // The kinds are tried in turn and the text stays empty if none fits. That covers an unresolved
    // object and a module asked for its resource name.
    if (CCObject* placed = object ? object->AsCCObject() : nullptr)
    {
        text = tag ? placed->GetTag() : placed->GetTemplateName();
    }
    else if (CCArea* area = object ? object->AsArea() : nullptr)
    {
        // Resource names are at most 32 characters.
        text = tag ? area->GetTag() : area->GetResourceName().Left(32);
    }
    else if (object && object->GetObjectType() == GameObjectType::Module && tag)
    {
        // If the game layer cannot describe the module, the tag stays empty and is pushed that
        // way.
        ScriptObjectDescription description;
        if (DescribeObject(o.id, description))
            text = description.tag;
    }
    return Push(text);
}

int32_t CVirtualMachineCommands::ExecuteCommandGetModule(int32_t, int32_t)
{
    const CClientExoApp* app = CClientExoApp::GetInstance();
    // Without a running app the invalid id is pushed, so the script still receives an object
    // value.
    const ObjectId module = app ? app->GetModuleId() : InvalidObjectId;
    return Push(ObjectArg{static_cast<int32_t>(module)});
}

int32_t CVirtualMachineCommands::ExecuteCommandGetName(int32_t, int32_t)
{
    ObjectArg o;
    if (!Pop(o))
        return ErrorPop;
    YDBase::YDString name;
    CGameObject* object = ResolveObject(o.id);
    // Placed objects hold their own name. Anything else that resolves, an area for example, is
    // named through the game layer's description, and an unresolved id gives an empty name.
    if (CCObject* placed = object ? object->AsCCObject() : nullptr)
    {
        name = placed->GetName().GetText();
    }
    else if (object)
    {
        ScriptObjectDescription description;
        if (DescribeObject(o.id, description))
            name = description.displayName;
    }
    return Push(name);
}

int32_t CVirtualMachineCommands::ExecuteCommandSetName(int32_t, int32_t)
{
    ObjectArg o;
    YDBase::YDString name;
    if (!PopArguments(o, name))
        return ErrorPop;
    // The name is built from the script's literal text, whereas SetLocName below builds it from a
    // string id.
    if (CCObject* placed = ResolvePlacedObject(o.id))
        placed->SetName(TlkString(name.c_str()));
    return 0;
}

int32_t CVirtualMachineCommands::ExecuteCommandSetLocName(int32_t, int32_t)
{
    ObjectArg o;
    int32_t stringId = 0;
    if (!PopArguments(o, stringId))
        return ErrorPop;
    // The number is taken as an unsigned string id, so the text comes from the string table
    // instead of the script.
    if (CCObject* placed = ResolvePlacedObject(o.id))
        placed->SetName(TlkString(static_cast<uint32_t>(stringId)));
    return 0;
}

int32_t CVirtualMachineCommands::ExecuteCommandGetNameStrRef(int32_t, int32_t)
{
    ObjectArg o;
    if (!Pop(o))
        return ErrorPop;
    const CCObject* placed = ResolvePlacedObject(o.id);
    // Reads back the string id that the name carries, as set by SetLocName. An unresolved object
    // answers 0.
    return Push(placed ? static_cast<int32_t>(placed->GetName().GetStringId()) : 0);
}

int32_t CVirtualMachineCommands::ExecuteCommandSetTag(int32_t, int32_t)
{
    ObjectArg o;
    YDBase::YDString tag;
    if (!PopArguments(o, tag))
        return ErrorPop;
    CCObject* placed = ResolvePlacedObject(o.id);
    // An empty tag leaves the old one in place, so a script cannot clear a tag with this command.
    if (tag.IsEmpty() || !placed)
        return 0;
    // A tagged object is found by its tag from now on, also one no loader entered.
    placed->SetTag(tag);
    // Must follow SetTag: the call is given no tag, so the new one has to be on the object
    // already.
    placed->EnterTagInModule();
    return 0;
}

// --- state flags ------------------------------------------------------------------------------

int32_t CVirtualMachineCommands::ExecuteCommandGetObjectFlag(int32_t id, int32_t)
{
    ObjectArg o;
    if (!Pop(o))
        return ErrorPop;
    // The object may be null here, so each case below tests it. The yes or no questions then
    // answer 0, while AI level and health answer -1, which sets a missing object apart from one
    // with 0 health.
    CCObject* placed = ResolvePlacedObject(o.id);
    switch (id)
    {
    case CommandIsDestroyable: return Push(placed && placed->IsDestroyable() ? 1 : 0);
    case CommandIsPlot: return Push(placed && placed->IsPlot() ? 1 : 0);
    // Passed on as a number, not reduced to 0 or 1, to match the setter, which stores the script's
    // value as a number too.
    case CommandIsImmortal: return Push(placed ? static_cast<int32_t>(placed->IsImmortal()) : 0);
    case CommandGetAILevel: return Push(placed ? placed->GetAILevel() : -1);
    case CommandGetHealth: return Push(placed ? placed->GetCurrentHealth() : -1);
    case CommandGetMaxHealth: return Push(placed ? placed->GetMaxHealth() : -1);
    case CommandIsDead: return Push(placed && placed->IsDead() ? 1 : 0);
    default: break;
    }
    return Push(0);
}

int32_t CVirtualMachineCommands::ExecuteCommandSetObjectFlag(int32_t id, int32_t)
{
    ObjectArg o;
    int32_t value = 0;
    if (!PopArguments(o, value))
        return ErrorPop;
    // Both arguments are already off the stack at this point, so returning early for a missing
    // object leaves the stack balanced.
    CCObject* placed = ResolvePlacedObject(o.id);
    if (!placed)
        return 0;
    switch (id)
    {
    case CommandSetDestroyable: placed->SetDestroyable(value != 0); break;
    case CommandSetPlot: placed->SetPlot(value != 0); break;
    case CommandSetImmortal: placed->SetImmortal(static_cast<uint32_t>(value)); break;
    // Both health branches cut the value to its signed low 16 bits first: 70000 arrives as 4464.
    case CommandSetHealth: placed->ChangeHealth(Low16(value), 1); break;
    // Takes any id not named above, so a new command routed to this handler needs its own case, or
    // it will set health.
    default: placed->SetHealthDirect(Low16(value)); break;
    }
    return 0;
}

int32_t CVirtualMachineCommands::ExecuteCommandDestroyObject(int32_t, int32_t)
{
    ObjectArg o;
    int32_t delayMs = 0;
    if (!PopArguments(o, delayMs))
        return ErrorPop;
    // The delay is handed over in milliseconds and is not converted to seconds: 1500 is passed as
    // 1500.0.
    if (CCObject* placed = ResolvePlacedObject(o.id))
        placed->ScheduleDestroy(static_cast<float>(delayMs));
    return 0;
}

int32_t CVirtualMachineCommands::ExecuteCommandSetAILevel(int32_t, int32_t)
{
    ObjectArg o;
    int32_t level = 0;
    if (!PopArguments(o, level))
        return ErrorPop;
    CCObject* placed = ResolvePlacedObject(o.id);
    if (!placed)
        return 0;
    // A level of -1 gives the object back to automatic control: the lock comes off first, then the
    // level is worked out anew.
    if (level == -1)
    {
        placed->SetAILevelLock(false);
        placed->UpdateAILevel();
        return 0;
    }
    // The master refuses to move a locked object, so the lock goes on after the move.
    placed->SetAILevelLock(false);
    CreatureServices::Get().SetAILevel(*placed, level);
    // Holds the level the script chose. A later call with -1 releases it, and a later call with
    // another level unlocks, moves and locks again.
    placed->SetAILevelLock(true);
    return 0;
}

// --- creatures --------------------------------------------------------------------------------

int32_t CVirtualMachineCommands::ExecuteCommandGetCreatureAppearanceValue(int32_t id, int32_t)
{
    constexpr int32_t CommandGetGender = 263;
    ObjectArg o;
    if (!Pop(o))
        return ErrorPop;
    const CCCreature* creature = ResolveCreature(o.id);
    // Answers -1 for anything that is not a creature.
    if (!creature)
        return Push(-1);
    // Ids other than the gender command read the racial type, so this handler serves exactly two
    // meanings.
    return Push(id == CommandGetGender ? creature->GetGender() : creature->GetRacialType());
}

int32_t CVirtualMachineCommands::ExecuteCommandSetCreatureAppearanceValue(int32_t id, int32_t)
{
    constexpr int32_t CommandSetGender = 264;
    ObjectArg o;
    int32_t value = 0;
    if (!PopArguments(o, value))
        return ErrorPop;
    CCCreature* creature = ResolveCreature(o.id);
    if (!creature)
        return 0;
    // An unchanged value leaves the model alone: a change rebuilds it.
    if (id == CommandSetGender)
    {
        // Compared first, so a script that sets the same gender repeatedly does not cause a
        // rebuild each time.
        if (creature->GetGender() != value)
            creature->SetGender(value);
    }
    else if (creature->GetRacialType() != value)
    {
        creature->SetRace(value);
    }
    return 0;
}

int32_t CVirtualMachineCommands::ExecuteCommandTriggerPerception(int32_t, int32_t)
{
    ObjectArg o;
    ObjectArg perceived;
    if (!PopArguments(o, perceived))
        return ErrorPop;
    CCCreature* creature = ResolveCreature(o.id);
    // One null test below covers both an unresolved creature and a creature that is in no area.
    // Either way the script gets 0.
    CCArea* area = creature ? creature->GetAreaObject() : nullptr;
    if (!area)
        return Push(0);
    // Asked about the perceiving creature, not the one it is to perceive.
    const bool inParty = CreatureServices::Get().IsInPlayerParty(creature->GetId());
    // Until areas have rooms every creature stands in the open, which every room sees.
    const bool roomVisible = area->FindRoomAt(creature->GetPositionValue()) == nullptr;
    // The perceived id is handed on unresolved, and the position is that of the perceiving
    // creature. Whatever TriggerPerception returns becomes the script's answer.
    return Push(creature->TriggerPerception(static_cast<ObjectId>(perceived.id), inParty, area->GetId(), roomVisible,
                                            creature->GetPositionValue()));
}

int32_t CVirtualMachineCommands::ExecuteCommandClearPerceptionList(int32_t, int32_t)
{
    ObjectArg o;
    if (!Pop(o))
        return ErrorPop;
    // Empties the creature's own list in place. The lists of other creatures that perceive it are
    // not touched.
    if (CCCreature* creature = ResolveCreature(o.id))
        creature->GetPerceivedCreatures().clear();
    return 0;
}

// Folds two failures into one null: the id is no creature, or the creature has no combat state.
// The duration and threat commands below therefore test a single pointer.
CombatState* CVirtualMachineCommands::ResolveCombatState(int32_t objectId)
{
    const CCCreature* creature = ResolveCreature(objectId);
    return creature ? creature->GetCombatState() : nullptr;
}

int32_t CVirtualMachineCommands::ExecuteCommandSetCombatDuration(int32_t id, int32_t)
{
    ObjectArg o;
    float seconds = 0.0f;
    if (!PopArguments(o, seconds))
        return ErrorPop;
    CombatState* combat = ResolveCombatState(o.id);
    if (!combat)
        return 0;
    // Scripts give seconds, the combat state holds whole milliseconds, and the fraction is cut
    // off: 1.2345 seconds becomes 1234. The id then selects which of the two duration fields is
    // assigned.
    const int32_t milliseconds = Math::TruncateToInt(seconds * 1000.0f);
    (id == CommandSetAttackDuration ? combat->attackDurationMs : combat->aimLoopDurationMs) = milliseconds;
    return 0;
}

int32_t CVirtualMachineCommands::ExecuteCommandChangeThreat(int32_t id, int32_t)
{
    constexpr int32_t CommandUpdateThreat = 204;
    ObjectArg o;
    ObjectArg enemy;
    if (!PopArguments(o, enemy))
        return ErrorPop;
    float amount = 0.0f;
    // The amount exists for the update command alone, so the removing command must not pop it. The
    // pop comes before the combat state is looked up, so the stack is balanced even when there is
    // none.
    if (id == CommandUpdateThreat && !Pop(amount))
        return ErrorPop;
    if (CombatState* combat = ResolveCombatState(o.id))
    {
        // Updating adds the amount to the enemy's threat, while the other command takes the enemy
        // off the list altogether.
        if (id == CommandUpdateThreat)
            combat->threats.AddThreat(static_cast<ObjectId>(enemy.id), amount);
        else
            combat->threats.Remove(static_cast<ObjectId>(enemy.id));
    }
    return 0;
}

int32_t CVirtualMachineCommands::ExecuteCommandGetThreat(int32_t id, int32_t)
{
    constexpr int32_t CommandGetThreatEnemy = 200;
    constexpr int32_t CommandGetThreatByIndex = 199;
    ObjectArg o;
    if (!Pop(o))
        return ErrorPop;
    ObjectArg enemy;
    int32_t index = 0;
    // The second argument's type depends on the command: two of them take a position in the threat
    // list, the third takes the enemy itself. Popping the wrong type would fail.
    if (!(id == CommandGetThreatEnemy || id == CommandGetThreatByIndex ? Pop(index) : Pop(enemy)))
        return ErrorPop;
    const CombatState* combat = ResolveCombatState(o.id);
    // Handled apart because it answers an object, whereas the other two answer a float. The result
    // type has to be right even without a combat state: -1 as an object here, 0.0 below.
    if (id == CommandGetThreatEnemy)
        return Push(ObjectArg{combat ? static_cast<int32_t>(combat->threats.GetObjectIdAt(index)) : -1});
    if (!combat)
        return Push(0.0f);
    // The total is read either by position in the list or by the enemy's id.
    return Push(id == CommandGetThreatByIndex ? combat->threats.GetTotalAt(index)
                                              : combat->threats.GetTotalOf(static_cast<ObjectId>(enemy.id)));
}

// --- the shared getter and setter ---------------------------------------------------------------

namespace
{
// The ids of the shared getter and setter, by the value their rows name.
enum SharedProperty : int32_t
{
    GetActive = 141,
    GetEffectsFlags = 192,
    GetInteractive = 677,
    GetWeaponsUnsheathed = 160,
    IsPerceivingHostile = 164,
    IsPartyPerceivingHostile = 165,
    HasDeathEffect = 326,
    GetWeaponStyle = 354,
    GetAbilityCount = 615,
    GetStealthEnabled = 759,
    GetCreatureCanBeTracked = 765,
    GetItemAbilityId = 190,
    IsItemDroppable = 295,
    GetItemUnique = 368,
    IsItemStealable = 641,
    GetItemDamaged = 646,
    GetTrapDetectionDifficulty = 411,
    GetTrapDisarmDifficulty = 413,
    GetAoeFlags = 334,

    // The ids from here on belong to ExecuteCommandSetObjectProperty, those above to
    // ExecuteCommandGetObjectProperty.
    SetItemDroppable = 296,
    SetQuickSlotBar = 328,
    LockQuickSlotBar = 329,
    ClearProperties = 333,
    SetAoeFlags = 335,
    SetCreatureIsStatue = 642,
    SetCreatureIsGhost = 643,
    SetItemDamaged = 645,
    SetInteractive = 676,
    SetBodyBagDecayDelay = 698,
    SetStealthEnabled = 758,
    SetCreatureCanBeTracked = 764,
    SetLookAtEnabled = 805,
    SetCreatureCanUseItem = 813,
    SetPhysicsController = 839,
};

// A death effect lasts until it is removed.
constexpr int32_t DeathEffectDurationType = 6;
// The position of the effect's integer that must be 1 when the script asks for the stricter check
// in HasDeathEffect.
constexpr uint32_t DeathEffectCheckInt = 3;

// The effect the object shows now, when it still is in its list.
const CGameEffect* ShownEffect(CCObject& placed)
{
    // The object keeps just the id of the effect it shows, so the effect itself has to be searched
    // for. An id of 0 means none is shown, and an id no longer in the list also gives null.
    const int32_t shown = placed.GetShownEffectId();
    const EffectList* effects = placed.GetEffectList();
    if (shown == 0 || !effects)
        return nullptr;
    for (int32_t i = 0; i < effects->Count(); ++i)
    {
        if (effects->At(i)->GetId() == shown)
            return effects->At(i);
    }
    return nullptr;
}

// Returns whether the id is a creature property, not whether the value is set. On false, out is
// untouched and the caller goes on to the next kind of object.
bool GetCreatureProperty(CCCreature& creature, int32_t id, int32_t second, int32_t third, int32_t& out)
{
    switch (id)
    {
    case GetWeaponsUnsheathed:
    {
        const CombatState* combat = creature.GetCombatState();
        // The weaponsDrawn flag settles it at once. Without it, AreWeaponsDrawn is asked, but just
        // for the combat kinds 1 and 3.
        out = combat && (combat->weaponsDrawn || ((combat->kind == 1 || combat->kind == 3) && combat->AreWeaponsDrawn())) ? 1 : 0;
        return true;
    }
    case IsPerceivingHostile: out = creature.HasHostilePerceived() ? 1 : 0; return true;
    case IsPartyPerceivingHostile: out = CreatureServices::Get().IsPartyPerceivingHostile() ? 1 : 0; return true;
    case HasDeathEffect:
    {
        const CGameEffect* effect = ShownEffect(creature);
        // The shown effect must last until removed, have a type and not be marked invalid. A
        // second argument above 0 also demands the integer check. The default of -1, when the
        // script passes none, skips that check.
        out = effect && effect->GetDurationType() == DeathEffectDurationType && effect->GetType() != 0 &&
                      !effect->IsMarkedInvalid() && (second <= 0 || effect->GetInt(DeathEffectCheckInt) == 1)
                  ? 1
                  : 0;
        return true;
    }
    case GetWeaponStyle:
    {
        int32_t style = 0;
        int32_t hands = 0;
        // The call fills in both style and hands, but the script gets the style alone, or 0 when
        // the call fails.
        out = creature.GetWeaponStyle(style, hands) ? style : 0;
        return true;
    }
    case GetAbilityCount:
        // Arguments the script left out arrive here as -1. A creature without stats has 0
        // abilities.
        out = creature.GetStats() ? creature.GetStats()->CountAbilities(second, third) : 0;
        return true;
    case GetStealthEnabled: out = creature.GetStealthMode(); return true;
    case GetCreatureCanBeTracked: out = creature.GetTrackable(); return true;
    default: return false;
    }
}

// Follows the same contract as GetCreatureProperty: false means the id is not an item property and
// out is unchanged.
bool GetItemProperty(const CCItem& item, int32_t id, int32_t& out)
{
    switch (id)
    {
    case GetItemAbilityId: out = static_cast<int32_t>(item.GetAbilityId()); return true;
    case IsItemDroppable: out = item.IsDroppable() ? 1 : 0; return true;
    case GetItemUnique: out = item.GetUnique(); return true;
    case IsItemStealable: out = item.IsStealable() ? 1 : 0; return true;
    case GetItemDamaged: out = item.GetDamaged(); return true;
    default: return false;
    }
}

// Same contract again, for the two trap difficulties of a placeable.
bool GetPlaceableProperty(const CCPlaceable& placeable, int32_t id, int32_t& out)
{
    switch (id)
    {
    case GetTrapDetectionDifficulty: out = placeable.GetTrapDetection(); return true;
    case GetTrapDisarmDifficulty: out = placeable.GetTrapDisarm(); return true;
    default: return false;
    }
}

// True means the id was recognised, even when nothing could be changed because the creature has no
// stats. The caller then stops looking for another kind of object.
bool SetCreatureProperty(CCCreature& creature, int32_t id, int32_t value)
{
    switch (id)
    {
    case SetStealthEnabled: creature.SetStealthMode(value); return true;
    case SetQuickSlotBar:
        // Five bars; the set marks a changed bar for rebuilding.
        if (creature.GetStats())
            creature.GetStats()->SetQuickbarPage(value);
        return true;
    case LockQuickSlotBar:
        // Values above 0 lock the bar. Zero and negative values unlock it, unlike the flags below,
        // where any value but 0 counts as on.
        if (creature.GetStats())
            creature.GetStats()->SetQuickbarLocked(value > 0);
        return true;
    case ClearProperties:
        if (creature.GetStats())
            creature.GetStats()->GetProperties().ResetToDefaults();
        return true;
    case SetCreatureIsStatue: creature.SetStatue(value != 0); return true;
    case SetCreatureIsGhost:
        creature.SetEquipmentEffectMode(value != 0);
        return true;
    case SetCreatureCanBeTracked: creature.SetTrackable(value); return true;
    case SetLookAtEnabled: creature.SetHeadTrackingEnabled(value != 0); return true;
    case SetCreatureCanUseItem: creature.SetItemScriptAnswer(value); return true;
    case SetPhysicsController:
        // The variable holds the opposite of the argument: a value of 0 stores 1 for disabled, and
        // any other value stores 0.
        creature.GetVariables().SetInt(ScriptVarTable::Name(YDBase::YDString(u"PHYSICS_DISABLED")), value == 0 ? 1 : 0, true,
                                       true);
        // The controller is created just when there is none, so switching physics on twice does
        // not build a second one. A value of 0 releases it.
        if (value != 0 && !creature.GetCharacterController())
            creature.CreateCharacterController();
        else if (value == 0)
            creature.ReleaseCharacterController();
        // Comes last, so the controller already exists when the creature is marked as controlled
        // by physics.
        creature.SetPhysicsControlled(value != 0);
        return true;
    default: return false;
    }
}

// Returns false for an id that is not an item property, so the caller can try the remaining kinds.
bool SetItemProperty(CCItem& item, int32_t id, int32_t value)
{
    switch (id)
    {
    case SetItemDroppable: item.SetDroppable(value != 0); return true;
    case SetItemDamaged: item.SetDamaged(value); return true;
    default: return false;
    }
}
}

int32_t CVirtualMachineCommands::ExecuteCommandGetObjectProperty(int32_t id, int32_t argumentCount)
{
    ObjectArg o;
    if (!Pop(o))
        return ErrorPop;
    // The two optional arguments start at -1, which tells the creature properties that they were
    // not passed. They are popped for any id, so the stack stays balanced whatever the command
    // turns out to be.
    int32_t second = -1;
    int32_t third = -1;
    if (Passed(argumentCount, 1) && !Pop(second))
        return ErrorPop;
    if (Passed(argumentCount, 2) && !Pop(third))
        return ErrorPop;
    CCObject* placed = ResolvePlacedObject(o.id);
    if (!placed)
        return Push(0);

    // These three apply to any placed object, so they are answered before the object's kind is
    // looked at.
    switch (id)
    {
    // An object waiting to be switched off after its animation already counts as inactive.
    // ExecuteCommandSetActive uses the same test.
    case GetActive: return Push(placed->IsActive() && !placed->GetDeactivateAfterAnimation() ? 1 : 0);
    case GetEffectsFlags: return Push(static_cast<int32_t>(placed->CollectEffectFlags()));
    case GetInteractive: return Push(placed->IsInteractive() ? 1 : 0);
    default: break;
    }
    // An id of another kind falls through to 0.
    int32_t value = 0;
    // The kinds are tried in turn, and the first helper that knows the id gives the answer. A trap
    // difficulty asked of a creature, for instance, is refused by the creature helper.
    if (CCCreature* creature = placed->AsCreature(); creature && GetCreatureProperty(*creature, id, second, third, value))
        return Push(value);
    if (const CCItem* item = placed->AsItem(); item && GetItemProperty(*item, id, value))
        return Push(value);
    if (const CCPlaceable* placeable = placed->AsPlaceable(); placeable && GetPlaceableProperty(*placeable, id, value))
        return Push(value);
    if (const CCAreaOfEffectObject* aoe = placed->AsAreaOfEffectObject(); aoe && id == GetAoeFlags)
        return Push(aoe->GetAreaEffectFlags());
    return Push(0);
}

int32_t CVirtualMachineCommands::ExecuteCommandSetObjectProperty(int32_t id, int32_t argumentCount)
{
    ObjectArg o;
    if (!Pop(o))
        return ErrorPop;
    // A setter called without a value acts as if 0 had been passed, which switches most of the
    // flags off.
    int32_t value = 0;
    if (Passed(argumentCount, 1) && !Pop(value))
        return ErrorPop;
    CCObject* placed = ResolvePlacedObject(o.id);
    if (!placed)
        return 0;
    // A helper that recognises the id ends the command. On false the search goes on to the checks
    // below.
    if (CCCreature* creature = placed->AsCreature(); creature && SetCreatureProperty(*creature, id, value))
        return 0;
    if (CCItem* item = placed->AsItem(); item && SetItemProperty(*item, id, value))
        return 0;
    if (CCAreaOfEffectObject* aoe = placed->AsAreaOfEffectObject(); aoe && id == SetAoeFlags)
    {
        aoe->SetAreaEffectFlags(value);
        return 0;
    }
    if (CCPlaceable* placeable = placed->AsPlaceable(); placeable && id == SetBodyBagDecayDelay)
    {
        // The placeable refers to a dead creature by id, and the delay is applied to that
        // creature, not to the placeable. If the creature is gone, nothing happens.
        if (CCCreature* dead = CCCreature::Find(placeable->GetLootableObjectId()))
            dead->HastenCorpseFade(value);
        return 0;
    }
    // Reached by creatures, items and other placed objects alike, because no helper above claims
    // this id.
    if (id == SetInteractive)
    {
        placed->SetInteractive(value != 0);
        // Must come after the change, so that the highlight is worked out from the new state.
        placed->RefreshHighlight();
    }
    return 0;
}

// --- conversions ------------------------------------------------------------------------------

int32_t CVirtualMachineCommands::ExecuteCommandToString(int32_t, int32_t)
{
    // The raw value is popped because its type is not known beforehand. A typed Pop would accept
    // one type alone.
    CVirtualMachineValue value;
    if (!GetMachine().StackPopValue(value))
        return ErrorPop;
    switch (value.GetType())
    {
    case ScriptCode::TypeInt: return Push(YDBase::YDString::Formatted(u"%d", value.GetValue().i));
    case ScriptCode::TypeFloat:
        // The float is widened to match %f, which takes a double. Six decimals are printed: 1.5
        // becomes 1.500000.
        return Push(YDBase::YDString::Formatted(u"%f", static_cast<double>(value.GetValue().f)));
    case ScriptCode::TypeObject:
    {
        CGameObject* object = ResolveObject(value.GetValue().i);
        // Three outcomes: an unresolved object gives an empty string, a placed object its tag, and
        // an object of another kind, such as an area, the text OBJECT_INVALID.
        if (!object)
            return Push(YDBase::YDString());
        CCObject* placed = object->AsCCObject();
        return Push(placed ? placed->GetTag() : YDBase::YDString(u"OBJECT_INVALID"));
    }
    default: break;
    }
    // Types without a text form give this message as an ordinary string, so the script goes on
    // running.
    return Push(YDBase::YDString(u"(can not cast variable to string)"));
}

int32_t CVirtualMachineCommands::ExecuteCommandGetArraySize(int32_t, int32_t)
{
    CVirtualMachineValue value;
    if (!GetMachine().StackPopValue(value))
        return ErrorPop;
    int32_t size = 0;
    // A value that is not an array, or an array without storage, counts as size 0 instead of
    // failing the command.
    if (ScriptCode::IsArrayType(value.GetType()) && value.GetValue().a)
        size = static_cast<int32_t>(value.GetValue().a->elements.size());
    return Push(size);
}

YDBase::YDString CVirtualMachineCommands::FormatFloat(float value, int32_t width, int32_t decimals)
{
    // Out of range values are pulled in, not refused: a width of 25 becomes 18, a negative one 0,
    // and 12 decimals become 9. The format string built below then has at most two digits for the
    // width and one significant digit for the decimals.
    width = std::clamp(width, 0, 18);
    decimals = std::clamp(decimals, 0, 9);
    // The text is made in two passes. Width 8 and 2 decimals first build the format %8.02f, which
    // then prints 3.14159 as 3.14 with four spaces in front. A doubled percent sign leaves one in
    // the built format.
    const YDBase::YDString format =
        YDBase::YDString::Formatted(width < 10 ? u"%%%1d.%02df" : u"%%%2d.%02df", width, decimals);
    return YDBase::YDString::Formatted(format.c_str(), static_cast<double>(value));
}

int32_t CVirtualMachineCommands::ExecuteCommandFloatToString(int32_t, int32_t)
{
    float value = 0.0f;
    int32_t width = 0;
    int32_t decimals = 0;
    if (!PopArguments(value, width, decimals))
        return ErrorPop;
    return Push(FormatFloat(value, width, decimals));
}

int32_t CVirtualMachineCommands::ExecuteCommandCharToInt(int32_t, int32_t)
{
    YDBase::YDString text;
    if (!Pop(text))
        return ErrorPop;
    // Takes the first character's code and ignores the rest: "A" and "Apple" both give 65. An
    // empty string gives 0.
    return Push(text.IsEmpty() ? 0 : static_cast<int32_t>(text.c_str()[0]));
}

// --- activation, overlays, sight, pools and creation ----------------------------------------------

namespace
{
// Command types that SetActiveWithAnimation queues: the first follows an activation animation, the
// second carries the animation for switching off.
constexpr int32_t QueuedStopDeactivating = 13;
constexpr int32_t QueuedDeactivateAfterAnimation = 14;

// Queues a command of the type with one int parameter at the back of the object's queue.
void QueueIntCommand(CCObject& object, uint8_t type, int32_t parameter)
{
    // Without a node source or a free node the command is dropped silently, and the caller is not
    // told.
    ICommandNodeSource* source = GetCommandNodeSource();
    CommandNode* node = source ? source->NewCommandNode() : nullptr;
    if (!node)
        return;
    node->SetCommandType(type);
    // The parameter is set before the node enters the queue, so the queue never holds a
    // half-filled command.
    node->EnsureParameters().SetInt(0, parameter);
    object.AddCommandNode(node, 1, -1);
}
}

int32_t CVirtualMachineCommands::ExecuteCommandSetActive(int32_t, int32_t argumentCount)
{
    ObjectArg o;
    int32_t active = 0;
    if (!PopArguments(o, active))
        return ErrorPop;
    int32_t animation = 0;
    int32_t visualEffect = 0;
    // The optional arguments are popped in order. A script that passes a visual effect must
    // therefore pass the animation before it.
    if (Passed(argumentCount, 2) && !Pop(animation))
        return ErrorPop;
    if (Passed(argumentCount, 3) && !Pop(visualEffect))
        return ErrorPop;
    CCObject* placed = ResolvePlacedObject(o.id);
    if (!placed)
        return 0;
    // An object still playing its closing animation counts as inactive here, so it can be switched
    // on again before it is gone.
    const bool isActive = placed->IsActive() && !placed->GetDeactivateAfterAnimation();
    if (active != 0)
    {
        // Already active: return without replaying the animation or the visual effect.
        if (isActive)
            return 0;
        // Calls off a pending deactivation. The queue is cleared because the queued command would
        // otherwise remain and could still switch the object off. This drops the object's other
        // queued commands as well.
        if (placed->GetDeactivateAfterAnimation())
        {
            placed->ClearAllCommands();
            placed->SetDeactivateAfterAnimation(false);
        }
        SetActiveWithAnimation(*placed, true, animation, visualEffect);
        return 0;
    }
    // An object that is inactive or already on its way out is skipped, so a second call does not
    // queue the deactivation twice.
    if (isActive)
        SetActiveWithAnimation(*placed, false, animation, visualEffect);
    return 0;
}

namespace
{
// The priority of the reaction effect the object shows now; 0 while it shows none.
int32_t ShownEffectPriority(CCObject& placed)
{
    // Finds the effect by its id in the object's list, so an effect that has been removed counts
    // as priority 0.
    const CGameEffect* shown = ShownEffect(placed);
    return shown ? shown->GetPriority() : 0;
}
}

void CVirtualMachineCommands::SetActiveWithAnimation(CCObject& placed, bool active, int32_t animation,
                                                     int32_t visualEffect)
{
    // A shown reaction effect with a priority above 0 suppresses the animation. The switch then
    // happens at once, and the visual effect is left out too, since it depends on the animation.
    if (animation != 0 && ShownEffectPriority(placed) > 0)
        animation = 0;
    if (active)
    {
        // Switched on before the animation starts, so the object is active while it plays.
        placed.SetActive(true);
        if (animation != 0)
        {
            placed.PlayAnimation(animation, 1.0f, -1.0f, 0);
            // The length sets the queued command's time in whole milliseconds: 1000 gives 800, and
            // 1234 gives 1234 - 246 = 988.
            const int32_t length = placed.GetAnimationLengthMs(static_cast<uint32_t>(animation));
            // The object counts as up a fifth before its animation ends.
            QueueIntCommand(placed, QueuedStopDeactivating, length - (length * 20 / 100));
        }
    }
    else if (animation == 0)
        placed.SetActive(false);
    else
    {
        // The object is not switched off here: the queued command carries the animation. Until
        // then the flag makes the script commands report it as inactive, and it can no longer be
        // interacted with.
        QueueIntCommand(placed, QueuedDeactivateAfterAnimation, animation);
        placed.SetDeactivateAfterAnimation(true);
        placed.SetInteractive(false);
    }
    // The visual effect lasts as long as the animation, so without an animation there is no
    // duration to give it.
    if (animation == 0 || visualEffect == 0)
        return;
    // The effect is filled in completely before it is applied, since the move in ApplyEffect
    // leaves this pointer empty.
    auto effect = std::make_unique<CGameEffect>(VisualEffectType);
    effect->SetDurationType(TemporaryDuration);
    effect->SetDuration(placed.GetAnimationLengthMs(static_cast<uint32_t>(animation)));
    effect->SetInt(0, visualEffect);
    effect->SetCreatorFromObject(&placed);
    placed.ApplyEffect(std::move(effect));
}

int32_t CVirtualMachineCommands::ExecuteCommandPlayOverlayAnimation(int32_t, int32_t)
{
    ObjectArg o;
    int32_t animation = 0;
    int32_t restart = 0;
    if (!PopArguments(o, animation, restart))
        return ErrorPop;
    // The current animation is read from this object, so it has to be resolved before the rules
    // table can be asked.
    CCObject* placed = ResolvePlacedObject(o.id);
    if (!placed)
        return 0;
    // Some animations take the whole body: no overlay plays over them.
    if (RulesLookups::GetTable0ValueC(static_cast<int32_t>(placed->GetCurrentAnimation())) != 1)
        placed->PlayOverlayAnimation(static_cast<uint32_t>(animation), restart != 0, 5.0f);
    return 0;
}

int32_t CVirtualMachineCommands::ExecuteCommandCheckLineOfSightObject(int32_t, int32_t)
{
    ObjectArg from;
    ObjectArg to;
    if (!PopArguments(from, to))
        return ErrorPop;
    CCObject* a = ResolvePlacedObject(from.id);
    CCObject* b = ResolvePlacedObject(to.id);
    // A null area also covers an unresolved first object, which makes it safe to use a further
    // down the condition below.
    IPlacementArea* area = a ? a->GetArea() : nullptr;
    // Two objects in different areas have no common space to test in, so the answer is 0 without a
    // sweep.
    if (!area || !b || b->GetAreaId() != a->GetAreaId())
        return Push(0);
    constexpr uint32_t LineOfSightShapes = 36;
    // Raises both ends by 1.8 along z, so the sweep runs at eye height and not along the ground.
    // An object at height 2 is tested from 3.8.
    const Math::Vector3f eyes(0.0f, 0.0f, 1.8f);
    return Push(area->SweepTest(a->GetPositionValue() + eyes, b->GetPositionValue() + eyes, InvalidObjectId,
                                LineOfSightShapes)
                    ? 1
                    : 0);
}

int32_t CVirtualMachineCommands::ExecuteCommandCreatePool(int32_t, int32_t)
{
    ResourceArg templateName;
    int32_t count = 0;
    if (!PopArguments(templateName, count))
        return ErrorPop;
    // Pools are filled while the area loads; later they would stall the frame.
    constexpr int32_t LoadingGameMode = 9;
    CCArea* area = PlayerAreaOfGame();
    // The conditions are checked from left to right, and CreatePool runs once the others hold.
    // Counts from 1 to 50 are accepted. A template that already has a pool answers 0 and keeps
    // that pool unchanged.
    const bool made = area && WorldObjectServices::Get().GetGameMode() == LoadingGameMode && count >= 1 &&
                      count <= 50 && !area->HasPool(templateName.name) && area->CreatePool(templateName.name, count);
    return Push(made ? 1 : 0);
}

int32_t CVirtualMachineCommands::ExecuteCommandCreateObject(int32_t, int32_t argumentCount)
{
    int32_t typeMask = 0;
    ResourceArg templateName;
    StructureArg where(*this, LocationKind);
    YDBase::YDString newTag;
    int32_t active = 0;
    if (!PopArguments(typeMask, templateName, where, newTag, active))
        return ErrorPop;
    int32_t noPermDeath = 0;
    // Left at 0 when not passed, which leaves the creature's permanent death setting alone.
    if (Passed(argumentCount, 5) && !Pop(noPermDeath))
        return ErrorPop;
    CCArea* area = PlayerAreaOfGame();
    const int32_t type = ObjectTypeOfMask(typeMask);
    const CScriptLocationValue location = LocationOf(where.Get());
    // The area is the one the player is in, and the location supplies just the position. A mask
    // that yields type 0, or having no player area, creates nothing, and the script gets the
    // object id -1.
    CCObject* made = area && type != 0 ? area->CreateObject(type, templateName.name, location.position) : nullptr;
    if (!made)
        return Push(ObjectArg{-1});
    // CreateObject receives no orientation, so it is applied to the finished object.
    made->SetOrientation(location.orientation);
    made->SetActive(active != 0);
    // An empty tag keeps the one the object was created with.
    if (!newTag.IsEmpty())
        made->SetTag(newTag);
    if (CCCreature* creature = made->AsCreature())
    {
        // A creature taken from its area's pool comes back to life as it was built.
        creature->ResetFromPool();
        // Set after the reset, so that the reset cannot undo it. A value of 0 does not clear the
        // setting.
        if (noPermDeath != 0)
            creature->SetNoPermDeath(true);
    }
    return Push(ObjectArg{static_cast<int32_t>(made->GetId())});
}

// Finds the area through the player's creature. The result is null when that creature does not
// resolve or is in no area, so callers must test it, as both creating commands above do.
CCArea* CVirtualMachineCommands::PlayerAreaOfGame()
{
    CCObject* player = ResolvePlacedObject(static_cast<int32_t>(WorldObjectServices::Get().GetPlayerCreatureId()));
    return player ? player->GetAreaObject() : nullptr;
}

// Null stands for an unresolved id as well as for an object that is not an area.
CCArea* CVirtualMachineCommands::ResolveArea(int32_t objectId)
{
    CGameObject* object = ResolveObject(objectId);
    return object ? object->AsArea() : nullptr;
}
