#pragma once
// FacialAnimation::FacialAnimationManager: the engine's one entry to the facial-animation kit
// (platform/facefx). It starts and stops the kit with a memory policy that counts the kit's bytes,
// loads face actors from ".fxa" resources into face blueprints, loads lip-sync sets from ".fxe"
// resources (or bytes a caller already holds) and mounts every set on every face, whichever came
// first, answers the length of a set's animation, and owns the players that drive one face each,
// ticking them once a frame.
//
// Sets are counted by user: each LoadAnimSet that answered true is given back with one
// UnloadAnimSet, and a set goes with its last user's unload, so a line that ends never pulls a set
// from under another line that still speaks it. A set registered from held bytes (AddAnimSet) has
// no user and stays until shutdown or its last user's unload.
//
// Names are compared exactly; only the cut of a trailing ".fxa" or ".fxe" ignores case. One
// recursive lock guards everything, also while a load waits for its resource. Every failure
// answers false, -1 or null; damaged face files are logged with their reason.

#include "base/app/services/ISystems.h"
#include "base/containers/YDHashMap.h"
#include "base/threads/Mutex.h"
#include "graphics/driver/MemoryFootprint.h"

#include <cstdint>
#include <map>
#include <vector>

namespace OC3Ent::Face
{
class FxAnimSet;
}

namespace GraphicsStructures
{
class FaceActor;
}

namespace FacialAnimation
{
class FacialAnimationBlueprint;

// A player animates the face of one renderable object; the manager owns it from CreatePlayer to
// DestroyPlayer or shutdown.
class IFacialAnimationPlayer : public Graphics::IMemoryFootprint
{
public:
    // One frame at the time given to the manager's Update; false when the player could not run.
    virtual bool UpdateFrame(double time, int32_t ignoreAudioClock) = 0;
    // The face it plays over, which stays loaded while the player lives.
    virtual const FacialAnimationBlueprint* GetBlueprint() const { return nullptr; }
    // The object it drives forgets it; the player is about to be deleted.
    virtual void LetGoOfTarget() {}
};

class FacialAnimationManager : public Ydrin::IFacialAnimationManager, public Graphics::IMemoryFootprint
{
public:
    FacialAnimationManager();
    // Releases nothing of the kit: Shutdown does.
    ~FacialAnimationManager() override;
    FacialAnimationManager(const FacialAnimationManager&) = delete;
    FacialAnimationManager& operator=(const FacialAnimationManager&) = delete;

    // Starts the kit once; false when it cannot start (the failure switch "facialanimation").
    bool Initialize() override;
    // Players, sets and faces go, then the kit stops. True, also when nothing runs.
    bool Shutdown() override;
    bool IsInitialized() const { return m_initialized; }
    void SetCapture(bool capture) override { m_capture = capture; }
    bool IsCapturing() const { return m_capture; }

    // The seam's set calls: the bytes a caller holds, and the counted load and unload.
    void AddAnimSet(const YDBase::YDString& name, const uint8_t* data, uint32_t size) override;
    bool LoadAnimationSet(const YDBase::YDString& name) override { return LoadAnimSet(name); }
    void UnloadAnimationSet(const YDBase::YDString& name) override { UnloadAnimSet(name); }
    bool Update(double seconds) override;

    // A set from bytes, under the name without ".fxe": true when it is loaded now or was already.
    bool AddAnimSetBytes(const YDBase::YDString& name, const uint8_t* data, uint32_t size);
    // One user more of the set, loaded from "<name>.fxe" when it is not loaded; false when it
    // does not load.
    bool LoadAnimSet(const YDBase::YDString& name);
    // One user less; the set is unmounted from every face and deleted when none is left. False
    // when no set has the name.
    bool UnloadAnimSet(const YDBase::YDString& name);
    bool IsAnimSetLoaded(const YDBase::YDString& name) const;
    int32_t GetAnimSetUsers(const YDBase::YDString& name) const;
    int32_t GetAnimSetCount() const;
    const OC3Ent::Face::FxAnimSet* FindAnimSet(const YDBase::YDString& name) const;

    // The face of that name (with or without ".fxa"); loaded from the resource with `load`, else
    // null when it is not loaded yet. Every loaded set is mounted on a new face.
    FacialAnimationBlueprint* LoadFaceBlueprint(const YDBase::YDString& name, bool load) override;
    // False, and the face stays, while a player plays over it.
    bool UnloadFaceBlueprint(FacialAnimationBlueprint* blueprint);
    bool UnloadFaceBlueprintByName(const YDBase::YDString& name);
    int32_t GetFaceCount() const;

    // Seconds of the animation named like the set, loading the set for the question when it is
    // not loaded (and unloading it after); -1 when there is none.
    float GetAnimationLength(const YDBase::YDString& name);

    // Null when no player can be built for the face.
    IFacialAnimationPlayer* CreatePlayer(FacialAnimationBlueprint* blueprint);
    // Only a player this manager holds is deleted; false for any other (null, a stale pointer
    // after shutdown deleted every player).
    bool DestroyPlayer(IFacialAnimationPlayer* player);
    // The player behind an object's face actor; the pointer is only compared, so an actor that
    // shutdown deleted already is safe to hand back (false).
    bool DestroyFaceActor(const GraphicsStructures::FaceActor* actor);
    int32_t GetPlayerCount() const;
    void PostUpdate() {}
    void SetIgnoreAudioClock(int32_t ignore) { m_ignoreAudioClock = ignore; }
    int32_t GetIgnoreAudioClock() const { return m_ignoreAudioClock; }

    // The manager, the kit's bytes, the faces, the players and the sets.
    void GetMemoryFootprint(uint32_t& systemBytes, uint32_t& videoBytes) override;
    // The bytes the kit holds through the memory policy now.
    static int64_t GetKitBytes();
    bool HasShutDown() const { return m_shutDownMarker != 0; }

protected:
    // The player of a face over its own instance of the face's actor.
    virtual IFacialAnimationPlayer* BuildPlayer(FacialAnimationBlueprint& blueprint);

private:
    bool BuildAnimSet(const YDBase::YDString& key, const uint8_t* data, uint32_t size);
    void RemoveAnimSet(const YDBase::YDString& key);
    bool LoadAnimSetBytesOf(const YDBase::YDString& key);

    int32_t m_shutDownMarker = 0;
    bool m_initialized = false;
    YDBase::YDHashMap<YDBase::YDString, OC3Ent::Face::FxAnimSet*> m_animSets;
    std::vector<IFacialAnimationPlayer*> m_players;
    YDBase::YDHashMap<YDBase::YDString, FacialAnimationBlueprint*> m_faces;
    mutable Multithreading::Mutex m_lock{true};
    int32_t m_ignoreAudioClock = 0;
    bool m_capture = false;
    std::map<YDBase::YDString, int32_t> m_users;
};

FacialAnimationManager& GetFacialAnimationManager();
}
