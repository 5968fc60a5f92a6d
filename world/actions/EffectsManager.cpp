/*
 * Applies, removes and shows the effects held by a world object or an area. Applying either
 * dispatches through per-type handler tables or, for types without a handler, follows a general
 * path that checks priority and distance, signals scripts and starts animations; removal is split
 * the same way. An effect may not be in its holder's list yet while it is applied, and is still
 * there while it is removed, so the totals take it as an extra argument. Script events can destroy
 * the owner, so code that signals them opens a Walk first and stops once the owner is gone. The
 * visual with the highest table priority is shown, and the choice is made again when a visual
 * starts or stops. Until InitTables has run, effects take the general path whatever their type.
 */
#include "world/actions/EffectsManager.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/ISystems.h"
#include "base/hash/Crc32.h"
#include "base/math/GroundDistance.h"
#include "base/text/YDString.h"
#include "client/CClientExoApp.h"
#include "resources/rules/CRules.h"
#include "script/ai/CServerAIMaster.h"
#include "script/data/CScriptEvent.h"
#include "world/actions/CGameEffect.h"
#include "world/actions/SEffectsHolder.h"
#include "world/actions/VisualEffectManager.h"
#include "world/areas/CCArea.h"
#include "world/core/CGameObject.h"
#include "world/core/ObjectRegistry.h"
#include "world/objects/CCObject.h"
#include "world/objects/IAnimatedModel.h"
#include "world/objects/WorldObjectServices.h"

#include <algorithm>

namespace
{
// Callbacks into the area-of-effect code, filled in by RegisterAreaOfEffectServices. The handlers
// below test each callback before calling it.
AreaOfEffectServices g_areaOfEffects;

constexpr int32_t EffectAppliedEvent = 33;
constexpr int32_t EffectRemovedEvent = 34;
constexpr int32_t VisualsTable = 8;
constexpr int32_t CreatureReactionsTable = 102;
constexpr int32_t ObjectReactionsTable = 103;
constexpr int32_t DefaultDeathAnimation = 250;
constexpr int32_t LootShimmerVisual = 1147;
constexpr int32_t ReactionPriority = 998;
constexpr int32_t ReactionFlags = 255;
constexpr uint32_t EffectTelemetryGroup = 0x47414D45u; // GAME
constexpr uint32_t InjuryTelemetryId = 0x43494E4Au; // CINJ
constexpr int32_t ReservedInjuryLimit = 5;
constexpr int32_t CutsceneMode = 5;
constexpr int32_t DialogMode = 4;
constexpr int32_t VisualStartAnimation = 501;
constexpr int32_t VisualLoopAnimation = 502;
constexpr int32_t VisualEndAnimation = 503;

// Secondary parameters of an effect.
constexpr uint32_t VisualRow = 2;
constexpr uint32_t VisualAtPosition = 4;
constexpr uint32_t VisualHeld = 5;
constexpr uint32_t Factor = 1;
// An index has to be unique only among values read by the same getter: 3 is a scale through
// GetFloat, a position through GetVector and a flag through GetBool. VisualRow, VisualAtPosition
// and VisualHeld are all read by GetInt and must stay apart.
constexpr uint32_t VisualScale = 3;
constexpr uint32_t VisualPosition = 3;
constexpr uint32_t FollowOrVariant = 3;

CGameObject* LookupGameObject(ObjectId id)
{
    CGameObject* object = nullptr;
    // Lookup reports success with 0. The tests before it keep it from being called for the invalid
    // id or while the registry is not available.
    if (id == InvalidObjectId || !ObjectRegistry::IsAvailable() || ObjectRegistry::Lookup(id, object) != 0)
        return nullptr;
    return object;
}

SEffectsHolder* LookupHolder(ObjectId id)
{
    CGameObject* object = LookupGameObject(id);
    return object ? object->AsEffectsHolder() : nullptr;
}

bool LookupPosition(ObjectId id, Math::Vector3f& out)
{
    // The output is written only on success, so a caller must not use it after false. An object
    // that is not a placed one counts as a failure.
    CGameObject* object = LookupGameObject(id);
    const CCObject* placed = object ? object->AsCCObject() : nullptr;
    if (!placed)
        return false;
    out = placed->GetPositionValue();
    return true;
}

template <class Visit>
void ForEachEffect(SEffectsHolder& holder, Visit visit)
{
    // A holder without a list gets no visits. The count is read again on each pass, so the index
    // stays within a list that a visitor's handlers have shortened.
    if (EffectList* list = holder.GetEffectList())
    {
        for (int32_t i = 0; i < list->Count(); ++i)
            visit(*list->At(i));
    }
}

// The effects table's byte column "camerafollow" of the type.
bool FollowsCamera(int32_t type)
{
    const CRules* rules = CRules::GetInstance();
    if (!rules)
        return false;
    const uint32_t column = Crc32Wide(u"camerafollow");
    bool follow = false;
    int32_t value = 0;
    // A successful integer read decides alone, even when it gives 0; the bool read is tried only
    // when the integer read fails.
    if (rules->Get2DAInt(CGameEffect::EffectsTable, type, column, value))
        return value != 0;
    return rules->Get2DABool(CGameEffect::EffectsTable, type, column, follow) && follow;
}

bool IsEngineType(int32_t type)
{
    // Type 0 is left out: ApplyEffect refuses it before the tables are reached.
    return type >= 1 && type < EffectsManager::EngineTypeCount;
}

bool IsActiveOfType(const CGameEffect& effect, int32_t type, int32_t durationType)
{
    return !effect.IsMarkedInvalid() && effect.GetType() == type && effect.GetDurationType() == durationType;
}
}

