/*
 * Runs each visual from a pooled slot through load, finalise, phase stepping and retirement, and
 * supplies the do-nothing base that stands in when no manager is installed. Create builds the
 * visual, lists it in m_active and loads it either on the spot or through a pair of tasks; both
 * routes meet in Finalize, which gives it a scene and starts it or drops it. Update then steps the
 * started visuals and turns their animation events into phase changes until DestroyAtOnce passes
 * them to Retire. m_active decides what is findable, while m_loading marks visuals whose memory a
 * task still uses, so those two lists must stay in step with the queue.
 */
#include "world/actions/VisualEffectManager.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/IGraphicsInternal.h"
#include "base/threads/ThreadManager.h"
#include "client/CClientExoApp.h"
#include "client/IGameModeController.h"
#include "world/actions/NodePool.h"
#include "world/areas/CCArea.h"
#include "world/areas/IPlacementArea.h"
#include "world/core/ObjectRegistry.h"
#include "world/items/CCItem.h"
#include "world/items/CCVisualEffect.h"
#include "world/items/VisualEffectCache.h"
#include "world/objects/IAnimatedModel.h"
#include "world/objects/WorldObjectServices.h"

#include <algorithm>
#include <chrono>
#include <new>

namespace
{
// Not owned. Null means that GetInstance answers with its own fallback object.
VisualEffectManager* g_installed = nullptr;
}

VisualEffectManager& VisualEffectManager::GetInstance()
{
    if (g_installed)
        return *g_installed;
    static VisualEffectManager fallback;
    return fallback;
}

// Only the pointer is swapped, so whoever installs a manager must keep it alive until another is
// installed. The result is null when nothing had been installed, and passing that null back
// restores the earlier state.
VisualEffectManager* VisualEffectManager::SetInstance(VisualEffectManager* manager)
{
    VisualEffectManager* previous = g_installed;
    g_installed = manager;
    return previous;
}

// -1 is the id that stands for no effect; FindEffect in the running manager rejects negative ids
// for the same reason.
int32_t VisualEffectManager::CreateEffect(int32_t, ObjectId, float)
{
    return -1;
}

// The virtual call lets a derived manager that overrides only CreateEffect serve requests too.
// Only row, owner and scale get through, so a request with a position is refused instead of being
// shown in the wrong place.
int32_t VisualEffectManager::CreateEffectFor(const VisualEffectRequest& request, ObjectId owner)
{
    return request.hasPosition ? -1 : CreateEffect(request.row, owner, request.scale);
}

void VisualEffectManager::DestroyEffect(int32_t, int32_t) {}

void VisualEffectManager::RemoveEffectsOfObject(ObjectId, bool) {}

// --- the manager of the running game ------------------------------------------------------------------

struct WorldVisualEffectManager::Slot
{
    // Raw bytes, so a free slot holds no constructed visual. This must stay the first member:
    // FreeVisual casts the visual's address straight back to its Slot, which holds only at offset
    // 0.
    alignas(CCVisualEffect) unsigned char storage[sizeof(CCVisualEffect)];
    CCVisualEffect* Object() { return std::launder(reinterpret_cast<CCVisualEffect*>(storage)); }
    // Nothing to do in either of these, since MakeVisual constructs the visual and FreeVisual
    // destroys it explicitly.
    void Reset() {}
    void ReleaseParameters() {}
};

