#pragma once
// Stands in for the facial-animation kit under the names the facial animation manager and its
// players call: the kit's start and stop with the host's memory policy, face actors (reference
// bones with their pose contributions, face-graph nodes, animation groups, mounted animation
// sets), an actor registry, animation sets and actor instances that play, stop and tick.
//
// Actors and sets are read from files of our own (FaceFxFile.h), not from the kit's formats, and
// the audio analysis that makes lip-sync curves is left out: curves come ready-keyed. There is no
// clock: an instance's time moves only by the application times handed to Tick. The face graph is
// evaluated plainly: a node with a curve in the playing animation takes the curve's value at the
// animation's local time, every other node keeps the value it was loaded with.
//
// Every block the kit holds, whether an actor, a set, an instance or a name, comes from the host's
// memory policy, so a host counting its callbacks knows the kit's allocation exactly. Before
// FxSDKStartup and after FxSDKShutdown the kit allocates through the standard operator new.
//
// With QM_PLATFORM_FAIL naming "facialanimation" FxSDKStartup refuses. The platform trace gets
// "facial animation kit: started" and "facial animation kit: stopped", and one line per actor or
// set read ("actor loaded qm_face (2 bones)", "set loaded 9001_m (1 animation)"); an instance's
// play and the tick that reaches its animation's end give "animation started 9001_m/9001_m"
// (group/animation) and "animation ended 9001_m".

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace OC3Ent::Face
{
using FxSize = std::size_t;
using FxByte = uint8_t;
using FxReal = float;
using FxInt32 = int32_t;

// The host's memory policy. `allocate` and `allocateDebug` (with a tag naming what the block is
// for) must give blocks aligned for any object; `free` is told the size it was asked for.
struct FxMemoryAllocationPolicy
{
    // 2: the kit takes every block from the callbacks below.
    FxInt32 allocationType = 2;
    // 1: the kit may keep released blocks for nothing (it never does here).
    FxInt32 poolFlag = 1;
    void* (*allocate)(FxSize size) = nullptr;
    void* (*allocateDebug)(FxSize size, const char* tag) = nullptr;
    void (*free)(void* block, FxSize size) = nullptr;
};

// False (nothing started) under the failure switch, for a policy without its three callbacks, or
// when the kit runs already. Shutdown releases every actor still registered.
bool FxSDKStartup(const FxMemoryAllocationPolicy& policy);
void FxSDKShutdown();
bool FxSDKIsStarted();

// The kit's allocation, through the policy while the kit runs. Null when the policy gives none.
void* FxAlloc(FxSize size, const char* tag);
void FxFree(void* block, FxSize size);

// An object built in a block of the kit's allocation; null when there is no block.
template <class T, class... Args>
T* FxNew(const char* tag, Args&&... args)
{
    void* block = FxAlloc(sizeof(T), tag);
    return block ? new (block) T(std::forward<Args>(args)...) : nullptr;
}

template <class T>
void FxDelete(T* object)
{
    if (!object)
        return;
    object->~T();
    FxFree(object, sizeof(T));
}

// The standard allocator over the kit's allocation, for the kit's own containers. A refused block
// is std::bad_alloc, as with any standard container.
template <class T>
struct FxAllocator
{
    using value_type = T;
    FxAllocator() noexcept = default;
    template <class U>
    FxAllocator(const FxAllocator<U>&) noexcept
    {
    }
    T* allocate(std::size_t n)
    {
        if (n > std::numeric_limits<std::size_t>::max() / sizeof(T))
            throw std::bad_alloc();
        void* block = FxAlloc(n * sizeof(T), "container");
        if (!block)
            throw std::bad_alloc();
        return static_cast<T*>(block);
    }
    void deallocate(T* block, std::size_t n) noexcept { FxFree(block, n * sizeof(T)); }
    template <class U>
    bool operator==(const FxAllocator<U>&) const noexcept
    {
        return true;
    }
};

template <class T>
using FxArray = std::vector<T, FxAllocator<T>>;
// Names are narrow text, compared exactly.
using FxString = std::basic_string<char, std::char_traits<char>, FxAllocator<char>>;

struct FxVec3
{
    FxReal x = 0.0f;
    FxReal y = 0.0f;
    FxReal z = 0.0f;
};

// w first, as the kit keeps them.
struct FxQuat
{
    FxReal w = 1.0f;
    FxReal x = 0.0f;
    FxReal y = 0.0f;
    FxReal z = 0.0f;
};

// What a face-graph node adds to a bone, scaled by the node's current value.
struct FxBonePoseContribution
{
    FxSize nodeIndex = 0;
    FxVec3 position;
    FxQuat rotation;
    FxVec3 scale;
};

struct FxReferenceBone
{
    FxString name;
    FxVec3 position;
    FxQuat rotation;
    FxVec3 scale;
    // Stored after the reference pose; the players multiply blended rotations by it.
    FxQuat secondRotation;
    FxArray<FxBonePoseContribution> contributions;
};

// Kind 8: a morph-target node, whose morph index names its channel and whose two texts name the
// part and the parameter the morph weights go to.
inline constexpr FxInt32 MorphTargetNodeKind = 8;

struct FxFaceGraphNode
{
    FxString name;
    FxInt32 kind = 0;
    // The current value, and the one it was loaded with, which it takes when no curve drives it.
    FxReal value = 0.0f;
    FxReal restValue = 0.0f;
    FxInt32 morphIndex = -1;
    FxString morphPart;
    FxString morphParameter;
};

struct FxAnimKey
{
    FxReal time = 0.0f;
    FxReal value = 0.0f;
};

// The keys of one face-graph node, by the node's name, in rising time.
struct FxAnimCurve
{
    FxString nodeName;
    FxArray<FxAnimKey> keys;
    // Linear between keys, held before the first and after the last; 0 without keys.
    FxReal Evaluate(FxReal time) const;
};

struct FxAnim
{
    FxString name;
    FxReal startTime = 0.0f;
    FxReal endTime = 0.0f;
    FxArray<FxAnimCurve> curves;
};

struct FxAnimGroup
{
    FxString name;
    FxArray<FxAnim> anims;
    // The first animation of that name, or null.
    const FxAnim* FindAnim(const char* name) const;
};

// Shared between a set, the actors it is mounted on and the instances that play from it: a
// forced unmount leaves a playing instance its own reference.
using FxAnimGroupRef = std::shared_ptr<const FxAnimGroup>;

// A read-only archive over bytes the caller keeps for the load.
class FxMemoryArchive
{
public:
    FxMemoryArchive(const FxByte* data, FxSize size) : m_data(data), m_size(size) {}
    const FxByte* Data() const { return m_data; }
    FxSize Size() const { return m_size; }

private:
    const FxByte* m_data;
    FxSize m_size;
};

// Called with the share of the load done, each time it grows by the progress interval.
using FxProgressCallback = void (*)(FxReal done);

class FxAnimSet
{
public:
    const FxString& GetName() const { return m_name; }
    // The set's one group; null before a load.
    const FxAnimGroup* GetAnimGroup() const { return m_group.get(); }
    const FxAnimGroupRef& GetAnimGroupRef() const { return m_group; }

private:
    friend bool FxLoadAnimSetFromArchive(FxAnimSet&, const FxMemoryArchive&, FxProgressCallback, FxReal);
    FxString m_name;
    FxAnimGroupRef m_group;
};

class FxActor
{
public:
    const FxString& GetName() const { return m_name; }
    const FxArray<FxReferenceBone>& GetReferenceBones() const { return m_bones; }
    FxSize GetNumReferenceBones() const { return m_bones.size(); }
    const FxArray<FxFaceGraphNode>& GetFaceGraphNodes() const { return m_nodes; }
    FxArray<FxFaceGraphNode>& GetFaceGraphNodes() { return m_nodes; }
    FxSize GetNumAnimGroups() const { return m_groups.size(); }
    const FxAnimGroup& GetAnimGroup(FxSize index) const { return *m_groups[index]; }

    // Mounts the set's group beside the actor's own groups; false when a set of that name is
    // mounted already or the set holds nothing.
    bool MountAnimSet(const FxAnimSet& set);
    // Takes the mounted set of that name away. Without `forced` a set that an instance still
    // plays from stays; forced, those instances end at their next tick. False when none has it.
    bool UnmountAnimSet(const FxString& name, bool forced);
    bool IsAnimSetMounted(const FxString& name) const;
    FxSize GetNumMountedAnimSets() const { return m_mounted.size(); }

    // The animation in a group of the actor or of a mounted set; null when there is none.
    // `groupRef` receives the group's shared reference.
    const FxAnim* FindAnim(const char* group, const char* anim, FxAnimGroupRef* groupRef = nullptr) const;
    // Whether an instance playing from this group may go on.
    bool HoldsAnimGroup(const FxAnimGroup* group) const;

private:
    friend bool FxLoadActorFromArchive(FxActor&, const FxMemoryArchive&, FxProgressCallback, FxReal);
    friend class FxActorInstance;
    struct Mounted
    {
        FxString name;
        FxAnimGroupRef group;
    };
    FxString m_name;
    FxArray<FxReferenceBone> m_bones;
    FxArray<FxFaceGraphNode> m_nodes;
    FxArray<FxAnimGroupRef> m_groups;
    FxArray<Mounted> m_mounted;
    // Instances now playing from each group, so that an unforced unmount can refuse.
    mutable FxArray<const FxAnimGroup*> m_playing;
};

// Reads an actor or a set from the archive. The progress callback may be null. False on any
// damage (the reason in FxGetLastLoadError), and the object is left as it was.
bool FxLoadActorFromArchive(FxActor& actor, const FxMemoryArchive& archive, FxProgressCallback progress,
                            FxReal progressInterval);
bool FxLoadAnimSetFromArchive(FxAnimSet& set, const FxMemoryArchive& archive, FxProgressCallback progress,
                              FxReal progressInterval);
// Why the calling thread's last load failed; empty after a good one.
const std::string& FxGetLastLoadError();

// The actor registry. Names are unique: a second actor of a name is refused. Removal releases the
// actor (FxDelete): it must come from FxNew.
class FxActorManager
{
public:
    static bool AddActor(FxActor* actor);
    static FxActor* FindActor(const FxString& name);
    static bool RemoveActor(FxActor* actor);
    static FxSize GetNumActors();
};

// Tick's play states.
enum FxPlayState : FxInt32
{
    // The audio should start now (the first tick of a playing animation).
    StartAudio = 0,
    Playing = 1,
    // The animation has ended (or was stopped, or its set went).
    AnimationEnded = 2,
};

// One face of one object playing an animation of its actor. The actor must outlive it.
class FxActorInstance
{
public:
    explicit FxActorInstance(FxActor& actor);
    ~FxActorInstance();
    FxActorInstance(const FxActorInstance&) = delete;
    FxActorInstance& operator=(const FxActorInstance&) = delete;

    FxActor& GetActor() const { return *m_actor; }
    // Plays from the animation's start (or `startTime` in the animation's own time); false when
    // neither the actor nor its mounted sets hold it.
    bool PlayAnim(const char* anim, const char* group);
    bool PlayAnim(const char* anim, const char* group, FxReal startTime);
    void StopAnim();
    // Moves the animation to the application time; the audio time in seconds, when 0 or more,
    // takes its place. Answers the play state.
    FxPlayState Tick(double appTime, FxReal audioTime);
    // Whether nothing plays (never started, stopped, ended, or its set went). An animation that
    // ran to its end stays current until the next play or stop.
    bool IsEnded() const { return m_ended; }
    // Nothing is ever queued after the current animation.
    bool HasPendingAnim() const { return false; }
    const FxAnim* GetCurrentAnim() const { return m_anim; }
    FxReal GetLocalTime() const { return m_localTime; }
    // Around each reading of the node values the players make: BeginFrame sets the actor's nodes
    // to this instance's values at its local time.
    void BeginFrame();
    // For a frame that applies no animation: the actor's nodes take the values they were loaded
    // with.
    void BeginRestFrame();
    void EndFrame() {}
    int64_t GetFrameCount() const { return m_frames; }

private:
    void End();
    void LetGoOfPlaying();

    FxActor* m_actor;
    FxAnimGroupRef m_group;
    const FxAnim* m_anim = nullptr;
    bool m_started = false;
    bool m_ended = true;
    // Whether the actor counts this instance among those playing from m_group.
    bool m_playingCounted = false;
    double m_startAppTime = 0.0;
    FxReal m_startOffset = 0.0f;
    FxReal m_localTime = 0.0f;
    int64_t m_frames = 0;
};
}
