// Engine commands that find an object by its tag in the module's index, ask what a creature is
// doing and whether it may use an ability now, keep an object shown, mark a trap as found, and
// list an owner's items, an item's sub-items and the party's pool, and tell where a creature's
// engagement ring lies and who stands in it.

#include "script/commands/CVirtualMachineCommands.h"

#include "base/math/Angles.h"
#include "client/GameLayerServices.h"
#include "client/IScriptGameLayer.h"
#include "client/module/CCModule.h"
#include "world/actions/CommandQueue.h"
#include "world/areas/PartyFollowers.h"
#include "world/areas/PartyServices.h"
#include "world/items/CCItem.h"
#include "world/items/CCPlaceable.h"
#include "world/items/Equipment.h"
#include "world/items/Inventory.h"
#include "world/items/ItemPossessor.h"
#include "world/objects/CCCreature.h"
#include "world/objects/creature/CreatureStatsServices.h"

namespace
{
// The sub-action type of a spell being cast.
constexpr uint8_t ConjureActionType = 7;
}

// The pair of tag and nth goes to the module's index unchanged, so the index decides which of
// several objects with one tag is found.
int32_t CVirtualMachineCommands::ExecuteCommandGetObjectByTag(int32_t, int32_t)
{
    YDBase::YDString tag;
    int32_t nth = 0;
    if (!PopArguments(tag, nth))
        return ErrorPop;
    // The module is reached through the game layer, and either can be absent. The script then
    // still gets a value, NoObject, instead of an error.
    const CCModule* module = m_gameLayer ? m_gameLayer->GetModule() : nullptr;
    return Push(ObjectArg{module ? static_cast<int32_t>(module->GetObjectByTag(tag, nth)) : NoObject});
}

int32_t CVirtualMachineCommands::ExecuteCommandIsConjuring(int32_t, int32_t)
{
    return PushForCreature<int32_t>(0, [](CCCreature& creature) {
        // Just the current action type is compared. A creature without an action state counts as
        // not casting.
        const CommandActionState* state = creature.GetActionState();
        return state && state->GetCurrentActionType() == ConjureActionType ? 1 : 0;
    });
}

int32_t CVirtualMachineCommands::ExecuteCommandIsAbilityAvailable(int32_t, int32_t)
{
    ObjectArg creature;
    int32_t ability = 0;
    if (!PopArguments(creature, ability))
        return ErrorPop;
    // CanActivateAbility answers a number, not a yes or no: 1 becomes 1, and any other result, or
    // a creature without stats, becomes 0.
    CCCreatureStats* stats = ResolveCreatureStats(creature.id);
    return Push(stats && stats->CanActivateAbility(ability, nullptr, YDBase::YDString()) == 1 ? 1 : 0);
}

int32_t CVirtualMachineCommands::ExecuteCommandSetForceVisible(int32_t, int32_t)
{
    ObjectArg object;
    int32_t visible = 0;
    if (!PopArguments(object, visible))
        return ErrorPop;
    // An id that resolves to no placed object is ignored. The 0 returned below is the command's
    // success code, not a value for the script.
    if (CCObject* placed = ResolvePlacedObject(object.id))
        placed->SetForceVisible(visible != 0);
    return 0;
}

int32_t CVirtualMachineCommands::ExecuteCommandSetTrapDetected(int32_t, int32_t)
{
    ObjectArg object;
    int32_t detected = 0;
    if (!PopArguments(object, detected))
        return ErrorPop;
    CGameObject* found = ResolveObject(object.id);
    // Objects that are not placeables are left alone, and the command still succeeds.
    if (CCPlaceable* placeable = found ? found->AsPlaceable() : nullptr)
        placeable->SetTrapDetected(detected != 0, false);
    return 0;
}

int32_t CVirtualMachineCommands::ExecuteCommandGetItemsInInventory(int32_t, int32_t argumentCount)
{
    ObjectArg owner;
    OwnerItemQuery query;
    int32_t backpackOnly = 0;
    // Passed takes a position counted from 0, so 4 means the fifth argument. It is tested before
    // the pop because popping an argument the script did not pass would take a value that belongs
    // to something else on the stack.
    if (!PopArguments(owner, query.options, query.baseItemType, query.tag) ||
        (Passed(argumentCount, 4) && !Pop(backpackOnly)))
        return ErrorPop;
    query.backpackOnly = backpackOnly != 0;
    return PushObjectArray(ListOwnerItems(ResolveObject(owner.id), query));
}