void RegisterAreaOfEffectServices(const AreaOfEffectServices& services)
{
    g_areaOfEffects = services;
}

const AreaOfEffectServices& GetAreaOfEffectServices()
{
    return g_areaOfEffects;
}

bool EffectMatchesFilters(const CGameEffect& effect, const std::vector<EffectFilter>& filters)
{
    // A filter passes when its predicate's answer differs from negate: with negate set, a true
    // answer fails and a false one passes. A filter without a predicate fails every effect, while
    // an empty filter list matches every effect.
    return std::all_of(filters.begin(), filters.end(), [&](const EffectFilter& filter) {
        return filter.predicate && filter.predicate(effect, filter.value) != filter.negate;
    });
}

EffectsManager* GetEffectsManager()
{
    const CClientExoApp* app = CClientExoApp::GetInstance();
    // Either cast can give null, for an app without such a master or a master with another kind of
    // manager. Both cases fall through to the standalone manager.
    if (auto* master = app ? dynamic_cast<AI::CServerAIMaster*>(app->GetAIMaster()) : nullptr)
    {
        if (auto* manager = dynamic_cast<EffectsManager*>(master->GetEffectsManager()))
            return manager;
    }
    // Outside a running game (tools, a world built by hand) effects still behave the same: the
    // manager keeps nothing but its handler tables.
    static EffectsManager* const standalone = [] {
        // Built once, on the first call that needs it, and not deleted, so the returned pointer
        // stays valid until the process ends.
        auto* manager = new EffectsManager();
        manager->InitTables();
        return manager;
    }();
    return standalone;
}

EffectsManager::EffectsManager() = default;
EffectsManager::~EffectsManager() = default;

void EffectsManager::InitTables()
{
    // make_unique value-initializes the arrays, so a type with no row below, such as 3, has a null
    // handler and takes the general path. A type added to the rows must be below EngineTypeCount,
    // since the loop writes without a check.
    m_apply = std::make_unique<Handler[]>(EngineTypeCount);
    m_remove = std::make_unique<Handler[]>(EngineTypeCount);
    const struct
    {
        int32_t type;
        Handler apply;
        Handler remove;
    } handlers[] = {
        {1, &EffectsManager::ApplyNothing, &EffectsManager::RemoveNothing},
        {2, &EffectsManager::ApplyInteraction, &EffectsManager::RemoveVisual},
        {4, &EffectsManager::ApplyVisual, &EffectsManager::RemoveVisual},
        {5, &EffectsManager::ApplyAreaOfEffect, &EffectsManager::RemoveAreaOfEffect},
        {6, &EffectsManager::ApplyScreenShake, &EffectsManager::RemoveNothing},
        {7, &EffectsManager::ApplyDeathPose, &EffectsManager::RemoveDeathPose},
        {8, &EffectsManager::ApplyReaction, &EffectsManager::RemoveVisual},
        {9, &EffectsManager::ApplySpeed, &EffectsManager::RemoveSpeed},
        {10, &EffectsManager::ApplyOpacity, &EffectsManager::RemoveOpacity},
        {11, &EffectsManager::ApplySpeed, &EffectsManager::RemoveSpeed},
    };
    for (const auto& entry : handlers)
    {
        m_apply[entry.type] = entry.apply;
        m_remove[entry.type] = entry.remove;
    }
}

EffectsManager::Handler EffectsManager::HandlerFor(const std::unique_ptr<Handler[]>& table, int32_t type) const
{
    // Types come from scripts, tables and saves: only the engine's own index the tables.
    return table && IsEngineType(type) ? table[type] : nullptr;
}

// --- applying -----------------------------------------------------------------------------------

