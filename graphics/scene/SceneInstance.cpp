#include "graphics/scene/SceneInstance.h"

#include "base/app/services/IGraphicsStructures.h"
#include "graphics/scene/Object.h"
#include "graphics/scene/SceneCamera.h"
#include "world/areas/IAreaLayout.h"
#include "world/areas/layout/RoomLayout.h"

#include <algorithm>

namespace Graphics
{
namespace
{
// A renderable object keeps the scene that holds it, so that it leaves the scene when deleted.
void LinkScene(IBaseObject* object, ISceneInstance* scene)
{
    object->SetInScene(scene != nullptr);
    if (auto* renderable = dynamic_cast<GraphicsStructures::Object*>(object))
        renderable->SetScene(scene);
}
}

SceneInstance::~SceneInstance()
{
    // The objects belong to their owners; they only learn that no scene holds them any more.
    for (IBaseObject* object : m_objects)
        LinkScene(object, nullptr);
    for (const auto& [object, room] : m_roomObjects)
        LinkScene(object, nullptr);
}

void SceneInstance::AddObject(IBaseObject* object)
{
    if (!object)
        return;
    m_objects.insert(object);
    LinkScene(object, this);
}

void SceneInstance::RemoveObject(IBaseObject* object)
{
    if (!object)
        return;
    if (m_objects.erase(object) + m_roomObjects.erase(object) != 0)
        LinkScene(object, nullptr);
}

void SceneInstance::AddRoomObject(IBaseObject* object, IRoomLayout* room, const RoomObjectPlacement&)
{
    if (!object)
        return;
    m_roomObjects[object] = room;
    LinkScene(object, this);
}

void SceneInstance::RemoveRoomObjects(IRoomLayout* room)
{
    for (auto it = m_roomObjects.begin(); it != m_roomObjects.end();)
    {
        if (it->second != room)
        {
            ++it;
            continue;
        }
        LinkScene(it->first, nullptr);
        it = m_roomObjects.erase(it);
    }
}

void SceneInstance::SetWindWorld(bool on)
{
    m_windWorld = on;
    if (!on)
        m_wind = nullptr;
}

void SceneInstance::RegisterForest(GraphicsStructures::SpeedTreeForest* forest)
{
    if (forest)
        m_forests.insert(forest);
}

bool SceneInstance::GetMainLight(MainLight& light) const
{
    if (!m_layout)
        return false;
    if (m_layout->GetKind() == IAreaLayout::KindExterior)
    {
        light.direction = m_layout->GetMainLightDirection();
        light.colour = m_layout->GetMainLightColour();
        light.secondColour = m_layout->GetSecondLightColour();
        light.flag = m_layout->GetLightFlag();
        return true;
    }
    if (!m_currentRoom || !m_currentRoom->HasMainLight())
        return false;
    const Math::Vector4f& main = m_currentRoom->GetMainLight();
    light.direction = Math::Vector3f(main.x, main.y, main.z);
    return true;
}
}

namespace GraphicsStructures
{
namespace
{
Graphics::SceneInstance* AsSceneInstance(Graphics::ISceneInstance* scene)
{
    // Every scene of the program is made by SceneSetup.
    return static_cast<Graphics::SceneInstance*>(scene);
}
}

void SceneSetup::CreateCamera(Graphics::ISceneInstance* sceneBase, const YDBase::YDString& name, float fieldOfView,
                              float nearPlane, float farPlane, int32_t width, int32_t height, bool main,
                              Graphics::ISceneInstance* mainSceneBase)
{
    Graphics::SceneInstance* scene = AsSceneInstance(sceneBase);
    Graphics::SceneInstance* mainScene = AsSceneInstance(mainSceneBase);
    if (!scene)
        return;
    auto camera = std::make_shared<SceneCamera>(name, false, SceneCamera::kPerspectiveMode);
    camera->SetFieldOfView(fieldOfView);
    camera->SetNearFar(nearPlane, farPlane);
    // A main camera has its own interface scene, which takes the same viewport.
    if (main)
        camera->CreateInterfaceOverlay();
    else if (mainScene && mainScene->camera)
        camera->AttachInterfaceScene(mainScene->camera->GetInterfaceScene());
    camera->SetViewport(0, 0, static_cast<uint32_t>(std::max(width, 0)), static_cast<uint32_t>(std::max(height, 0)));
    scene->camera = camera;
}

void SceneSetup::ShareCamera(Graphics::ISceneInstance* scene, Graphics::ISceneInstance* from)
{
    if (scene && from)
        AsSceneInstance(scene)->camera = AsSceneInstance(from)->camera;
}

void SceneSetup::SetCameraPlanes(Graphics::ISceneInstance* sceneBase, float nearPlane, float farPlane)
{
    Graphics::SceneInstance* scene = AsSceneInstance(sceneBase);
    if (!scene || !scene->camera)
        return;
    scene->camera->SetNearFar(nearPlane, farPlane);
}

Graphics::ISceneInstance* SceneSetup::GetGUIScene(Graphics::ISceneInstance* sceneBase) const
{
    Graphics::SceneInstance* scene = AsSceneInstance(sceneBase);
    return scene && scene->camera ? scene->camera->GetInterfaceScene() : nullptr;
}
}
