#pragma once
// SEffectsHolder: what the effects system sees of an object that effects can be applied to (every
// placed object and every area). The holder keeps the object's effect list and answers the
// questions and hooks that effects need; what effects do lives in the game world's effects
// manager (EffectsManager.h), which the holder hands its effects to.
//
// Update thread only.

#include "base/math/Vector3f.h"
#include "base/objects/ObjectId.h"
#include "world/actions/EffectFlagsEpoch.h"

#include <cstdint>
#include <memory>
#include <vector>

class CCArea;
class CGameEffect;
class CResGFF;
class CScriptEvent;
class GFF4Document;
class GFF4Struct;
class GFF4StructDefinition;
class IAnimatedModel;
struct CResStruct;
struct EffectFilter;
struct VisualEffectRequest;
struct WorldTimeDelta;

// The effects applied to one object, in the order they were applied, and the top effect: the one
// of the highest priority above 0 (the latest of equals) that shows its reaction. The list owns
// its effects.
//
// While a walk over the list runs (the holder's per-frame update), what would delete effects
// marks them removed instead and the walk's end deletes them, so that nothing the walk or the
// scripts it signals still point at goes away under them.
class EffectList
{
public:
    EffectList();
    ~EffectList();
    EffectList(const EffectList&) = delete;
    EffectList& operator=(const EffectList&) = delete;

    int32_t Count() const { return static_cast<int32_t>(m_effects.size()); }
    CGameEffect* At(int32_t i) const;
    CGameEffect* GetTopEffect() const { return m_top; }
    // Appends the effect; one of positive priority that is not removed becomes the top when its
    // priority is at least the top's.
    void Add(std::unique_ptr<CGameEffect> effect);
    // Deletes the effect (the top is worked out again when it was the top).
    void Erase(CGameEffect* effect);
    // Deletes every effect with that effect id.
    void RemoveById(int32_t effectId);
    void Clear();

    // The Flags of every effect not removed, combined; worked out again only after a change that
    // may alter it (EffectFlagsEpoch), since the frame asks for it several times.
    uint32_t GetFlagsSum() const
    {
        const uint64_t epoch = EffectFlagsEpoch::Current();
        return m_flagsSumEpoch == epoch ? m_flagsSum : SumFlags(epoch);
    }

    // The walk guard: erasures wait until the outermost walk ends.
    void BeginWalk() { ++m_walks; }
    void EndWalk()
    {
        if (--m_walks == 0 && !m_pendingErase.empty())
            ErasePending();
    }
    bool IsWalking() const { return m_walks > 0; }

private:
    uint32_t SumFlags(uint64_t epoch) const;
    void RecomputeTop();
    // Deletes the effects that erasures marked during the walks.
    void ErasePending();
    // Deletes the effect at once, or marks it for the end of the walk.
    void EraseAt(size_t index);

    std::vector<std::unique_ptr<CGameEffect>> m_effects;
    CGameEffect* m_top = nullptr;
    int32_t m_walks = 0;
    std::vector<const CGameEffect*> m_pendingErase;
    mutable uint32_t m_flagsSum = 0;
    // The count the sum was taken at; 0 is none.
    mutable uint64_t m_flagsSumEpoch = 0;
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
    // Restriction bits of effects and owners: no walking, no turning, no acting.
    static constexpr uint32_t NoWalking = 1;
    static constexpr uint32_t NoTurning = 2;
    static constexpr uint32_t NoActing = 4;

    SEffectsHolder() = default;
    ~SEffectsHolder() override;
    SEffectsHolder(const SEffectsHolder&) = delete;
    SEffectsHolder& operator=(const SEffectsHolder&) = delete;