// Works in two steps: it gathers the places to look in, then filters the items of each one. A null
// owner, or one of a kind not handled here, gives an empty list.
std::vector<ObjectId> CVirtualMachineCommands::ListOwnerItems(CGameObject* owner, const OwnerItemQuery& query)
{
    // Equipment first, then the inventory: scripts walk the list in that order. The inventory's
    // walk goes on into its plot items; its own items are the backpack alone.
    std::vector<const ItemLocation*> locations;
    const ItemLocation* backpack = nullptr;
    bool creature = false;
    if (owner)
    {
        if (CCCreature* asCreature = owner->AsCreature())
        {
            creature = true;
            // For a creature, options 0 lists the inventory, 1 lists equipment and inventory, and
            // 2 lists the equipment alone.
            if (query.options > 0)
                locations.push_back(asCreature->GetEquipment());
            if (query.options != 2)
            {
                Inventory* inventory = asCreature->GetInventory();
                locations.push_back(inventory);
                // Stays null unless the backpack alone is wanted. The loop below skips null
                // locations before it compares, so a null backpack never matches one.
                backpack = query.backpackOnly ? inventory : nullptr;
            }
        }
        else if (owner->AsPlaceable() || (query.stores && owner->AsStore()))
        {
            // Placeables qualify at once, stores just when the query asks for them. A missing
            // possessor adds a null entry, which the loop skips.
            ItemPossessor* possessor = owner->AsItemPossessor();
            locations.push_back(possessor ? possessor->GetDefaultItemLocation() : nullptr);
        }
    }

    // The tag filter covers creatures, and containers when the query asks for it. The base item
    // type filters creatures alone: a query for type 5 on a placeable still lists items of other
    // types.
    const bool filtered = creature || query.filterContainers;
    std::vector<ObjectId> items;
    for (const ItemLocation* location : locations)
    {
        if (!location)
            continue;
        for (const CCItem* item : location == backpack ? location->GetOwnItems() : location->GetItems())
        {
            // A base item type of 0 means any type.
            if (creature && query.baseItemType != 0 && item->GetBaseItem() != query.baseItemType)
                continue;
            // An empty tag in the query lets items with any tag through.
            if (filtered && !query.tag.IsEmpty() && !(item->GetTag() == query.tag))
                continue;
            items.push_back(item->GetId());
        }
    }
    return items;
}

int32_t CVirtualMachineCommands::ExecuteCommandGetPartyPoolList(int32_t, int32_t)
{
    // Without a player party the script gets an empty array.
    const PartyFollowers* party = PartyServices::Get().GetPlayerParty();
    return PushObjectArray(party ? party->GetPoolMembers() : std::vector<ObjectId>{});
}

int32_t CVirtualMachineCommands::ExecuteCommandGetMeleeRingPosition(int32_t, int32_t)
{
    ObjectArg creature;
    int32_t ring = 0;
    if (!PopArguments(creature, ring))
        return ErrorPop;
    CCCreature* found = ResolveCreature(creature.id);
    // The range check comes before the rings are indexed below. A bad ring or an unresolved
    // creature answers the zero vector.
    if (!found || ring < 0 || ring >= EngagementRingSet::RingCount)
        return Push(Math::Vector3f(0.0f, 0.0f, 0.0f));
    return Push(found->GetEngagementRings()[ring].centre);
}

int32_t CVirtualMachineCommands::ExecuteCommandGetItemSubItems(int32_t, int32_t)
{
    ObjectArg item;
    if (!Pop(item))
        return ErrorPop;
    CGameObject* found = ResolveObject(item.id);
    // An object that is not an item gives an empty array, the same as an item without sub-items.
    const CCItem* asItem = found ? found->AsItem() : nullptr;
    return PushObjectArray(asItem ? asItem->GetSubItems() : std::vector<ObjectId>{});
}

int32_t CVirtualMachineCommands::ExecuteCommandGetCreaturesInMeleeRing(int32_t, int32_t argumentCount)
{
    ObjectArg creature;
    float startAngle = 0.0f;
    float endAngle = 0.0f;
    int32_t hostileOnly = 0;
    int32_t ring = 0;
    // The ring is an optional fifth argument and stays 0 when it is not passed.
    if (!PopArguments(creature, startAngle, endAngle, hostileOnly) || (Passed(argumentCount, 4) && !Pop(ring)))
        return ErrorPop;
    std::vector<ObjectId> listed;
    CCCreature* found = ResolveCreature(creature.id);
    if (found && ring >= 0 && ring < EngagementRingSet::RingCount)
    {
        // The script's angles are in the creature's own frame; the rings lie in the world's.
        const Math::Vector4f& f = found->GetFacing();
        // The height is dropped, so the heading depends on x and y alone. With a heading of 90
        // degrees, script angles of -45 to 45 become 45 to 135. The sums are not wrapped here: a
        // heading of 350 and an end angle of 30 pass 380 on.
        const float facing = Math::HeadingDegrees({f.x, f.y, 0.0f});
        found->GetEngagementRings()[ring].CollectOccupants(facing + startAngle, facing + endAngle, listed);
        // Any value but 1 keeps all occupants in the list.
        if (hostileOnly == 1)
        {
            // Hostility is asked from the ring's owner towards the occupant. Without a faction
            // table nobody can be shown to be hostile, so the whole list is emptied.
            const Client::IFactionTable* factions = m_gameLayer ? m_gameLayer->GetFactionTable() : nullptr;
            std::erase_if(listed, [&](ObjectId other) {
                return !factions || factions->AreCreaturesHostile(found->GetId(), other) == 0;
            });
        }
    }
    return PushObjectArray(listed);
}
