// Stores, factions, teams, an object's command queue as scripts see it, and the items a creature
// wears and the runes in them.
//
// Objects are placed objects unless a command names a creature or an item; the faction table,
// the GUI system and the areas are the game layer's. Commands cross the stack as command nodes:
// a pushed one is copied by the stack, an empty cell stands for no command.

#include "script/commands/CVirtualMachineCommands.h"

#include "base/app/services/ISystems.h"
#include "client/GameLayerServices.h"
#include "client/IScriptGameLayer.h"
#include "messages/game/InterfaceMessages.h"
#include "messages/game/StoreMessages.h"
#include "script/vm/CVirtualMachine.h"
#include "world/actions/CommandNode.h"
#include "world/actions/CommandQueue.h"
#include "world/areas/CCArea.h"
#include "world/items/CCItem.h"
#include "world/items/Equipment.h"
#include "world/items/ItemPossessor.h"
#include "world/items/ItemTransferResult.h"
#include "world/items/Store.h"
#include "world/objects/CCCreature.h"
#include "world/objects/CCObject.h"

namespace
{
// Ids that the shared handlers below tell apart. The last branch of a handler often stands for an
// id without being compared with it, as with the store's mark-down getter.
enum StoreCommand : int32_t
{
    CommandStoreGetMoney = 448,
    CommandStoreSetMoney = 449,
    CommandStoreGetMaxBuyPrice = 450,
    CommandStoreSetMaxBuyPrice = 451,
    CommandStoreGetMarkUp = 452,
    CommandStoreSetMarkUp = 453,
    CommandStoreGetMarkDown = 313,
    CommandStoreSetMarkDown = 314,
    CommandGetGroupHostility = 466,
    CommandGetGroupId = 469,
    CommandSetGroupId = 470,
    CommandSetReactionOverride = 471,
    CommandResetReaction = 669,
    CommandGetPreviousCommand = 20,
    CommandGetCommandByIndex = 536,
    EquipItem = 392,
    CommandAddItemSubItem = 822,
};

// Lists the setters one by one because the numbers follow no usable pattern: 448 is an even
// getter, while 314 is an even setter. A setter left out here would be treated as a getter, and
// its value would stay on the stack.
bool IsStoreSetter(int32_t id)
{
    return id == CommandStoreSetMoney || id == CommandStoreSetMaxBuyPrice || id == CommandStoreSetMarkUp ||
           id == CommandStoreSetMarkDown;
}

// Accepts null, so the result of a lookup can be passed in directly. Null comes back both for a
// missing object and for one that is no store.
Store* StoreOf(CCObject* object)
{
    return object ? object->AsStore() : nullptr;
}

// Takes any game object, not just a placed one, and maps null or another kind of object to null.
CCCreature* CreatureOf(CGameObject* object)
{
    return object ? object->AsCreature() : nullptr;
}

CCItem* ItemOf(CGameObject* object)
{
    return object ? object->AsItem() : nullptr;
}
}

// --- stores --------------------------------------------------------------------------------------

int32_t CVirtualMachineCommands::ExecuteCommandOpenStore(int32_t, int32_t)
{
    ObjectArg object;
    if (!Pop(object))
        return ErrorPop;
    // The store opens itself on this message. With no store the command ends quietly, and in
    // neither case does the script get an answer.
    if (Store* store = StoreOf(ResolvePlacedObject(object.id)))
        store->HandleMessage(OpenStoreMessage());
    return 0;
}

int32_t CVirtualMachineCommands::ExecuteCommandStoreValue(int32_t id, int32_t)
{
    ObjectArg object;
    if (!Pop(object))
        return ErrorPop;
    // The setters carry a second argument. It is popped before the store is looked up, so a bad
    // object id can't leave the value behind.
    if (IsStoreSetter(id))
    {
        int32_t value = 0;
        if (!Pop(value))
            return ErrorPop;
        Store* store = StoreOf(ResolvePlacedObject(object.id));
        if (!store)
            return 0;
        switch (id)
        {
        case CommandStoreSetMoney: store->SetStoreGold(value); break;
        case CommandStoreSetMaxBuyPrice: store->SetMaxBuyPrice(value); break;
        case CommandStoreSetMarkUp: store->SetMarkUp(value); break;
        // Only the mark-down setter can arrive here, since IsStoreSetter admits four ids and three
        // have their own case.
        default: store->SetMarkDown(value); break;
        }
        return 0;
    }
    const Store* store = StoreOf(ResolvePlacedObject(object.id));
    switch (id)
    {
    // Without a store the prices and money give -1, which a script can tell from a store holding
    // 0. The two mark values give 100 instead.
    case CommandStoreGetMoney: return Push(store ? store->GetStoreGold() : -1);
    case CommandStoreGetMaxBuyPrice: return Push(store ? store->GetMaxBuyPrice() : -1);
    case CommandStoreGetMarkUp: return Push(store ? store->GetMarkUp() : 100);
    default: return Push(store ? store->GetMarkDown() : 100);
    }
}

