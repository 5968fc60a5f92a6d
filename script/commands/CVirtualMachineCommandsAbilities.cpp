// Engine commands on a creature's abilities: knowing, learning and forgetting them, modal
// abilities, cooldowns, quick slots, auto level-up and the lists of abilities that scripts read.
#include "script/commands/CVirtualMachineCommands.h"

#include "world/areas/PartyNotifications.h"
#include "world/items/CCAreaOfEffectObject.h"
#include "world/objects/CCCreature.h"
#include "world/objects/creature/CreatureStatsServices.h"

#include <algorithm>

namespace
{
// ExecuteCommandAbility serves all three commands and tells them apart by these ids. An id outside
// the three matches no branch there, so it changes nothing and pushes nothing.
constexpr int16_t GetHasAbility = 252, AddAbility = 253, RemoveAbility = 254;

// Abilities that come with items: only the items give and take them.
constexpr int32_t ItemAbilityType = AbilitySet::ItemAbility;
// Scripts take an ability away keeping its quick slots.
constexpr int32_t ScriptRemoval = CCCreatureStats::KeepQuickSlots;
}

// Only the query leaves a result on the stack: once the arguments are popped it pushes 1 or 0 on
// every path, while adding and removing push nothing. A new branch here has to keep to the same
// split.
int32_t CVirtualMachineCommands::ExecuteCommandAbility(int32_t id, int32_t argumentCount)
{
    ObjectArg creature;
    int32_t ability = 0;
    if (!PopArguments(creature, ability))
        return ErrorPop;
    int32_t notify = 0;
    // The number given to Passed is how many arguments come before the optional one, here creature
    // and ability. The pop happens for all three ids and before the creature is resolved, so the
    // argument is consumed even when the command then does nothing.
    if (Passed(argumentCount, 2) && !Pop(notify))
        return ErrorPop;

    CCCreature* found = ResolveCreature(creature.id);
    CCCreatureStats* stats = found ? found->GetStats() : nullptr;
    // Zero and negative ids never reach the type lookup. They get type 0, which the next line
    // treats as an unknown ability.
    const int32_t type = ability > 0 ? CCCreatureStats::GetAbilityType(ability, 0) : 0;
    const bool known = stats && type != 0;
    // Answered ahead of the item check below, so a script can ask about an item ability even
    // though it can't add or remove one. A missing creature or an unknown ability gives 0.
    if (id == GetHasAbility)
        return Push(known && stats->KnowsAbility(ability, type) ? 1 : 0);
    if (!known || type == ItemAbilityType)
        return 0;
    if (id == AddAbility)
    {
        stats->AddAbility(ability, type, InvalidObjectId);
        // The alert needs both a nonzero notify argument and a creature that follows the party;
        // leaving the argument out keeps the addition silent.
        if (notify != 0 && CreatureStatsServices::Get().IsPartyFollower(found->GetId()))
            Notifications::Get().AddAbilityUberAlert(found->GetId(), static_cast<uint32_t>(ability));
    }
    else if (id == RemoveAbility)
        stats->RemoveAbility(ability, type, YDBase::YDString(), ScriptRemoval);
    return 0;
}

int32_t CVirtualMachineCommands::ExecuteCommandSetModalAbility(int32_t, int32_t)
{
    ObjectArg creature;
    int32_t ability = 0;
    int32_t active = 0;
    if (!PopArguments(creature, ability, active))
        return ErrorPop;
    // With no creature to act on, the command still returns 0, just as when it succeeds; only a
    // failed pop returns ErrorPop.
    if (CCCreatureStats* stats = ResolveCreatureStats(creature.id))
        stats->SetAbilityActive(ability, active != 0, false);
    return 0;
}

int32_t CVirtualMachineCommands::ExecuteCommandIsModalAbilityActive(int32_t, int32_t)
{
    ObjectArg creature;
    int32_t ability = 0;
    if (!PopArguments(creature, ability))
        return ErrorPop;
    const CCCreatureStats* stats = ResolveCreatureStats(creature.id);
    // A result is pushed here too, because the script expects one value from this command whether
    // or not the creature exists.
    if (!stats)
        return Push(0);
    return Push(stats->IsAbilityActive(ability) ? 1 : 0);
}

int32_t CVirtualMachineCommands::ExecuteCommandClearAbilityList(int32_t, int32_t argumentCount)
{
    ObjectArg creature;
    if (!Pop(creature))
        return ErrorPop;
    // Stays 0 when the script passes no list, and that 0 goes to RemoveAllAbilities as it is.
    int32_t list = 0;
    if (Passed(argumentCount, 1) && !Pop(list))
        return ErrorPop;
    if (CCCreatureStats* stats = ResolveCreatureStats(creature.id))
        stats->RemoveAllAbilities(list);
    return 0;
}

int32_t CVirtualMachineCommands::ExecuteCommandSetCooldown(int32_t, int32_t argumentCount)
{
    ObjectArg creature;
    int32_t ability = 0;
    float seconds = 0.0f;
    if (!PopArguments(creature, ability, seconds))
        return ErrorPop;
    // Remains empty when the script names no item. ExecuteCommandGetRemainingCooldown builds its
    // ability and item pair in the same way.
    YDBase::YDString item;
    if (Passed(argumentCount, 3) && !Pop(item))
        return ErrorPop;
    if (CCCreatureStats* stats = ResolveCreatureStats(creature.id))
        stats->StartCooldown(ability, seconds, item);
    return 0;
}