int32_t EffectsManager::ApplyEffect(SEffectsHolder& holder, CGameEffect* effect)
{
    if (!effect)
        return NotApplied;
    if (effect->IsMarkedInvalid())
        return Refused;
    if (effect->GetType() == 0)
    {
        // Marked as well as refused, so that walks which skip invalid effects pass over it.
        effect->SetMarkedInvalid(true);
        return Refused;
    }
    // Done before the dispatch, so it covers types with a handler and table-driven ones alike.
    // RunRemoveHandler reads the flag to undo the request.
    if (FollowsCamera(effect->GetType()))
    {
        WorldObjectServices::Get().KeepInCameraView(holder.GetEffectsObjectId(), true);
        effect->GetSecondaryParameters().SetBool(FollowOrVariant, true);
    }
    // On an inactive holder the handler is skipped, yet the answer is Applied: the effect is
    // accepted without having acted.
    if (const Handler apply = HandlerFor(m_apply, effect->GetType()))
        return holder.IsEffectsActive() ? (this->*apply)(holder, *effect) : Applied;

    // The data-driven path.
    SEffectsHolder::Walk walk(holder);
    // The walk above has to be open before the first call that can run scripts. It is how the loss
    // of the owner is noticed, after which holder, list and effect must not be touched.
    EffectList* list = holder.GetEffectList();
    const CGameEffect* top = list ? list->GetTopEffect() : nullptr;
    bool refused = false;
    if (effect->IsClassified())
    {
        // An effect applied again (resumed) may itself be the top: it does not refuse itself.
        if (top && top != effect && top->GetPriority() >= effect->GetPriority())
        {
            RefuseClassified(*effect, LookupHolder(effect->GetCreatorId()));
            if (walk.IsOwnerGone())
                return Refused;
            refused = true;
        }
        else
        {
            float distance = 0.0f;
            const CRules* rules = CRules::GetInstance();
            const ObjectId counterpart = holder.GetEffectCounterpart(*effect);
            Math::Vector3f own;
            Math::Vector3f other;
            // The table's distance gets a margin of 1.0: with 5.0 in the table, an effect is
            // refused beyond 6.0. If the rules, the table value or either position is missing, the
            // check is skipped and the effect goes on.
            if (rules && rules->Get2DAFloat(CGameEffect::AbilityEffectsTable, effect->GetAbilityId(),
                                            Crc32Wide(u"distance"), distance) &&
                LookupPosition(holder.GetEffectsObjectId(), own) && LookupPosition(counterpart, other) &&
                Distance2D(own, other) > distance + 1.0f)
            {
                // In this case the ability's effects are removed from the counterpart's holder,
                // not from the creator's as in the priority case.
                RefuseClassified(*effect, LookupHolder(counterpart));
                if (walk.IsOwnerGone())
                    return Refused;
                refused = true;
            }
        }
    }
    if (!refused)
    {
        // False means that the event destroyed the owner, so the function leaves at once.
        if (!SignalEffectApplied(holder, *effect))
            return Refused;
        if (effect->GetType() == 1016)
            SetType1016Total(holder, effect, nullptr);
    }
    IAnimatedModel* model = holder.GetModelForEffects();
    if (!refused && effect->GetPriority() > 0 && model)
    {
        // A timed effect with a non-looping animation gets the animation's length on top: a
        // duration of 4000 with an animation of 1500 becomes 5500. With a looping animation the
        // duration stays as it is.
        const auto animation = static_cast<uint32_t>(effect->GetAnimation());
        if (effect->GetDurationType() == DurationInstant)
        {
            // An instant effect with an animation has to last while it plays, so it is turned into
            // a timed one of the animation's length. If the holder already has an effect of the
            // type, the new one is refused instead.
            if (holder.HasEffectOfType(effect->GetType()))
            {
                effect->SetMarkedInvalid(true);
                refused = true;
            }
            else
            {
                effect->SetDurationType(DurationTimed);
                effect->SetDuration(model->GetAnimationLength(animation));
            }
        }
        else if (effect->GetDurationType() == DurationTimed && !model->IsLooping(animation))
            effect->SetDuration(effect->GetDuration() + model->GetAnimationLength(animation));
    }
    if (refused)
        return Refused;
    // Only the first active effect of type 1045 reports the start, and RemoveGeneric reports the
    // end only with the last one. In the death pose neither is reported.
    if (effect->GetType() == 1045 && !holder.IsInDeathPose(false) && !HasOtherActive1045(holder, *effect))
        holder.OnType1045Started();
    holder.OnEffectAnimation(*effect);
    // Fetched again because scripts may have changed the list since the first read, and the old
    // pointer may no longer be the top. An equal priority is enough here, which lets an effect
    // that is itself the top pass.
    top = list ? list->GetTopEffect() : nullptr;
    if ((!top || effect->GetPriority() >= top->GetPriority()) && effect->IsClassified() &&
        holder.CanPlayEffectAnimation() && holder.IsSignallingEvents())
        holder.OnEffectApplied(*effect);
    return Applied;
}

void EffectsManager::RefuseClassified(CGameEffect& effect, SEffectsHolder* creatorHolder)
{
    // Marked first, so that RemoveEffects passes over this effect if it is in that list too. The
    // creator's other effects of the same ability go, except those of the duration types spared by
    // default. With a null holder only the mark is set.
    effect.SetMarkedInvalid(true);
    if (creatorHolder)
        RemoveEffects(*creatorHolder,
                      {{&EffectHasAbility, effect.GetAbilityId()},
                       {&EffectHasCreator, static_cast<int32_t>(effect.GetCreatorId())}},
                      false);
}

