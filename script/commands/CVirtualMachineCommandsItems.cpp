// Items, inventories and money: an item's base type, flags, value, properties, material and stack;
// where a creature wears its items and how big its backpack is; moving, counting and removing
// items; a creature's copper; and the state, actions, lock and treasure of placeables.

#include "script/commands/CVirtualMachineCommands.h"

#include "client/CClientExoApp.h"
#include "resources/resref/ResRef.h"
#include "world/core/CGameObject.h"
#include "world/core/ObjectRegistry.h"
#include "world/items/CCItem.h"
#include "world/items/CCPlaceable.h"
#include "world/items/Equipment.h"
#include "world/items/Inventory.h"
#include "world/items/ItemInterfaceServices.h"
#include "world/items/ItemLocation.h"
#include "world/items/ItemPossessor.h"
#include "world/items/ItemRules.h"
#include "world/items/ItemTransferFlags.h"
#include "world/items/ItemTransferResult.h"
#include "world/items/Money.h"
#include "world/objects/CCCreature.h"
#include "world/objects/creature/CreatureServices.h"

#include <algorithm>
#include <array>
#include <limits>

namespace
{
// Pushed by ExecuteCommandGetItemEquipSlot when the item has no creature with equipment behind it.
constexpr uint32_t NoSlot = 255;
// The slot that holds what a creature carries in its main hand outside every weapon set.
constexpr int32_t UnsetWeaponSlot = 13;
// Both ends are inclusive and bound what a script may set as a creature's inventory capacity.
constexpr int32_t BackpackMinimum = 1;
constexpr int32_t BackpackMaximum = 125;
// Set while a script moves items, so the transfer tells no interface of it.
constexpr uint32_t ScriptTransferFlag = 0x10;
// Added to it when a script asks for items to arrive without a notice.
constexpr uint32_t SilentTransferFlag = 0x4;

// The two tables drive ExecuteCommandScaleEquippedItems: an area's level gives a target level
// here, and that level picks a material column in the progression table.
constexpr int32_t AreaLevelTable = 225;
constexpr uint32_t TargetLevelColumn = 0x39E0446Fu;
constexpr int32_t MaterialProgressionTable = 199;
// One column for each three levels, indexed by tier. The tier check in
// ExecuteCommandScaleEquippedItems allows 0 to 7, so it has to change together with the length of
// this array.
constexpr std::array<uint32_t, 8> MaterialColumns = {0xEE7D8E65u, 0xC550DDA6u, 0xDC4BECE7u, 0x930A7A20u,
                                                     0x8A114B61u, 0xA13C18A2u, 0xB82729E3u, 0x3FBF352Cu};
// Slots that scaling visits. The list is not a plain range: 3 and 8 are left out, so a loop from 0
// to 13 would touch more than this does.
constexpr std::array<int32_t, 12> ScaledSlots = {0, 1, 2, 4, 5, 6, 7, 9, 10, 11, 12, 13};

// Command ids that the shared handlers below compare against. IsItemIndestructible has no case of
// its own and is answered by the default branch of ExecuteCommandItemIntValue.
enum : int32_t
{
    SetItemIrremovable = 375,
    SetItemIndestructible = 377,
    IsItemIrremovable = 376,
    IsItemIndestructible = 378,
    SetGold = 409,
};

// -1 names the player's creature.
CCCreature* PlayerCreature()
{
    // Without an app instance this gives null, which the callers treat like a creature that was
    // not found.
    CClientExoApp* app = CClientExoApp::GetInstance();
    return app ? app->GetPlayerCreature() : nullptr;
}

// A money total that a script moved outside the copper range stays at its end.
int32_t SaturateCopper(int64_t amount)
{
    // The clamp runs on the 64-bit value before the cast. 3,000,000,000 becomes 2,147,483,647,
    // where a bare cast would turn it into a negative number.
    return static_cast<int32_t>(std::clamp<int64_t>(amount, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}
}

// One handler answers several read commands, told apart by id. An item that does not resolve still
// pushes 0, so the script finds a result on the stack in either case; a failed pop returns before
// anything is pushed.
int32_t CVirtualMachineCommands::ExecuteCommandItemIntValue(int32_t id, int32_t)
{
    ObjectArg itemArg;
    if (!PopArguments(itemArg))
        return ErrorPop;
    const CCItem* item = ResolveItem(itemArg.id);
    if (!item)
        return Push(0);
    switch (id)
    {
    case 171:
        return Push(static_cast<int32_t>(item->GetHeraldry()));
    case 135:
        return Push(static_cast<int32_t>(item->GetBaseItem()));
    case 136:
        return Push(item->GetMaterial());
    case 369:
        return Push(item->GetMaterialProgression());
    // Items that cannot stack report 1 for both the limit and the current size, so a script can
    // add up sizes without asking whether an item stacks.
    case 299:
        return Push(item->IsStackable() ? item->GetMaxStackSize() : 1);
    case 300:
        return Push(item->IsStackable() ? item->GetStackSize() : 1);
    case 291:
        return Push(item->GetCost());
    case IsItemIrremovable:
        return Push(item->IsIrremovable() ? 1 : 0);
    default:
        return Push(item->IsIndestructible() ? 1 : 0);
    }
}

// The writing counterpart of ExecuteCommandItemIntValue. It pushes nothing, and an item that does
// not resolve is skipped without an error, so the script carries on.
int32_t CVirtualMachineCommands::ExecuteCommandSetItemValue(int32_t id, int32_t)
{
    ObjectArg itemArg;
    int32_t value = 0;
    if (!PopArguments(itemArg, value))
        return ErrorPop;
    CCItem* item = ResolveItem(itemArg.id);
    if (!item)
        return 0;
    switch (id)
    {
    case 172:
        // The wearer's appearance picks the new heraldry up when it is next applied.
        item->SetHeraldry(static_cast<uint8_t>(value & 0xFF));
        break;
    case 191:
        item->SetAbilityId(static_cast<uint32_t>(value));
        break;
    case SetItemIrremovable:
        item->SetIrremovable(value != 0);
        break;
    case SetItemIndestructible:
        item->SetIndestructible(value != 0);
        break;
    case 137:
        // A rune is bound to the material it was set in.
        if (!item->HasRuneAttached())
            item->SetMaterial(value);
        break;
    default:
        if (item->IsStackable())
        {
            // Out-of-range requests are pulled to the nearest end: with a maximum of 20, a value
            // of 50 gives 20 and -5 gives 0. An unchanged size is not set again.
            const int32_t size = std::clamp(value, 0, item->GetMaxStackSize());
            // A stack set to 0 destroys the item.
            if (size != item->GetStackSize())
                item->SetStackSize(size);
        }
        break;
    }
    return 0;
}

// The change goes through the possessor when its id resolves to a creature, and straight to the
// item otherwise. Calling AddProperty directly for a creature's item would bypass the creature's
// own AddItemProperty.
int32_t CVirtualMachineCommands::ExecuteCommandAddItemProperty(int32_t, int32_t)
{
    ObjectArg itemArg;
    int32_t property = 0;
    int32_t power = 0;
    if (!PopArguments(itemArg, property, power))
        return ErrorPop;
    CCItem* item = ResolveItem(itemArg.id);
    // Both numbers must be positive; a property or power of 0 or below leaves the item as it was
    // and is not reported as an error.
    if (!item || property <= 0 || power <= 0)
        return 0;
    if (CCCreature* wearer = ResolveCreature(static_cast<int32_t>(item->GetPossessorId())))
        wearer->AddItemProperty(*item, property, power);
    else
        item->AddProperty(property, power);
    return 0;
}

int32_t CVirtualMachineCommands::ExecuteCommandRemoveItemProperty(int32_t, int32_t)
{
    ObjectArg itemArg;
    int32_t property = 0;
    if (!PopArguments(itemArg, property))
        return ErrorPop;
    CCItem* item = ResolveItem(itemArg.id);
    if (!item)
        return 0;
    // Follows the same route as adding, so an item whose change went through its creature is also
    // undone through that creature.
    if (CCCreature* wearer = ResolveCreature(static_cast<int32_t>(item->GetPossessorId())))
        wearer->RemoveItemProperty(*item, property);
    else
        item->RemoveProperty(property);
    return 0;
}

int32_t CVirtualMachineCommands::ExecuteCommandGetItemEquipSlot(int32_t, int32_t)
{
    ObjectArg itemArg;
    if (!PopArguments(itemArg))
        return ErrorPop;
    const CCItem* item = ResolveItem(itemArg.id);
    // Each step passes null on to the next: no item means no wearer, and no wearer means no
    // equipment. The single equipment check below therefore also proves that item can be
    // dereferenced for the descriptor.
    const CCCreature* wearer = item ? ResolveCreature(static_cast<int32_t>(item->GetPossessorId())) : nullptr;
    const Equipment* equipment = wearer ? wearer->GetEquipment() : nullptr;
    if (!equipment)
        return Push(static_cast<int32_t>(NoSlot));
    return Push(equipment->GetItemDescriptor(*item).slot);
}

int32_t CVirtualMachineCommands::ExecuteCommandGetItemPropertyPower(int32_t, int32_t)
{
    ObjectArg itemArg;
    int32_t property = 0;
    int32_t includeRunes = 0;
    if (!PopArguments(itemArg, property, includeRunes))
        return ErrorPop;
    const CCItem* item = ResolveItem(itemArg.id);
    // Runes are counted for exactly 1, not for any non-zero value: passing 2 leaves them out. An
    // item that does not resolve has power 0.
    return Push(item ? item->SumPropertyPower(property, includeRunes == 1) : 0);
}

int32_t CVirtualMachineCommands::ExecuteCommandMoveItem(int32_t, int32_t)
{
    ObjectArg from;
    ObjectArg to;
    ObjectArg itemArg;
    if (!PopArguments(from, to, itemArg))
        return ErrorPop;
    ItemPossessor* source = ResolvePossessor(from.id);
    ItemPossessor* target = ResolvePossessor(to.id);
    CCItem* item = ResolveItem(itemArg.id);
    // Source, target and item must all resolve before anything moves; if one is missing, the
    // command ends quietly with nothing changed.
    if (!source || !target || !item)
        return 0;
    // Has to be declared before AcquireItem, since the flag must already be set when the transfer
    // runs. It stays in force until the function returns.
    ScopedItemTransferFlags quiet(ScriptTransferFlag);
    target->AcquireItem(*item, 0);
    return 0;
}

int32_t CVirtualMachineCommands::ExecuteCommandMoveAllItems(int32_t, int32_t)
{
    ObjectArg from;
    ObjectArg to;
    if (!PopArguments(from, to))
        return ErrorPop;
    ItemPossessor* source = ResolvePossessor(from.id);
    ItemPossessor* target = ResolvePossessor(to.id);
    // The target does the pulling, so both ends are needed; with either one missing, nothing is
    // moved.
    if (source && target)
        target->TakeAllItemsFrom(source);
    return 0;
}

int32_t CVirtualMachineCommands::ExecuteCommandCountItemsByTag(int32_t, int32_t)
{
    ObjectArg owner;
    YDBase::YDString tag;
    if (!PopArguments(owner, tag))
        return ErrorPop;
    ItemPossessor* possessor = ResolvePossessor(owner.id);
    return Push(possessor ? possessor->CountItemsByTag(tag) : 0);
}

int32_t CVirtualMachineCommands::ExecuteCommandRemoveItemsByTag(int32_t, int32_t argumentCount)
{
    ObjectArg owner;
    YDBase::YDString tag;
    if (!PopArguments(owner, tag))
        return ErrorPop;
    int32_t count = -1;
    // The number given to Passed equals the count of arguments already popped: owner and tag are 0
    // and 1, so the optional count is 2. It must be popped only when the script supplied it;
    // otherwise the -1 above is handed on.
    if (Passed(argumentCount, 2) && !Pop(count))
        return ErrorPop;
    // Removal and destruction are two steps: RemoveItemsByTag hands back the removed items as a
    // result, and DestroyItems is called on that result before the temporary goes.
    if (ItemPossessor* possessor = ResolvePossessor(owner.id))
        possessor->RemoveItemsByTag(tag, count).DestroyItems();
    return 0;
}

// Replaces the material of a creature's equipped items to suit a level. The level comes from the
// script or, failing that, from the creature's area; it is reduced to a tier, and the tier with
// the item's material progression selects the new material.
int32_t CVirtualMachineCommands::ExecuteCommandScaleEquippedItems(int32_t, int32_t)
{
    ObjectArg creatureArg;
    int32_t level = 0;
    if (!PopArguments(creatureArg, level))
        return ErrorPop;
    CCCreature* creature = ResolveCreature(creatureArg.id);
    // A call with level 0 does nothing once the creature is marked as scaled, while an explicit
    // level such as 12 may scale it again. Creatures with a combatant set and members of the
    // player's party are left alone.
    if (!creature || (creature->AreItemsScaled() && level == 0) || creature->GetCombatant() != 0 ||
        CreatureServices::Get().IsInPlayerParty(creature->GetId()))
        return 0;
    // Marked before the level is worked out, so a call that then stops for want of an area level
    // still counts, and a later call with level 0 returns at the check above.
    creature->SetItemsScaled(true);
    if (level <= 0)
    {
        const int32_t areaLevel = ItemInterfaceServices::Get().GetAreaLevel(creature->GetAreaId());
        if (areaLevel <= 0)
            return 0;
        level = ItemRules::Get().IntOr(AreaLevelTable, areaLevel, TargetLevelColumn, -1);
    }
    // Integer division puts three levels in a tier: 1 and 2 give 0, 3 to 5 give 1, and 21 to 23
    // give 7. Level 24 gives 8, which has no column, so the next check must come before
    // MaterialColumns is indexed.
    const int32_t tier = level / 3;
    if (tier < 0 || tier > 7)
        return 0;
    const Equipment* equipment = creature->GetEquipment();
    if (!equipment)
        return 0;
    for (int32_t slot : ScaledSlots)
    {
        CCItem* item = equipment->GetItemInSlot(slot);
        // Empty slots and items with progression 0 are passed over; the progression is the row
        // looked up below, so 0 means the item takes no part in scaling.
        if (!item || item->GetMaterialProgression() == 0)
            continue;
        const int32_t material = ItemRules::Get().IntOr(MaterialProgressionTable, item->GetMaterialProgression(),
                                                        MaterialColumns[static_cast<size_t>(tier)], 0);
        // 0 is also the fallback of the lookup, so an item without a table entry keeps the
        // material it has.
        if (material != 0)
            item->SetMaterial(material);
    }
    return 0;
}

// Pushes the id of the item in a slot, or -1 when there is no creature, equipment or item to
// report. The weapon set is optional and is passed on as -1 when the script leaves it out.
int32_t CVirtualMachineCommands::ExecuteCommandGetItemInEquipSlot(int32_t, int32_t argumentCount)
{
    int32_t slot = 0;
    ObjectArg creatureArg;
    if (!PopArguments(slot, creatureArg))
        return ErrorPop;
    int32_t weaponSet = -1;
    if (Passed(argumentCount, 2) && !Pop(weaponSet))
        return ErrorPop;
    const CCCreature* creature = ResolveCreature(creatureArg.id);
    const Equipment* equipment = creature ? creature->GetEquipment() : nullptr;
    if (!equipment)
        return Push(ObjectArg{-1});
    // For slot 0 the slot outside the weapon sets is tried first and wins if filled, whatever
    // weapon set was asked for. If it is empty, or for another slot, the lookup below uses the
    // requested slot and set.
    const CCItem* item = slot == 0 ? equipment->GetItemInSlot(UnsetWeaponSlot, -1) : nullptr;
    if (!item)
        item = equipment->GetItemInSlot(slot, weaponSet);
    // Default ammunition is reported as an empty slot, so scripts never get its id from this
    // command. ExecuteCommandRemoveItemFromInventory likewise refuses to remove it.
    if (!item || item->IsDefaultAmmo())
        return Push(ObjectArg{-1});
    return Push(ObjectArg{static_cast<int32_t>(item->GetId())});
}

int32_t CVirtualMachineCommands::ExecuteCommandGetGold(int32_t, int32_t)
{
    ObjectArg creatureArg;
    if (!PopArguments(creatureArg))
        return ErrorPop;
    CCCreature* creature = ResolveCreature(creatureArg.id);
    Inventory* inventory = creature ? creature->GetInventory() : nullptr;
    return Push(inventory ? inventory->GetMoney().GetTotal() : 0);
}

// Sets the total when id is SetGold and otherwise adds the amount, so a negative amount takes
// money away: 100 with -30 becomes 70.
int32_t CVirtualMachineCommands::ExecuteCommandChangeGold(int32_t id, int32_t)
{
    int32_t amount = 0;
    ObjectArg creatureArg;
    int32_t notify = 0;
    if (!PopArguments(amount, creatureArg, notify))
        return ErrorPop;
    CCCreature* creature = ResolveCreature(creatureArg.id);
    Inventory* inventory = creature ? creature->GetInventory() : nullptr;
    if (!inventory)
        return 0;
    Money& money = inventory->GetMoney();
    const int64_t old = money.GetTotal();
    // Worked out in 64 bits: the difference of two copper totals does not fit in 32.
    const int64_t wanted = id == SetGold ? amount : old + amount;
    const int32_t total = SaturateCopper(wanted);
    money.Set(total);
    // Taken from the saturated total rather than the requested amount, so the notice shows what
    // really changed: 2,147,483,600 plus 100 stops at 2,147,483,647 and reports 47. The difference
    // is saturated as well, since it can span more than 32 bits.
    const int32_t difference = SaturateCopper(static_cast<int64_t>(total) - old);
    // A notice needs the script's request, an actual change and a creature in the player's party;
    // the money itself has been set by now in any case.
    if (notify != 0 && difference != 0 && CreatureServices::Get().IsInPlayerParty(creature->GetId()))
        ItemInterfaceServices::Get().NotifyMoneyChanged(creature->GetId(), difference);
    return 0;
}

int32_t CVirtualMachineCommands::ExecuteCommandGetMaxInventorySize(int32_t, int32_t)
{
    ObjectArg creatureArg;
    if (!PopArguments(creatureArg))
        return ErrorPop;
    // Here -1 as the argument stands for the player's creature, so it must be tested before the
    // ordinary lookup. A result of -1 means that no inventory was found.
    CCCreature* creature = (creatureArg.id == -1 ? PlayerCreature() : ResolveCreature(creatureArg.id));
    const Inventory* inventory = creature ? creature->GetInventory() : nullptr;
    return Push(inventory ? inventory->GetCapacity() : -1);
}

int32_t CVirtualMachineCommands::ExecuteCommandSetMaxInventorySize(int32_t, int32_t)
{
    int32_t size = 0;
    ObjectArg creatureArg;
    if (!PopArguments(size, creatureArg))
        return ErrorPop;
    CCCreature* creature = (creatureArg.id == -1 ? PlayerCreature() : ResolveCreature(creatureArg.id));
    // A size outside the limits is adjusted, not refused: 0 becomes 1 and 500 becomes 125.
    if (Inventory* inventory = creature ? creature->GetInventory() : nullptr)
        inventory->SetCapacity(std::clamp(size, BackpackMinimum, BackpackMaximum));
    return 0;
}

int32_t CVirtualMachineCommands::ExecuteCommandRemoveItemFromInventory(int32_t, int32_t argumentCount)
{
    ObjectArg itemArg;
    if (!PopArguments(itemArg))
        return ErrorPop;
    int32_t count = -1;
    if (Passed(argumentCount, 1) && !Pop(count))
        return ErrorPop;
    // The removal goes through the location that holds the item, so the script need not name an
    // owner. An item without a location has nothing to be taken out of and is left as it is.
    CCItem* item = ResolveItem(itemArg.id);
    ItemLocation* location = item ? item->GetLocation() : nullptr;
    if (!location || item->IsDefaultAmmo())
        return 0;
    // The result owns what was taken out, so it is destroyed as the result goes.
    ItemTransferResult removed = location->RemoveItem(*item, count);
    return 0;
}

int32_t CVirtualMachineCommands::ExecuteCommandGetItemStat(int32_t, int32_t)
{
    ObjectArg itemArg;
    int32_t stat = 0;
    if (!PopArguments(itemArg, stat))
        return ErrorPop;
    const CCItem* item = ResolveItem(itemArg.id);
    // The fallback is written 0.0f so that both outcomes push a floating-point value, unlike the
    // integer 0 that the other item queries give.
    return Push(item ? item->GetStat(stat) : 0.0f);
}

int32_t CVirtualMachineCommands::ExecuteCommandCanUseItem(int32_t, int32_t)
{
    ObjectArg creatureArg;
    ObjectArg itemArg;
    if (!PopArguments(creatureArg, itemArg))
        return ErrorPop;
    CCCreature* creature = ResolveCreature(creatureArg.id);
    const CCItem* item = ResolveItem(itemArg.id);
    // The answer is 1 only if creature and item both resolve and the creature's check passes. The
    // order matters, because the check is called on the creature and must not be reached when it
    // is null.
    return Push(creature && item && creature->CheckItemPropertyScripts(item) ? 1 : 0);
}

int32_t CVirtualMachineCommands::ExecuteCommandSetCanChangeEquipment(int32_t, int32_t)
{
    ObjectArg creatureArg;
    int32_t flag = 0;
    if (!PopArguments(creatureArg, flag))
        return ErrorPop;
    if (CCCreature* creature = ResolveCreature(creatureArg.id))
        creature->SetCanChangeEquipment(flag != 0);
    return 0;
}

// --- placeables ---

int32_t CVirtualMachineCommands::ExecuteCommandPlaceableValue(int32_t id, int32_t)
{
    ObjectArg placeableArg;
    if (!PopArguments(placeableArg))
        return ErrorPop;
    // May be null here. The first switch handles the commands whose answer for a missing placeable
    // is not the integer 0, and tests the pointer in each case; the check after it guards the
    // second switch, which dereferences freely. A new case belongs in the first one if it returns
    // a string.
    const CCPlaceable* placeable = ResolvePlaceable(placeableArg.id);
    switch (id)
    {
    case 156:
        return Push(placeable ? placeable->GetKeyTag() : YDBase::YDString());
    case 356:
        return Push(placeable ? placeable->GetPopupText() : YDBase::YDString());
    case 286:
        // -1 tells a missing placeable apart from one whose state is 0.
        return Push(placeable ? static_cast<int32_t>(placeable->GetState()) : -1);
    default:
        break;
    }
    if (!placeable)
        return Push(0);
    switch (id)
    {
    case 152:
        return Push(static_cast<int32_t>(placeable->GetCurrentAction()));
    case 153:
        return Push(static_cast<int32_t>(placeable->GetBaseType()));
    case 154:
        return Push(placeable->GetAutoRemoveKey() ? 1 : 0);
    case 155:
        return Push(placeable->IsKeyRequired() ? 1 : 0);
    case 157:
        return Push(placeable->GetPickLock());
    case 818:
        return Push(placeable->GetTreasureRank());
    default:
        return Push(placeable->GetTreasureCategory());
    }
}

int32_t CVirtualMachineCommands::ExecuteCommandSetPlaceableState(int32_t, int32_t)
{
    ObjectArg placeableArg;
    int32_t state = 0;
    if (!PopArguments(placeableArg, state))
        return ErrorPop;
    // The state is narrowed to its low 16 bits, so 65536 arrives as 0.
    if (CCPlaceable* placeable = ResolvePlaceable(placeableArg.id))
        placeable->ChangeState(static_cast<uint16_t>(state), false);
    return 0;
}

int32_t CVirtualMachineCommands::ExecuteCommandSetPlaceableActionResult(int32_t, int32_t)
{
    ObjectArg placeableArg;
    int32_t action = 0;
    int32_t success = 0;
    int32_t flag = 0;
    if (!PopArguments(placeableArg, action, success, flag))
        return ErrorPop;
    if (CCPlaceable* placeable = ResolvePlaceable(placeableArg.id))
        placeable->ReportActionResult(action, success != 0, flag != 0);
    return 0;
}

// Creates items from a template, puts them into the target's default location and pushes the id of
// the last one placed, or -1 if none was.
int32_t CVirtualMachineCommands::ExecuteCommandCreateItemOnObject(int32_t, int32_t argumentCount)
{
    ResourceArg itemTemplate;
    ObjectArg targetArg;
    int32_t stackSize = 0;
    YDBase::YDString tag;
    int32_t silent = 0;
    if (!PopArguments(itemTemplate, targetArg, stackSize, tag, silent))
        return ErrorPop;
    int32_t flag = 1;
    // The sixth argument is optional and counts as 1 when left out, so items are marked as
    // script-created unless the script passes 0.
    if (Passed(argumentCount, 5) && !Pop(flag))
        return ErrorPop;
    // Items come into the world on behalf of an object only.
    if (GetCallerKind() != 1 || stackSize <= 0)
        return Push(ObjectArg{-1});
    // The destination is settled before any item is created, so a target that cannot hold items
    // costs nothing and gives -1.
    CGameObject* target = ResolveObject(targetArg.id);
    ItemPossessor* possessor = target ? target->AsItemPossessor() : nullptr;
    ItemLocation* location = possessor ? possessor->GetDefaultItemLocation() : nullptr;
    if (!location)
        return Push(ObjectArg{-1});
    // The vector owns the new items until each is moved into the location; whatever it still holds
    // is freed when the function ends.
    std::vector<std::unique_ptr<CCItem>> created;
    CCItem::CreateItems(ResRef(itemTemplate.name), tag, stackSize, created);
    ObjectId last = InvalidObjectId;
    {
        // The flags combine to 0x10, or 0x14 when silent is non-zero. The inner braces limit them
        // to the adding loop, so they are gone before the target is made interactive.
        ScopedItemTransferFlags adding(ScriptTransferFlag | (silent != 0 ? SilentTransferFlag : 0u));
        for (std::unique_ptr<CCItem>& item : created)
        {
            // Must happen before AddItem, since the move gives the item up and the pointer may not
            // be used afterwards.
            if (flag != 0)
                item->SetScriptCreated(true);
            // An item that joined a stack of its kind is gone: the script gets that stack.
            const ItemTransferResult added = location->AddItem(std::move(item));
            // A failed add keeps the earlier id: if the first two of three items are placed and
            // the third is not, the script gets the second.
            if (const CCItem* placed = added.Succeeded() ? added.GetItem() : nullptr)
                last = placed->GetId();
        }
    }
    // The target is known to exist here, because a location could only come from it. This runs for
    // a placeable even if no item was placed.
    if (CCObject* placed = target->AsPlaceable())
        placed->SetInteractive(true);
    return Push(ObjectArg{last == InvalidObjectId ? -1 : static_cast<int32_t>(last)});
}

int32_t CVirtualMachineCommands::ExecuteCommandLoadItemsFromTemplate(int32_t, int32_t)
{
    ObjectArg creatureArg;
    YDBase::YDString templateName;
    int32_t includeInventory = 0;
    if (!PopArguments(creatureArg, templateName, includeInventory))
        return ErrorPop;
    // The template is applied by the creature itself; a creature that does not resolve makes the
    // command do nothing, and the script gets no value back either way.
    if (CCCreature* creature = ResolveCreature(creatureArg.id))
        creature->ReloadEquipmentFromTemplate(templateName, includeInventory != 0);
    return 0;
}
