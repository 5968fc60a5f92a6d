/*
 * Keeps the effects put on one object in an owning, ordered list, hands them to the effects
 * manager to be applied or removed, and saves and loads them. ApplyEffect asks the manager first
 * and stores the effect afterwards, marked invalid when refused; UpdateEffects then starts, ages
 * and erases what is stored. Loops that may run scripts open a Walk, so erasures only mark effects
 * until the outermost walk closes, and they check after applying or removing whether the owner is
 * gone. Loading only stores effects, so ResumeEffects has to follow to bring them into force.
 */
#include "world/actions/SEffectsHolder.h"

#include "base/binary/LittleEndian.h"
#include "base/time/WorldTimeDelta.h"
#include "resources/gff32/CResGFF.h"
#include "resources/gff4/GFF4Document.h"
#include "resources/gff4/GFF4Struct.h"
#include "resources/gff4/GFF4StructDefinition.h"
#include "script/data/CScriptEvent.h"
#include "world/actions/CGameEffect.h"
#include "world/actions/EffectsManager.h"
#include "world/actions/VisualEffectManager.h"
#include "world/objects/WorldObjectServices.h"

#include <algorithm>

namespace
{
constexpr int32_t HolderDeathPoseType = 7;
constexpr int32_t HolderShimmerType = 2;
// This index and the next one address an effect's secondary integers, not the primary values that
// SetInt and GetFloat reach.
constexpr int32_t HolderHeldVisualIndex = 5;
constexpr int32_t HolderVisualRowIndex = 2;
// While the game mode is this one or the dialog one, UpdateEffects keeps the shimmer visual
// stopped.
constexpr int32_t HolderCutsceneMode = 5;
constexpr int32_t HolderDialogMode = 4;
constexpr uint32_t HolderLabelledEffectStruct = YDBase::FourCC("GME1");

// Each caller passes its own wildcard as `any`. Effect ids use -1, so id 0 can be asked for by
// itself; types use 0, so a search for type 0 alone is not possible this way.
bool HolderKeyMatches(int32_t wanted, int32_t any, int32_t value)
{
    return wanted == any || wanted == value;
}
}

// --- the effect list ----------------------------------------------------------------------------

EffectList::EffectList() = default;
// Defined here because the header only forward-declares CGameEffect, and deleting the owned
// effects needs the complete type.
EffectList::~EffectList() = default;

// An index outside the list gives null rather than undefined access; the cast to size_t comes
// after the check for negative values.
CGameEffect* EffectList::At(int32_t i) const
{
    return i >= 0 && i < Count() ? m_effects[static_cast<size_t>(i)].get() : nullptr;
}

// The effects live on the heap, so growing the vector moves only the owning pointers: effect
// pointers and indices held by a running walk stay good.
void EffectList::Add(std::unique_ptr<CGameEffect> effect)
{
    if (!effect)
        return;
    CGameEffect* added = effect.get();
    m_effects.push_back(std::move(effect));
    EffectFlagsEpoch::NoteChange();
    const int32_t priority = added->GetPriority();
    // Equal priority replaces the top, so the latest wins: after priorities 3, 5, 5 the third
    // effect is the top, and a following 4 changes nothing. Priority 0 or below never gets there.
    if (priority > 0 && !added->IsMarkedInvalid() && (!m_top || priority >= m_top->GetPriority()))
        m_top = added;
}

// Scans in list order with the same `>=` as Add, so the latest of equals wins here too. Without an
// effect of positive priority the top ends up null.
void EffectList::RecomputeTop()
{
    m_top = nullptr;
    for (const std::unique_ptr<CGameEffect>& effect : m_effects)
    {
        const int32_t priority = effect->GetPriority();
        if (priority > 0 && (!m_top || priority >= m_top->GetPriority()))
            m_top = effect.get();
    }
}

void EffectList::EraseAt(size_t index)
{
    CGameEffect* effect = m_effects[index].get();
    // Inside a walk the vector keeps its size and order, so the walk's indices and pointers hold.
    // The effect is only marked and queued for ErasePending, which EndWalk runs when the walk
    // count is back at 0.
    if (m_walks > 0)
    {
        effect->SetMarkedInvalid(true);
        // The same effect can be erased several times during one walk, for instance by a script
        // and then by the update; it is queued once.
        if (std::find(m_pendingErase.begin(), m_pendingErase.end(), effect) == m_pendingErase.end())
            m_pendingErase.push_back(effect);
        return;
    }
    // Compared before the erase, which deletes the effect; the new top is looked for afterwards so
    // that the deleted effect cannot be chosen again.
    const bool wasTop = effect == m_top;
    m_effects.erase(m_effects.begin() + static_cast<std::ptrdiff_t>(index));
    EffectFlagsEpoch::NoteChange();
    if (wasTop)
        RecomputeTop();
}

