// The client commands on placed objects and their variables and effects, rooms, the module, and
// the items and money of creatures and placeables. The variable commands and the effect check do
// the engine commands' work; unlike the engine setters, a client script's setter makes a variable
// the owner's template did not declare.

#include "script/commands/CClientVirtualMachineCommands.h"

#include "client/CClientExoApp.h"
#include "client/IScriptGameLayer.h"
#include "client/module/CCModule.h"
#include "script/commands/ScriptEffectQuery.h"
#include "script/data/ScriptVarTable.h"
#include "world/actions/CGameEffect.h"
#include "world/actions/SEffectsHolder.h"
#include "world/areas/IPlacementArea.h"
#include "world/core/CGameObject.h"
#include "world/items/CCItem.h"
#include "world/items/CCPlaceable.h"
#include "world/items/Inventory.h"
#include "world/items/ItemPossessor.h"
#include "world/objects/CCCreature.h"
#include "world/objects/CCObject.h"
#include "world/objects/WorldObjectServices.h"

namespace
{
// A handler that serves several commands gets the command's id as its first parameter and compares
// it with these numbers. A command without a constant takes the branch left over, so a number that
// no longer matches its binding raises no error: the handler quietly does another command's work,
// and may pop the wrong arguments for it.
constexpr int32_t GetLocalString = 87;
constexpr int32_t SetLocalString = 88;
constexpr int32_t GetLocalInt = 89;
constexpr int32_t SetLocalInt = 90;
constexpr int32_t GetHasEffect = 74;
constexpr int32_t GetObjectEnabled = 64;
// Served by the area query's handler: both read one object id of a placed object.
constexpr int32_t GetAttackTarget = 112;
// Served with the position and orientation commands.
constexpr int32_t GetOrientation = 108;
constexpr int32_t SetPosition = 109;
constexpr int32_t GetRoomValue = 67;

// The base item type of coins.
constexpr int32_t MoneyBaseItem = 17;

// Ids 87 and 88 give string, 89 and 90 give int, and whatever else arrives is taken as float. A
// variable command of a further type needs its own test before the last return, or its values
// would be handled as floats.
ScriptVarType ClientVariableType(int32_t id)
{
    if (id == GetLocalString || id == SetLocalString)
        return SCRIPTVAR_STRING;
    if (id == GetLocalInt || id == SetLocalInt)
        return SCRIPTVAR_INT;
    return SCRIPTVAR_FLOAT;
}
}

int32_t CClientVirtualMachineCommands::ExecuteClientGetIsObjectValid(int32_t, int32_t)
{
    // The pattern of these handlers: pop the arguments first, return ErrorPop at once if that
    // fails, and only then look anything up. A result is pushed only after the pops have
    // succeeded.
    ObjectArg o;
    if (!Pop(o))
        return ErrorPop;
    return Push(ResolveObject(o.id) ? 1 : 0);
}

int32_t CClientVirtualMachineCommands::ExecuteClientGetModule(int32_t, int32_t)
{
    const CClientExoApp* app = CClientExoApp::GetInstance();
    // The id is pushed only while a module is loaded; -1 stands for no object here, as in the
    // other commands that push an object.
    return Push(ObjectArg{app && app->GetModule() ? static_cast<int32_t>(app->GetModuleId()) : -1});
}

int32_t CClientVirtualMachineCommands::ExecuteClientGetPosition(int32_t id, int32_t)
{
    ObjectArg o;
    if (!Pop(o))
        return ErrorPop;
    const CCObject* placed = ResolvePlacedObject(o.id);
    // Both commands answer a missing object with the zero vector, which a script cannot tell from
    // an object standing at the origin.
    if (!placed)
        return Push(Math::Vector3f());
    if (id != GetOrientation)
        return Push(placed->GetPositionValue());
    // The facing is kept in four components, but a script vector has three, so w is dropped.
    const Math::Vector4f& facing = placed->GetFacing();
    return Push(Math::Vector3f(facing.x, facing.y, facing.z));
}

int32_t CClientVirtualMachineCommands::ExecuteClientGetDistanceBetweenObjects(int32_t, int32_t)
{
    ObjectArg a;
    ObjectArg b;
    if (!PopArguments(a, b))
        return ErrorPop;
    const CCObject* first = ResolvePlacedObject(a.id);
    const CCObject* second = ResolvePlacedObject(b.id);
    // A length is never negative, so -1 cannot be mistaken for a distance. Otherwise the
    // difference is taken on all three axes, height included: (1, 2, 0) and (4, 6, 0) differ by
    // (-3, -4, 0) and give 5.
    if (!first || !second)
        return Push(-1.0f);
    return Push((first->GetPositionValue() - second->GetPositionValue()).Length());
}

