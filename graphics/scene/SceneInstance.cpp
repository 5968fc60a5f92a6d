#include "graphics/scene/SceneInstance.h"

namespace GraphicsStructures
{
void SceneSetup::CreateCamera(Graphics::ISceneInstance* scene, const YDBase::YDString& name, float fieldOfView,
                              float nearPlane, float farPlane, int32_t width, int32_t height, bool main,
                              Graphics::ISceneInstance* mainScene)
{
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
        scene->ownedGUIScene = std::make_unique<Graphics::ISceneInstance>();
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
        scene->camera = from->camera;
}

Graphics::ISceneInstance* SceneSetup::GetGUIScene(Graphics::ISceneInstance* scene) const
{
    return scene && scene->camera ? scene->camera->guiScene : nullptr;
}
}