int32_t CVirtualMachineCommands::ExecuteCommandGetRemainingCooldown(int32_t, int32_t argumentCount)
{
    ObjectArg creature;
    int32_t ability = 0;
    if (!PopArguments(creature, ability))
        return ErrorPop;
    YDBase::YDString item;
    if (Passed(argumentCount, 2) && !Pop(item))
        return ErrorPop;
    CCCreatureStats* stats = ResolveCreatureStats(creature.id);
    // A creature that can't be resolved reads as 0.0, so a script can't tell it from one with no
    // time remaining.
    return Push(stats ? stats->GetCooldownRemaining(ability, item) : 0.0f);
}

int32_t CVirtualMachineCommands::ExecuteCommandSetQuickSlot(int32_t, int32_t argumentCount)
{
    ObjectArg creature;
    int32_t slot = 0;
    int32_t ability = 0;
    if (!PopArguments(creature, slot, ability))
        return ErrorPop;
    YDBase::YDString item;
    if (Passed(argumentCount, 3) && !Pop(item))
        return ErrorPop;
    if (CCCreatureStats* stats = ResolveCreatureStats(creature.id))
        stats->SetQuickSlot(slot, ability, item, !item.IsEmpty(), InvalidObjectId);
    return 0;
}

int32_t CVirtualMachineCommands::ExecuteCommandGetQuickSlot(int32_t, int32_t)
{
    ObjectArg creature;
    int32_t slot = 0;
    if (!PopArguments(creature, slot))
        return ErrorPop;
    CCCreatureStats* stats = ResolveCreatureStats(creature.id);
    if (!stats)
        return Push(0);
    // The record pointer can be null, which gives 0, the same answer as for a missing creature.
    const AbilitySet::Entry* entry = stats->GetQuickSlotRecord(slot);
    return Push(entry ? static_cast<int32_t>(entry->abilityId) : 0);
}

int32_t CVirtualMachineCommands::ExecuteCommandSetAutoLevelUp(int32_t, int32_t)
{
    ObjectArg creature;
    int32_t value = 0;
    if (!PopArguments(creature, value))
        return ErrorPop;
    if (CCCreatureStats* stats = ResolveCreatureStats(creature.id))
        stats->SetAutoLevelUp(value);
    return 0;
}

int32_t CVirtualMachineCommands::ExecuteCommandGetAutoLevelUp(int32_t, int32_t)
{
    return PushForCreature<int32_t>(0, [](CCCreature& c) {
        CCCreatureStats* stats = c.GetStats();
        // Covers a creature that exists but has no stats; it yields the same 0 that is handed to
        // PushForCreature as the first argument.
        return stats ? stats->GetAutoLevelUp() : 0;
    });
}

int32_t CVirtualMachineCommands::ExecuteCommandCanUseConditionedAbility(int32_t, int32_t)
{
    ObjectArg creature;
    int32_t ability = 0;
    int32_t mask = 0;
    if (!PopArguments(creature, ability, mask))
        return ErrorPop;
    CCCreatureStats* stats = ResolveCreatureStats(creature.id);
    // Only a result of exactly 1 means usable; any other value, not just 0, is a no.
    // ExecuteCommandGetConditionedAbilities applies the opposite test, so the two must change
    // together.
    const bool usable = stats && stats->CheckConditions(ability, mask, nullptr) == 1;
    return Push(usable ? 1 : 0);
}

int32_t CVirtualMachineCommands::ExecuteCommandGetAbilityList(int32_t, int32_t)
{
    ObjectArg creature;
    int32_t type = 0;
    int32_t usableOnly = 0;
    if (!PopArguments(creature, type, usableOnly))
        return ErrorPop;
    CCCreatureStats* stats = ResolveCreatureStats(creature.id);
    // An empty array is still pushed, so the script gets a list to read in every case.
    if (!stats)
        return PushIntArray({});
    std::vector<int32_t> abilities;
    stats->CollectAbilities(abilities, type, usableOnly != 0);
    return PushIntArray(abilities);
}

int32_t CVirtualMachineCommands::ExecuteCommandGetAbilitiesDueToAOEs(int32_t, int32_t)
{
    ObjectArg creature;
    if (!Pop(creature))
        return ErrorPop;
    const CCCreature* found = ResolveCreature(creature.id);
    std::vector<int32_t> abilities;
    if (found)
    {
        for (ObjectId area : found->GetOverlaps())
        {
            const CCAreaOfEffectObject* zone = CCAreaOfEffectObject::Find(area);
            // Skips ids that no longer lead to an area object as well as areas with ability 0.
            // Repeats are kept: three overlapping areas with abilities 30, 0 and 30 give a list of
            // 30, 30.
            if (const int32_t ability = zone ? zone->GetAbility() : 0; ability != 0)
                abilities.push_back(ability);
        }
    }
    return PushIntArray(abilities);
}

// Returns the known abilities that do not pass the condition check. If 5, 9 and 12 are known and
// their checks give 1, 0 and 2, the list is 9, 12.
int32_t CVirtualMachineCommands::ExecuteCommandGetConditionedAbilities(int32_t, int32_t)
{
    ObjectArg creature;
    int32_t mask = 0;
    if (!PopArguments(creature, mask))
        return ErrorPop;
    CCCreatureStats* stats = ResolveCreatureStats(creature.id);
    std::vector<int32_t> failing;
    if (stats)
    {
        std::vector<int32_t> known;
        // Passes false for the usable-only argument, since filtering at this point could drop the
        // very abilities the loop is looking for.
        stats->CollectAbilities(known, 0, false);
        for (int32_t ability : known)
        {
            if (stats->CheckConditions(ability, mask, nullptr) != 1)
                failing.push_back(ability);
        }
    }
    return PushIntArray(failing);
}