int32_t CClientVirtualMachineCommands::ExecuteClientGetTag(int32_t, int32_t)
{
    ObjectArg o;
    if (!Pop(o))
        return ErrorPop;
    const CCObject* placed = ResolvePlacedObject(o.id);
    // An empty string answers for a missing object as well as for one whose tag is empty.
    return Push(placed ? placed->GetTag() : YDBase::YDString());
}

int32_t CClientVirtualMachineCommands::ExecuteClientGetArea(int32_t id, int32_t)
{
    ObjectArg o;
    if (!Pop(o))
        return ErrorPop;
    if (id == GetAttackTarget)
    {
        // The target is read from the creature's combat state. With no creature, or a creature
        // that has no such state, the script gets -1.
        CCCreature* creature = ResolveCreature(o.id);
        const CombatState* combat = creature ? creature->GetCombatState() : nullptr;
        return Push(ObjectArg{combat ? static_cast<int32_t>(combat->targetId) : -1});
    }
    const CCObject* placed = ResolvePlacedObject(o.id);
    return Push(ObjectArg{placed ? static_cast<int32_t>(placed->GetAreaId()) : -1});
}

int32_t CClientVirtualMachineCommands::ExecuteClientIsObjectEnabled(int32_t id, int32_t)
{
    ObjectArg o;
    if (!Pop(o))
        return ErrorPop;
    // The pointer is not const and its static type is CCObject, which matters below: the qualified
    // call CCObject::IsEnabled switches virtual dispatch off and runs the base version even on a
    // creature, while the plain call reaches an override. Without the qualifier both commands
    // would give the same answer.
    CCObject* placed = ResolvePlacedObject(o.id);
    if (!placed)
        return Push(0);
    // One command asks the object, which may refuse for its own reasons (a creature in stealth);
    // the other reads the flag as it was set.
    const bool enabled = id == GetObjectEnabled ? placed->CCObject::IsEnabled() : placed->IsEnabled();
    return Push(enabled ? 1 : 0);
}

int32_t CClientVirtualMachineCommands::ExecuteClientSetImmortal(int32_t, int32_t)
{
    ObjectArg o;
    int32_t value = 0;
    if (!PopArguments(o, value))
        return ErrorPop;
    // A missing object is not an error for a setter. The arguments are already off the stack, so
    // the command does nothing and the script goes on.
    if (CCObject* placed = ResolvePlacedObject(o.id))
        placed->SetImmortal(static_cast<uint32_t>(value));
    return 0;
}

int32_t CClientVirtualMachineCommands::ExecuteClientGetLocal(int32_t id, int32_t)
{
    return GetLocalOfType(ClientVariableType(id));
}

int32_t CClientVirtualMachineCommands::ExecuteClientSetLocal(int32_t id, int32_t)
{
    return SetLocalOfType(ClientVariableType(id), true);
}

int32_t CClientVirtualMachineCommands::ExecuteClientGetEffectId(int32_t, int32_t)
{
    StructureArg effect(*this, 3);
    if (!Pop(effect))
        return ErrorPop;
    // The static_cast checks nothing at run time, so what the structure holds must be a
    // CGameEffect. It may hold nothing, hence the null test, with -1 as the answer.
    const auto* e = static_cast<const CGameEffect*>(effect.Get());
    return Push(e ? e->GetId() : -1);
}

int32_t CClientVirtualMachineCommands::ExecuteClientGetEffectVisualEffect(int32_t, int32_t)
{
    StructureArg effect(*this, 3);
    if (!Pop(effect))
        return ErrorPop;
    const auto* e = static_cast<const CGameEffect*>(effect.Get());
    // The type is tested before the integer is read, because what an effect keeps in its first
    // integer depends on its type. For another type, or no effect, the answer is 0.
    return Push(e && e->GetType() == VisualEffectType ? e->GetInt(0) : 0);
}

int32_t CClientVirtualMachineCommands::ExecuteClientGetObjectType(int32_t, int32_t)
{
    ObjectArg o;
    if (!Pop(o))
        return ErrorPop;
    const CGameObject* object = ResolveObject(o.id);
    // Type 1 becomes 1, type 5 becomes 16, and type 32 sets the top bit, which the script sees as
    // a negative int. The range test keeps the shift between 0 and 31; a wider one would be
    // undefined, and type 0 for a missing object has no bit.
    const auto type = object ? static_cast<int32_t>(object->GetObjectType()) : 0;
    // A mask bit of the object type, as the object search commands take them.
    return Push(type >= 1 && type <= 32 ? static_cast<int32_t>(1u << (type - 1)) : 0);
}