int32_t CVirtualMachineCommands::ExecuteCommandOpenItemUpgradeGUI(int32_t, int32_t)
{
    // Takes no arguments and pushes nothing. The GUI system is offered the name of the screen to
    // show and is reached through the game layer, which may be absent.
    if (IGUISystem* gui = m_gameLayer ? m_gameLayer->GetGUISystem() : nullptr)
        gui->OfferMessage(SetFullScreenGUIMessage(YDBase::YDString(u"ItemUpgrade")));
    return 0;
}

// --- factions, groups and teams ------------------------------------------------------------------

int32_t CVirtualMachineCommands::ExecuteCommandGroupHostility(int32_t id, int32_t)
{
    int32_t group1 = 0;
    int32_t group2 = 0;
    if (!PopArguments(group1, group2))
        return ErrorPop;
    Client::IFactionTable* factions = m_gameLayer ? m_gameLayer->GetFactionTable() : nullptr;
    // The getter answers here, before the third pop, because its call has only the two groups on
    // the stack. Without a faction table it pushes 0.
    if (id == CommandGetGroupHostility)
        return Push(factions ? factions->GetGroupHostility(group1, group2) : 0);
    int32_t hostile = 0;
    if (!Pop(hostile))
        return ErrorPop;
    // The hostility is handed over as the script gave it, not reduced to 0 or 1.
    if (factions)
        factions->SetHostility(group1, group2, hostile);
    return 0;
}

int32_t CVirtualMachineCommands::ExecuteCommandIsHostile(int32_t, int32_t)
{
    ObjectArg first;
    ObjectArg second;
    if (!PopArguments(first, second))
        return ErrorPop;
    // The faction table resolves the ids itself.
    const Client::IFactionTable* factions = m_gameLayer ? m_gameLayer->GetFactionTable() : nullptr;
    return Push(factions ? factions->AreCreaturesHostile(static_cast<ObjectId>(first.id), static_cast<ObjectId>(second.id))
                         : 0);
}

int32_t CVirtualMachineCommands::ExecuteCommandObjectGroup(int32_t id, int32_t)
{
    ObjectArg object;
    if (!Pop(object))
        return ErrorPop;
    // The getter has no value to pop, so it finishes before the part shared by the setters. An
    // object that can't be found gives -1.
    if (id == CommandGetGroupId)
    {
        const CCObject* placed = ResolvePlacedObject(object.id);
        return Push(placed ? placed->GetGroupId() : -1);
    }
    int32_t value = 0;
    // Resetting a reaction takes no value. The id is tested first so that Pop is never called for
    // it; swapping the two conditions would pull a foreign cell off the stack.
    if (id != CommandResetReaction && !Pop(value))
        return ErrorPop;
    // Looked up after the last pop, so each early return from here on leaves the stack balanced.
    CCObject* placed = ResolvePlacedObject(object.id);
    if (!placed)
        return 0;
    if (id == CommandSetGroupId)
        placed->SetGroupId(value);
    else if (id == CommandSetReactionOverride)
        placed->SetReactionOverride(value);
    else
        placed->ResetReaction();
    return 0;
}

int32_t CVirtualMachineCommands::ExecuteCommandSetTeamId(int32_t, int32_t)
{
    ObjectArg object;
    int32_t team = 0;
    if (!PopArguments(object, team))
        return ErrorPop;
    CCObject* placed = ResolvePlacedObject(object.id);
    CCArea* area = placed ? placed->GetAreaObject() : nullptr;
    // The area keeps the team lists: an object outside every area keeps its team.
    if (!area)
        return 0;
    // The order matters: the object must leave the list of its old team while GetTeamId still
    // returns that team. Moving from team 2 to team 5 removes it from list 2, adds it to list 5
    // and then stores 5. Storing 5 first would make the removal look in list 5 and leave the
    // object listed under team 2.
    area->RemoveFromTeam(placed->GetId(), placed->GetTeamId());
    area->AddToTeam(placed->GetId(), team);
    placed->SetTeamId(team);
    return 0;
}

int32_t CVirtualMachineCommands::ExecuteCommandGetTeamId(int32_t, int32_t)
{
    ObjectArg object;
    if (!Pop(object))
        return ErrorPop;
    const CCObject* placed = ResolvePlacedObject(object.id);
    // A missing object gives -1.
    return Push(placed ? placed->GetTeamId() : -1);
}

// --- the command queue ---------------------------------------------------------------------------

