#pragma once
// Graphics::ISceneInstance: one scene of the graphics front end as the application frame and the
// world use it. The application frame creates, shares and destroys scenes; an area's layout binds
// itself to its scene, puts its rooms' models, sky dome, forests and wind in it and asks its light
// manager for the main light. The scene graph implements it; the base answers as a scene without
// physics, objects or lights.
//
// Update thread only.

#include "base/math/Quaternion.h"
#include "base/math/Vector3f.h"
#include "base/math/Vector4f.h"

#include <cstdint>
#include <vector>

class IAreaLayout;
class IRoomLayout;

namespace Physics
{
class IPhysicsScene;
}
namespace GraphicsStructures
{
class SpeedTreeForest;
class SpeedTreeWind;
}

namespace Graphics
{
class IBaseObject;

// Where a room's or chunk's model stands: from its description.
struct RoomObjectPlacement
{
    Math::Vector4f position{0.0f, 0.0f, 0.0f, 0.0f};
    Math::Quaternion orientation;
    float scale = 1.0f;
    uint8_t sceneFlag = 0;
};

// The light manager's main light.
struct MainLight
{
    Math::Vector3f direction{0.0f, 0.0f, 0.0f};
    Math::Vector4f colour{0.0f, 0.0f, 0.0f, 0.0f};
    Math::Vector4f secondColour{0.0f, 0.0f, 0.0f, 0.0f};
    bool flag = false;
};

class ISceneInstance
{
public:
    virtual ~ISceneInstance() = default;

    // The scene's physics scene; null when it has none.
    virtual Physics::IPhysicsScene* GetPhysicsScene() { return nullptr; }
    // Gives the scene its physics scene; a scene graph without physics keeps none.
    virtual void EnablePhysics() {}

    // The layout bound to the scene (null: none), and the room the scene treats as current.
    virtual void SetLayout(IAreaLayout* /*layout*/) {}
    virtual IAreaLayout* GetLayout() const { return nullptr; }
    virtual void SetCurrentRoom(IRoomLayout* /*room*/) {}
    virtual IRoomLayout* GetCurrentRoom() const { return nullptr; }

    // Objects of the scene; the scene does not own them.
    virtual void AddObject(IBaseObject* /*object*/) {}
    virtual void RemoveObject(IBaseObject* /*object*/) {}
    // A model as part of a room or chunk, and every model of a room or chunk taken out.
    virtual void AddRoomObject(IBaseObject* /*object*/, IRoomLayout* /*room*/, const RoomObjectPlacement& /*placement*/)
    {
    }
    virtual void RemoveRoomObjects(IRoomLayout* /*room*/) {}

    // The wind world: on creates it, off deletes it; the wind it blows with (null: none).
    virtual void SetWindWorld(bool /*on*/) {}
    virtual bool HasWindWorld() const { return false; }
    virtual void SetWorldWind(GraphicsStructures::SpeedTreeWind* /*wind*/) {}

    // The occlusion scene: whether it applies its detail scale, and the forests it culls.
    virtual void SetOcclusionDetailFlag(bool /*on*/) {}
    virtual void RegisterForest(GraphicsStructures::SpeedTreeForest* /*forest*/) {}
    virtual void UnregisterForest(GraphicsStructures::SpeedTreeForest* /*forest*/) {}

    // The light manager's main light; false when it gives none.
    virtual bool GetMainLight(MainLight& /*light*/) const { return false; }

    // Every object of the scene, for the occlusion scene's per-frame seen flags and its fading;
    // the base has none.
    virtual void GetSceneObjects(std::vector<IBaseObject*>& objects) const { objects.clear(); }
};
}
