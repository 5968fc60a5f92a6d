/*
 * Resolves part names into files for four detail levels, then builds, swaps, stores and deletes
 * the objects made from them. An object arrives prebuilt, from BuildNow, or from a request in
 * m_pending that PollBuilds collects, and passes through m_incoming into SwapIn. Level changes
 * start in ShowLevel, which prefers a kept or recycled object to a new build. The raw object
 * pointers are owned by the set; one object may sit in both m_shown and m_kept and must still be
 * deleted only once.
 */
#include "animation/AnimModelSet.h"

#include "animation/AnimBase.h"
#include "base/app/services/IBaseObject.h"
#include "base/app/services/IGraphicsStructures.h"
#include "base/threads/ThreadManager.h"
#include "client/ILodRecycler.h"
#include "graphics/scene/Object.h"
#include "resources/manager/ResourceManager.h"
#include "world/movement/ModelLoadRequest.h"
#include "world/objects/PreparedModelRegistry.h"

#include <algorithm>
#include <atomic>

namespace
{
std::atomic<AnimModelSet::ResourceProbe> g_modelSetResourceProbe{nullptr};

// The probe is read once into a local, so a concurrent SetResourceProbe(nullptr) cannot clear it
// between the test and the call.
bool ModelResourceExists(const YDBase::YDString& name)
{
    if (const AnimModelSet::ResourceProbe probe = g_modelSetResourceProbe.load(std::memory_order_acquire))
        return probe(name);
    return YDResMan::ResourceManager::Instance().ResourceExists(name);
}

// The level asked for first, then the nearest others; -1 (no level yet) reads level 0's row.
const std::array<int32_t, AnimModelSet::LevelCount>& ModelSetPreferenceOrder(int32_t level)
{
    return ILodRecycler::GetLodFallbackOrder(level);
}

GraphicsStructures::ObjectConstructionRequest ModelSetRequest(const AnimModelSet::ConstructionValues& values,
                                                             const YDBase::YDString& modelName)
{
    GraphicsStructures::ObjectConstructionRequest request;
    request.modelName = modelName;
    request.objectName = values.objectName;
    request.requestValue = values.first;
    request.secondValue = values.second;
    request.thirdValue = values.third;
    return request;
}

// The key the recycler files an object's levels under: its first construction value.
ObjectId ModelSetRecyclerKey(const AnimModelSet::ConstructionValues& values)
{
    return static_cast<ObjectId>(values.first);
}
}

// ---- ModelDeleteTask

ModelDeleteTask::~ModelDeleteTask() = default;

// The task must come from new, since it ends itself here; its caller may use only the returned
// result afterwards. A task deleted without running leaves its object alive.
Multithreading::TaskResult ModelDeleteTask::Run(float)
{
    delete m_object;
    m_object = nullptr;
    delete this;
    return Multithreading::TaskResultSucceeded;
}

// ---- AnimModelSet

void AnimModelSet::SetResourceProbe(ResourceProbe probe)
{
    g_modelSetResourceProbe.store(probe, std::memory_order_release);
}

AnimModelSet::AnimModelSet(AnimBase& owner, bool weapon) : m_owner(owner), m_weapon(weapon) {}

AnimModelSet::~AnimModelSet()
{
    Free();
}

Graphics::IBaseObject* AnimModelSet::GetKept(int32_t level) const
{
    const auto found = m_kept.find(level);
    return found == m_kept.end() ? nullptr : found->second;
}

Graphics::IBaseObject* AnimModelSet::GetRecycled(int32_t level) const
{
    const auto found = m_recycled.find(level);
    return found == m_recycled.end() ? nullptr : found->second;
}

// The range check comes first because Slot maps an out-of-range level to 0: without it, level 7
// would report level 0's build.
int32_t AnimModelSet::GetPendingPurpose(int32_t level) const
{
    return IsLevel(level) && m_pending[Slot(level)] ? m_pending[Slot(level)]->GetPurpose() : 0;
}

bool AnimModelSet::HasPendingBuilds() const
{
    return std::any_of(m_pending.begin(), m_pending.end(),
                       [](const std::unique_ptr<ModelLoadRequest>& request) { return request != nullptr; });
}

