#pragma once
// The scene as the program has it without a renderer: Graphics::SceneInstance keeps what is put in
// it (objects, room models, forests, the layout, the current room, the wind world) so that adds and
// removals balance, and answers the main light from its layout. SceneSetup gives scenes their
// cameras (GraphicsStructures::SceneCamera, SceneCamera.h) for the application frame.

#include "base/app/services/IGraphicsInternal.h"
#include "base/app/services/ISceneInstance.h"
#include "base/text/YDString.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace GraphicsStructures
{
class SceneCamera;
}
namespace Renderer
{
class ICameraInternal;
}

namespace Graphics
{
class SceneInstance final : public ISceneInstance
{
public:
    ~SceneInstance() override;

    void SetLayout(IAreaLayout* layout) override { m_layout = layout; }
    IAreaLayout* GetLayout() const override { return m_layout; }
    void SetCurrentRoom(IRoomLayout* room) override { m_currentRoom = room; }
    IRoomLayout* GetCurrentRoom() const override { return m_currentRoom; }

    void AddObject(IBaseObject* object) override;
    void RemoveObject(IBaseObject* object) override;
    void AddRoomObject(IBaseObject* object, IRoomLayout* room, const RoomObjectPlacement& placement) override;
    void RemoveRoomObjects(IRoomLayout* room) override;

    void SetWindWorld(bool on) override;
    bool HasWindWorld() const override { return m_windWorld; }
    void SetWorldWind(GraphicsStructures::SpeedTreeWind* wind) override { m_wind = m_windWorld ? wind : nullptr; }

    void SetOcclusionDetailFlag(bool on) override { m_detailFlag = on; }
    void RegisterForest(GraphicsStructures::SpeedTreeForest* forest) override;
    void UnregisterForest(GraphicsStructures::SpeedTreeForest* forest) override { m_forests.erase(forest); }

    // An exterior layout's own main light; an interior one's is the current room's direction.
    bool GetMainLight(MainLight& light) const override;

    // What is in the scene now.
    size_t GetObjectCount() const { return m_objects.size() + m_roomObjects.size(); }
    size_t GetForestCount() const { return m_forests.size(); }
    bool GetOcclusionDetailFlag() const { return m_detailFlag; }
    GraphicsStructures::SpeedTreeWind* GetWorldWind() const { return m_wind; }

    // Shared by scenes that use one camera.
    std::shared_ptr<GraphicsStructures::SceneCamera> camera;
    // An interface scene draws through its scene camera's overlay camera, which it does not own.
    Renderer::ICameraInternal* interfaceCamera = nullptr;

private:
    IAreaLayout* m_layout = nullptr;
    IRoomLayout* m_currentRoom = nullptr;
    std::set<IBaseObject*> m_objects;
    // Room models by object, with the room they belong to.
    std::map<IBaseObject*, IRoomLayout*> m_roomObjects;
    std::set<GraphicsStructures::SpeedTreeForest*> m_forests;
    bool m_windWorld = false;
    GraphicsStructures::SpeedTreeWind* m_wind = nullptr;
    bool m_detailFlag = false;
};
}

namespace GraphicsStructures
{
class SceneSetup final : public Ydrin::ISceneSetup
{
public:
    Graphics::ISceneInstance* NewSceneInstance() override { return new Graphics::SceneInstance(); }
    void DeleteSceneInstance(Graphics::ISceneInstance* scene) override { delete scene; }
    void CreateCamera(Graphics::ISceneInstance* scene, const YDBase::YDString& name, float fieldOfView, float nearPlane,
                      float farPlane, int32_t width, int32_t height, bool main,
                      Graphics::ISceneInstance* mainScene) override;
    void ShareCamera(Graphics::ISceneInstance* scene, Graphics::ISceneInstance* from) override;
    Graphics::ISceneInstance* GetGUIScene(Graphics::ISceneInstance* scene) const override;
    void SetCameraPlanes(Graphics::ISceneInstance* scene, float nearPlane, float farPlane) override;
};
}
