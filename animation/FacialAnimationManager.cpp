/*
 * Keeps name-keyed tables of lip-sync sets and face blueprints plus a list of players, and brings
 * the FaceFX kit up and down around them. Initialize must succeed before sets or faces can load;
 * public calls turn a name into a key, take the lock and hand over to private helpers that expect
 * it to be held. Sets and faces meet in two places: a new set is mounted on the loaded faces, and
 * a new face receives the loaded sets. Players depend on blueprints and blueprints on registered
 * actors, so teardown runs in that order.
 */
#include "animation/FacialAnimationManager.h"

#include "animation/face/FacialAnimationBlueprint.h"
#include "animation/face/FacialAnimationPlayer.h"
#include "base/log/Log.h"
#include "base/threads/ScopedLock.h"
#include "graphics/scene/ObjectServices.h"
#include "platform/facefx/FaceFx.h"
#include "resources/manager/ResourceHandle.h"

#include <atomic>
#include <new>

namespace
{
using OC3Ent::Face::FxActor;
using OC3Ent::Face::FxAnimSet;

// Faces and sets are read whole before whoever asked goes on.
constexpr uint32_t FaceResourcePriority = 3;
// The kit's load arguments: no progress callback, and its progress interval.
constexpr float FaceLoadProgressInterval = 0.01f;

// Atomic because GetKitBytes reads it without the manager's lock. Relaxed order is enough, since
// no other data is published through this number.
std::atomic<int64_t> g_faceKitBytes{0};

void* FaceKitAllocate(OC3Ent::Face::FxSize size)
{
    // The nothrow form reports exhaustion as null instead of throwing through the kit's code, and
    // a failed request is not counted.
    void* block = ::operator new(size, std::nothrow);
    if (block)
        g_faceKitBytes.fetch_add(static_cast<int64_t>(size), std::memory_order_relaxed);
    return block;
}

// Drops the tag, so blocks from either allocator are counted alike and go back through the same
// FaceKitFree.
void* FaceKitAllocateTagged(OC3Ent::Face::FxSize size, const char*)
{
    return FaceKitAllocate(size);
}

// The counter balances only if the size passed here equals the size requested for the block. Null
// returns early and leaves the count alone.
void FaceKitFree(void* block, OC3Ent::Face::FxSize size)
{
    if (!block)
        return;
    ::operator delete(block);
    g_faceKitBytes.fetch_sub(static_cast<int64_t>(size), std::memory_order_relaxed);
}

// The name without a trailing extension of that kind, compared ignoring case.
YDBase::YDString FaceResourceKey(const YDBase::YDString& name, const char16_t* extension)
{
    // Both callers pass a four-character extension, which is what the 4 stands for. With ".fxe",
    // "Anna.FXE" becomes "Anna", "Anna.fxa" stays whole, and a bare ".fxe" becomes an empty key,
    // which the loading calls refuse.
    if (name.Length() >= 4 && name.TailEqualsNoCase(extension, 4))
        return name.Left(name.Length() - 4);
    return name;
}

YDBase::YDString FaceSetKey(const YDBase::YDString& name)
{
    return FaceResourceKey(name, u".fxe");
}

YDBase::YDString FaceActorKey(const YDBase::YDString& name)
{
    return FaceResourceKey(name, u".fxa");
}
}