int32_t CVirtualMachineCommands::ExecuteCommandClearAllCommands(int32_t, int32_t)
{
    ObjectArg object;
    int32_t hard = 0;
    if (!PopArguments(object, hard))
        return ErrorPop;
    CCObject* placed = ResolvePlacedObject(object.id);
    if (!placed)
        return Push(0);
    // Only exactly 1 asks for the hard variant. Other values, 2 for instance, count as not hard,
    // unlike the flags elsewhere that accept anything but 0.
    placed->ClearAllCommands(hard == 1, 0);
    return Push(1);
}

int32_t CVirtualMachineCommands::ExecuteCommandGetQueuedCommand(int32_t id, int32_t)
{
    ObjectArg object;
    int32_t index = 0;
    // The index is popped only for the command that has one. The object comes off first, and the
    // short circuit keeps the other two commands from popping a second cell.
    if (!Pop(object) || (id == CommandGetCommandByIndex && !Pop(index)))
        return ErrorPop;
    CCObject* placed = ResolvePlacedObject(object.id);
    // Stays null when the object is missing or has no such command. The push below still happens
    // then, so the script gets its one result either way.
    const CommandNode* node = nullptr;
    if (placed)
    {
        // The index is cut to 16 bits before the queue sees it: -1 becomes 65535 and 65536 becomes
        // 0. An id that is neither of the two tested here reads the current command.
        if (id == CommandGetPreviousCommand)
            node = placed->GetPreviousCommand();
        else if (id == CommandGetCommandByIndex)
            node = placed->GetCommandQueue().At(static_cast<uint16_t>(index));
        else
            node = placed->GetCurrentCommand();
    }
    // The stack keeps its own copy of the node; the object's stays in place.
    if (!m_machine.StackPushEngineStructure(CommandKind, const_cast<CommandNode*>(node)))
        return ErrorPush;
    return 0;
}

int32_t CVirtualMachineCommands::ExecuteCommandClearCurrentCommand(int32_t, int32_t)
{
    ObjectArg object;
    if (!Pop(object))
        return ErrorPop;
    // Ends the command through the object's own finishing step instead of taking it out of the
    // queue by position, as the next handler does.
    if (CCObject* placed = ResolvePlacedObject(object.id))
        placed->FinishCurrentCommand(-2, 0, 1, 0);
    return 0;
}

int32_t CVirtualMachineCommands::ExecuteCommandRemoveCommandByIndex(int32_t, int32_t)
{
    ObjectArg object;
    int32_t index = 0;
    if (!PopArguments(object, index))
        return ErrorPop;
    // As in the lookup by index, only the low 16 bits of the index count, so 65537 addresses
    // position 1.
    if (CCObject* placed = ResolvePlacedObject(object.id))
        placed->RemoveCommandAt(static_cast<uint16_t>(index));
    return 0;
}

int32_t CVirtualMachineCommands::ExecuteCommandSetCommandResult(int32_t, int32_t)
{
    ObjectArg object;
    int32_t result = 0;
    if (!PopArguments(object, result))
        return ErrorPop;
    // The result goes to the object itself, not to a command node on the stack; a missing object
    // drops it.
    if (CCObject* placed = ResolvePlacedObject(object.id))
        placed->SetCommandResult(result);
    return 0;
}

int32_t CVirtualMachineCommands::ExecuteCommandIsCommandPlayerIssued(int32_t, int32_t)
{
    StructureArg command(*this, CommandKind);
    if (!Pop(command))
        return ErrorPop;
    // An empty cell gives a null node, and the answer is then 0, as for a command the player
    // didn't issue.
    const auto* node = static_cast<const CommandNode*>(command.Get());
    return Push(node ? static_cast<int32_t>(node->GetPlayerIssued()) : 0);
}

int32_t CVirtualMachineCommands::ExecuteCommandInteractWithObject(int32_t, int32_t)
{
    ObjectArg creatureArg;
    ObjectArg targetArg;
    // Five integers that follow the two objects. The first three are read as object ids, the last
    // two as flags that are on for any value but 0.
    int32_t i[5] = {};
    if (!PopArguments(creatureArg, targetArg, i[0], i[1], i[2], i[3], i[4]))
        return ErrorPop;
    CCCreature* creature = CreatureOf(ResolveObject(creatureArg.id));
    // Without an initiating creature nothing is queued at all, not even for a partner that exists.
    if (!creature)
        return 0;
    const auto target = static_cast<ObjectId>(targetArg.id);
    const auto handle = [&i](int index) { return static_cast<ObjectId>(i[index]); };
    // The second argument separates the halves: 1 for the creature that starts the interaction, 0
    // for its partner. Each half names the other side as its target, while the three ids and both
    // flags are the same in both, so a change to one call usually has to be made in the other.
    creature->QueueCommand37(target, 1, handle(0), handle(1), handle(2), i[3] != 0, i[4] != 0);
    // A creature partner takes its own half of the interaction; anything else is only used.
    if (CCCreature* partner = CreatureOf(ResolveObject(targetArg.id)))
        partner->QueueCommand37(creature->GetId(), 0, handle(0), handle(1), handle(2), i[3] != 0, i[4] != 0);
    return 0;
}

