#pragma once
// EffectFilter and the removal of effects by filter list. Scripts and game code remove effects by
// describing them: each filter is a test of one header field against a value, and an effect goes
// when it passes every filter of the list. Equipped, innate and protected effects belong to items,
// abilities and the engine, so a removal spares them unless the caller asks for them explicitly.
//
// Update thread only.

#include "script/ai/AIServices.h"

#include <cstdint>
#include <vector>

class CGameEffect;
class SEffectsHolder;

struct EffectFilter
{
    using Predicate = bool (*)(const CGameEffect& effect, int32_t value);

    Predicate predicate = nullptr;
    int32_t value = 0;
    // Set: the effect matches when the predicate does not hold.
    bool negate = false;
};

// True when the effect passes every filter of the list (an empty list passes every effect).
bool EffectMatchesFilters(const CGameEffect& effect, const std::vector<EffectFilter>& filters);

// The main AI master makes the game world's one effects manager and fills its tables at once.
// The dispatch tables of the effect types come with the effect implementations; until then the
// manager's work is the removal by filters, which needs no instance.
class EffectsManager final : public AI::IEffectsManager
{
public:
    void InitTables() override {}

    static constexpr int32_t DurationEquipped = 4;
    static constexpr int32_t DurationInnate = 5;
    static constexpr int32_t DurationProtected = 6;

    // Removes from the holder every effect that matches the list; the number removed. Without
    // `includeProtected` the effects of duration types 4, 5 and 6 stay.
    static int32_t RemoveEffects(SEffectsHolder& holder, std::vector<EffectFilter> filters, bool includeProtected);
};
