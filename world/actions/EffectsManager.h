#pragma once
// EffectsManager: what effects do. The game world has one (the main AI master makes it through
// the maker the program registers; GetEffectsManager reaches it). It applies effects to holders,
// removes them through their remove handlers, starts and stops their visuals, and runs the
// eleven engine effect types through two tables of handlers indexed by type (apply and remove;
// 0 and 3 have none). Every other type (12 and above, and any type from a script, table or save
// outside 1 to 11) takes one data-driven path whose behaviour comes from the rules tables.
//
// Apply codes: 0 applied, 1 not applied, 3 refused or already applied. Remove codes: 1 removed,
// 3 kept.
//
// Applying and removing tell the owner's scripts at once (events 33 and 34), and a script may
// remove effects or destroy the owner there and then: each operation keeps a walk of the holder's
// list open (SEffectsHolder::Walk), so erasures wait, and stops as soon as the owner is gone.
// Callers that go on after an operation check their own walk.
//
// EffectFilter: scripts and game code name the effects they mean by filters, each a test of one
// effect field against a value; an effect passes when it passes every filter of the list.
//
// Update thread only.

#include "base/math/Vector3f.h"
#include "base/objects/ObjectId.h"
#include "script/ai/AIServices.h"

#include <cstdint>
#include <functional>
#include <vector>

class CCArea;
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

// The area-of-effect objects that type-5 effects make, registered by the code that owns such
// objects. Without a maker a type-5 effect is not applied.
struct AreaOfEffectServices
{
    struct Request
    {
        const CGameEffect* effect = nullptr;
        ObjectId owner = InvalidObjectId;
        bool ownerIsArea = false;
        CCArea* area = nullptr;
        Math::Vector3f position;
        Math::Vector3f orientation;
    };
    // Makes and places the area of effect; its object id, or InvalidObjectId when none was made.
    std::function<ObjectId(const Request& request)> create;
    // The creator of an area of effect (InvalidObjectId when unknown).
    std::function<ObjectId(ObjectId areaOfEffect)> creatorOf;
    // A re-applied effect's area of effect takes the owner as its target when it has none.
    std::function<void(ObjectId areaOfEffect, ObjectId owner)> retarget;
    // The effect ended: the area of effect forgets it and goes away.
    std::function<void(ObjectId areaOfEffect)> release;
};
void RegisterAreaOfEffectServices(const AreaOfEffectServices& services);
const AreaOfEffectServices& GetAreaOfEffectServices();

class EffectsManager final : public AI::IEffectsManager
{
public:
    static constexpr int32_t DurationInstant = 1;
    static constexpr int32_t DurationTimed = 2;
    static constexpr int32_t DurationPermanent = 3;
    static constexpr int32_t DurationEquipped = 4;
    static constexpr int32_t DurationInnate = 5;
    static constexpr int32_t DurationProtected = 6;
    static constexpr int32_t EngineTypeCount = 12;

    static constexpr int32_t Applied = 0;
    static constexpr int32_t NotApplied = 1;
    static constexpr int32_t Refused = 3;
    static constexpr int32_t Removed = 1;
    static constexpr int32_t Kept = 3;

    using Handler = int32_t (EffectsManager::*)(SEffectsHolder& holder, CGameEffect& effect);

    EffectsManager();
    ~EffectsManager() override;
    EffectsManager(const EffectsManager&) = delete;
    EffectsManager& operator=(const EffectsManager&) = delete;

    void InitTables() override;

    int32_t ApplyEffect(SEffectsHolder& holder, CGameEffect* effect);
    // Script event 33 (with the reserved-ability telemetry) while the holder signals events, then
    // the effect's visual. Scripts hear it at once and may take the owner away: false when they
    // did, and then neither the holder nor its effects may be touched.
    bool SignalEffectApplied(SEffectsHolder& holder, CGameEffect& effect);
    int32_t RemoveEffect(SEffectsHolder& holder, CGameEffect* effect);
    int32_t RunRemoveHandler(SEffectsHolder& holder, CGameEffect& effect);
    // Removes every effect that passes the filters; unless `noDefaults`, duration types 4, 5 and 6
    // are spared first. The number of effects removed.
    int32_t RemoveEffects(SEffectsHolder& holder, std::vector<EffectFilter> filters, bool noDefaults);
    int32_t RemoveClassifiedEffects(SEffectsHolder& holder);
    int32_t RemoveEffectById(SEffectsHolder& holder, int32_t effectId);
    // Stops the visuals of the effects that pass the filters, keeping the effects.
    void StopEffectVisuals(SEffectsHolder& holder, const std::vector<EffectFilter>& filters);
    // Lets a held visual of the effect begin its phases.
    void ReleaseVisualLoop(SEffectsHolder& holder, int32_t effectId);

