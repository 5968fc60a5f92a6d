// Engine commands on a creature's abilities: knowing, learning and forgetting them, modal
// abilities, cooldowns, quick slots, auto level-up and the lists of abilities that scripts read.
#include "script/commands/CVirtualMachineCommands.h"

#include "world/areas/PartyNotifications.h"
#include "world/objects/CCCreature.h"
#include "world/objects/creature/CreatureStatsServices.h"

#include <algorithm>

namespace
{
constexpr int16_t GetHasAbility = 252, AddAbility = 253, RemoveAbility = 254;

// Abilities that come with items: only the items give and take them.
constexpr int32_t ItemAbilityType = AbilitySet::ItemAbility;
constexpr int32_t FirstListType = AbilitySet::Talent;
constexpr int32_t LastListType = AbilitySet::Skill;

// The abilities of list type 1 to 3, or of all three (0) in that order; none for any other type.
std::vector<int32_t> CollectAbilities(CCCreatureStats& stats, int32_t type)
{
    std::vector<int32_t> abilities;
    CreatureStatsServices& services = CreatureStatsServices::Get();
    if (type == 0)
    {
        for (int32_t each = FirstListType; each <= LastListType; ++each)
            services.GetAbilities(stats, each, abilities);
    }
    else if (type >= FirstListType && type <= LastListType)
        services.GetAbilities(stats, type, abilities);
    return abilities;
}
}

int32_t CVirtualMachineCommands::ExecuteCommandAbility(int32_t id, int32_t argumentCount)
{
    ObjectArg creature;
    int32_t ability = 0;
    if (!PopArguments(creature, ability))
        return ErrorPop;
    int32_t notify = 0;
    if (Passed(argumentCount, 2) && !Pop(notify))
        return ErrorPop;

    CreatureStatsServices& services = CreatureStatsServices::Get();
    CCCreature* found = ResolveCreature(creature.id);
    CCCreatureStats* stats = found ? found->GetStats() : nullptr;
    int32_t type = 0;
    const bool known = ability > 0 && stats && services.GetAbilityType(ability, type);
    if (id == GetHasAbility)
        return Push(known && services.HasAbility(*stats, ability, type) ? 1 : 0);
    if (!known || type == ItemAbilityType)
        return 0;
    if (id == AddAbility)
    {
        services.AddAbility(*stats, ability, type);
        if (notify != 0 && services.IsPartyFollower(found->GetId()))
            Notifications::Get().AddAbilityLearned(found->GetId(), type, ability);
    }
    else if (id == RemoveAbility)
        services.RemoveAbility(*stats, ability, type);
    return 0;
}

int32_t CVirtualMachineCommands::ExecuteCommandSetModalAbility(int32_t, int32_t)
{
    ObjectArg creature;
    int32_t ability = 0;
    int32_t active = 0;
    if (!PopArguments(creature, ability, active))
        return ErrorPop;
    if (CCCreatureStats* stats = ResolveCreatureStats(creature.id))
        CreatureStatsServices::Get().SetModalAbility(*stats, ability, active != 0);
    return 0;
}

int32_t CVirtualMachineCommands::ExecuteCommandIsModalAbilityActive(int32_t, int32_t)
{
    ObjectArg creature;
    int32_t ability = 0;
    if (!PopArguments(creature, ability))
        return ErrorPop;
    const CCCreatureStats* stats = ResolveCreatureStats(creature.id);
    if (!stats)
        return Push(0);
    const std::vector<int32_t>& active = stats->GetActiveAbilities();
    return Push(std::find(active.begin(), active.end(), ability) != active.end() ? 1 : 0);
}

int32_t CVirtualMachineCommands::ExecuteCommandClearAbilityList(int32_t, int32_t argumentCount)
{
    ObjectArg creature;
    if (!Pop(creature))
        return ErrorPop;
    int32_t list = 0;
    if (Passed(argumentCount, 1) && !Pop(list))
        return ErrorPop;
    CCCreatureStats* stats = ResolveCreatureStats(creature.id);
    if (!stats)
        return 0;
    CreatureStatsServices& services = CreatureStatsServices::Get();
    for (int32_t type = FirstListType; type <= LastListType; ++type)
    {
        if (list != 0 && list != type)
            continue;
        std::vector<int32_t> abilities;
        services.GetAbilities(*stats, type, abilities);
        for (int32_t ability : abilities)
            services.RemoveAbility(*stats, ability, type);
    }
    return 0;
}

int32_t CVirtualMachineCommands::ExecuteCommandSetCooldown(int32_t, int32_t argumentCount)
{
    ObjectArg creature;
    int32_t ability = 0;
    float seconds = 0.0f;
    if (!PopArguments(creature, ability, seconds))
        return ErrorPop;
    YDBase::YDString item;
    if (Passed(argumentCount, 3) && !Pop(item))
        return ErrorPop;
    if (CCCreatureStats* stats = ResolveCreatureStats(creature.id))
        CreatureStatsServices::Get().SetCooldown(*stats, ability, seconds, item);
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
    return Push(stats ? CreatureStatsServices::Get().GetRemainingCooldown(*stats, ability, item) : 0.0f);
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
        CreatureStatsServices::Get().AssignQuickSlot(*stats, slot, ability, item);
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
    const AbilitySet& set = stats->GetAbilitySet();
    const AbilitySet::SlotSet& bar = set.GetSlotSet(set.GetCurrentSlotSet());
    const auto entry = bar.find(slot);
    return Push(entry != bar.end() && entry->second ? static_cast<int32_t>(entry->second->abilityId) : 0);
}

int32_t CVirtualMachineCommands::ExecuteCommandSetAutoLevelUp(int32_t, int32_t)
{
    ObjectArg creature;
    int32_t value = 0;
    if (!PopArguments(creature, value))
        return ErrorPop;
    if (CCCreatureStats* stats = ResolveCreatureStats(creature.id))
        stats->GetAbilitySet().GetAutoLevelUp().SetValue(value);
    return 0;
}

int32_t CVirtualMachineCommands::ExecuteCommandGetAutoLevelUp(int32_t, int32_t)
{
    return PushForCreature<int32_t>(0, [](CCCreature& c) {
        CCCreatureStats* stats = c.GetStats();
        return stats ? stats->GetAbilitySet().GetAutoLevelUp().Value() : 0;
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
    const bool usable = stats && CreatureStatsServices::Get().CheckAbilityConditions(*stats, ability, mask) == 1;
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
    if (!stats)
        return PushIntArray({});
    std::vector<int32_t> abilities = CollectAbilities(*stats, type);
    if (usableOnly != 0)
    {
        CreatureStatsServices& services = CreatureStatsServices::Get();
        std::erase_if(abilities, [&](int32_t ability) { return !services.IsAbilityUsable(*stats, ability); });
    }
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
        CreatureStatsServices& services = CreatureStatsServices::Get();
        for (ObjectId area : found->GetOverlaps())
        {
            const int32_t ability = services.GetAreaOfEffectAbility(area);
            if (ability != 0)
                abilities.push_back(ability);
        }
    }
    return PushIntArray(abilities);
}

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
        CreatureStatsServices& services = CreatureStatsServices::Get();
        for (int32_t ability : CollectAbilities(*stats, 0))
        {
            if (services.CheckAbilityConditions(*stats, ability, mask) != 1)
                failing.push_back(ability);
        }
    }
    return PushIntArray(failing);
}
