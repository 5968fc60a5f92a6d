#include "world/actions/EffectsManager.h"

#include "world/actions/CGameEffect.h"
#include "world/actions/SEffectsHolder.h"

#include <algorithm>

bool EffectMatchesFilters(const CGameEffect& effect, const std::vector<EffectFilter>& filters)
{
    return std::all_of(filters.begin(), filters.end(), [&](const EffectFilter& filter) {
        return filter.predicate && filter.predicate(effect, filter.value) != filter.negate;
    });
}

int32_t EffectsManager::RemoveEffects(SEffectsHolder& holder, std::vector<EffectFilter> filters, bool includeProtected)
{
    EffectList* list = holder.GetEffectList();
    if (!list)
        return 0;
    if (!includeProtected)
    {
        for (int32_t spared : {DurationProtected, DurationInnate, DurationEquipped})
            filters.push_back({&EffectHasDurationType, spared, true});
    }
    return list->RemoveIf([&](const CGameEffect& effect) { return EffectMatchesFilters(effect, filters); });
}
