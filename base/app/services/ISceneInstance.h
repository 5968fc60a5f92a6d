#pragma once
// Graphics::ISceneInstance: one set of renderable objects drawn together with one camera, as the
// application frame, the graphics front end and the world use it. The front end creates full
// scenes and drives them every frame; a scene camera creates an interface scene for its overlay.
// An area's layout binds itself to its scene, places its rooms' models, sky dome, forests and wind
// in it, gives it its environment and asks its light manager for the main light. The scene graph
// implements it (Graphics::SceneInstance, graphics/scene/); the base answers as a scene without
// physics, objects, sub-managers or lights.
//
// Update thread only: the scene takes no lock. Its sub-managers' tasks run on the pool threads
// between a start and its finish, during which the object lists must not change.

#include "base/math/Quaternion.h"
#include "base/math/Vector3f.h"
#include "base/math/Vector4f.h"

#include <cstdint>
#include <optional>
#include <vector>

class AtmosphereParameters;
class IAreaLayout;
class IAreaRoom;
class IRoomLayout;

namespace Physics
{
class IPhysicsScene;
}
namespace GraphicsStructures
{
class ITreeForest;
class SpeedTreeWind;
}
namespace Renderer
{
class ICameraInternal;
}

namespace Graphics
{
class IBaseObject;
class ICamera;
class ISceneSubManager;
class UserParameterTable;

// One model a layout places in a room or chunk: its local placement within the room, an optional
// animation, the node parameters handed to every node and the two-state mode byte (1: option 0,
// 2: option 1, other values: leave it).
struct RoomPlacementRecord
{
    Math::Vector4f position{0.0f, 0.0f, 0.0f, 0.0f};
    Math::Quaternion orientation;
    // Applied only above 0.
    float scale = 1.0f;
    const char16_t* animationName = nullptr;
    // Non-zero: the object gets the animation tree named below (with ".anb" appended).
    uint32_t animated = 0;
    const char16_t* animationTree = nullptr;
    const UserParameterTable* parameters = nullptr;
    uint8_t mode = 0;
};

// The light manager's main light.
struct MainLight
{
    Math::Vector3f direction{0.0f, 0.0f, 0.0f};
    Math::Vector4f colour{0.0f, 0.0f, 0.0f, 0.0f};
    Math::Vector4f secondColour{0.0f, 0.0f, 0.0f, 0.0f};
    bool flag = false;
};

// The environment zone the area selects for its current room: a key-light vector that is a
// direction, or with w = 1.0 the position of the light; it lights only when enabled.
struct EnvironmentZone
{
    Math::Vector4f vector{0.0f, 0.0f, -1.0f, 0.0f};
    bool enabled = false;
};

// What an area's artist sets of its sky scattering (the layout's field labels in brackets); the
// scene works the shader groups out of them (AtmosphereParameters, graphics/scene/).
struct ScatteringInputs
{
    Math::Vector3f colour{1.0f, 1.0f, 1.0f};           // 22529
    float blendValue = 0.0f;                           // 22530
    float complementValueA = 1.0f;                     // 22531
    float angleDegrees = 0.0f;                         // 22532
    float plainValueA = 1.0f;
    float squaredValue = 0.0f;                         // 22533
    float complementValueB = 1.0f;                     // 22534
    float blendFloorFraction = 0.2f;                   // 22535
    Math::Vector3f sunColour{1.0f, 1.0f, 1.0f};        // 22519
    float sunIntensity = 2.0f;                         // 22520
    float turbidity = 1.0f;                            // 22521
    float termMultiplierA = 1.0f;                      // 22522
    float mieMultiplier = 1.0f;                        // 22523
    float rayleighMultiplier = 1.0f;                   // 22524
    float termMultiplierB = 1.0f;                      // 22526
    float plainValueB = 1.0f;                          // 22528
    float phaseAsymmetry = -0.5f;
    Math::Vector4f vectorA{1.0f, 0.2f, -120.0f, 2.0f}; // 22620 to 22623
    float vectorBW = 2.0f;                             // 22624
    Math::Vector3f vectorB{1.0f, 1.0f, 1.0f};          // 22625
    float projectionScale = 10.0f;                     // 22700
    float plainValueC = 0.0f;                          // 22701
    float projectionAngle = 0.0f;                      // 22703, radians
    float plainValueD = 0.0f;                          // 22702
};

// Where a scene takes its atmosphere, environment colour and key light from: an area's layout.
class IEnvironmentProvider
{
public:
    // How the scene's light manager finds the key light.
    enum KeyLightMode : int32_t
    {
        kKeyLightNone = 0,
        // The provider's own light (GetKeyLight).
        kKeyLightProvided = 1,
        // The direction of the scene's environment zone, without colour.
        kKeyLightFromZone = 2,
    };