namespace
{
// Scripts name animations by 16-bit numbers; the upper half of the int is not part of the id.
int32_t AnimationId(int32_t animation)
{
    // 65546 (0x1000A) becomes 10 and -1 becomes 65535. The result is never negative, so the
    // overlay command can cast it to unsigned without changing it.
    return static_cast<int32_t>(static_cast<uint16_t>(animation));
}
}

int32_t CClientVirtualMachineCommands::ExecuteClientGetCurrentAnimation(int32_t, int32_t)
{
    ObjectArg o;
    if (!Pop(o))
        return ErrorPop;
    const CCObject* placed = ResolvePlacedObject(o.id);
    return Push(placed ? static_cast<int32_t>(placed->GetCurrentAnimation()) : 0);
}

int32_t CClientVirtualMachineCommands::ExecuteClientPlayAnimation(int32_t, int32_t)
{
    ObjectArg o;
    int32_t animation = 0;
    if (!PopArguments(o, animation))
        return ErrorPop;
    if (CCObject* placed = ResolvePlacedObject(o.id))
        placed->PlayAnimation(AnimationId(animation), 1.0f, -2.0f, 1);
    return 0;
}

int32_t CClientVirtualMachineCommands::ExecuteClientPlayOverlayAnimation(int32_t, int32_t)
{
    ObjectArg o;
    int32_t animation = 0;
    if (!PopArguments(o, animation))
        return ErrorPop;
    if (CCObject* placed = ResolvePlacedObject(o.id))
        placed->PlayOverlayAnimation(static_cast<uint32_t>(AnimationId(animation)), false, 5.0f);
    return 0;
}

int32_t CClientVirtualMachineCommands::ExecuteClientSetOrientation(int32_t id, int32_t)
{
    ObjectArg o;
    Math::Vector3f direction;
    if (!PopArguments(o, direction))
        return ErrorPop;
    // Both commands start with an object and a vector, but only the move carries a third argument.
    // Popping it for the orientation command would take a value off the stack that is not this
    // command's own.
    if (id == SetPosition)
    {
        int32_t findFreeSpot = 0;
        if (!Pop(findFreeSpot))
            return ErrorPop;
        // Unlike the engine command, a client script's move keeps the creature's effects and links.
        if (CCObject* placed = ResolvePlacedObject(o.id))
            MovePlacedObject(*placed, direction, findFreeSpot != 0, false);
        return 0;
    }
    CCObject* placed = ResolvePlacedObject(o.id);
    // The facing is stored with length 1: (0, 3, 4) has length 5 and becomes (0, 0.6, 0.8). A NaN
    // component makes the length NaN, which also fails the test below, and the old facing stays.
    const float length = direction.Length();
    // A zero vector has no direction: normalising it would store NaNs as the facing.
    if (placed && length > 0.0f)
        placed->SetOrientation(direction * (1.0f / length));
    return 0;
}

int32_t CClientVirtualMachineCommands::ExecuteClientGetEffects(int32_t id, int32_t argumentCount)
{
    ObjectArg o;
    ScriptCommands::EffectQuery query;
    if (!PopArguments(o, query.type, query.ability))
        return ErrorPop;
    // The optional arguments are counted from zero after the three required ones, so the creator
    // is number 3. They must be popped in this order, since each pop takes whatever is then on
    // top.
    ObjectArg creator;
    if (Passed(argumentCount, 3) && !Pop(creator))
        return ErrorPop;
    // This runs even when no creator was passed; the query then carries the default id of
    // ObjectArg in place of its own default.
    query.creator = static_cast<ObjectId>(creator.id);
    if (Passed(argumentCount, 4) && !Pop(query.durationType))
        return ErrorPop;
    if (Passed(argumentCount, 5) && !Pop(query.effectId))
        return ErrorPop;
    const std::vector<CGameEffect*> found = ScriptCommands::FindScriptEffects(ResolveObject(o.id), query);
    // Both commands run the same search. This one only asks whether anything matched; the other
    // hands the matches on to be pushed.
    if (id == GetHasEffect)
        return Push(found.empty() ? 0 : 1);
    return ScriptCommands::PushEffectCopies(GetMachine(), found) ? 0 : ErrorPush;
}