bool EffectsManager::SignalEffectApplied(SEffectsHolder& holder, CGameEffect& effect)
{
    SEffectsHolder::Walk walk(holder);
    if (holder.IsSignallingEvents())
    {
        const ObjectId owner = holder.GetEffectsObjectId();
        if (EffectHasReservedAbility(effect, 0) && owner != InvalidObjectId &&
            owner == WorldObjectServices::Get().GetPartyFocusCreatureId())
        {
            // The new effect is not in the list yet.
            int32_t count = effect.IsMarkedInvalid() ? 0 : 1;
            // The new effect was counted above and is skipped here in case it is in the list
            // already. Five held ones plus the new one make 6, which is over the limit of 5 and
            // sends the telemetry; four held ones make 5 and send nothing.
            ForEachEffect(holder, [&](const CGameEffect& held) {
                if (&held != &effect && !held.IsMarkedInvalid() && EffectHasReservedAbility(held, 0))
                    ++count;
            });
            if (count > ReservedInjuryLimit)
                Ydrin::GetOnline().SendTelemetry(EffectTelemetryGroup, InjuryTelemetryId, YDBase::YDString(count, u"%d"), 0);
        }
        CScriptEvent event;
        event.SetEventType(EffectAppliedEvent);
        event.SetCreator(effect.GetCreatorId());
        event.SetTarget(owner);
        event.SetPointer(0, &effect);
        holder.SignalEventForEffects(event);
        if (walk.IsOwnerGone())
            return false;
    }
    // Started only after the scripts have run: if one of them marked the effect invalid,
    // StartEffectVisualAt makes no visual for it.
    StartEffectVisualAt(holder, effect, nullptr);
    return true;
}

// --- removing -----------------------------------------------------------------------------------

int32_t EffectsManager::RemoveEffect(SEffectsHolder& holder, CGameEffect* effect)
{
    if (!effect || effect->IsMarkedInvalid())
        return Kept;
    SEffectsHolder::Walk walk(holder);
    // The mark goes on before the handler runs, because the speed and opacity products skip marked
    // effects, and a script that removes the same effect again gets Kept instead of running the
    // handler twice.
    effect->SetMarkedInvalid(true);
    const int32_t result = RunRemoveHandler(holder, *effect);
    // The effect may have gone with its owner, so its mark is not touched any more.
    if (walk.IsOwnerGone())
        return Removed;
    if (result == Removed)
    {
        holder.MarkEffectsChanged();
        // Kept does not mean here that the effect is still active: it stays marked invalid, and
        // only its erasure from the list is put off. RemoveEffects depends on the difference, as
        // it counts by the mark and erases by the result.
        return holder.IsRemovingVisualEffects() ? Removed : Kept;
    }
    // A result other than Removed means that the handler declined, so the effect becomes active
    // again.
    effect->SetMarkedInvalid(false);
    return Kept;
}

int32_t EffectsManager::RunRemoveHandler(SEffectsHolder& holder, CGameEffect& effect)
{
    if (effect.GetSecondaryParameters().GetBool(FollowOrVariant))
        WorldObjectServices::Get().KeepInCameraView(holder.GetEffectsObjectId(), false);
    // ApplyDeathPose calls this function directly to pause effects, so a handler can run for an
    // effect that is not marked invalid.
    if (const Handler remove = HandlerFor(m_remove, effect.GetType()))
        return (this->*remove)(holder, effect);
    return RemoveGeneric(holder, effect);
}

int32_t EffectsManager::RemoveGeneric(SEffectsHolder& holder, CGameEffect& effect)
{
    // The event goes out while the visual still runs. If it destroys the owner, nothing is left to
    // clean up here.
    if (!SignalEffectRemoved(holder, effect))
        return Removed;
    StopEffectVisual(holder, effect);
    holder.OnEffectRemoved(effect);
    if (effect.GetType() == 1045 && !holder.IsInDeathPose(false) && !HasOtherActive1045(holder, effect))
        holder.OnType1045Ended();
    // The effect is passed as the one to exclude, because it can still be in the list at this
    // point.
    if (effect.GetType() == 1016)
        SetType1016Total(holder, nullptr, &effect);
    return Removed;
}

bool EffectsManager::SignalEffectRemoved(SEffectsHolder& holder, CGameEffect& effect)
{
    // True means that the holder can still be used, which also holds when no event was sent.
    if (!holder.IsSignallingEvents())
        return true;
    SEffectsHolder::Walk walk(holder);
    CScriptEvent event;
    event.SetEventType(EffectRemovedEvent);
    event.SetCreator(effect.GetCreatorId());
    event.SetTarget(holder.GetEffectsObjectId());
    event.SetPointer(0, &effect);
    holder.SignalEventForEffects(event);
    return !walk.IsOwnerGone();
}