namespace FacialAnimation
{
FacialAnimationManager::FacialAnimationManager() = default;

// The tables hold raw pointers, which the defaulted destructor does not delete; Shutdown has to
// run before it.
FacialAnimationManager::~FacialAnimationManager() = default;

FacialAnimationManager& GetFacialAnimationManager()
{
    // Built on the first call; C++ makes that initialization happen once even when several threads
    // arrive together.
    static FacialAnimationManager manager;
    return manager;
}

bool FacialAnimationManager::Initialize()
{
    if (m_initialized)
        return true;
    Multithreading::ScopedLock hold(m_lock);
    // Reset before the startup call, so that whatever the kit allocates while starting is already
    // counted.
    g_faceKitBytes.store(0, std::memory_order_relaxed);
    OC3Ent::Face::FxMemoryAllocationPolicy policy;
    policy.allocationType = 2;
    policy.poolFlag = 1;
    policy.allocate = &FaceKitAllocate;
    policy.allocateDebug = &FaceKitAllocateTagged;
    policy.free = &FaceKitFree;
    // On failure m_initialized stays false: new sets and faces are then refused, and Initialize
    // may be called again.
    if (!OC3Ent::Face::FxSDKStartup(policy))
        return false;
    m_initialized = true;
    return true;
}

bool FacialAnimationManager::Shutdown()
{
    if (!m_initialized)
        return true;
    Multithreading::ScopedLock hold(m_lock);
    // Cleared first, so BuildAnimSet and LoadFaceBlueprint refuse to load anything new while the
    // tables are being emptied.
    m_initialized = false;
    // Players first: their instances play over the faces' actors. An object still showing a face
    // lets go of it first (its release finds no player here any more), so that nothing the object
    // or its model does later reaches a deleted player.
    std::vector<IFacialAnimationPlayer*> players;
    players.swap(m_players);
    for (IFacialAnimationPlayer* player : players)
    {
        player->LetGoOfTarget();
        delete player;
    }
    // RemoveAnimSet changes the map, so each pass starts again from begin() instead of advancing
    // an iterator. The faces must still exist here, because each set is unmounted from them before
    // it is deleted.
    while (!m_animSets.IsEmpty())
        RemoveAnimSet(m_animSets.begin()->key);
    m_users.clear();
    for (auto& entry : m_faces)
    {
        // Fetched before the blueprint is deleted, since the blueprint is the only way to the
        // actor from here.
        FxActor& actor = entry.value->GetActor();
        delete entry.value;
        OC3Ent::Face::FxActorManager::RemoveActor(&actor);
    }
    m_faces.Clear();
    OC3Ent::Face::FxSDKShutdown();
    // Initialize does not reset this, so HasShutDown tells that a shutdown has completed at some
    // time, not that the kit is stopped now.
    m_shutDownMarker = 1;
    return true;
}

// --- sets ---

bool FacialAnimationManager::BuildAnimSet(const YDBase::YDString& key, const uint8_t* data, uint32_t size)
{
    if (!data || size == 0 || !m_initialized)
        return false;
    FxAnimSet* set = OC3Ent::Face::FxNew<FxAnimSet>("FxAnimSet");
    if (!set)
        return false;
    const OC3Ent::Face::FxMemoryArchive archive(data, size);
    if (!OC3Ent::Face::FxLoadAnimSetFromArchive(*set, archive, nullptr, FaceLoadProgressInterval))
    {
        QM_LOG(FacialAnimation, u"Facial animation set \"%ls.fxe\" is refused: %hs", key.c_str(),
               OC3Ent::Face::FxGetLastLoadError().c_str());
        OC3Ent::Face::FxDelete(set);
        return false;
    }
    if (!m_animSets.Insert(key, set))
    {
        OC3Ent::Face::FxDelete(set);
        return false;
    }
    // Serves the faces loaded before this set; LoadFaceBlueprint does the same for faces that come
    // later.
    for (auto& face : m_faces)
        face.value->GetActor().MountAnimSet(*set);
    return true;
}

void FacialAnimationManager::RemoveAnimSet(const YDBase::YDString& key)
{
    FxAnimSet** found = m_animSets.Find(key);
    if (!found)
        return;
    // Copied out because the slot behind `found` goes with the entry. The set itself is deleted
    // last, since unmounting still asks it for its name, which need not equal the key.
    FxAnimSet* set = *found;
    // The key may live in the entry that goes.
    const YDBase::YDString name = key;
    m_animSets.Remove(name);
    m_users.erase(name);
    // Forced: an instance playing from it keeps its own reference and ends at its next tick.
    for (auto& face : m_faces)
        face.value->GetActor().UnmountAnimSet(set->GetName(), true);
    OC3Ent::Face::FxDelete(set);
}

bool FacialAnimationManager::LoadAnimSetBytesOf(const YDBase::YDString& key)
{
    // The handle stays in scope until BuildAnimSet has parsed the bytes it points to.
    YDResMan::ResourceHandle resource = YDResMan::RequestResourceAndWait(key + u".fxe", FaceResourcePriority);
    if (!resource.GetData())
        return false;
    return BuildAnimSet(key, resource.GetData(), resource.GetSize());
}

void FacialAnimationManager::AddAnimSet(const YDBase::YDString& name, const uint8_t* data, uint32_t size)
{
    AddAnimSetBytes(name, data, size);
}

bool FacialAnimationManager::AddAnimSetBytes(const YDBase::YDString& name, const uint8_t* data, uint32_t size)
{
    Multithreading::ScopedLock hold(m_lock);
    const YDBase::YDString key = FaceSetKey(name);
    if (key.IsEmpty())
        return false;
    // An already loaded set wins: the new bytes are ignored, not even checked, and the answer is
    // true. No user is added here.
    return m_animSets.Contains(key) || BuildAnimSet(key, data, size);
}

bool FacialAnimationManager::LoadAnimSet(const YDBase::YDString& name)
{
    Multithreading::ScopedLock hold(m_lock);
    const YDBase::YDString key = FaceSetKey(name);
    if (key.IsEmpty())
        return false;
    if (!m_animSets.Contains(key) && !LoadAnimSetBytesOf(key))
        return false;
    // A missing entry starts at zero, so the first load makes it 1, also for a set that
    // AddAnimSetBytes registered earlier.
    ++m_users[key];
    return true;
}

bool FacialAnimationManager::UnloadAnimSet(const YDBase::YDString& name)
{
    Multithreading::ScopedLock hold(m_lock);
    const YDBase::YDString key = FaceSetKey(name);
    if (!m_animSets.Contains(key))
        return false;
    const auto users = m_users.find(key);
    // After two loads the count is 2: the first unload lowers it to 1 and keeps the set, the
    // second reaches 0 and removes it. A set without a user entry is removed by the first unload.
    if (users != m_users.end() && --users->second > 0)
        return true;
    RemoveAnimSet(key);
    return true;
}

bool FacialAnimationManager::IsAnimSetLoaded(const YDBase::YDString& name) const
{
    Multithreading::ScopedLock hold(m_lock);
    return m_animSets.Contains(FaceSetKey(name));
}

int32_t FacialAnimationManager::GetAnimSetUsers(const YDBase::YDString& name) const
{
    Multithreading::ScopedLock hold(m_lock);
    const auto found = m_users.find(FaceSetKey(name));
    // Zero covers both a name that is not loaded and a set registered from bytes that nobody has
    // loaded since.
    return found == m_users.end() ? 0 : found->second;
}

int32_t FacialAnimationManager::GetAnimSetCount() const
{
    Multithreading::ScopedLock hold(m_lock);
    return m_animSets.Size();
}

// The lock ends with the call, so the returned pointer is good only until the set is removed.
const OC3Ent::Face::FxAnimSet* FacialAnimationManager::FindAnimSet(const YDBase::YDString& name) const
{
    Multithreading::ScopedLock hold(m_lock);
    FxAnimSet* const* found = m_animSets.Find(FaceSetKey(name));
    return found ? *found : nullptr;
}

float FacialAnimationManager::GetAnimationLength(const YDBase::YDString& name)
{
    Multithreading::ScopedLock hold(m_lock);
    const YDBase::YDString key = FaceSetKey(name);
    if (key.IsEmpty())
        return -1.0f;
    // Loads without adding a user and remembers that it did, so the removal below never touches a
    // set that was there before the question.
    const bool loadedHere = !m_animSets.Contains(key) && LoadAnimSetBytesOf(key);
    FxAnimSet* const* found = m_animSets.Find(key);
    if (!found)
        return -1.0f;
    float length = -1.0f;
    // The animation must carry the set's key as its name. A negative start counts as lead-in: from
    // -0.2 to 1.5 gives 1.7 seconds, while from 0.5 to 2.0 gives 2.0, because time before a
    // positive start is included.
    if (const OC3Ent::Face::FxAnimGroup* group = (*found)->GetAnimGroup())
        if (const OC3Ent::Face::FxAnim* anim = group->FindAnim(key.ToNarrow().c_str()))
            length = anim->startTime >= 0.0f ? anim->endTime : anim->endTime - anim->startTime;
    if (loadedHere)
        RemoveAnimSet(key);
    return length;
}

// --- faces ---

FacialAnimationBlueprint* FacialAnimationManager::LoadFaceBlueprint(const YDBase::YDString& name, bool load)
{
    Multithreading::ScopedLock hold(m_lock);
    const YDBase::YDString key = FaceActorKey(name);
    // A loaded face is returned whatever `load` says; the flag matters only for a missing one.
    if (FacialAnimationBlueprint** found = m_faces.Find(key))
        return *found;
    if (!load || key.IsEmpty() || !m_initialized)
        return nullptr;
    FxActor* actor = OC3Ent::Face::FxNew<FxActor>("FxActor");
    if (!actor)
        return nullptr;
    const YDBase::YDString fileName = key + u".fxa";
    YDResMan::ResourceHandle resource = YDResMan::RequestResourceAndWait(fileName, FaceResourcePriority);
    if (!resource.GetData())
    {
        QM_LOG(FacialAnimation, u"Face \"%ls\" is missing; its faces stay still", fileName.c_str());
        OC3Ent::Face::FxDelete(actor);
        return nullptr;
    }
    const OC3Ent::Face::FxMemoryArchive archive(resource.GetData(), resource.GetSize());
    if (!OC3Ent::Face::FxLoadActorFromArchive(*actor, archive, nullptr, FaceLoadProgressInterval))
    {
        QM_LOG(FacialAnimation, u"Face \"%ls\" is refused: %hs", fileName.c_str(), OC3Ent::Face::FxGetLastLoadError().c_str());
        OC3Ent::Face::FxDelete(actor);
        return nullptr;
    }
    auto* blueprint = new FacialAnimationBlueprint(*actor);
    // This divides the cleanup: before the registry accepts the actor, failures free it with
    // FxDelete; afterwards it is given back through RemoveActor.
    if (!OC3Ent::Face::FxActorManager::AddActor(actor))
    {
        // The registry refused the actor's name: nothing built for it may stay.
        QM_LOG(FacialAnimation, u"Face \"%ls\" is refused: its actor \"%hs\" is loaded under another name already",
               fileName.c_str(), actor->GetName().c_str());
        delete blueprint;
        OC3Ent::Face::FxDelete(actor);
        return nullptr;
    }
    if (!m_faces.Insert(key, blueprint))
    {
        delete blueprint;
        OC3Ent::Face::FxActorManager::RemoveActor(actor);
        return nullptr;
    }
    // Mounting comes last, when no step that can fail remains.
    for (auto& set : m_animSets)
        actor->MountAnimSet(*set.value);
    return blueprint;
}

bool FacialAnimationManager::UnloadFaceBlueprint(FacialAnimationBlueprint* blueprint)
{
    if (!blueprint)
        return false;
    Multithreading::ScopedLock hold(m_lock);
    // The pointer is only compared with the held ones, so a blueprint that is already gone yields
    // false without being read.
    for (auto& entry : m_faces)
        if (entry.value == blueprint)
        {
            // A copy, because the entry that holds the key is removed during the call below.
            const YDBase::YDString key = entry.key;
            return UnloadFaceBlueprintByName(key);
        }
    return false;
}

bool FacialAnimationManager::UnloadFaceBlueprintByName(const YDBase::YDString& name)
{
    Multithreading::ScopedLock hold(m_lock);
    const YDBase::YDString key = FaceActorKey(name);
    FacialAnimationBlueprint** found = m_faces.Find(key);
    if (!found)
        return false;
    FacialAnimationBlueprint* blueprint = *found;
    // A player's instance plays over the face's actor until the player goes.
    for (const IFacialAnimationPlayer* player : m_players)
        if (player->GetBlueprint() == blueprint)
            return false;
    m_faces.Remove(key);
    FxActor& actor = blueprint->GetActor();
    delete blueprint;
    return OC3Ent::Face::FxActorManager::RemoveActor(&actor);
}

int32_t FacialAnimationManager::GetFaceCount() const
{
    Multithreading::ScopedLock hold(m_lock);
    return m_faces.Size();
}

// --- players ---

IFacialAnimationPlayer* FacialAnimationManager::BuildPlayer(FacialAnimationBlueprint& blueprint)
{
    return FacialAnimationPlayer::Create(blueprint);
}

IFacialAnimationPlayer* FacialAnimationManager::CreatePlayer(FacialAnimationBlueprint* blueprint)
{
    if (!blueprint)
        return nullptr;
    Multithreading::ScopedLock hold(m_lock);
    // BuildPlayer is virtual, so a derived manager can supply another kind of player. A null
    // result is passed on and not listed.
    IFacialAnimationPlayer* player = BuildPlayer(*blueprint);
    if (player)
        m_players.push_back(player);
    return player;
}

bool FacialAnimationManager::DestroyPlayer(IFacialAnimationPlayer* player)
{
    if (!player)
        return false;
    Multithreading::ScopedLock hold(m_lock);
    for (auto it = m_players.begin(); it != m_players.end(); ++it)
        if (*it == player)
        {
            m_players.erase(it);
            delete player;
            return true;
        }
    return false;
}

bool FacialAnimationManager::DestroyFaceActor(const GraphicsStructures::FaceActor* actor)
{
    if (!actor)
        return false;
    Multithreading::ScopedLock hold(m_lock);
    // The cast goes from the held player to its FaceActor side, so the caller's pointer is never
    // dereferenced. Players without that side give null, which cannot match because null was
    // refused above. DestroyPlayer erases from the list being walked, so the loop must return at
    // once.
    for (IFacialAnimationPlayer* player : m_players)
        if (dynamic_cast<const GraphicsStructures::FaceActor*>(player) == actor)
            return DestroyPlayer(player);
    return false;
}

int32_t FacialAnimationManager::GetPlayerCount() const
{
    Multithreading::ScopedLock hold(m_lock);
    return static_cast<int32_t>(m_players.size());
}

bool FacialAnimationManager::Update(double seconds)
{
    Multithreading::ScopedLock hold(m_lock);
    bool all = true;
    // UpdateFrame stands left of &&, so a player still runs after an earlier one failed. The lock
    // is recursive and would not stop a player from creating or destroying players here, but that
    // would invalidate this loop's iterators. With no players the result is true.
    for (IFacialAnimationPlayer* player : m_players)
        all = player->UpdateFrame(seconds, m_ignoreAudioClock) && all;
    return all;
}

// --- memory ---

int64_t FacialAnimationManager::GetKitBytes()
{
    return g_faceKitBytes.load(std::memory_order_relaxed);
}

void FacialAnimationManager::GetMemoryFootprint(uint32_t& systemBytes, uint32_t& videoBytes)
{
    Multithreading::ScopedLock hold(m_lock);
    uint64_t total = sizeof(*this);
    // The signed count is added only when positive; a negative value cast to unsigned would become
    // an enormous total.
    if (const int64_t kit = GetKitBytes(); kit > 0)
        total += static_cast<uint64_t>(kit);
    for (auto& face : m_faces)
    {
        uint32_t own = 0;
        uint32_t extra = 0;
        face.value->GetMemoryFootprint(own, extra);
        // Names are counted at two bytes per UTF-16 unit: a ten-character key adds 20 bytes to the
        // blueprint's own figure. The second figure, `extra`, is not added for faces or players.
        total += 2ull * face.key.Length() + own;
    }
    for (IFacialAnimationPlayer* player : m_players)
    {
        uint32_t own = 0;
        uint32_t extra = 0;
        player->GetMemoryFootprint(own, extra);
        total += sizeof(player) + own;
    }
    for (auto& set : m_animSets)
        total += 2ull * set.key.Length() + 4;
    // The sum is kept in 64 bits and capped, so 5,000,000,000 bytes are reported as 4,294,967,295
    // instead of wrapping to a small number.
    systemBytes = total > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(total);
    videoBytes = 0;
}
}
