#include "graphics/scene/SceneInstance.h"

#include "base/app/services/IGraphicsStructures.h"
#include "world/areas/IAreaLayout.h"
#include "world/areas/layout/RoomLayout.h"

namespace Graphics
{
SceneInstance::~SceneInstance()
{
    // The objects belong to their owners; they only learn that no scene holds them any more.
    for (IBaseObject* object : m_objects)
        object->SetInScene(false);
    for (const auto& [object, room] : m_roomObjects)
        object->SetInScene(false);
}

void SceneInstance::AddObject(IBaseObject* object)
{
    if (!object)
        return;
    m_objects.insert(object);
    object->SetInScene(true);
}

void SceneInstance::RemoveObject(IBaseObject* object)
{
    if (!object)
        return;
    if (m_objects.erase(object) + m_roomObjects.erase(object) != 0)
        object->SetInScene(false);
}

void SceneInstance::AddRoomObject(IBaseObject* object, IRoomLayout* room, const RoomObjectPlacement&)
{
    if (!object)
        return;
    m_roomObjects[object] = room;
    object->SetInScene(true);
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
        it->first->SetInScene(false);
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
    auto camera = std::make_shared<SceneCamera>();
    camera->name = name;
    camera->fieldOfView = fieldOfView;
    camera->nearPlane = nearPlane;
    camera->farPlane = farPlane;
    camera->viewportWidth = width;
    camera->viewportHeight = height;
    if (main)
    {
        // The interface scene of a main camera: orthographic over -1..1, depth 1 to 50.
        scene->ownedGUIScene = std::make_unique<Graphics::SceneInstance>();
        auto guiCamera = std::make_shared<SceneCamera>();
        guiCamera->name = name + u"_GUI";
        guiCamera->nearPlane = 1.0f;
        guiCamera->farPlane = 50.0f;
        scene->ownedGUIScene->camera = guiCamera;
        camera->guiScene = scene->ownedGUIScene.get();
    }
    else if (mainScene && mainScene->camera)
    {
        camera->guiScene = mainScene->camera->guiScene;
    }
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
    scene->camera->nearPlane = nearPlane;
    scene->camera->farPlane = farPlane;
}

Graphics::ISceneInstance* SceneSetup::GetGUIScene(Graphics::ISceneInstance* sceneBase) const
{
    Graphics::SceneInstance* scene = AsSceneInstance(sceneBase);
    return scene && scene->camera ? scene->camera->guiScene : nullptr;
}
}
