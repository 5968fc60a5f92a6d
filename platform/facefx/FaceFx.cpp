/*
 * Runs the kit's start and stop, its allocation, the registry of actors and the playing of keyed
 * curves onto an actor's face-graph nodes. Start-up copies the host's policy into process-wide
 * state and publishes a pointer that FxAlloc and FxFree read without the lock. An instance finds
 * its animation through the actor, keeps a reference to the group and counts itself in the actor's
 * m_playing; Tick then moves its local time and BeginFrame writes the curve values for that time
 * into the nodes. Those nodes belong to the actor, so instances of one actor overwrite each
 * other's values. One mutex guards the registry and the started flag, while actors and instances
 * have no lock of their own.
 */
#include "platform/facefx/FaceFx.h"

#include "platform/win32/FailureSwitch.h"
#include "platform/win32/Trace.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>

namespace OC3Ent::Face
{
namespace
{
// `lock` guards `started` and `actors`. `policy` is written only while its address is unpublished,
// so lock-free readers never meet a half-copied one.
struct FaceKitState
{
    std::mutex lock;
    bool started = false;
    FxMemoryAllocationPolicy policy;
    // The registry's actors; a plain vector: it must not allocate through the policy it outlives.
    std::vector<FxActor*> actors;
};

FaceKitState& FaceKit()
{
    static FaceKitState kit;
    return kit;
}

// Read without the lock on every allocation; set under it by start-up and shutdown.
std::atomic<const FxMemoryAllocationPolicy*> g_facePolicy{nullptr};
}

bool FxSDKStartup(const FxMemoryAllocationPolicy& policy)
{
    if (Win32::IsServiceFailing("facialanimation"))
        return false;
    // Checked once here, so FxAlloc and FxFree can call the callbacks without testing them.
    if (!policy.allocate || !policy.allocateDebug || !policy.free)
        return false;
    FaceKitState& kit = FaceKit();
    {
        std::lock_guard<std::mutex> hold(kit.lock);
        if (kit.started)
            return false;
        kit.policy = policy;
        kit.started = true;
        // The release pairs with the acquire loads in FxAlloc and FxFree: a thread that sees the
        // pointer also sees the whole policy behind it.
        g_facePolicy.store(&kit.policy, std::memory_order_release);
    }
    Win32::TraceEvent("facial animation kit", "started");
    return true;
}

void FxSDKShutdown()
{
    FaceKitState& kit = FaceKit();
    std::vector<FxActor*> left;
    {
        std::lock_guard<std::mutex> hold(kit.lock);
        if (!kit.started)
            return;
        // Emptying the list in one step means FindActor no longer hands out these actors while
        // they are being released below, without the lock.
        left.swap(kit.actors);
    }
    // Released while the policy that gave their blocks still runs.
    for (FxActor* actor : left)
        FxDelete(actor);
    {
        std::lock_guard<std::mutex> hold(kit.lock);
        // The pointer goes before `started` does, both under the lock, so a later start-up cannot
        // overwrite a policy that is still published.
        g_facePolicy.store(nullptr, std::memory_order_release);
        kit.started = false;
    }
    Win32::TraceEvent("facial animation kit", "stopped");
}

bool FxSDKIsStarted()
{
    FaceKitState& kit = FaceKit();
    std::lock_guard<std::mutex> hold(kit.lock);
    return kit.started;
}

void* FxAlloc(FxSize size, const char* tag)
{
    // FxFree rounds 0 up in the same way, so the policy is told the same size for a block both
    // times.
    if (size == 0)
        size = 1;
    if (const FxMemoryAllocationPolicy* policy = g_facePolicy.load(std::memory_order_acquire))
        return tag ? policy->allocateDebug(size, tag) : policy->allocate(size);
    // The nothrow form keeps one contract for both paths: null means no block. FxNew passes the
    // null on, FxAllocator turns it into std::bad_alloc.
    return ::operator new(size, std::nothrow);
}

// `size` must be the size given to FxAlloc. Nothing in the block records where it came from: the
// policy published now decides, so a block has to be freed under the same policy, or the same lack
// of one, as it was allocated.
void FxFree(void* block, FxSize size)
{
    if (!block)
        return;
    if (size == 0)
        size = 1;
    if (const FxMemoryAllocationPolicy* policy = g_facePolicy.load(std::memory_order_acquire))
        policy->free(block, size);
    else
        ::operator delete(block);
}

// --- curves and groups ---

FxReal FxAnimCurve::Evaluate(FxReal time) const
{
    if (keys.empty())
        return 0.0f;
    if (time <= keys.front().time)
        return keys.front().value;
    if (time >= keys.back().time)
        return keys.back().value;
    // The two tests above leave a time strictly between the first and last key, so both `after`
    // and the key before it exist. With keys (0, 0), (1, 10), (3, 20) and time 2, `after` is the
    // key at 3 and the result is 10 + 10 * (1 / 2) = 15. Where inner keys share a time, the last
    // of them becomes `a`, which gives a clean step.
    const auto after = std::upper_bound(keys.begin(), keys.end(), time,
                                        [](FxReal t, const FxAnimKey& key) { return t < key.time; });
    const FxAnimKey& b = *after;
    const FxAnimKey& a = *(after - 1);
    const FxReal span = b.time - a.time;
    return span > 0.0f ? a.value + (b.value - a.value) * ((time - a.time) / span) : b.value;
}

const FxAnim* FxAnimGroup::FindAnim(const char* wanted) const
{
    if (!wanted)
        return nullptr;
    for (const FxAnim& anim : anims)
        if (anim.name == wanted)
            return &anim;
    return nullptr;
}

// --- actors ---

bool FxActor::MountAnimSet(const FxAnimSet& set)
{
    // Mounts are unique by the set's name, while FindAnim matches the name of the group inside;
    // the two need not be equal.
    if (!set.GetAnimGroupRef() || IsAnimSetMounted(set.GetName()))
        return false;
    m_mounted.push_back(Mounted{set.GetName(), set.GetAnimGroupRef()});
    return true;
}

bool FxActor::UnmountAnimSet(const FxString& name, bool forced)
{
    const auto found =
        std::find_if(m_mounted.begin(), m_mounted.end(), [&name](const Mounted& mounted) { return mounted.name == name; });
    if (found == m_mounted.end())
        return false;
    // Forced removal leaves the entry in m_playing; the instance takes it out itself when it ends.
    if (!forced && std::find(m_playing.begin(), m_playing.end(), found->group.get()) != m_playing.end())
        return false;
    m_mounted.erase(found);
    return true;
}

bool FxActor::IsAnimSetMounted(const FxString& name) const
{
    return std::any_of(m_mounted.begin(), m_mounted.end(), [&name](const Mounted& mounted) { return mounted.name == name; });
}

const FxAnim* FxActor::FindAnim(const char* group, const char* anim, FxAnimGroupRef* groupRef) const
{
    if (!group || !anim)
        return nullptr;
    // Writes `groupRef` only on a hit. A group of the right name without the animation does not
    // stop the search, and the actor's own groups are tried before mounted ones, so they win a
    // clash.
    const auto look = [&](const FxAnimGroupRef& candidate) -> const FxAnim* {
        if (!candidate || candidate->name != group)
            return nullptr;
        const FxAnim* found = candidate->FindAnim(anim);
        if (found && groupRef)
            *groupRef = candidate;
        return found;
    };
    for (const FxAnimGroupRef& own : m_groups)
        if (const FxAnim* found = look(own))
            return found;
    for (const Mounted& mounted : m_mounted)
        if (const FxAnim* found = look(mounted.group))
            return found;
    return nullptr;
}

// Compares addresses, not names: a set reloaded and mounted again under its old name has a new
// group, and instances of the old one still end.
bool FxActor::HoldsAnimGroup(const FxAnimGroup* group) const
{
    return std::any_of(m_groups.begin(), m_groups.end(), [group](const FxAnimGroupRef& own) { return own.get() == group; }) ||
           std::any_of(m_mounted.begin(), m_mounted.end(),
                       [group](const Mounted& mounted) { return mounted.group.get() == group; });
}

// --- the registry ---

bool FxActorManager::AddActor(FxActor* actor)
{
    FaceKitState& kit = FaceKit();
    std::lock_guard<std::mutex> hold(kit.lock);
    // On true the registry owns the actor and will release it; on false it stays with the caller.
    if (!actor || !kit.started || actor->GetName().empty())
        return false;
    for (const FxActor* registered : kit.actors)
        if (registered == actor || registered->GetName() == actor->GetName())
            return false;
    kit.actors.push_back(actor);
    return true;
}

FxActor* FxActorManager::FindActor(const FxString& name)
{
    FaceKitState& kit = FaceKit();
    std::lock_guard<std::mutex> hold(kit.lock);
    for (FxActor* registered : kit.actors)
        if (registered->GetName() == name)
            return registered;
    return nullptr;
}

bool FxActorManager::RemoveActor(FxActor* actor)
{
    FaceKitState& kit = FaceKit();
    {
        std::lock_guard<std::mutex> hold(kit.lock);
        const auto found = std::find(kit.actors.begin(), kit.actors.end(), actor);
        if (found == kit.actors.end())
            return false;
        kit.actors.erase(found);
    }
    // Deleted outside the lock. Pointers from FindActor dangle from here on, and the actor's
    // instances must be gone already, since their destructor reaches into it.
    FxDelete(actor);
    return true;
}

FxSize FxActorManager::GetNumActors()
{
    FaceKitState& kit = FaceKit();
    std::lock_guard<std::mutex> hold(kit.lock);
    return kit.actors.size();
}

// --- instances ---

FxActorInstance::FxActorInstance(FxActor& actor) : m_actor(&actor) {}

FxActorInstance::~FxActorInstance()
{
    End();
}

// m_playing holds one entry per playing instance, so with two instances on one group only one
// entry goes. The flag makes a second call harmless, as when End follows an animation that ran
// out.
void FxActorInstance::LetGoOfPlaying()
{
    if (!m_playingCounted)
        return;
    m_playingCounted = false;
    FxArray<const FxAnimGroup*>& playing = m_actor->m_playing;
    const auto found = std::find(playing.begin(), playing.end(), m_group.get());
    if (found != playing.end())
        playing.erase(found);
}

void FxActorInstance::End()
{
    // Must precede the reset of m_group, whose address finds the entry to remove.
    LetGoOfPlaying();
    m_anim = nullptr;
    m_group.reset();
    m_ended = true;
    m_started = false;
    m_localTime = 0.0f;
}

bool FxActorInstance::PlayAnim(const char* anim, const char* group)
{
    const FxAnim* found = m_actor->FindAnim(group, anim);
    return found && PlayAnim(anim, group, found->startTime);
}

bool FxActorInstance::PlayAnim(const char* anim, const char* group, FxReal startTime)
{
    FxAnimGroupRef groupRef;
    const FxAnim* found = m_actor->FindAnim(group, anim, &groupRef);
    if (!found)
        return false;
    // Only after the lookup has succeeded, so a failed play leaves the current animation running.
    // The local `groupRef` already holds the new group while the old reference is dropped.
    End();
    m_actor->m_playing.push_back(groupRef.get());
    m_playingCounted = true;
    m_ended = false;
    m_group = std::move(groupRef);
    m_anim = found;
    m_startOffset = startTime;
    m_localTime = startTime;
    m_started = false;
    Win32::TraceEvent("facial animation kit", "animation started " + std::string(group) + "/" + std::string(anim));
    return true;
}

void FxActorInstance::StopAnim()
{
    End();
}

FxPlayState FxActorInstance::Tick(double appTime, FxReal audioTime)
{
    if (m_ended || !m_anim)
        return AnimationEnded;
    // The set it plays from was taken away by force: the reference kept here kept the animation
    // readable until now, and it ends here.
    if (!m_actor->HoldsAnimGroup(m_group.get()))
    {
        End();
        return AnimationEnded;
    }
    // The first tick only fixes the zero point of the application clock; the audio time passed
    // with it is not used.
    if (!m_started)
    {
        m_started = true;
        m_startAppTime = appTime;
        m_localTime = m_startOffset;
        return StartAudio;
    }
    // For an animation starting at 0.5, audio time 2.0 gives 2.5. With a negative audio time, a
    // first tick at 10.0 and a start offset of 0.5, application time 12.0 gives 2.5 too. The
    // difference is taken in double before narrowing, so large application times keep their
    // precision.
    m_localTime = audioTime >= 0.0f ? audioTime + m_anim->startTime
                                    : static_cast<FxReal>(appTime - m_startAppTime) + m_startOffset;
    if (m_localTime >= m_anim->endTime)
    {
        // Ended, but the animation stays current (and its group referenced) so that this last
        // frame reads the final values; the set may go from now on.
        m_localTime = m_anim->endTime;
        // Traced before anyone can see the end, so that what the end sets off is traced after it.
        Win32::TraceEvent("facial animation kit", "animation ended " + std::string(m_anim->name.c_str()));
        m_ended = true;
        LetGoOfPlaying();
        return AnimationEnded;
    }
    return Playing;
}

void FxActorInstance::BeginFrame()
{
    ++m_frames;
    for (FxFaceGraphNode& node : m_actor->GetFaceGraphNodes())
    {
        // Reset first, so that a node without a curve does not keep what another instance left
        // there. When names repeat, the first matching curve wins.
        node.value = node.restValue;
        // An animation taken away by force drives nothing, even before the tick that ends it.
        if (!m_anim || !m_actor->HoldsAnimGroup(m_group.get()))
            continue;
        for (const FxAnimCurve& curve : m_anim->curves)
            if (curve.nodeName == node.name)
            {
                node.value = curve.Evaluate(m_localTime);
                break;
            }
    }
}

void FxActorInstance::BeginRestFrame()
{
    ++m_frames;
    for (FxFaceGraphNode& node : m_actor->GetFaceGraphNodes())
        node.value = node.restValue;
}
}