// Compares addresses only, so a pointer that is not in the list, null included, does nothing.
void EffectList::Erase(CGameEffect* effect)
{
    for (size_t i = 0; i < m_effects.size(); ++i)
    {
        if (m_effects[i].get() == effect)
        {
            EraseAt(i);
            return;
        }
    }
}

void EffectList::RemoveById(int32_t effectId)
{
    // Runs from the back because an erase shifts later elements down. With ids 5, 7, 5 it erases
    // index 2, passes 1 and erases 0, skipping none; going forward, the neighbour after an erased
    // effect would be missed.
    for (size_t i = m_effects.size(); i-- > 0;)
    {
        if (m_effects[i]->GetId() == effectId)
            EraseAt(i);
    }
}

void EffectList::Clear()
{
    // During a walk the list stays full, with each effect marked and queued, until the outermost
    // walk ends. Callers must not expect Count to be 0 right after this call.
    if (m_walks > 0)
    {
        for (size_t i = m_effects.size(); i-- > 0;)
            EraseAt(i);
        return;
    }
    m_effects.clear();
    EffectFlagsEpoch::NoteChange();
    m_top = nullptr;
}

void EffectList::ErasePending()
{
    std::vector<const CGameEffect*> pending;
    // The queue is emptied before any effect is deleted, so no pointer to a deleted effect stays
    // behind in the member.
    pending.swap(m_pendingErase);
    // Has to be settled while the top still exists; afterwards m_top might point at a deleted
    // effect. A null top is never in the queue.
    const bool topGoes = std::find(pending.begin(), pending.end(), m_top) != pending.end();
    std::erase_if(m_effects, [&](const std::unique_ptr<CGameEffect>& effect) {
        return std::find(pending.begin(), pending.end(), effect.get()) != pending.end();
    });
    EffectFlagsEpoch::NoteChange();
    if (topGoes)
        RecomputeTop();
}

// Flags are combined bit by bit, not added: 1 and 4 give 5, while 1 and 1 stay 1. The result is
// stored with the epoch the caller read, and GetFlagsSum reuses it until the epoch moves on.
uint32_t EffectList::SumFlags(uint64_t epoch) const
{
    uint32_t flags = 0;
    for (const std::unique_ptr<CGameEffect>& effect : m_effects)
        if (!effect->IsMarkedInvalid())
            flags |= static_cast<uint32_t>(effect->GetFlags());
    m_flagsSum = flags;
    m_flagsSumEpoch = epoch;
    return flags;
}

// --- the holder ---------------------------------------------------------------------------------

SEffectsHolder::~SEffectsHolder()
{
    // Follows the chain from the innermost walk outwards. Each marked walk then returns from its
    // destructor without touching the holder or its list, which no longer exist by the time the
    // stack unwinds to it.
    for (Walk* walk = m_innermostWalk; walk; walk = walk->m_outer)
        walk->m_ownerGone = true;
}

// The empty bodies here and below are defaults: an owner that does not override such a hook
// ignores the request.
void SEffectsHolder::SignalEventForEffects(CScriptEvent&) {}
void SEffectsHolder::PlayAnimationForEffect(int32_t) {}
void SEffectsHolder::OnEffectAnimation(CGameEffect&) {}
void SEffectsHolder::SetVisible(bool) {}
void SEffectsHolder::SetOpacity(float) {}

// The default asks for a new visual each time and does not look at the second argument; an owner
// that may be unable to show one overrides this.
int32_t SEffectsHolder::CreateVisual(const VisualEffectRequest& request, int32_t)
{
    return VisualEffectManager::GetInstance().CreateEffectFor(request, GetEffectsObjectId());
}

void SEffectsHolder::DestroyVisualEffect(int32_t visualId, int32_t immediate)
{
    VisualEffectManager::GetInstance().DestroyEffect(visualId, immediate);
}

void SEffectsHolder::ShakeScreen(const CGameEffect& effect)
{
    VisualEffectManager::GetInstance().ShakeCamera(effect.GetDuration(), effect.GetFloat(0), effect.GetFloat(1),
                                                   effect.GetFloat(2), effect.GetFloat(3));
}