    virtual ~IEnvironmentProvider() = default;
    virtual int32_t GetKeyLightMode() const { return kKeyLightNone; }
    // The provider's key light in mode 1.
    virtual void GetKeyLight(MainLight& /*light*/) const {}
    // The zone list of the zone table's entry (the rooms a node's lights may come from); null when
    // the entry has none. Renderable nodes keep their entry's index.
    virtual const std::vector<int32_t>* GetZoneList(int32_t /*index*/) const { return nullptr; }
    // The sky-scattering inputs and their revision, which moves whenever they change; null: the
    // provider gives none and the scene keeps its own sky.
    virtual const ScatteringInputs* GetScatteringInputs(uint32_t& /*revision*/) { return nullptr; }
    // Red, green, blue, intensity; false when the provider gives none.
    virtual bool GetEnvironmentColour(Math::Vector4f& /*colour*/) const { return false; }
};

// Which constant block GetAtmosphereBlock hands out: the engine values 44 to 47 of the materials.
enum class AtmosphereBlock : int32_t
{
    Sky = 44,
    Cloud = 45,
    Fog = 46,
    WaterFog = 47,
};

class ISceneInstance
{
public:
    virtual ~ISceneInstance() = default;

    // ---- Objects; the scene does not own them (destroy deletes the object through its view)
    // simulate: also build the object's physics body when the scene has physics.
    virtual void AddObject(IBaseObject* /*object*/, bool /*simulate*/) {}
    virtual void RemoveObject(IBaseObject* /*object*/, bool /*destroy*/) {}
    // 1 removes the object without deleting it, 2 adds it with physics; others are ignored.
    virtual void NotifyObject(IBaseObject* /*object*/, int32_t /*event*/) {}
    // Takes an object out (1) and puts it back (2) without losing it; a second 1 or a 2 without a
    // 1 before it does nothing.
    virtual void SuspendObject(IBaseObject* /*object*/, int32_t /*event*/) {}
    // Places a layout's model in the room (world placement from the room's and its own) and adds it.
    virtual void PlaceLayoutObject(IBaseObject* /*object*/, IAreaRoom* /*room*/, const RoomPlacementRecord& /*placement*/)
    {
    }
    // Takes every object of the room's list out of the scene, then has the room delete them.
    virtual void RemoveRoomObjects(IAreaRoom* /*room*/) {}
    // Every object added, in order of addition.
    virtual const std::vector<IBaseObject*>& GetObjectList() const
    {
        static const std::vector<IBaseObject*> none;
        return none;
    }

    // ---- Camera
    virtual ICamera* GetCamera() const { return nullptr; }

    // ---- Physics: made on demand; every operation is skipped without it
    virtual Physics::IPhysicsScene* CreatePhysicsScene() { return nullptr; }
    virtual void SetPhysicsEnabled(bool /*enabled*/) {}
    virtual bool IsPhysicsEnabled() const { return false; }
    virtual void SimulatePhysics() {}
    // The physics scene or null; callers add actors to it and run collision queries on it.
    virtual Physics::IPhysicsScene* GetPhysicsScene() { return nullptr; }
    // Gives the scene its physics scene and enables it.
    void EnablePhysics() { SetPhysicsEnabled(true); }

