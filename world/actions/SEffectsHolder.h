#pragma once
// SEffectsHolder: what the effects system sees of an object that effects can be applied to. The
// holder keeps the object's effect list; the object fills the operations through which effects
// reach its model, its events and its state.
//
// The effect list and its save form are still the holder's own least form: effects are kept and
// found, the save writes an empty list and a load restores none; the effects manager that applies,
// expires and saves effects fills them in.

#include "base/objects/ObjectId.h"

#include <cstdint>
#include <memory>
#include <vector>

class CGameEffect;
class CScriptEvent;
class GFF4Document;
class GFF4Struct;
class GFF4StructDefinition;
class IAnimatedModel;
struct WorldTimeDelta;

// The effects applied to one object, in the order they were applied. The list owns them.
class EffectList
{
public:
    EffectList();
    ~EffectList();
    EffectList(const EffectList&) = delete;
    EffectList& operator=(const EffectList&) = delete;

    int32_t Count() const { return static_cast<int32_t>(m_effects.size()); }
    CGameEffect* At(int32_t i) const;
    void Add(std::unique_ptr<CGameEffect> effect);
    // Deletes every effect with that effect id.
    void RemoveById(int32_t effectId);
    // Deletes every effect the test selects; the number deleted.
    template <class Test>
    int32_t RemoveIf(Test test)
    {
        return static_cast<int32_t>(
            std::erase_if(m_effects, [&](const std::unique_ptr<CGameEffect>& effect) { return test(*effect); }));
    }
    void Clear();

private:
    std::vector<std::unique_ptr<CGameEffect>> m_effects;
};

class EffectsHolder
{
public:
    virtual ~EffectsHolder() = default;
};

class SEffectsHolder : public EffectsHolder
{
public:
    // The effect list of a save struct.
    static constexpr uint32_t EffectListField = 16623;

    SEffectsHolder() = default;
    ~SEffectsHolder() override = default;

    virtual EffectList* GetEffectList() = 0;
    virtual void OnEffectApplied(CGameEffect& effect);
    virtual ObjectId GetEffectsObjectId() = 0;
    // The identity of the object's class, shared by every object of it.
    virtual const void* GetEffectsTypeId() = 0;
    virtual void SignalEventForEffects(CScriptEvent& event);
    virtual WorldTimeDelta* GetTimeDelta() = 0;
    virtual void PlayAnimationForEffect(int32_t animation);
    virtual void DestroyVisualEffect(int32_t effectId, int32_t value);
    // `hidden` hides the object's model, clear shows it.
    virtual void SetVisible(bool hidden);
    virtual void SetFadeMultiplier(float multiplier);
    virtual IAnimatedModel* GetModelForEffects();
    virtual int32_t GetModelStateIndex();
    virtual bool CanReceiveEffects();
    virtual bool IsActiveForEffects();
    // The scale of the effects drawn on the holder; null when the holder has none of its own.
    virtual const float* GetAppearanceEffectScale() { return nullptr; }
    // The holder's effect list changed: a holder that shows its effects rebuilds what it shows.
    virtual void MarkEffectsChanged() {}
    // Whether the holder's movement plays its movement animation.
    virtual void SetMovementAnimationFlag(bool /*flag*/) {}
    // The upkeep that the holder's sustained abilities cost.
    virtual void SetAbilityUpkeepCost(float /*cost*/) {}

    // The reaction effect the holder shows now, by effect id; 0 while it shows none.
    int32_t GetShownEffectId() const { return m_shownEffectId; }
    void SetShownEffectId(int32_t effectId) { m_shownEffectId = effectId; }
    // Set while visual effects are taken off in a batch: the holder leaves its refresh until the
    // batch is done.
    bool IsRemovingVisualEffects() const { return m_removingVisualEffects; }
    void SetRemovingVisualEffects(bool removing) { m_removingVisualEffects = removing; }

    // The timed pass over the holder's effects, once per step of its owner after the owner's world
    // time delta moved on. Expiry and the effects' own ticks come with the effects manager; until
    // then effects stay until removed.
    void UpdateEffects();

    // Hands the effect to the holder, which owns it from then on.
    void ApplyEffect(std::unique_ptr<CGameEffect> effect);
    // The flags of every valid effect, combined.
    uint32_t CollectEffectFlags();
    // Appends the effects that are valid and match every given value (0 or -1 match any).
    void FindEffects(std::vector<CGameEffect*>& out, int32_t type, ObjectId creator, int32_t ability,
                     int32_t effectId, int32_t durationType);

    // The effect list field of a save struct: a list of effect structs.
    static void DeclareEffectListField(GFF4StructDefinition& owner, GFF4Document& document);
    void SaveEffectsToGff(GFF4Struct& data);
    void LoadEffectsFromGff(const GFF4Struct& data);

private:
    int32_t m_shownEffectId = 0;
    bool m_removingVisualEffects = false;
};