// Names and variants are filled in step, so entry i of both describes the same part, and skipped
// parts leave no gap. A part "body" whose only file is body_0.mmh gets variant 0 at every level
// that does not exclude it, which later lets a level change reuse the shown object.
void AnimModelSet::ResolveLevels(const std::vector<YDBase::YDString>& names)
{
    for (int32_t level = 0; level < LevelCount; ++level)
    {
        std::vector<YDBase::YDString>& resolved = m_names[Slot(level)];
        std::vector<int32_t>& variants = m_variants[Slot(level)];
        resolved.clear();
        variants.clear();
        const std::vector<YDBase::YDString>& excluded = m_owner.GetExcludedParts(level);
        for (const YDBase::YDString& name : names)
        {
            if (name.IsEmpty() || std::find(excluded.begin(), excluded.end(), name) != excluded.end())
                continue;
            YDBase::YDString found;
            int32_t variant = -1;
            for (const int32_t candidate : ModelSetPreferenceOrder(level))
            {
                const YDBase::YDString file = YDBase::YDString::Formatted(u"%ls_%d.mmh", name.c_str(), candidate);
                if (ModelResourceExists(file))
                {
                    found = file;
                    variant = candidate;
                    break;
                }
            }
            if (variant < 0)
            {
                // The plain name, else the "_0" file whether or not it exists: a missing model
                // then fails where it is built, not here.
                const YDBase::YDString plain = YDBase::YDString::Formatted(u"%ls.mmh", name.c_str());
                found = ModelResourceExists(plain) ? plain
                                                   : YDBase::YDString::Formatted(u"%ls_0.mmh", name.c_str());
                variant = 0;
            }
            // Drops the four characters of the extension: body_2.mmh is stored as body_2.
            resolved.push_back(found.Left(found.Length() - 4));
            variants.push_back(variant);
        }
    }
}

bool AnimModelSet::LoadSingle(const YDBase::YDString& name, const ConstructionValues& values, bool async)
{
    return LoadParts(std::vector<YDBase::YDString>{name}, values, async, nullptr);
}

// On the background path, true tells only that the build was asked for; a failure shows up at a
// later poll. After a failed immediate build the former object stays shown.
bool AnimModelSet::LoadParts(const std::vector<YDBase::YDString>& names, const ConstructionValues& values, bool async,
                             std::unique_ptr<Graphics::IBaseObject> prebuilt)
{
    CancelShowBuild();
    m_values = values;
    ResolveLevels(names);
    const int32_t asked = m_owner.GetDetailLevel();
    const int32_t level = asked < 0 ? LevelCount - 1 : asked;
    const std::vector<YDBase::YDString>& levelNames = m_names[Slot(level)];
    if (levelNames.empty() || levelNames.front().IsEmpty())
    {
        // The prebuilt object was handed over: it goes where any unwanted object goes.
        DeleteObject(prebuilt.release());
        return false;
    }
    if (prebuilt)
    {
        DeleteObject(m_incoming);
        m_incoming = prebuilt.release();
        SwapIn(SwapLoad, level);
        return true;
    }
    if (async)
    {
        StartBuild(level, PurposeInitialLoad);
        return true;
    }
    Graphics::IBaseObject* built = BuildNow(level);
    if (!built)
        return false;
    DeleteObject(m_incoming);
    m_incoming = built;
    SwapIn(SwapLoad, asked);
    return true;
}

// Compares the variant numbers in part order: {0, 0} against {0, 0} needs no new object, {1, 0}
// against {0, 0} does.
bool AnimModelSet::SameVariantsAsShown(int32_t level) const
{
    // Only a shown object makes a level's parts "already built".
    return m_shown && IsLevel(m_shownLevel) && m_variants[Slot(level)] == m_variants[Slot(m_shownLevel)];
}