IAnimatedModel* SEffectsHolder::GetModelForEffects()
{
    return nullptr;
}

int32_t SEffectsHolder::GetModelStateIndex()
{
    return -1;
}

bool SEffectsHolder::CanPlayEffectAnimation()
{
    return true;
}

bool SEffectsHolder::IsEffectsActive()
{
    return true;
}

// The default leaves both output vectors untouched, so callers may read them only when an area
// comes back.
CCArea* SEffectsHolder::GetEffectsArea(Math::Vector3f&, Math::Vector3f&)
{
    return nullptr;
}

bool SEffectsHolder::ApplyEffect(std::unique_ptr<CGameEffect> effect)
{
    if (!effect)
        return false;
    EffectList* list = GetEffectList();
    // The holder owns the effect from here on: without a list it is dropped (and deleted).
    if (!list)
        return false;
    // One active death pose is enough. A second one is not shown to the manager but still goes
    // into the list, already marked, and the next UpdateEffects erases it.
    const bool secondDeathPose = effect->GetDurationType() == EffectsManager::DurationProtected && GetDeathPose();
    if (secondDeathPose)
        effect->SetMarkedInvalid(true);
    else if (!effect->IsMarkedInvalid())
    {
        // The manager may signal scripts at once; they must not take the list from under it.
        Walk walk(*this);
        const int32_t result = GetEffectsManager()->ApplyEffect(*this, effect.get());
        // The effect is not in the list yet, so the local pointer still owns it and deletes it on
        // this return. `list` belonged to the owner and must not be touched any more.
        if (walk.IsOwnerGone())
            return false;
        if (result == EffectsManager::NotApplied)
            effect->SetMarkedInvalid(true);
    }
    // Read before the move below, which leaves `effect` empty. It is also false for an effect that
    // came in already marked, or that was marked while the manager applied it.
    const bool applied = !effect->IsMarkedInvalid();
    list->Add(std::move(effect));
    MarkEffectsChanged();
    return applied;
}

// Goes by the duration type, not by effect type 7, so a protected effect of another type counts as
// well.
bool SEffectsHolder::IsActiveDeathPose(const CGameEffect& effect)
{
    return !effect.IsMarkedInvalid() && effect.GetDurationType() == EffectsManager::DurationProtected;
}

void SEffectsHolder::UpdateEffects()
{
    EffectList* list = FindEffectList();
    if (!list || list->Count() == 0)
        return;
    // Most frames of most effects need nothing of the manager: it is looked up when one does.
    EffectsManager* managerFound = nullptr;
    const auto manager = [&managerFound]() -> EffectsManager& {
        if (!managerFound)
            managerFound = GetEffectsManager();
        return *managerFound;
    };
    const WorldTimeDelta* delta = GetTimeDelta();
    // Without a time delta nothing ages. The cap keeps the conversion from turning negative:
    // 3,000,000,000 becomes 2,147,483,647.
    const auto elapsed = static_cast<int32_t>(std::min<uint32_t>(delta ? delta->elapsed : 0, INT32_MAX));
    bool erased = false;
    {
        Walk walk(*this, list);
        // Effects applied during the walk wait for the next update; erasures wait for its end.
        const int32_t count = list->Count();
        for (int32_t i = 0; i < count; ++i)
        {
            // Not null here: `count` was taken at the start, additions go to the end, and the walk
            // holds back erasures, so the list cannot become shorter than `count`.
            CGameEffect* effect = list->At(i);
            if (effect->IsMarkedInvalid())
            {
                list->Erase(effect);
                erased = true;
                continue;
            }
            // An effect without a visual row starts at once. With one it waits, update after
            // update, until its visual is no longer pending, and then has its duration
            // synchronised before it counts as started.
            if (!effect->IsStarted())
            {
                const CDataArrays& secondary = effect->GetSecondaryParameters();
                if (secondary.GetInt(HolderVisualRowIndex) == 0)
                    effect->SetStarted(true);
                else if (!manager().IsVisualPending(*this, *effect))
                {
                    manager().SyncVisualDuration(*this, *effect,
                                                 effect->GetType() != 4 || secondary.GetInt(HolderHeldVisualIndex) == 1);
                    effect->SetStarted(true);
                }
            }
            // Only started effects age, so waiting for a visual costs no duration. An effect that
            // started just above already ages by this step's time.
            if (effect->GetDurationType() == EffectsManager::DurationTimed && effect->IsStarted())
            {
                effect->AdvanceTime(elapsed);
                if (effect->HasRunOut())
                {
                    manager().RemoveEffect(*this, effect);
                    // The removal told the scripts at once: they may have destroyed the owner.
                    if (walk.IsOwnerGone())
                        return;
                }
            }
            // Decided anew on each update, so the shimmer follows the option and the game mode
            // without being told of a change.
            if (effect->GetType() == HolderShimmerType && !effect->IsMarkedInvalid())
            {
                WorldObjectServices& services = WorldObjectServices::Get();
                const int32_t mode = services.GetGameMode();
                if (services.IsLootShimmerOn() && mode != HolderCutsceneMode && mode != HolderDialogMode)
                    manager().StartEffectVisual(*this, effect);
                else
                    manager().StopEffectVisual(*this, *effect);
            }
            // An instant effect goes in the same update in which it starts; one whose visual is
            // still pending stays until then. Effects marked during this pass are caught here too,
            // without waiting for the next update.
            if (effect->IsMarkedInvalid() ||
                (effect->GetDurationType() == EffectsManager::DurationInstant && effect->IsStarted()))
            {
                list->Erase(effect);
                erased = true;
            }
        }
    }
    // Comes after the walk's scope, so unless an outer walk is still open the effects are already
    // deleted when the owner rebuilds what it shows.
    if (erased)
        MarkEffectsChanged();
}

