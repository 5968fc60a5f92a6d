#pragma once
// Graphics::ISceneInstance and GraphicsStructures::SceneCamera as the application frame creates
// them: a scene with its camera, and the camera's interface scene. Objects, layers, occlusion and
// emitters come with the scene graph itself.

#include "base/app/services/IGraphicsInternal.h"
#include "base/text/YDString.h"

#include <cstdint>
#include <memory>

namespace GraphicsStructures
{
class SceneCamera
{
public:
    YDBase::YDString name;
    float fieldOfView = 0.0f;
    float nearPlane = 0.0f;
    float farPlane = 0.0f;
    int32_t viewportX = 0;
    int32_t viewportY = 0;
    int32_t viewportWidth = 0;
    int32_t viewportHeight = 0;
    // The interface scene: its own for a main scene's camera, the main scene's for the others.
    Graphics::ISceneInstance* guiScene = nullptr;
};
}

namespace Graphics
{
class ISceneInstance
{
public:
    virtual ~ISceneInstance() = default;

    // Shared by scenes that use one camera.
    std::shared_ptr<GraphicsStructures::SceneCamera> camera;
    // An interface scene belongs to the camera that made it.
    std::unique_ptr<ISceneInstance> ownedGUIScene;
};
}

namespace GraphicsStructures
{
class SceneSetup final : public Ydrin::ISceneSetup
{
public:
    Graphics::ISceneInstance* NewSceneInstance() override { return new Graphics::ISceneInstance(); }
    void DeleteSceneInstance(Graphics::ISceneInstance* scene) override { delete scene; }
    void CreateCamera(Graphics::ISceneInstance* scene, const YDBase::YDString& name, float fieldOfView, float nearPlane,
                      float farPlane, int32_t width, int32_t height, bool main,
                      Graphics::ISceneInstance* mainScene) override;
    void ShareCamera(Graphics::ISceneInstance* scene, Graphics::ISceneInstance* from) override;
    Graphics::ISceneInstance* GetGUIScene(Graphics::ISceneInstance* scene) const override;
};
}