int32_t EffectsManager::RemoveEffects(SEffectsHolder& holder, std::vector<EffectFilter> filters, bool noDefaults)
{
    EffectList* list = holder.GetEffectList();
    if (!list)
        return 0;
    if (!noDefaults)
    {
        // The negated filters go in front of the caller's own: an innate effect matches its
        // filter, negate turns that into a refusal, and the effect stays even if the caller's
        // filters name it. The vector is this function's own copy, so the caller's filters do not
        // change.
        for (int32_t spared : {DurationProtected, DurationInnate, DurationEquipped})
            filters.insert(filters.begin(), {&EffectHasDurationType, spared, true});
    }
    int32_t removed = 0;
    SEffectsHolder::Walk walk(holder);
    const int32_t count = list->Count();
    for (int32_t i = 0; i < count; ++i)
    {
        CGameEffect* effect = list->At(i);
        if (effect->IsMarkedInvalid() || !EffectMatchesFilters(*effect, filters))
            continue;
        const int32_t result = RemoveEffect(holder, effect);
        // Remove handlers signal scripts at once; the owner may be gone after them.
        if (walk.IsOwnerGone())
            return removed + 1;
        // Counted by the mark and not by the result, so that an effect whose erasure is put off
        // counts as well. The mark has to be read before Erase, after which the effect may no
        // longer exist.
        if (effect->IsMarkedInvalid())
            ++removed;
        if (result == Removed)
            list->Erase(effect);
    }
    return removed;
}

int32_t EffectsManager::RemoveClassifiedEffects(SEffectsHolder& holder)
{
    return RemoveEffects(holder, {{&EffectIsClassified, 0}}, false);
}

int32_t EffectsManager::RemoveEffectById(SEffectsHolder& holder, int32_t effectId)
{
    // The duration types spared by default are spared here as well, so the id of an innate effect
    // removes nothing.
    return RemoveEffects(holder, {{&EffectHasId, effectId}}, false);
}

void EffectsManager::StopEffectVisuals(SEffectsHolder& holder, const std::vector<EffectFilter>& filters)
{
    // Only the visuals stop; the effects themselves stay active and in the list.
    ForEachEffect(holder, [&](CGameEffect& effect) {
        if (!effect.IsMarkedInvalid() && EffectMatchesFilters(effect, filters))
            StopEffectVisual(holder, effect);
    });
}

void EffectsManager::ReleaseVisualLoop(SEffectsHolder& holder, int32_t effectId)
{
    ForEachEffect(holder, [&](CGameEffect& effect) {
        CDataArrays& secondary = effect.GetSecondaryParameters();
        // Only a visual that is still held is advanced. Clearing the held mark makes a second call
        // for the same id do nothing.
        if (effect.GetId() == effectId && secondary.GetInt(VisualRow) != 0 && secondary.GetInt(VisualHeld) == 1)
        {
            VisualEffectManager::GetInstance().AdvanceEffect(effect.GetVisualEffectId());
            secondary.SetInt(VisualHeld, 0);
        }
    });
}

// --- visuals ------------------------------------------------------------------------------------

int32_t EffectsManager::CreateEffectVisual(SEffectsHolder& holder, const CGameEffect& effect,
                                           const Math::Vector3f* position)
{
    const CDataArrays& secondary = effect.GetSecondaryParameters();
    VisualEffectRequest request;
    request.row = secondary.GetInt(VisualRow);
    const float scale = secondary.GetFloat(VisualScale);
    // A scale of 0 or below becomes 1.0, while 0.5 passes unchanged.
    request.scale = scale < 0.000001f ? 1.0f : scale;
    request.kind = secondary.GetInt(VisualHeld) == 1 ? 1 : 0;
    // The position has three sources, and the later ones win: the effect's own parameter, then
    // vector 0 of the effect when the holder is an area, then the position passed by the caller.
    if (secondary.GetInt(VisualAtPosition) != 0)
    {
        request.hasPosition = true;
        request.position = secondary.GetVector(VisualPosition);
    }
    if (holder.IsAreaHolder())
    {
        request.hasPosition = true;
        request.position = effect.GetVector(0);
        request.hasOrientation = true;
        request.orientation = effect.GetVector(1);
    }
    if (position)
    {
        request.hasPosition = true;
        request.position = *position;
    }
    return holder.CreateVisual(request, effect.GetVisualEffectId());
}

int32_t EffectsManager::StartEffectVisual(SEffectsHolder& holder, CGameEffect* effect)
{
    if (!effect)
        return NotApplied;
    // An id other than -1 means that the effect has a visual already. Starting another would
    // overwrite the id by which StopEffectVisual destroys the first.
    if (effect->GetVisualEffectId() != -1)
        return Refused;
    // The effect counts as applied without a visual while the pose lasts; RemoveDeathPose applies
    // such effects again.
    if (effect->GetType() == 4 && effect->GetDurationType() == DurationInnate && holder.IsInDeathPose(false))
        return Applied;
    if (effect->GetDurationType() == DurationInstant && holder.GetModelStateIndex() > 2)
        return NotApplied;
    // The row has to be copied first, since CreateEffectVisual and ChooseShownVisual read it from
    // the secondary parameters and not from integer 0.
    effect->GetSecondaryParameters().SetInt(VisualRow, effect->GetInt(0));
    effect->SetVisualEffectId(CreateEffectVisual(holder, *effect, nullptr));
    effect->SetStarted(false);
    effect->SetObjectId(0, holder.GetEffectsObjectId());
    ChooseShownVisual(holder, *effect, true);
    return Applied;
}