namespace
{
bool IsPicked(const CGameEffect& effect, const std::vector<int32_t>* onlyIds)
{
    // The binary search needs ascending ids: in 3, 8, 12 it finds 8, but in an unsorted list it
    // may miss an id that is there. A null list picks every effect, an empty one none.
    return !onlyIds || std::binary_search(onlyIds->begin(), onlyIds->end(), effect.GetId());
}
}

void SEffectsHolder::SuspendEffects(const std::vector<int32_t>* onlyIds)
{
    EffectList* list = GetEffectList();
    if (!list)
        return;
    EffectsManager& manager = *GetEffectsManager();
    // Both flags are put back at the end, so suspending inside another removal does not end that
    // one's settings. The early return leaves them alone because they went away with the owner.
    const bool removing = m_removingAll;
    const bool signal = m_signalEvents;
    m_removingAll = true;
    m_signalEvents = false;
    {
        Walk walk(*this);
        const int32_t count = list->Count();
        for (int32_t i = 0; i < count; ++i)
        {
            if (!IsPicked(*list->At(i), onlyIds))
                continue;
            // Only the handler runs and nothing is erased here, so that ResumeEffects can later
            // apply the same effects again.
            if (manager.RunRemoveHandler(*this, *list->At(i)) == EffectsManager::Removed)
                MarkEffectsChanged();
            if (walk.IsOwnerGone())
                return;
        }
    }
    m_removingAll = removing;
    m_signalEvents = signal;
}

void SEffectsHolder::ResumeEffects(bool signal, const std::vector<int32_t>* onlyIds)
{
    EffectList* list = GetEffectList();
    if (!list)
        return;
    EffectsManager& manager = *GetEffectsManager();
    m_signalEvents = signal;
    {
        Walk walk(*this);
        const int32_t count = list->Count();
        for (int32_t i = 0; i < count; ++i)
        {
            CGameEffect* effect = list->At(i);
            if (!IsPicked(*effect, onlyIds))
                continue;
            const int32_t result = manager.ApplyEffect(*this, effect);
            if (walk.IsOwnerGone())
                return;
            // An effect the manager no longer accepts leaves the list. The open walk turns this
            // into a mark, so the loop goes on with unchanged indices.
            if (result == EffectsManager::NotApplied)
                list->Erase(effect);
        }
    }
    // Told after the walk has closed, so that refused effects are normally gone from the list by
    // now.
    MarkEffectsChanged();
    // From here on signalling is on, whatever it was before the call.
    m_signalEvents = true;
}

void SEffectsHolder::RemoveEffectsOnDestroy()
{
    EffectList* list = GetEffectList();
    if (!list)
        return;
    EffectsManager& manager = *GetEffectsManager();
    // Not switched on again, since the owner is going away.
    m_signalEvents = false;
    {
        Walk walk(*this);
        const int32_t count = list->Count();
        for (int32_t i = 0; i < count; ++i)
        {
            manager.RemoveEffect(*this, list->At(i));
            if (walk.IsOwnerGone())
                return;
        }
        // Inside a walk further up (a script of the update destroying its owner) the deletion
        // waits for that walk's end.
        list->Clear();
    }
}