void AnimModelSet::StartBuild(int32_t level, int32_t purpose)
{
    if (!IsLevel(level))
        return;
    std::unique_ptr<ModelLoadRequest>& slot = m_pending[Slot(level)];
    // A pending build gains the new purpose instead of being started twice: PurposeShow (2) joined
    // by PurposeKeep (4) gives 6, and PollBuilds then serves both from one object.
    if (slot)
    {
        slot->SetPurpose(slot->GetPurpose() | purpose);
        return;
    }
    const std::vector<YDBase::YDString>& names = m_names[Slot(level)];
    if (names.empty())
        return;
    if (SameVariantsAsShown(level))
    {
        m_shownLevel = level;
        return;
    }
    if (names.size() >= 2)
    {
        slot = std::make_unique<ModelLoadRequest>();
        std::shared_ptr<const GraphicsStructures::MergeMorph> morph;
        if (m_values.morph)
            morph = std::make_shared<const GraphicsStructures::MergeMorph>(
                GraphicsStructures::MergeMorph{m_values.morph, 0.0f});
        slot->InitMerged(names, std::move(morph), ModelSetRequest(m_values, YDBase::YDString()));
    }
    else
    {
        slot = std::make_unique<ModelLoadRequest>(ModelSetRequest(m_values, names.front()));
    }
    slot->SetPurpose(purpose);
}

// Builds before returning and hands the object to the caller, who must store or delete it. Null
// means a level out of range, a level without names, or a failed creation.
Graphics::IBaseObject* AnimModelSet::BuildNow(int32_t level)
{
    if (!IsLevel(level))
        return nullptr;
    const std::vector<YDBase::YDString>& names = m_names[Slot(level)];
    if (names.empty())
        return nullptr;
    Graphics::IGraphicsStructuresManager& manager = GraphicsStructures::GetGraphicsStructuresManager();
    std::unique_ptr<Graphics::IBaseObject> built =
        names.size() >= 2 ? manager.CreateMergedObject(names, ModelSetRequest(m_values, YDBase::YDString()))
                          : manager.CreateObjectFromRequest(ModelSetRequest(m_values, names.front()));
    return built.release();
}

void AnimModelSet::DropRequest(int32_t level)
{
    m_pending[Slot(level)].reset();
}

// Stopping at the first match is enough: PurposeShow is requested only by ShowLevel, which calls
// this beforehand, so no two levels wait to be shown.
void AnimModelSet::CancelShowBuild()
{
    for (int32_t level = 0; level < LevelCount; ++level)
    {
        if ((GetPendingPurpose(level) & PurposeShow) != 0)
        {
            CancelShowBuildOf(level);
            return;
        }
    }
}

// A build also wanted for keeping goes on with that purpose (6 becomes 4); otherwise the request
// is dropped and its result is never collected.
void AnimModelSet::CancelShowBuildOf(int32_t level)
{
    const int32_t purpose = GetPendingPurpose(level);
    if ((purpose & PurposeShow) == 0)
        return;
    if ((purpose & PurposeKeep) != 0)
        m_pending[Slot(level)]->SetPurpose(purpose & ~PurposeShow);
    else
        DropRequest(level);
}

void AnimModelSet::ForgetRecycled(int32_t level)
{
    ILodRecycler::Get().Release(level, ModelSetRecyclerKey(m_values));
}

// Ownership passes to the caller. The map entry and the recycler's registration end together, so
// neither outlives the other.
Graphics::IBaseObject* AnimModelSet::TakeRecycled(int32_t level)
{
    const auto found = m_recycled.find(level);
    if (found == m_recycled.end())
        return nullptr;
    Graphics::IBaseObject* object = found->second;
    m_recycled.erase(found);
    ForgetRecycled(level);
    return object;
}