// --- items ---------------------------------------------------------------------------------------

int32_t CVirtualMachineCommands::ExecuteCommandGetItemPossessedBy(int32_t, int32_t)
{
    ObjectArg possessorArg;
    YDBase::YDString tag;
    if (!PopArguments(possessorArg, tag))
        return ErrorPop;
    // Only a script running for a game object may look into a possessor.
    if (GetCallerKind() != 1)
        return Push(ObjectArg{-1});
    CGameObject* object = ResolveObject(possessorArg.id);
    ItemPossessor* possessor = object ? object->AsItemPossessor() : nullptr;
    const CCItem* item = possessor ? possessor->FindItemByTag(tag) : nullptr;
    // A refused caller, an object that can't hold items and a tag without a match all end in -1;
    // the script can't tell them apart.
    return Push(ObjectArg{item ? static_cast<int32_t>(item->GetId()) : -1});
}

int32_t CVirtualMachineCommands::ExecuteCommandSwitchWeaponSet(int32_t, int32_t)
{
    ObjectArg creatureArg;
    int32_t set = 0;
    if (!PopArguments(creatureArg, set))
        return ErrorPop;
    if (CCCreature* creature = CreatureOf(ResolveObject(creatureArg.id)))
        creature->SwitchWeaponSet(set);
    return 0;
}

int32_t CVirtualMachineCommands::ExecuteCommandGetActiveWeaponSet(int32_t, int32_t)
{
    ObjectArg creatureArg;
    if (!Pop(creatureArg))
        return ErrorPop;
    const CCCreature* creature = CreatureOf(ResolveObject(creatureArg.id));
    const Equipment* equipment = creature ? creature->GetEquipment() : nullptr;
    // A missing creature or one without equipment also gives 0, so this answer doesn't prove that
    // the creature exists.
    return Push(equipment ? equipment->GetActiveWeaponSet() : 0);
}

int32_t CVirtualMachineCommands::ExecuteCommandEquipItem(int32_t id, int32_t)
{
    ObjectArg creatureArg;
    ObjectArg itemArg;
    if (!PopArguments(creatureArg, itemArg))
        return ErrorPop;
    int32_t slot = 0;
    int32_t weaponSet = 0;
    // Equipping has two further integers, the slot and the weapon set; the other command ends
    // after the two objects. Both must be off the stack before the objects are tested, because
    // that test can return early.
    if (id == EquipItem && !PopTwoIntegers(slot, weaponSet))
        return ErrorPop;
    CCCreature* creature = CreatureOf(ResolveObject(creatureArg.id));
    CCItem* item = ItemOf(ResolveObject(itemArg.id));
    // Both pointers are needed from here on, since the item is passed on by reference. Failure is
    // reported as 0, the same answer as for an item that couldn't be equipped or moved.
    if (!creature || !item)
        return Push(0);
    if (id == EquipItem)
        return Push(creature->EquipItem(*item, slot, weaponSet) ? 1 : 0);
    // The remaining id takes the item off by moving it to the backpack. The transfer result is
    // reduced to 1 or 0, so the script doesn't learn why a move failed.
    const ItemTransferResult moved = creature->MoveItemToBackpack(*item);
    return Push(moved.Succeeded() ? 1 : 0);
}

int32_t CVirtualMachineCommands::ExecuteCommandItemSubItem(int32_t id, int32_t)
{
    ObjectArg itemArg;
    if (!Pop(itemArg))
        return ErrorPop;
    // When adding, the rune lies between the item and the slot. This branch therefore pops its own
    // arguments; popping the slot before the test would read the rune's cell as an integer.
    if (id == CommandAddItemSubItem)
    {
        ObjectArg rune;
        int32_t slot = 0;
        if (!PopArguments(rune, slot))
            return ErrorPop;
        // Only the item is resolved here. The rune goes on as an id, so it is up to AttachRune to
        // find the object behind it.
        if (CCItem* item = ItemOf(ResolveObject(itemArg.id)))
            item->AttachRune(static_cast<ObjectId>(rune.id), slot);
        return 0;
    }
    int32_t slot = 0;
    if (!Pop(slot))
        return ErrorPop;
    // Detaching needs just the slot, because the item knows which rune sits there. A missing item
    // changes nothing, and no result is pushed.
    if (CCItem* item = ItemOf(ResolveObject(itemArg.id)))
        item->DetachRune(slot);
    return 0;
}