    // --- what the owner answers ---
    virtual EffectList* GetEffectList() = 0;
    virtual ObjectId GetEffectsObjectId() = 0;
    // The identity of the object's class, shared by every object of it.
    virtual const void* GetEffectsTypeId() = 0;
    // Restriction bits of the owner itself.
    virtual uint32_t GetOwnFlags() { return 0; }
    // The owner handles the script event at once.
    virtual void SignalEventForEffects(CScriptEvent& event);
    virtual WorldTimeDelta* GetTimeDelta() = 0;
    virtual void PlayAnimationForEffect(int32_t animation);
    // An effect with an animation asks the owner to play it.
    virtual void OnEffectAnimation(CGameEffect& effect);
    // Asks the visual-effect manager for a visual of the owner; the new visual's id, or
    // `existingId` when the owner cannot show one now.
    virtual int32_t CreateVisual(const VisualEffectRequest& request, int32_t existingId);
    virtual void DestroyVisualEffect(int32_t visualId, int32_t immediate);
    // Shakes the camera for the effect's Duration with its F0 to F3.
    virtual void ShakeScreen(const CGameEffect& effect);
    // `hidden` hides the object's model, clear shows it.
    virtual void SetVisible(bool hidden);
    // The combined factor of the speed effects (types 9 and 11), and of the opacity effects (10).
    virtual void SetSpeedFactor(float /*factor*/) {}
    virtual void SetOpacity(float opacity);
    virtual IAnimatedModel* GetModelForEffects();
    // The model's animation-set kind, -1 without model.
    virtual int32_t GetModelStateIndex();
    virtual bool CanPlayEffectAnimation();
    // The owner's commands are enabled and it is not waiting to deactivate.
    virtual bool IsEffectsActive();
    // Owner hooks of classified and data-driven effects.
    virtual void OnEffectApplied(CGameEffect& /*effect*/) {}
    virtual void OnEffectRemoved(CGameEffect& /*effect*/) {}
    virtual void OnType1045Started() {}
    virtual void OnType1045Ended() {}
    virtual void SetType1016Total(float /*total*/) {}
    // The scale of the effects drawn on the holder; null when the holder has none of its own.
    virtual const float* GetAppearanceEffectScale() { return nullptr; }
    // The holder's effect list changed: a holder that shows its effects rebuilds what it shows.
    virtual void MarkEffectsChanged() {}
    // Whether the holder's movement plays its movement animation.
    virtual void SetMovementAnimationFlag(bool /*flag*/) {}
    // The upkeep that the holder's sustained abilities cost.
    virtual void SetAbilityUpkeepCost(float /*cost*/) {}
    // The area the owner stands in (or is), with the owner's position and facing; null when none.
    virtual CCArea* GetEffectsArea(Math::Vector3f& position, Math::Vector3f& orientation);
    // Whether the owner is an area (its type-5 effects stand at V0 facing V1).
    virtual bool IsAreaHolder() const { return false; }

    // The reaction effect the holder shows now, by effect id; 0 while it shows none.
    int32_t GetShownEffectId() const { return m_shownEffectId; }
    void SetShownEffectId(int32_t effectId) { m_shownEffectId = effectId; }
    // Set while effects are taken off all at once: their visuals go at once instead of fading, and
    // removed effects leave the list at once.
    bool IsRemovingVisualEffects() const { return m_removingAll; }
    void SetRemovingVisualEffects(bool removing) { m_removingAll = removing; }
    // Clear while effects are suspended or resumed quietly: no script events, no owner hook.
    bool IsSignallingEvents() const { return m_signalEvents; }
    void SetSignallingEvents(bool signal) { m_signalEvents = signal; }

    // A walk over the holder's list that may signal scripts: erasures wait for its end, and it
    // finds out when a script destroyed the owner (then nothing of the holder may be touched).
    // Walks nest on the stack: the holder keeps the innermost, each walk the one around it, and
    // a holder that goes away marks them all. Every frame of every holder opens one, so it costs
    // a few pointer moves and nothing shared.
    class Walk
    {
    public:
        explicit Walk(SEffectsHolder& holder) : Walk(holder, holder.FindEffectList()) {}
        // Over the list the caller already has of the holder.
        Walk(SEffectsHolder& holder, EffectList* list)
            : m_holder(holder), m_list(list), m_outer(holder.m_innermostWalk)
        {
            holder.m_innermostWalk = this;
            if (m_list)
                m_list->BeginWalk();
        }
        ~Walk()
        {
            if (m_ownerGone)
                return;
            m_holder.m_innermostWalk = m_outer;
            if (m_list)
                m_list->EndWalk();
        }
        Walk(const Walk&) = delete;
        Walk& operator=(const Walk&) = delete;
        bool IsOwnerGone() const { return m_ownerGone; }

    private:
        friend class SEffectsHolder;
        SEffectsHolder& m_holder;
        EffectList* m_list;
        Walk* m_outer;
        bool m_ownerGone = false;
    };