    // ---- Per frame, from the graphics front end (a full scene)
    virtual void Update() {}
    virtual void StartAnimationTasks(Renderer::ICameraInternal* /*camera*/) {}
    virtual void FinishAnimationTasks() {}
    virtual void UpdateDynamicObjects() {}
    virtual void StartEmitterTasks(Renderer::ICameraInternal* /*camera*/) {}
    virtual void FinishEmitterTasks() {}
    virtual void RunVisibility() {}
    virtual void UpdateAfterVisibility() {}
    // Draw every frame, or redraw once.
    virtual bool IsDrawPending() const { return false; }
    virtual void ClearRedrawRequest() {}
    virtual void RequestRedraw() {}

    // ---- Environment
    virtual void SetEnvironmentProvider(IEnvironmentProvider* /*provider*/) {}
    virtual IEnvironmentProvider* GetEnvironmentProvider() const { return nullptr; }
    // The scene keeps a copy of the zone; null: none.
    virtual void SetEnvironmentZone(const EnvironmentZone* /*zone*/) {}
    virtual const EnvironmentZone* GetEnvironmentZone() const { return nullptr; }
    virtual void SetReferencePoint(const Math::Vector4f& /*point*/) {}
    virtual Math::Vector4f GetReferencePoint() const { return Math::Vector4f(0.0f, 0.0f, 0.0f, 0.0f); }
    // The scene's constant block for the materials: its first float and its size in bytes; false
    // when the scene keeps none.
    virtual bool GetAtmosphereBlock(AtmosphereBlock /*block*/, const void*& /*data*/, uint32_t& /*bytes*/) const
    {
        return false;
    }
    // Passes the factor to the occlusion scene and keeps it as the camera's first user float.
    virtual void SetFadeFactor(float /*factor*/, bool /*force*/) {}

    // ---- The scene's sub-managers: 0 animation, 1 light, 2 emitter; null for other kinds and
    // in an interface scene
    virtual ISceneSubManager* GetSubManager(int32_t /*kind*/) const { return nullptr; }
    ISceneSubManager* GetLightManager() const { return GetSubManager(1); }

    // ---- The area's layout bound to the scene (null: none), and the room it treats as current
    virtual void SetLayout(IAreaLayout* /*layout*/) {}
    virtual IAreaLayout* GetLayout() const { return nullptr; }
    virtual void SetCurrentRoom(IRoomLayout* /*room*/) {}
    virtual IRoomLayout* GetCurrentRoom() const { return nullptr; }

    // ---- Trees: the wind world (on creates it, off deletes it), the wind it blows with (null:
    // none), whether the occlusion scene applies its detail scale, that scale (1 while it does
    // not apply it), and the forests it culls
    virtual void SetTreeWindEnabled(bool /*on*/) {}
    virtual bool IsTreeWindEnabled() const { return false; }
    virtual void SetWorldWind(GraphicsStructures::SpeedTreeWind* /*wind*/) {}
    virtual void SetOcclusionDetailFlag(bool /*on*/) {}
    virtual float GetOcclusionDetailScale() const { return 1.0f; }
    virtual void RegisterForest(GraphicsStructures::ITreeForest* /*forest*/) {}
    virtual void UnregisterForest(GraphicsStructures::ITreeForest* /*forest*/) {}

    // The light manager's main light; false when it gives none.
    virtual bool GetMainLight(MainLight& /*light*/) const { return false; }
    // Every lit node's next light assignment replaces its lights without fading (a camera cut).
    virtual void RequestInstantRelight() {}
};

// A process-wide colour and three values that replace the atmosphere's in every scene's next
// update (cutscenes and conversations); null switches the override off.
struct AtmosphereOverride
{
    Math::Vector4f colour{0.0f, 0.0f, 0.0f, 0.0f};
    float values[3] = {0.0f, 0.0f, 0.0f};
};
namespace Detail
{
inline std::optional<AtmosphereOverride> g_atmosphereOverride;
}
inline void SetAtmosphereOverride(const AtmosphereOverride* value)
{
    if (value)
        Detail::g_atmosphereOverride = *value;
    else
        Detail::g_atmosphereOverride.reset();
}
// Null while it is off.
inline const AtmosphereOverride* GetAtmosphereOverride()
{
    return Detail::g_atmosphereOverride ? &*Detail::g_atmosphereOverride : nullptr;
}
}