void EffectsManager::StartEffectVisualAt(SEffectsHolder& holder, CGameEffect& effect, const Math::Vector3f* position)
{
    CDataArrays& secondary = effect.GetSecondaryParameters();
    // When no visual may start, the row is set to 0. ChooseShownVisual passes over effects with
    // row 0, so an effect that made no visual cannot win the choice.
    if (secondary.GetInt(VisualRow) > 0 && !effect.IsMarkedInvalid() &&
        !(effect.GetDurationType() == DurationInstant && holder.GetModelStateIndex() > 2))
    {
        effect.SetVisualEffectId(CreateEffectVisual(holder, effect, position));
        ChooseShownVisual(holder, effect, true);
    }
    else
        secondary.SetInt(VisualRow, 0);
}

int32_t EffectsManager::StopEffectVisual(SEffectsHolder& holder, CGameEffect& effect)
{
    if (effect.GetVisualEffectId() != -1)
    {
        holder.DestroyVisualEffect(effect.GetVisualEffectId(), holder.IsRemovingVisualEffects() ? 1 : 0);
        // The id is cleared so that a second call does nothing. The effect is then left out of the
        // new choice, and the best of the remaining visuals takes its place.
        effect.SetVisualEffectId(-1);
        ChooseShownVisual(holder, effect, false);
    }
    return Removed;
}

bool EffectsManager::IsVisualPending(SEffectsHolder& holder, CGameEffect& effect)
{
    const int32_t visual = effect.GetVisualEffectId();
    if (visual == -1)
        return false;
    VisualEffectManager& visuals = VisualEffectManager::GetInstance();
    // Pending means that the manager knows the visual and is still loading it; an effect without a
    // visual is not pending.
    if (visuals.HasEffect(visual))
        return visuals.IsEffectLoading(visual);
    // The visual went (its owner left the area, the manager dropped it): make it again.
    effect.SetVisualEffectId(CreateEffectVisual(holder, effect, nullptr));
    return false;
}

void EffectsManager::SyncVisualDuration(SEffectsHolder& holder, CGameEffect& effect, bool early)
{
    VisualEffectManager& visuals = VisualEffectManager::GetInstance();
    const int32_t visual = effect.GetVisualEffectId();
    bool looping = false;
    // The duration can be matched only to a visual whose looping state the manager knows;
    // otherwise the effect is left as it is.
    if (visual == -1 || !visuals.GetEffectLooping(visual, looping))
        return;
    const int32_t durationType = effect.GetDurationType();
    if ((durationType == DurationInstant && looping) || (durationType > DurationTimed && !looping))
        return;
    if (early)
    {
        if (!looping && durationType == DurationInstant)
        {
            holder.DestroyVisualEffect(visual, holder.IsRemovingVisualEffects() ? 1 : 0);
            // With the id at -1, later calls for this effect return at the first test.
            effect.SetVisualEffectId(-1);
            ChooseShownVisual(holder, effect, false);
        }
        return;
    }
    // A negative length counts as 0, so it cannot shorten the sums below.
    const auto length = [&](int32_t animation) { return std::max(0, visuals.GetEffectAnimationLength(visual, animation)); };
    const int32_t phases = length(VisualLoopAnimation) + length(VisualStartAnimation);
    if (durationType == DurationTimed)
    {
        const int32_t base = looping ? std::min(effect.GetDuration(), phases) : effect.GetDuration();
        // The end animation is taken out of the duration: for a non-looping visual, a duration of
        // 3000 with an end animation of 500 leaves 2500. The result is held at 0 when the end
        // animation is the longer one.
        effect.SetDuration(std::max(0, base - length(VisualEndAnimation)));
    }
    else
    {
        effect.SetDurationType(DurationTimed);
        effect.SetDuration(phases);
    }
}

void EffectsManager::ChooseShownVisual(SEffectsHolder& holder, CGameEffect& effect, bool include)
{
    const CRules* rules = CRules::GetInstance();
    const auto priorityOf = [&](const CGameEffect& candidate) {
        int32_t priority = 0;
        // Without rules every candidate has priority 0, and the order alone decides.
        if (rules)
            rules->Get2DAInt(VisualsTable, candidate.GetSecondaryParameters().GetInt(VisualRow), Crc32Wide(u"priority"),
                             priority);
        return priority;
    };
    const CGameEffect* best = nullptr;
    int32_t bestPriority = 0;
    // The effect is considered here and skipped in the walk, because it may not be in the list
    // while it is being applied. When its visual stops, include is false and it is left out
    // altogether.
    if (include && effect.GetSecondaryParameters().GetInt(VisualRow) != 0)
    {
        best = &effect;
        bestPriority = priorityOf(effect);
    }
    ForEachEffect(holder, [&](const CGameEffect& candidate) {
        if (&candidate == &effect || candidate.IsMarkedInvalid() ||
            candidate.GetSecondaryParameters().GetInt(VisualRow) == 0)
            return;
        const int32_t priority = priorityOf(candidate);
        // Ties keep the earlier choice: with the effect at 3 and two held ones at 5, the first of
        // the held ones wins. The test for a null best lets a candidate of priority 0 or less be
        // chosen when there is no other.
        if (!best || priority > bestPriority)
        {
            best = &candidate;
            bestPriority = priority;
        }
    });
    VisualEffectManager::GetInstance().ShowEffect(holder.GetEffectsObjectId(), best ? best->GetVisualEffectId() : -1);
}