// Tries the cheapest source first: the level already shown, a kept object, a recycled one, the
// shown object if its variants match, and last a build. If an immediate build fails, the old
// object stays shown.
void AnimModelSet::ShowLevel(bool async)
{
    // m_incoming is set while SwapIn retires the old object, so a call made from OnModelRetiring
    // is turned away here instead of overwriting it.
    if (m_incoming || !m_shown)
        return;
    if (auto* object = dynamic_cast<GraphicsStructures::Object*>(m_shown); object && object->GetStateFlag() != 0)
        return;
    const int32_t asked = m_owner.GetDetailLevel();
    const int32_t level = asked < 0 ? LevelCount - 1 : asked;
    // Must precede the comparison below: with level 1 shown and level 2 still building, a return
    // to level 1 has to stop that build, or it would later replace the right object.
    CancelShowBuild();
    if (level == m_shownLevel)
        return;
    Graphics::IBaseObject* next = GetKept(level);
    if (!next)
        next = TakeRecycled(level);
    if (!next)
    {
        if (async)
        {
            StartBuild(level, PurposeShow);
            return;
        }
        if (m_names[Slot(level)].empty())
            return;
        if (SameVariantsAsShown(level))
        {
            m_shownLevel = level;
            return;
        }
        next = BuildNow(level);
        if (!next)
            return;
    }
    m_incoming = next;
    SwapIn(SwapLevel, level);
}

// The order matters: TakeOver needs the old object alive, RetireShown files it under the old
// m_shownLevel, and the owner is told only once the members describe the new object.
bool AnimModelSet::SwapIn(int32_t kind, int32_t level)
{
    Graphics::IBaseObject* incoming = m_incoming;
    if (incoming && m_shown && incoming != m_shown)
    {
        auto* fresh = dynamic_cast<GraphicsStructures::Object*>(incoming);
        auto* old = dynamic_cast<GraphicsStructures::Object*>(m_shown);
        if (fresh && old)
            fresh->TakeOver(old, true, kind == SwapLevel);
    }
    RetireShown(kind == SwapLevel);
    m_shown = incoming;
    m_shownLevel = level;
    m_incoming = nullptr;
    if (m_weapon)
        m_owner.OnWeaponSwapped(m_shown, kind);
    else
        m_owner.OnModelSwapped(kind);
    // After a load, the cached objects of all levels stem from the previous parts, so they are
    // dropped, and the levels the owner wants kept are requested again. A level change skips this
    // because the parts stay the same.
    if (kind == SwapLoad)
    {
        for (int32_t each = 0; each < LevelCount; ++each)
        {
            DropCachedLevel(each);
            SetLevelKept(each, false, false);
            if (m_owner.IsLevelKept(each))
                SetLevelKept(each, true, true);
        }
    }
    return incoming != nullptr;
}

// Takes the shown object out of its scene and settles who owns it next. On a level change it stays
// in m_kept, is parked in m_recycled, or is deleted; on a load or in Free it is deleted even if it
// was kept.
void AnimModelSet::RetireShown(bool recycle)
{
    Graphics::IBaseObject* shown = m_shown;
    if (!shown || shown == m_incoming)
        return;
    if (!m_weapon)
        m_owner.OnModelRetiring(shown);
    m_shown = nullptr;
    if (auto* object = dynamic_cast<GraphicsStructures::Object*>(shown))
        if (Graphics::ISceneInstance* scene = object->GetScene())
            scene->RemoveObject(shown, false);
    const auto kept = std::find_if(m_kept.begin(), m_kept.end(), [shown](const auto& entry) { return entry.second == shown; });
    if (recycle)
    {
        if (kept != m_kept.end())
            return;
        // A refused registration falls through to the delete at the end. m_shownLevel still names
        // the old level here, because SwapIn changes it afterwards.
        if (IsLevel(m_shownLevel) && ILodRecycler::Get().Register(m_shownLevel, ModelSetRecyclerKey(m_values)))
        {
            Graphics::IBaseObject*& parked = m_recycled[m_shownLevel];
            if (parked)
                DeleteObject(shown);
            else
                parked = shown;
            return;
        }
    }
    else if (kept != m_kept.end())
    {
        m_kept.erase(kept);
    }
    DeleteObject(shown);
}