int32_t CClientVirtualMachineCommands::ExecuteClientRoom(int32_t id, int32_t)
{
    if (id == GetRoomValue)
    {
        int32_t room = 0;
        if (!Pop(room))
            return ErrorPop;
        // The script passes a room number but no area, so the number is looked up in the area
        // where the player's creature is. Without a player, an area or such a room the answer is
        // -1.
        CCObject* player =
            ResolvePlacedObject(static_cast<int32_t>(WorldObjectServices::Get().GetPlayerCreatureId()));
        IPlacementArea* area = player ? player->GetArea() : nullptr;
        const IAreaRoom* found = area ? area->GetRoomForPosition(room) : nullptr;
        return Push(found ? found->GetRoomValue() : -1);
    }
    ObjectArg o;
    if (!Pop(o))
        return ErrorPop;
    CCObject* placed = ResolvePlacedObject(o.id);
    // The area is null whenever the object is, so the one test in the next line also covers the
    // use of the object's position.
    IPlacementArea* area = placed ? placed->GetArea() : nullptr;
    return Push(area ? area->GetRoomIdAtPosition(placed->GetPositionValue()) : -1);
}

int32_t CClientVirtualMachineCommands::ExecuteClientGetModuleFlag(int32_t, int32_t)
{
    const CCModule* module = GetGameLayer() ? GetGameLayer()->GetModule() : nullptr;
    return Push(module ? static_cast<int32_t>(module->GetModuleFlag()) : 0);
}


int32_t CClientVirtualMachineCommands::ExecuteClientSetActive(int32_t, int32_t argumentCount)
{
    ObjectArg o;
    if (!Pop(o))
        return ErrorPop;
    // These zeros stand for arguments the script left out. A call with the object alone therefore
    // switches it off, with animation 0 and visual effect 0.
    int32_t active = 0;
    int32_t animation = 0;
    int32_t visualEffect = 0;
    if ((Passed(argumentCount, 1) && !Pop(active)) || (Passed(argumentCount, 2) && !Pop(animation)) ||
        (Passed(argumentCount, 3) && !Pop(visualEffect)))
        return ErrorPop;
    CCObject* placed = ResolvePlacedObject(o.id);
    if (!placed)
        return 0;
    // A client script acts whatever state the object is in and leaves its queue as it is.
    SetActiveWithAnimation(*placed, active != 0, animation, visualEffect);
    return 0;
}

int32_t CClientVirtualMachineCommands::ExecuteClientGetItemsInInventory(int32_t, int32_t)
{
    ObjectArg owner;
    OwnerItemQuery query;
    if (!PopArguments(owner, query.options, query.baseItemType, query.tag))
        return ErrorPop;
    // The script chooses the options, the base item type and the tag; these two flags are fixed
    // here and are not open to it.
    query.filterContainers = false;
    query.stores = false;
    return PushObjectArray(ListOwnerItems(ResolveObject(owner.id), query));
}

int32_t CClientVirtualMachineCommands::ExecuteClientTakeAllItems(int32_t, int32_t)
{
    ObjectArg placeable;
    if (!Pop(placeable))
        return ErrorPop;
    // Nothing is moved while there is no game mode controller. The argument has been popped by
    // then, so leaving early keeps the stack in order.
    if (!GetGameLayer() || !GetGameLayer()->GetGameModeController())
        return 0;
    CCCreature* player = ResolveCreature(static_cast<int32_t>(WorldObjectServices::Get().GetPlayerCreatureId()));
    CCPlaceable* container = ResolvePlaceable(placeable.id);
    ItemPossessor* source = container ? container->AsItemPossessor() : nullptr;
    // Whatever the player's possessions refuse stays in the container.
    if (player && source)
        player->TakeAllItemsFrom(source);
    return 0;
}

int32_t CClientVirtualMachineCommands::ExecuteClientGetGold(int32_t, int32_t)
{
    ObjectArg o;
    if (!Pop(o))
        return ErrorPop;
    CGameObject* object = ResolveObject(o.id);
    // A creature is always answered inside this branch, with 0 if it has no inventory, and never
    // goes on to the coin lookup below.
    if (CCCreature* creature = object ? object->AsCreature() : nullptr)
    {
        Inventory* inventory = creature->GetInventory();
        return Push(inventory ? inventory->GetMoney().GetTotal() : 0);
    }
    // A container keeps its coins as one item at a place of their own.
    ItemPossessor* possessor = object && object->AsPlaceable() ? object->AsItemPossessor() : nullptr;
    // Only placeables get this far with a possessor; other objects give 0. The amount is the stack
    // size of the item at the money position, so a stack of 250 coins gives 250, while an item of
    // another base type there counts as 0.
    const ItemLocation* contents = possessor ? possessor->GetDefaultItemLocation() : nullptr;
    const CCItem* coins = contents ? contents->GetItemAtMoneyPosition() : nullptr;
    return Push(coins && coins->GetBaseItem() == MoneyBaseItem ? coins->GetStackSize() : 0);
}