    // --- operations ---
    // Hands the effect to the effects manager for this holder; the holder owns it from then on.
    // False when it was refused (or dropped: no list, the owner went away while it applied).
    bool ApplyEffect(std::unique_ptr<CGameEffect> effect);
    // The timed pass over the effects, once per step of the owner after its world time delta
    // moved on and before its commands run.
    void UpdateEffects();
    // Runs every effect's remove handler, keeping the effects. With `onlyIds` (sorted effect ids)
    // only those effects: a holder that keeps some of its effects suspended must not take off
    // again what is already off.
    void SuspendEffects(const std::vector<int32_t>* onlyIds = nullptr);
    // Applies every effect again; `signal` clear keeps the script events quiet. With `onlyIds`
    // (sorted effect ids) only those effects, so that one applied meanwhile is not applied twice.
    void ResumeEffects(bool signal, const std::vector<int32_t>* onlyIds = nullptr);
    // Removes every effect, quietly, and deletes them all (the owner is going away).
    void RemoveEffectsOnDestroy();
    // Removes the classified effects (the default filters spare duration types 4, 5 and 6).
    void RemoveClassifiedEffects();
    // A death pose (type 7, duration type 6) made by the owner; and the removal of every one.
    void ApplyDeathEffect();
    void RemoveDeathEffects();

    // --- queries ---
    // The owner's bits combined with the Flags of every effect that is not removed.
    uint32_t CollectEffectFlags()
    {
        uint32_t flags = GetOwnFlags();
        if (const EffectList* list = FindEffectList())
            flags |= list->GetFlagsSum();
        return flags;
    }
    // Appends the effects that are not removed and match every given key (type 0, creator -1,
    // ability 0, id -1 and duration type 0 match anything).
    void GetEffectsByParameters(std::vector<CGameEffect*>& out, int32_t type, ObjectId creator, int32_t ability,
                                int32_t effectId, int32_t durationType);
    // Appends the effects that pass the filters; without `keepDefaults` death poses, duration type
    // 5 and removed effects are left out first.
    void GetEffectsByFilters(std::vector<CGameEffect*>& out, std::vector<EffectFilter> filters, bool keepDefaults);
    // Effects of an ability that last (not instant) and are not visuals, death poses or opacity.
    void GetSustainedAbilityEffects(std::vector<CGameEffect*>& out);
    bool HasEffectOfType(int32_t type);
    // The top effect is a death pose that is not removed; `requireVariant` also asks for its B3.
    bool IsInDeathPose(bool requireVariant);
    // The holder's death pose that is not removed, wherever it stands in the list; null when none.
    CGameEffect* GetDeathPose();
    bool IsCreatorOf(const CGameEffect& effect);
    // The other party of an effect: its O1 when the owner made it, else its creator.
    ObjectId GetEffectCounterpart(const CGameEffect& effect);
    int32_t GetTopEffectAnimation();
    int32_t GetTopEffectPriority();

    // --- save ---
    // The effect list field of a save struct: a list of "GME1".
    static void DeclareEffectListField(GFF4StructDefinition& owner, GFF4Document& document);
    // Every effect that is not removed, in list order.
    void SaveEffectsToGff(GFF4Struct& data);
    // Appends the saved effects without applying them (ResumeEffects does).
    void LoadEffectsFromGff(const GFF4Struct& data);
    // The labelled form: the list "EffectList".
    bool SaveEffectsToGffV32(CResGFF& gff, CResStruct target);
    void LoadEffectsFromGffV32(const CResGFF& gff, CResStruct source);

protected:
    // An owner whose effect list is its own from its construction until it lets go of it names the
    // list here (and null when it lets go), so that the per-frame paths reach it without a virtual
    // call; meanwhile its GetEffectList must answer the same list (the owners make it final).
    void SetOwnEffectList(EffectList* list) { m_ownList = list; }

private:
    static bool IsActiveDeathPose(const CGameEffect& effect);
    EffectList* FindEffectList() { return m_ownList ? m_ownList : GetEffectList(); }

    int32_t m_shownEffectId = 0;
    bool m_signalEvents = true;
    bool m_removingAll = false;
    // The innermost walk open over the list; the holder going away marks it and those around it,
    // for a walk that signalled scripts to find out.
    Walk* m_innermostWalk = nullptr;
    EffectList* m_ownList = nullptr;
};