void SEffectsHolder::RemoveClassifiedEffects()
{
    GetEffectsManager()->RemoveClassifiedEffects(*this);
}

// Calling this again while a pose is active changes nothing visible: ApplyEffect marks the new
// pose invalid and the first one stays.
void SEffectsHolder::ApplyDeathEffect()
{
    auto pose = std::make_unique<CGameEffect>(HolderDeathPoseType);
    pose->SetDurationType(EffectsManager::DurationProtected);
    pose->SetCreatorId(GetEffectsObjectId());
    pose->SetInt(0, 1);
    ApplyEffect(std::move(pose));
}

void SEffectsHolder::RemoveDeathEffects()
{
    // Selects by duration type, the same test that IsActiveDeathPose uses.
    GetEffectsManager()->RemoveEffects(*this, {{&EffectHasDurationType, EffectsManager::DurationProtected}}, true);
}

// --- queries ------------------------------------------------------------------------------------

void SEffectsHolder::GetEffectsByParameters(std::vector<CGameEffect*>& out, int32_t type, ObjectId creator,
                                            int32_t ability, int32_t effectId, int32_t durationType)
{
    const EffectList* list = GetEffectList();
    if (!list)
        return;
    for (int32_t i = 0; i < list->Count(); ++i)
    {
        CGameEffect* effect = list->At(i);
        if (!effect->IsMarkedInvalid() && HolderKeyMatches(type, 0, effect->GetType()) &&
            (creator == InvalidObjectId || creator == effect->GetCreatorId()) &&
            HolderKeyMatches(ability, 0, effect->GetAbilityId()) && HolderKeyMatches(effectId, -1, effect->GetId()) &&
            HolderKeyMatches(durationType, 0, effect->GetDurationType()))
            out.push_back(effect);
    }
}

void SEffectsHolder::GetEffectsByFilters(std::vector<CGameEffect*>& out, std::vector<EffectFilter> filters,
                                         bool keepDefaults)
{
    const EffectList* list = GetEffectList();
    if (!list)
        return;
    // `filters` is the function's own copy, so adding to it does not change the caller's. The
    // entries with `true` shut out what they match; the last one demands that the removed state is
    // 0.
    if (!keepDefaults)
    {
        filters.insert(filters.begin(), {{&EffectHasDurationType, EffectsManager::DurationProtected, true},
                                         {&EffectHasDurationType, EffectsManager::DurationInnate, true},
                                         {&EffectHasRemoved, 0, false}});
    }
    for (int32_t i = 0; i < list->Count(); ++i)
    {
        if (EffectMatchesFilters(*list->At(i), filters))
            out.push_back(list->At(i));
    }
}

void SEffectsHolder::GetSustainedAbilityEffects(std::vector<CGameEffect*>& out)
{
    // For example, a timed effect of ability 12 and type 9 is returned; the same effect with
    // ability 0, or with type 10, is not.
    GetEffectsByFilters(out,
                        {{&EffectHasAbility, 0, true},
                         {&EffectHasDurationType, EffectsManager::DurationInstant, true},
                         {&EffectHasType, 4, true},
                         {&EffectHasType, 6, true},
                         {&EffectHasType, 10, true}},
                        false);
}

// Looks at the type alone, so an effect marked removed but not yet deleted still counts.
bool SEffectsHolder::HasEffectOfType(int32_t type)
{
    const EffectList* list = GetEffectList();
    for (int32_t i = 0; list && i < list->Count(); ++i)
    {
        if (list->At(i)->GetType() == type)
            return true;
    }
    return false;
}

// Looks only at the top effect. With a pose of priority 5 below an effect of priority 9 this is
// false, while GetDeathPose still finds the pose.
bool SEffectsHolder::IsInDeathPose(bool requireVariant)
{
    const EffectList* list = GetEffectList();
    const CGameEffect* top = list ? list->GetTopEffect() : nullptr;
    if (!top || !IsActiveDeathPose(*top))
        return false;
    return !requireVariant || top->GetSecondaryParameters().GetBool(3) == 1;
}

CGameEffect* SEffectsHolder::GetDeathPose()
{
    const EffectList* list = GetEffectList();
    for (int32_t i = 0; list && i < list->Count(); ++i)
    {
        if (IsActiveDeathPose(*list->At(i)))
            return list->At(i);
    }
    return nullptr;
}

bool SEffectsHolder::IsCreatorOf(const CGameEffect& effect)
{
    return effect.GetCreatorId() == GetEffectsObjectId();
}