// --- the engine types ----------------------------------------------------------------------------

int32_t EffectsManager::ApplyNothing(SEffectsHolder&, CGameEffect&)
{
    // Type 1 needs this entry although it does nothing: with a null handler it would take the
    // general path, with its events and animations.
    return Applied;
}

int32_t EffectsManager::RemoveNothing(SEffectsHolder&, CGameEffect&)
{
    return Removed;
}

int32_t EffectsManager::ApplyInteraction(SEffectsHolder& holder, CGameEffect& effect)
{
    // The row is stored even while the shimmer is off, so the effect already carries it if
    // StartEffectVisual is called for it later.
    effect.SetInt(0, LootShimmerVisual);
    return WorldObjectServices::Get().IsLootShimmerOn() ? StartEffectVisual(holder, &effect) : Applied;
}

int32_t EffectsManager::ApplyVisual(SEffectsHolder& holder, CGameEffect& effect)
{
    return StartEffectVisual(holder, &effect);
}

int32_t EffectsManager::RemoveVisual(SEffectsHolder& holder, CGameEffect& effect)
{
    return StopEffectVisual(holder, effect);
}

int32_t EffectsManager::ApplyAreaOfEffect(SEffectsHolder& holder, CGameEffect& effect)
{
    const ObjectId owner = holder.GetEffectsObjectId();
    if (!LookupGameObject(owner))
        return NotApplied;
    Math::Vector3f position;
    Math::Vector3f orientation;
    CCArea* area = holder.GetEffectsArea(position, orientation);
    if (holder.IsAreaHolder())
    {
        // For an area holder both vectors come from the effect and replace what GetEffectsArea
        // wrote.
        position = effect.GetVector(0);
        orientation = effect.GetVector(1);
    }
    const AreaOfEffectServices& areas = GetAreaOfEffectServices();
    // An id other than -1 means that the area object exists already. It is pointed at this owner,
    // and no second one is created.
    if (effect.GetAreaOfEffectId() != -1)
    {
        if (!area)
            return Refused;
        StartEffectVisualAt(holder, effect, &position);
        if (areas.retarget)
            areas.retarget(static_cast<ObjectId>(effect.GetAreaOfEffectId()), owner);
        return Refused;
    }
    if (!area)
        return holder.IsSignallingEvents() ? NotApplied : Refused;
    if (!areas.create)
        return NotApplied;
    StartEffectVisualAt(holder, effect, &position);
    AreaOfEffectServices::Request request;
    request.effect = &effect;
    request.owner = owner;
    request.ownerIsArea = holder.IsAreaHolder();
    request.area = area;
    request.position = position;
    request.orientation = orientation;
    const ObjectId made = areas.create(request);
    if (made == InvalidObjectId)
        return NotApplied;
    // The new object is recorded in two places: RemoveAreaOfEffect releases it through the
    // area-of-effect id and then resets both.
    effect.SetObjectId(0, made);
    effect.SetAreaOfEffectId(static_cast<int32_t>(made));
    return Applied;
}

int32_t EffectsManager::RemoveAreaOfEffect(SEffectsHolder& holder, CGameEffect& effect)
{
    if (LookupGameObject(holder.GetEffectsObjectId()))
    {
        const AreaOfEffectServices& areas = GetAreaOfEffectServices();
        if (effect.GetAreaOfEffectId() != -1 && areas.release)
            areas.release(static_cast<ObjectId>(effect.GetAreaOfEffectId()));
        effect.SetAreaOfEffectId(-1);
        effect.SetObjectId(0, InvalidObjectId);
    }
    StopEffectVisual(holder, effect);
    return Removed;
}

int32_t EffectsManager::ApplyScreenShake(SEffectsHolder& holder, CGameEffect& effect)
{
    // Only a timed effect can shake the screen; for other duration types the holder is not called.
    if (effect.GetDurationType() != DurationTimed)
        return NotApplied;
    holder.ShakeScreen(effect);
    return Applied;
}

int32_t EffectsManager::ApplyDeathPose(SEffectsHolder& holder, CGameEffect& effect)
{
    // Protected is one of the duration types that RemoveEffects spares by default, so a general
    // clearing leaves the pose in place. It goes through RemoveEffect directly or with noDefaults
    // set.
    effect.SetDurationType(DurationProtected);
    effect.SetPriority(CGameEffect::DeathPosePriority);
    const bool creatureReaction = effect.GetInt(1) != 0;
    int32_t animation = 0;
    if (const CRules* rules = CRules::GetInstance())
        rules->Get2DAInt(creatureReaction ? CreatureReactionsTable : ObjectReactionsTable, effect.GetInt(0),
                         Crc32Wide(u"react"), animation);
    // Integer 1 of the effect picks the table and integer 0 the row. A reaction of 0, which is
    // also the start value when there are no rules, gives animation 250.
    effect.SetAnimation(animation != 0 ? animation : DefaultDeathAnimation);
    if (!creatureReaction)
        effect.GetSecondaryParameters().SetBool(FollowOrVariant, true);
    if (!SignalEffectApplied(holder, effect))
        return Applied;
    // A script may have marked the effect invalid during the signal. The pose is then not taken,
    // and the innate visuals keep running.
    if (!effect.IsMarkedInvalid())
    {
        // Innate visuals pause while the holder lies in its death pose.
        ForEachEffect(holder, [&](CGameEffect& held) {
            // The handler runs without the mark that RemoveEffect would set, so the visuals stop
            // while their effects stay active. That is how RemoveDeathPose finds them again.
            if (IsActiveOfType(held, 4, DurationInnate))
                RunRemoveHandler(holder, held);
        });
        holder.OnEffectAnimation(effect);
    }
    return Applied;
}