namespace
{
uint32_t SystemTickMilliseconds()
{
    // The 32-bit millisecond tick: it wraps after 49.7 days, so ages are unsigned differences.
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    // The cast keeps the low 32 bits of a monotonic count, so the value has meaning only relative
    // to another tick.
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

// Null both when the lookup fails (a non-zero result) and when the object found is not a CCObject,
// so one check by the caller covers a vanished owner and an unsuitable one.
CCObject* VisualOwnerObject(ObjectId id)
{
    CGameObject* object = nullptr;
    return ObjectRegistry::Lookup(id, object) == 0 ? object->AsCCObject() : nullptr;
}

// Areas are told apart because a visual they own has no body to follow: Finalize and Update leave
// it at its own position.
bool IsAreaObject(ObjectId id)
{
    CGameObject* object = nullptr;
    return ObjectRegistry::Lookup(id, object) == 0 && object->AsArea() != nullptr;
}

// Loads a visual's model on the loading thread and hands it back to the update thread.
class LoadVFXTask final : public Multithreading::Task
{
public:
    LoadVFXTask(WorldVisualEffectManager& manager, CCVisualEffect* visual, const VisualEffectRequest& request,
                ObjectId owner, float scale, const VisualEffectCache::VisualEffectEntry* row)
        : Task(Multithreading::TaskKindStreaming), m_manager(manager), m_visual(visual), m_request(request),
          m_owner(owner), m_scale(scale), m_row(row)
    {
    }
    Multithreading::TaskResult Run(float) override;

private:
    WorldVisualEffectManager& m_manager;
    CCVisualEffect* m_visual;
    // A copy, because the caller's request may be gone by the time the task runs.
    VisualEffectRequest m_request;
    ObjectId m_owner;
    float m_scale;
    // Stays valid through the pin that Create takes before queueing; Finalize gives that pin back.
    const VisualEffectCache::VisualEffectEntry* m_row;
};

class FinalizeVFXTask final : public Multithreading::Task
{
public:
    FinalizeVFXTask(WorldVisualEffectManager& manager, CCVisualEffect* visual, ObjectId owner, bool success)
        : Task(Multithreading::TaskKindUpdate), m_manager(manager), m_visual(visual), m_owner(owner),
          m_success(success)
    {
    }
    // The task frees itself, so nothing may read a member after the delete. Passing true for
    // fromTask makes Finalize clear the loading id and the pin.
    Multithreading::TaskResult Run(float) override
    {
        m_manager.Finalize(m_visual, m_owner, m_success, true);
        delete this;
        return Multithreading::TaskResultSucceeded;
    }

private:
    WorldVisualEffectManager& m_manager;
    CCVisualEffect* m_visual;
    ObjectId m_owner;
    bool m_success;
};

Multithreading::TaskResult LoadVFXTask::Run(float)
{
    // Only the visual and its model are touched here: the row is pinned and the update thread
    // leaves a loading visual alone.
    const bool loaded = WorldVisualEffectManager::LoadVisual(*m_visual, m_request, nullptr, m_scale, m_row);
    // The result travels in the task, because a failed load must reach Finalize as well: that is
    // where the loading id, the pin and the visual are cleaned up. Once the task is queued the
    // update thread may free the visual, so it must not be touched here afterwards.
    auto* finalize = new FinalizeVFXTask(m_manager, m_visual, m_owner, loaded);
    Multithreading::ThreadManager* threads = Multithreading::GetThreadManager();
    if (!threads || !threads->QueueTask(finalize))
        finalize->RunNow();
    delete this;
    return Multithreading::TaskResultSucceeded;
}
}

WorldVisualEffectManager::WorldVisualEffectManager()
    : m_pool(std::make_unique<NodePool<Slot>>(FirstPoolBlock)), m_tick(&SystemTickMilliseconds)
{
    // Retire never lets the list grow past this size, so adding to it does not reallocate.
    m_retired.reserve(RetiredCapacity);
}

// The order matters: DestroyAll moves finished visuals into the retired list, and ClearCache then
// frees them. The other way round, those visuals would be left in the pool undestroyed.
WorldVisualEffectManager::~WorldVisualEffectManager()
{
    DestroyAll();
    ClearCache();
}

uint32_t WorldVisualEffectManager::GetPoolUsedCount() const
{
    return m_pool->GetUsedCount();
}

// Null when the pool gives no slot, which Create reports as -1. The visual must go back through
// FreeVisual, never through delete, because its memory belongs to the pool.
CCVisualEffect* WorldVisualEffectManager::MakeVisual()
{
    Slot* slot = m_pool->Allocate();
    return slot ? new (slot->storage) CCVisualEffect(InvalidObjectId) : nullptr;
}

void WorldVisualEffectManager::FreeVisual(CCVisualEffect* visual)
{
    if (!visual)
        return;
    // The slot is worked out before the destructor runs and released after it, so the pool cannot
    // hand out memory that still holds a live visual.
    Slot* slot = reinterpret_cast<Slot*>(reinterpret_cast<unsigned char*>(visual));
    visual->~CCVisualEffect();
    m_pool->Release(slot);
}

// A linear search of the active list only. Retired visuals, and visuals destroyed while loading,
// are not found, so their ids count as gone for every method that starts here.
CCVisualEffect* WorldVisualEffectManager::FindEffect(int32_t id) const
{
    if (id < 0)
        return nullptr;
    for (CCVisualEffect* visual : m_active)
    {
        if (static_cast<int32_t>(visual->GetId()) == id)
            return visual;
    }
    return nullptr;
}

int32_t WorldVisualEffectManager::GetEffectRow(int32_t id)
{
    const CCVisualEffect* visual = FindEffect(id);
    return visual ? visual->GetRow() : -1;
}

// For a visual with an ordinary owner id the new place lasts until the next Update that steps it,
// which puts it back at its owner.
void WorldVisualEffectManager::MoveEffect(int32_t id, const Math::Vector3f& position, const Math::Vector3f* direction)
{
    CCVisualEffect* visual = FindEffect(id);
    if (!visual)
        return;
    visual->SetPosition(position, true);
    if (direction)
        visual->SetOrientation(*direction);
}

bool WorldVisualEffectManager::IsRetired(const CCVisualEffect* visual) const
{
    return std::any_of(m_retired.begin(), m_retired.end(), [&](const Retired& r) { return r.visual == visual; });
}

bool WorldVisualEffectManager::IsLoadingId(ObjectId id) const
{
    return std::find(m_loading.begin(), m_loading.end(), id) != m_loading.end();
}

// Does nothing when the visual is absent, which Drop relies on for visuals already taken out while
// they loaded. The erase keeps creation order, and RemoveEffectsOfObject walks that order
// backwards.
void WorldVisualEffectManager::RemoveFromActive(CCVisualEffect* visual)
{
    const auto it = std::find(m_active.begin(), m_active.end(), visual);
    if (it != m_active.end())
        m_active.erase(it);
}

int32_t WorldVisualEffectManager::CreateEffect(int32_t row, ObjectId owner, float scale)
{
    VisualEffectRequest request;
    request.row = row;
    request.scale = scale;
    return Create(request, owner, -1, nullptr);
}

int32_t WorldVisualEffectManager::CreateEffectFor(const VisualEffectRequest& request, ObjectId owner)
{
    return Create(request, owner, -1, nullptr);
}

// An id that is still active is returned as it is, and the request is then ignored. The id
// returned for a new visual may already be dead, since a load done on the spot can fail and drop
// it before this returns; HasEffect tells.
int32_t WorldVisualEffectManager::Create(const VisualEffectRequest& request, ObjectId owner, int32_t existingId,
                                         IAnimatedModel* model)
{
    if (FindEffect(existingId))
        return existingId;
    CCVisualEffect* visual = MakeVisual();
    if (!visual)
        return -1;
    // Listed before loading, because Finalize treats a visual missing from m_active as one
    // destroyed in the meantime and drops it.
    m_active.push_back(visual);
    if (request.hasPosition)
        visual->SetEffectPosition(request.position);
    if (request.hasOrientation)
        visual->SetFacing(request.orientation);

    // Two scales reach the visual: request.scale travels in the parameters, and this one
    // separately. With a request scale of 2 and an owner of radius 0.5, Apply gets 2 and 0.5;
    // without an owner object it gets 2 for both.
    float scale = request.scale;
    const VisualEffectCache::VisualEffectEntry* row = VisualEffectCache::Get().GetEntry(request.row);
    if (CCObject* ownerObject = VisualOwnerObject(owner))
    {
        // A model passed in by the caller wins over the owner's.
        if (row && row->attachToOwnerModel && !model)
            model = ownerObject->GetAnimatedModel();
        scale = ownerObject->GetRadius();
    }
    // Just one of the two owner ids is set. Update re-places only visuals with a plain owner id,
    // so one made with a model is not moved there; searches by owner have to test both ids.
    if (!model)
        visual->SetOwnerId(owner);
    else
        visual->SetModelOwnerId(owner);

    // Work with a supplied or owner model stays on the update thread, since the task passes no
    // model. In the loading game mode every load is done on the spot.
    const bool asynchronous = !model && WorldObjectServices::Get().GetGameMode() != LoadingGameMode;
    // StateWaiting is what keeps Finalize from starting the phases of a held visual.
    visual->SetState(request.kind == KindHeld ? CCVisualEffect::StateWaiting : CCVisualEffect::StateToStart);
    // Read now, because LoadResources may free the visual.
    const int32_t id = static_cast<int32_t>(visual->GetId());
    Multithreading::ThreadManager* threads = Multithreading::GetThreadManager();
    if (!threads || !Multithreading::IsUpdateThread() || !asynchronous || request.kind == KindImmediate)
    {
        LoadResources(visual, request, model, scale);
        return id;
    }
    // The id and the pin are both in place before the task is queued, as the load may finish at
    // any moment after that. A destroy in between finds the id and leaves the memory to the task.
    m_loading.push_back(visual->GetId());
    const VisualEffectCache::VisualEffectEntry* pinned = VisualEffectCache::Get().Pin(request.row);
    if (!threads->QueueTask(new LoadVFXTask(*this, visual, request, owner, scale, pinned)))
    {
        // The queue refused the task, so both preparations are undone before loading here; the id
        // is still the last element. LoadResources finalises with fromTask false and would not
        // undo them.
        m_loading.pop_back();
        VisualEffectCache::Get().Unpin(request.row);
        LoadResources(visual, request, model, scale);
    }
    return id;
}

// Works only on its arguments and no manager state, which lets the load task call it. False means
// that the visual could not be applied to its row; a missing animation set is no failure.
bool WorldVisualEffectManager::LoadVisual(CCVisualEffect& visual, const VisualEffectRequest& request,
                                          IAnimatedModel* model, float scale,
                                          const VisualEffectCache::VisualEffectEntry* row)
{
    VisualEffectParams params;
    params.row = request.row;
    params.scale = request.scale;
    if (!visual.Apply(params, model, scale, row))
        return false;
    // Surrounding blanks and tabs are cut off, so a cell holding only blanks counts as no set. A
    // cell of " wolf " loads "wolf.anb".
    const YDBase::YDString set = row ? row->animationSet.Trim(u" \t") : YDBase::YDString();
    if (!set.empty())
    {
        if (IAnimatedModel* own = visual.GetAnimatedModel())
            own->LoadAnimationSet(set + YDBase::YDString(u".anb"));
    }
    return true;
}

// The load on the spot. The visual may be freed when this returns, so callers must not use the
// pointer again.
void WorldVisualEffectManager::LoadResources(CCVisualEffect* visual, const VisualEffectRequest& request,
                                             IAnimatedModel* model, float scale)
{
    const bool loaded =
        LoadVisual(*visual, request, model, scale, VisualEffectCache::Get().GetEntry(request.row));
    // Create filled only one of the two ids, so this recovers the owner whichever way the visual
    // was made.
    const ObjectId owner = visual->GetOwnerId() != InvalidObjectId ? visual->GetOwnerId() : visual->GetModelOwnerId();
    Finalize(visual, owner, loaded, false);
}

// Tries the area the owner stands in, then the owner itself as an area, and last the current
// scene, which also serves visuals without an owner. An area without a scene falls through to the
// next choice.
void* WorldVisualEffectManager::FindScene(CCVisualEffect&, ObjectId owner)
{
    if (CCObject* ownerObject = VisualOwnerObject(owner))
    {
        if (IPlacementArea* area = ownerObject->GetArea())
        {
            if (void* scene = area->GetScene())
                return scene;
        }
    }
    CGameObject* object = nullptr;
    if (ObjectRegistry::Lookup(owner, object) == 0 && object->AsArea())
    {
        if (void* scene = static_cast<IPlacementArea*>(object->AsArea())->GetScene())
            return scene;
    }
    return Ydrin::GetGraphics().GetCurrentScene();
}

void WorldVisualEffectManager::PlaceAtOwner(CCVisualEffect& visual, ObjectId owner)
{
    CCObject* ownerObject = VisualOwnerObject(owner);
    if (!ownerObject)
        return;
    Math::Vector3f at = ownerObject->GetPositionValue();
    // For an item the model's origin is used when it has a model, otherwise the item's own
    // position.
    if (ownerObject->AsItem())
    {
        if (const IAnimatedModel* model = ownerObject->GetAnimatedModel())
            at = model->GetOrigin();
    }
    visual.SetEffectPosition(at);
    const VisualEffectCache::VisualEffectEntry* row = VisualEffectCache::Get().GetEntry(visual.GetRow());
    // A row with a fixed orientation keeps the facing the visual already has; an unknown row
    // follows the owner.
    if (!row || !row->fixedOrientation)
    {
        const Math::Vector4f& facing = ownerObject->GetFacing();
        visual.SetFacing(Math::Vector3f(facing.x, facing.y, facing.z));
    }
}

// Frees without going through the retired list, so a visual that failed to load or find its place
// is not kept for its row.
void WorldVisualEffectManager::Drop(CCVisualEffect* visual)
{
    RemoveFromActive(visual);
    FreeVisual(visual);
}

// The last step of both load routes, on the visual's way to running. Every early exit frees the
// visual, so the pointer is dead afterwards unless FindEffect still finds its id.
void WorldVisualEffectManager::Finalize(CCVisualEffect* visual, ObjectId owner, bool success, bool fromTask)
{
    if (fromTask)
    {
        // Cleared first, before any early return, so that a failed or cancelled load leaves
        // neither its id nor its pin behind.
        const auto it = std::find(m_loading.begin(), m_loading.end(), visual->GetId());
        if (it != m_loading.end())
            m_loading.erase(it);
        VisualEffectCache::Get().Unpin(visual->GetRow());
    }
    const bool active = std::find(m_active.begin(), m_active.end(), visual) != m_active.end();
    if (!success || !active)
    {
        // A visual destroyed while it loaded was left for this moment.
        Drop(visual);
        return;
    }
    void* scene = FindScene(*visual, owner);
    if (!scene)
    {
        Drop(visual);
        return;
    }
    visual->AttachModelToScene(scene);

    if (owner != InvalidObjectId && !IsAreaObject(owner))
    {
        // The owner is looked up again because it may have gone while the model loaded; its visual
        // is then dropped.
        CCObject* ownerObject = VisualOwnerObject(owner);
        if (!ownerObject)
        {
            Drop(visual);
            return;
        }
        const VisualEffectCache::VisualEffectEntry* row = VisualEffectCache::Get().GetEntry(visual->GetRow());
        IAnimatedModel* ownerModel = ownerObject->GetAnimatedModel();
        IAnimatedModel* own = visual->GetAnimatedModel();
        // The flag is set only when the attach succeeded, since DestroyAtOnce and
        // MoveAttachedEffects use it to decide whether to detach.
        if (row && row->attachToOwnerModel && ownerModel && own && ownerModel->AttachChild(*own))
            visual->SetAttachedToModel(true);
        PlaceAtOwner(*visual, owner);
    }
    // A held visual gets its scene and place but no phase, and Update skips it for as long as its
    // phase is PhaseNone.
    if (visual->GetState() != CCVisualEffect::StateWaiting)
    {
        visual->Advance();
        visual->SetReceivesEvents(true);
        visual->SetState(CCVisualEffect::StateRunning);
    }
    if (owner == InvalidObjectId || IsAreaObject(owner))
    {
        // Without an owner to follow, the stored position is set again now that the model has
        // joined the scene.
        visual->SetEffectPosition(visual->GetEffectPosition());
    }
}

void WorldVisualEffectManager::AdvanceEffect(int32_t id)
{
    CCVisualEffect* visual = FindEffect(id);
    if (!visual)
        return;
    if (visual->GetState() != CCVisualEffect::StateRunning)
    {
        // Not finalised yet: it starts when it is.
        visual->SetState(CCVisualEffect::StateToStart);
        return;
    }
    if (visual->GetPhase() == CCVisualEffect::PhaseNone)
    {
        visual->Advance();
        visual->SetReceivesEvents(true);
    }
}

// True means that the visual was found, not that it is gone: it may still be playing its end
// phase, which Update completes. A visual that has no phase yet, or has finished, is destroyed at
// once even when immediate is false.
bool WorldVisualEffectManager::EndEffect(int32_t id, bool immediate)
{
    CCVisualEffect* visual = FindEffect(id);
    if (!visual)
        return false;
    const int32_t phase = visual->GetPhase();
    if (phase < CCVisualEffect::PhaseFinished && !immediate && phase > CCVisualEffect::PhaseNone)
    {
        // It ends through its end phase when it has one.
        if (phase == CCVisualEffect::PhaseEnd)
            return true;
        visual->StopAnimation(500);
        visual->StopAnimation(502);
        // When the end phase cannot be entered, control falls through to the immediate destruction
        // below.
        if (visual->SetPhase(CCVisualEffect::PhaseEnd))
            return true;
    }
    DestroyAtOnce(visual);
    return true;
}

// The pointer must not be used after this call: Retire may free the visual at once when its row is
// already cached.
void WorldVisualEffectManager::DestroyAtOnce(CCVisualEffect* visual)
{
    // Detached from the owner's model first, so that the owner's model does not keep a child that
    // is about to be cached or freed.
    if (visual->IsAttachedToModel())
    {
        if (IAnimatedModel* own = visual->GetAnimatedModel())
            own->DetachFromNode();
        visual->SetAttachedToModel(false);
    }
    // Done for loading visuals too: their absence from m_active is how Finalize learns that they
    // were destroyed.
    RemoveFromActive(visual);
    if (IsLoadingId(visual->GetId()))
        return;  // dropped when its load comes back
    visual->DetachModelFromScene();
    Retire(visual);
}

// Takes over the visual. When its row is already held, the older visual stays with a fresh tick
// and the new one is freed, so one popular row cannot push out the others.
void WorldVisualEffectManager::Retire(CCVisualEffect* visual)
{
    const uint32_t now = m_tick();
    for (Retired& entry : m_retired)
    {
        if (entry.visual->GetRow() == visual->GetRow())
        {
            entry.tick = now;
            FreeVisual(visual);
            return;
        }
    }
    if (m_retired.size() < m_retiredCapacity)
    {
        m_retired.push_back({now, visual});
        return;
    }
    // The oldest by age: the tick wraps, so compare how long ago, not the stamps.
    auto oldest = m_retired.begin();
    for (auto it = m_retired.begin(); it != m_retired.end(); ++it)
    {
        // Unsigned subtraction gives the right age across the wrap: with now at 5 and a stamp of
        // 4294967290, the age is 11. On equal ages the earlier entry is replaced.
        if (now - it->tick > now - oldest->tick)
            oldest = it;
    }
    FreeVisual(oldest->visual);
    *oldest = {now, visual};
}

void WorldVisualEffectManager::RemoveEffectsOfObject(ObjectId id, bool graceful)
{
    // Works on a copy, newest first, because ending a visual erases it from m_active.
    const std::vector<CCVisualEffect*> active = m_active;
    for (auto it = active.rbegin(); it != active.rend(); ++it)
    {
        CCVisualEffect* visual = *it;
        // Compares the pointer only, before anything is read through it, since an earlier step of
        // the loop may have freed this visual.
        if (std::find(m_active.begin(), m_active.end(), visual) == m_active.end())
            continue;
        if (visual->GetOwnerId() != id && visual->GetModelOwnerId() != id)
            continue;
        if (graceful)
            EndEffect(static_cast<int32_t>(visual->GetId()), false);
        else
            DestroyAtOnce(visual);
    }
}

// Appends to out without clearing it. The pointers are borrowed and hold only until the visuals
// are destroyed.
void WorldVisualEffectManager::CollectEffectsOfObject(ObjectId object, std::vector<CCVisualEffect*>& out) const
{
    for (CCVisualEffect* visual : m_active)
    {
        if (visual->GetOwnerId() == object || visual->GetModelOwnerId() == object)
            out.push_back(visual);
    }
}

void WorldVisualEffectManager::SetEffectsOfObjectVisible(ObjectId id, bool visible)
{
    for (CCVisualEffect* visual : m_active)
    {
        if (visual->GetOwnerId() != id && visual->GetModelOwnerId() != id)
            continue;
        if (IAnimatedModel* model = visual->GetAnimatedModel())
            model->SetHidden(!visible);
    }
}

// The owner ids stay as they were; only the model link moves.
void WorldVisualEffectManager::MoveAttachedEffects(IAnimatedModel& from, IAnimatedModel& to)
{
    for (CCVisualEffect* visual : m_active)
    {
        IAnimatedModel* own = visual->GetAnimatedModel();
        if (!visual->IsAttachedToModel() || !own || !own->IsAttachedUnder(from))
            continue;
        own->DetachFromNode();
        // If the new model refuses the child, the flag goes false and the visual counts as
        // unattached from then on.
        visual->SetAttachedToModel(to.AttachChild(*own));
    }
}

void WorldVisualEffectManager::RecreateAttachedEffects(IAnimatedModel& model, ObjectId newOwner,
                                                       const std::vector<int32_t>* rows)
{
    // Rows are gathered first because Create appends to m_active, which would invalidate a loop
    // running over it.
    std::vector<int32_t> wanted;
    for (CCVisualEffect* visual : m_active)
    {
        IAnimatedModel* own = visual->GetAnimatedModel();
        if (!visual->IsAttachedToModel() || !own || !own->IsAttachedUnder(model))
            continue;
        if (rows && std::find(rows->begin(), rows->end(), visual->GetRow()) == rows->end())
            continue;
        // Duplicates are kept: two attached visuals of one row lead to two new ones. The existing
        // visuals are not ended here.
        wanted.push_back(visual->GetRow());
    }
    for (const int32_t row : wanted)
    {
        VisualEffectRequest request;
        request.row = row;
        request.kind = KindImmediate;
        Create(request, newOwner, -1, nullptr);
    }
}

// Two passes: the first steps visuals and moves them with their owners, the second handles
// animation events. The pause applies to the first pass only, and force or the row's own setting
// lifts it.
void WorldVisualEffectManager::Update(float seconds, bool force)
{
    const CClientExoApp* app = CClientExoApp::GetInstance();
    const bool paused = app && app->IsPaused();
    const std::vector<CCVisualEffect*> active = m_active;
    for (CCVisualEffect* visual : active)
    {
        // A visual in no phase is still loading or held, and a loading one belongs to the load
        // task.
        if (visual->GetPhase() == CCVisualEffect::PhaseNone)
            continue;
        const VisualEffectCache::VisualEffectEntry* row = VisualEffectCache::Get().GetEntry(visual->GetRow());
        if (paused && !force && !(row && row->updatesWhilePaused))
            continue;
        visual->AIUpdate(seconds);
        const ObjectId owner = visual->GetOwnerId();
        if (owner != InvalidObjectId && !IsAreaObject(owner))
            PlaceAtOwner(*visual, owner);
    }

    std::vector<AnimationEvent> events;
    // Going backwards lets the current visual be erased without skipping one: only entries already
    // handled shift down. The bound is tested again because handling an event may shorten the list
    // by more than one.
    for (size_t i = m_active.size(); i-- > 0;)
    {
        if (i >= m_active.size())
            continue;
        CCVisualEffect* visual = m_active[i];
        if (!visual->ReceivesEvents())
            continue;
        events.clear();
        WorldObjectServices::Get().FetchAnimationEvents(visual->GetId(), events);
        for (const AnimationEvent& event : events)
        {
            if (event.type == 13)
            {
                if (visual->Advance() == CCVisualEffect::PhaseFinished)
                {
                    DestroyAtOnce(visual);
                    // The visual may already be freed, so its remaining events must not be
                    // delivered.
                    break;
                }
            }
            else if (event.type == 16)
                visual->HandleAnimationEvent(event, false);
        }
    }
}

// Ends because DestroyAtOnce takes the visual out of m_active in every case, including one still
// loading.
void WorldVisualEffectManager::DestroyAll()
{
    while (!m_active.empty())
        DestroyAtOnce(m_active.back());
}

void WorldVisualEffectManager::ClearCache()
{
    for (Retired& entry : m_retired)
        FreeVisual(entry.visual);
    m_retired.clear();
}

void WorldVisualEffectManager::ShakeCamera(int32_t milliseconds, float a, float b, float c, float d)
{
    const CClientExoApp* app = CClientExoApp::GetInstance();
    IGameModeController* modes = app ? app->GetGameModeController() : nullptr;
    if (!modes || !modes->GetActiveCamera())
        return;
    // The camera takes seconds, so 1500 milliseconds become 1.5.
    modes->ShakeCamera(static_cast<float>(milliseconds) / 1000.0f, a, b, c, d);
}

void WorldVisualEffectManager::ShowEffect(ObjectId owner, int32_t id)
{
    CCObject* ownerObject = VisualOwnerObject(owner);
    IAnimatedModel* model = ownerObject ? ownerObject->GetAnimatedModel() : nullptr;
    if (!model)
        return;
    const CCVisualEffect* visual = FindEffect(id);
    // An id other than -1 is passed on only for an active visual attached to a model; anything
    // else leaves the display unchanged.
    if (id == -1 || (visual && visual->IsAttachedToModel()))
        model->DisplayEffect(id);
}

// Goes by the phase, so a held visual that has finished loading still answers true. An unknown id
// answers false.
bool WorldVisualEffectManager::IsEffectLoading(int32_t id)
{
    const CCVisualEffect* visual = FindEffect(id);
    return visual && visual->GetPhase() == CCVisualEffect::PhaseNone;
}

bool WorldVisualEffectManager::GetEffectLooping(int32_t id, bool& looping)
{
    const CCVisualEffect* visual = FindEffect(id);
    if (!visual)
        return false;
    const IAnimatedModel* model = visual->GetAnimatedModel();
    // Only the duration phase's animation is asked about. A visual without a model answers true
    // with looping set to false, while an unknown id leaves looping untouched.
    looping = model && model->IsLooping(CCVisualEffect::GetPhaseAnimation(CCVisualEffect::PhaseDuration));
    return true;
}

int32_t WorldVisualEffectManager::GetEffectAnimationLength(int32_t id, int32_t animation)
{
    const CCVisualEffect* visual = FindEffect(id);
    const IAnimatedModel* model = visual ? visual->GetAnimatedModel() : nullptr;
    if (!model || !model->CanPlay(static_cast<uint32_t>(animation)))
        return -1;
    return model->GetAnimationLength(static_cast<uint32_t>(animation));
}