    // --- visuals ---
    int32_t StartEffectVisual(SEffectsHolder& holder, CGameEffect* effect);
    void StartEffectVisualAt(SEffectsHolder& holder, CGameEffect& effect, const Math::Vector3f* position);
    int32_t StopEffectVisual(SEffectsHolder& holder, CGameEffect& effect);
    bool IsVisualPending(SEffectsHolder& holder, CGameEffect& effect);
    void SyncVisualDuration(SEffectsHolder& holder, CGameEffect& effect, bool early);
    void ChooseShownVisual(SEffectsHolder& holder, CGameEffect& effect, bool include);
    // The effect's visual from its secondary parameters, through the owner; its id.
    int32_t CreateEffectVisual(SEffectsHolder& holder, const CGameEffect& effect, const Math::Vector3f* position);

    const Handler* GetApplyTable() const { return m_apply.get(); }
    const Handler* GetRemoveTable() const { return m_remove.get(); }

private:
    // The handler for the type in the table, or null for a type outside the engine's.
    Handler HandlerFor(const std::unique_ptr<Handler[]>& table, int32_t type) const;
    // Refuses the effect and removes the creator's effects of the same ability and creator from
    // `creatorHolder`.
    void RefuseClassified(CGameEffect& effect, SEffectsHolder* creatorHolder);
    int32_t RemoveGeneric(SEffectsHolder& holder, CGameEffect& effect);
    // Script event 34; false when the scripts took the owner away.
    bool SignalEffectRemoved(SEffectsHolder& holder, CGameEffect& effect);
    void SendProductOfFactors(SEffectsHolder& holder, const CGameEffect* including, const CGameEffect* excluding,
                              bool opacity);
    bool HasOtherActive1045(SEffectsHolder& holder, const CGameEffect& effect);
    void SetType1016Total(SEffectsHolder& holder, const CGameEffect* including, const CGameEffect* excluding);

    int32_t ApplyNothing(SEffectsHolder& holder, CGameEffect& effect);
    int32_t RemoveNothing(SEffectsHolder& holder, CGameEffect& effect);
    int32_t ApplyInteraction(SEffectsHolder& holder, CGameEffect& effect);
    int32_t ApplyVisual(SEffectsHolder& holder, CGameEffect& effect);
    int32_t RemoveVisual(SEffectsHolder& holder, CGameEffect& effect);
    int32_t ApplyAreaOfEffect(SEffectsHolder& holder, CGameEffect& effect);
    int32_t RemoveAreaOfEffect(SEffectsHolder& holder, CGameEffect& effect);
    int32_t ApplyScreenShake(SEffectsHolder& holder, CGameEffect& effect);
    int32_t ApplyDeathPose(SEffectsHolder& holder, CGameEffect& effect);
    int32_t RemoveDeathPose(SEffectsHolder& holder, CGameEffect& effect);
    int32_t ApplyReaction(SEffectsHolder& holder, CGameEffect& effect);
    int32_t ApplySpeed(SEffectsHolder& holder, CGameEffect& effect);
    int32_t RemoveSpeed(SEffectsHolder& holder, CGameEffect& effect);
    int32_t ApplyOpacity(SEffectsHolder& holder, CGameEffect& effect);
    int32_t RemoveOpacity(SEffectsHolder& holder, CGameEffect& effect);

    std::unique_ptr<Handler[]> m_apply;
    std::unique_ptr<Handler[]> m_remove;
};

// The game world's effects manager; null when there is no game world.
EffectsManager* GetEffectsManager();