int32_t EffectsManager::RemoveDeathPose(SEffectsHolder& holder, CGameEffect& effect)
{
    if (!SignalEffectRemoved(holder, effect))
        return Removed;
    StopEffectVisual(holder, effect);
    ForEachEffect(holder, [&](CGameEffect& held) {
        // Pausing left these effects with visual id -1, so StartEffectVisual does not refuse them
        // as already started. When the call comes through RemoveEffect, the pose effect itself is
        // marked invalid by now.
        if (IsActiveOfType(held, 4, DurationInnate))
            ApplyEffect(holder, &held);
    });
    return Removed;
}

int32_t EffectsManager::ApplyReaction(SEffectsHolder& holder, CGameEffect& effect)
{
    // The holder receives the effect in OnEffectAnimation, so its flags and priority have to be in
    // place before that call.
    effect.SetFlags(ReactionFlags);
    effect.SetPriority(ReactionPriority);
    StartEffectVisualAt(holder, effect, nullptr);
    holder.OnEffectAnimation(effect);
    return Applied;
}

void EffectsManager::SendProductOfFactors(SEffectsHolder& holder, const CGameEffect* including,
                                          const CGameEffect* excluding, bool opacity)
{
    // Types 9 and 11 share one product, the speed factor; type 10 alone makes up the opacity.
    const auto counts = [opacity](int32_t type) { return opacity ? type == 10 : type == 9 || type == 11; };
    // The product is built anew on each change and not divided on removal, so that a factor of 0
    // can be taken out again. Applying 0.5 beside a held 1.5 sends 0.75, and removing the 0.5
    // sends 1.5.
    float product = including ? including->GetSecondaryParameters().GetFloat(Factor) : 1.0f;
    ForEachEffect(holder, [&](const CGameEffect& held) {
        if (&held != including && &held != excluding && !held.IsMarkedInvalid() && counts(held.GetType()))
            product *= held.GetSecondaryParameters().GetFloat(Factor);
    });
    if (opacity)
        holder.SetOpacity(product);
    else
        holder.SetSpeedFactor(product);
}

int32_t EffectsManager::ApplySpeed(SEffectsHolder& holder, CGameEffect& effect)
{
    SendProductOfFactors(holder, &effect, nullptr, false);
    return Applied;
}

int32_t EffectsManager::RemoveSpeed(SEffectsHolder& holder, CGameEffect& effect)
{
    // When no other speed effect is active, this sends 1.0 and so restores the plain speed.
    SendProductOfFactors(holder, nullptr, &effect, false);
    return Removed;
}

int32_t EffectsManager::ApplyOpacity(SEffectsHolder& holder, CGameEffect& effect)
{
    SendProductOfFactors(holder, &effect, nullptr, true);
    return Applied;
}

int32_t EffectsManager::RemoveOpacity(SEffectsHolder& holder, CGameEffect& effect)
{
    // The same holds for opacity: the last effect to go leaves an empty product, which is 1.0.
    SendProductOfFactors(holder, nullptr, &effect, true);
    return Removed;
}

bool EffectsManager::HasOtherActive1045(SEffectsHolder& holder, const CGameEffect& effect)
{
    bool found = false;
    ForEachEffect(holder, [&](const CGameEffect& held) {
        // The effect is passed over by its address, so the answer is the same whether or not it is
        // in the list yet.
        found |= &held != &effect && !held.IsMarkedInvalid() && held.GetType() == 1045;
    });
    return found;
}

void EffectsManager::SetType1016Total(SEffectsHolder& holder, const CGameEffect* including,
                                      const CGameEffect* excluding)
{
    // Applying starts the sum from the new effect, removing starts it from 0.
    float total = including ? including->GetFloat(0) : 0.0f;
    ForEachEffect(holder, [&](const CGameEffect& held) {
        const CGameEffect* other = &held;
        // A held effect with the new one's id is left out as well, so one id does not count twice.
        // A new 6 with id 5, beside a held 10 with id 5 and a held 4 with id 7, gives a total of
        // 10.
        if (other != including && other != excluding && held.GetType() == 1016 &&
            (!including || held.GetId() != including->GetId()))
            total += held.GetFloat(0);
    });
    holder.SetType1016Total(total);
}