// If object 10 puts an effect on object 20 with 20 as its O1, holder 10 gets 20 from this and
// holder 20 gets 10.
ObjectId SEffectsHolder::GetEffectCounterpart(const CGameEffect& effect)
{
    return IsCreatorOf(effect) ? effect.GetObjectId(1) : effect.GetCreatorId();
}

int32_t SEffectsHolder::GetTopEffectAnimation()
{
    const EffectList* list = GetEffectList();
    const CGameEffect* top = list ? list->GetTopEffect() : nullptr;
    return top ? top->GetAnimation() : 0;
}

int32_t SEffectsHolder::GetTopEffectPriority()
{
    const EffectList* list = GetEffectList();
    const CGameEffect* top = list ? list->GetTopEffect() : nullptr;
    return top ? top->GetPriority() : 0;
}

// --- save ---------------------------------------------------------------------------------------

void SEffectsHolder::DeclareEffectListField(GFF4StructDefinition& owner, GFF4Document& document)
{
    const int32_t index = CGameEffect::DeclareGffStruct(document);
    // The field's type word joins the list and struct flags with the index of the element struct,
    // so that struct has to be declared first. A negative index adds no field.
    if (index >= 0)
        owner.AddField(EffectListField, GFF4::ListFlag | GFF4::StructFlag | static_cast<uint32_t>(index));
}

void SEffectsHolder::SaveEffectsToGff(GFF4Struct& data)
{
    GFF4List list = data.GetList(EffectListField);
    if (list.IsEmpty())
        return;
    // Collected first because the saved list gets its length before its elements are written: of
    // four effects with one marked, three elements are written without a gap.
    std::vector<const CGameEffect*> kept;
    if (const EffectList* effects = GetEffectList())
    {
        for (int32_t i = 0; i < effects->Count(); ++i)
        {
            if (!effects->At(i)->IsMarkedInvalid())
                kept.push_back(effects->At(i));
        }
    }
    if (!list.Resize(static_cast<uint32_t>(kept.size())))
        return;
    for (uint32_t i = 0; i < kept.size(); ++i)
    {
        GFF4Struct element = list.GetStructElement(i);
        kept[i]->SaveToGff(element);
    }
}

void SEffectsHolder::LoadEffectsFromGff(const GFF4Struct& data)
{
    EffectList* effects = GetEffectList();
    const GFF4List list = data.GetList(EffectListField);
    if (!effects || list.IsEmpty())
        return;
    const uint32_t count = list.GetCount();
    for (uint32_t i = 0; i < count; ++i)
    {
        // Type 0 is only a start value for loading to fill. An element that fails to load is
        // deleted here and the rest are still read.
        auto effect = std::make_unique<CGameEffect>(0);
        // Add already lets the effect compete for the top by its priority, although no handler has
        // run for it yet.
        if (effect->LoadFromGff(list.GetStructElement(i)))
            effects->Add(std::move(effect));
    }
}

bool SEffectsHolder::SaveEffectsToGffV32(CResGFF& gff, CResStruct target)
{
    CResList list;
    // The list is added even when there is no effect to write, so an object without effects saves
    // an empty list.
    if (!gff.AddListField(&list, target, "EffectList"))
        return false;
    bool written = true;
    const EffectList* effects = GetEffectList();
    for (int32_t i = 0; effects && i < effects->Count(); ++i)
    {
        const CGameEffect* effect = effects->At(i);
        if (effect->IsMarkedInvalid())
            continue;
        CResStruct element;
        // One failure makes the result false for good, yet the remaining effects are still
        // written. An effect is saved only if its list element could be added.
        written &= gff.AddListElement(&element, list, HolderLabelledEffectStruct) && effect->SaveToGffV32(gff, element);
    }
    return written;
}

void SEffectsHolder::LoadEffectsFromGffV32(const CResGFF& gff, CResStruct source)
{
    EffectList* effects = GetEffectList();
    CResList list;
    if (!effects || !gff.GetList(&list, source, "EffectList"))
        return;
    const uint32_t count = gff.GetListCount(list);
    for (uint32_t i = 0; i < count; ++i)
    {
        CResStruct element;
        // An element that cannot be fetched is skipped, so one bad entry does not cost the effects
        // after it.
        if (!gff.GetListElement(&element, list, i))
            continue;
        auto effect = std::make_unique<CGameEffect>(0);
        if (effect->LoadFromGffV32(gff, element))
            effects->Add(std::move(effect));
    }
}