void AnimModelSet::PollBuilds()
{
    for (int32_t level = 0; level < LevelCount; ++level)
    {
        std::unique_ptr<ModelLoadRequest>& slot = m_pending[Slot(level)];
        if (!slot)
            continue;
        std::unique_ptr<Graphics::IBaseObject> built;
        if (!slot->Poll(built))
            continue;
        const int32_t purpose = slot->GetPurpose();
        // The slot is emptied before SwapIn, which may start keep-builds: StartBuild would
        // otherwise add its purpose to the finished request, and no build would follow.
        slot.reset();
        Graphics::IBaseObject* object = built.release();
        if (!object)
            continue;
        bool taken = false;
        if ((purpose & (PurposeShow | PurposeInitialLoad)) != 0)
        {
            DeleteObject(m_incoming);
            m_incoming = object;
            SwapIn((purpose & PurposeShow) != 0 ? SwapLevel : SwapLoad, level);
            taken = true;
        }
        // With purpose 6 the object was just shown and is now kept as well. The previously kept
        // object is deleted unless it is this one or is on display.
        if ((purpose & PurposeKeep) != 0)
        {
            Graphics::IBaseObject*& kept = m_kept[level];
            if (kept && kept != object && kept != m_shown)
                DeleteObject(kept);
            kept = object;
            taken = true;
        }
        if (!taken)
            DeleteObject(object);
    }
}

void AnimModelSet::DropCachedLevel(int32_t level)
{
    const auto found = m_recycled.find(level);
    if (found == m_recycled.end())
        return;
    Graphics::IBaseObject* object = found->second;
    m_recycled.erase(found);
    DeleteObject(object);
    ForgetRecycled(level);
}

// Turning keeping off lets a build that is also to be shown go on (6 becomes 2) and spares an
// object on display. Turning it on needs a shown object and does nothing for a level already kept.
void AnimModelSet::SetLevelKept(int32_t level, bool keep, bool async)
{
    if (!IsLevel(level))
        return;
    if (!keep)
    {
        const int32_t purpose = GetPendingPurpose(level);
        if ((purpose & PurposeKeep) != 0)
        {
            if ((purpose & PurposeShow) != 0)
                m_pending[Slot(level)]->SetPurpose(purpose & ~PurposeKeep);
            else
                DropRequest(level);
        }
        const auto found = m_kept.find(level);
        if (found != m_kept.end())
        {
            Graphics::IBaseObject* object = found->second;
            m_kept.erase(found);
            if (object != m_shown)
                DeleteObject(object);
        }
        return;
    }
    if (!m_shown || GetKept(level))
        return;
    Graphics::IBaseObject* object = nullptr;
    // For the owner's current level the shown object itself is recorded, so m_kept and m_shown
    // then hold the same pointer.
    if (level == m_owner.GetDetailLevel())
        object = m_shown;
    else if (Graphics::IBaseObject* recycled = TakeRecycled(level))
        object = recycled;
    else if (async)
    {
        StartBuild(level, PurposeKeep);
        return;
    }
    else
        object = BuildNow(level);
    if (object)
        m_kept[level] = object;
}

// RetireShown(false) comes before the m_kept loop because it erases the shown object's entry
// there; otherwise an object both shown and kept would be deleted twice. The destructor runs this
// too, so the owner must still be able to take OnModelRetiring then.
void AnimModelSet::Free()
{
    for (std::unique_ptr<ModelLoadRequest>& request : m_pending)
        request.reset();
    RetireShown(false);
    DeleteObject(m_incoming);
    m_incoming = nullptr;
    for (auto& [level, object] : m_kept)
        DeleteObject(object);
    m_kept.clear();
    for (auto& [level, object] : m_recycled)
    {
        DeleteObject(object);
        ForgetRecycled(level);
    }
    m_recycled.clear();
    for (int32_t level = 0; level < LevelCount; ++level)
    {
        m_names[Slot(level)].clear();
        m_variants[Slot(level)].clear();
    }
    m_shownLevel = -1;
}

// Uses no member of the set, so it needs no instance. The registry is asked first: once GiveBack
// returns true, the object is no longer the set's to delete.
void AnimModelSet::DeleteObject(Graphics::IBaseObject* object)
{
    if (!object || PreparedModelRegistry::Get().GiveBack(object))
        return;
    if (Multithreading::IsUpdateThread())
    {
        delete object;
        return;
    }
    Multithreading::ThreadManager* threads = Multithreading::GetThreadManager();
    auto* task = new ModelDeleteTask(object);
    if (!threads || !threads->QueueTask(task))
    {
        // Nothing will ever run it: the object is leaked rather than deleted off the update thread.
        delete task;
    }
}
