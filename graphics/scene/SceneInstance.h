#pragma once
// Graphics::SceneInstance: the scene graph's scene, in one of two modes fixed at construction.
// A full scene registers its objects with its occlusion scene and its three sub-managers
// (animation, light, emitter), builds their physics bodies in its physics scene (made on demand),
// and keeps the atmosphere constant blocks the materials read. An interface scene (a scene
// camera's overlay) has neither: it keeps its objects' renderable views in a flat list that it
// hands to the overlay camera's queue in depth order.
//
// The scene does not own its objects: it tells each one which scene holds it, and on destruction
// takes every object out again (occlusion scene, sub-managers, physics) before it unlinks it, so
// nothing it deletes keeps pointing at a live object and no live object points at it.
//
// SceneSetup gives scenes their cameras (GraphicsStructures::SceneCamera, SceneCamera.h) for the
// application frame.
//
// Update thread only.

#include "base/app/services/IGraphicsInternal.h"
#include "base/app/services/ISceneInstance.h"
#include "base/text/YDString.h"

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

class AtmosphereParameters;
namespace GraphicsStructures
{
class SceneCamera;
class SpeedTreeWorld;
}
namespace Physics
{
class IPhysicsWorld;
}
namespace Renderer
{
class ICameraInternal;
class YdrinUmbraScene;
}

namespace Graphics
{
class IRenderable;

class SceneInstance final : public ISceneInstance
{
public:
    explicit SceneInstance(bool interfaceScene = false);
    ~SceneInstance() override;
    SceneInstance(const SceneInstance&) = delete;
    SceneInstance& operator=(const SceneInstance&) = delete;

    bool IsInterfaceScene() const { return m_interfaceScene; }

    // ---- The scene's own registration of an object: occlusion scene, then the sub-managers in
    // kind order (full scene); the renderable view in the flat list (interface scene).
    virtual void AddRenderableObject(IBaseObject* object);
    virtual void RemoveRenderableObject(IBaseObject* object);
    void NotifyObject(IBaseObject* object, int32_t event) override;

    // ---- Objects
    // A second add of an object already in the scene is refused: it would register the object
    // twice and have two workers update it.
    void AddObject(IBaseObject* object, bool simulate) override;
    void RemoveObject(IBaseObject* object, bool destroy) override;
    void SuspendObject(IBaseObject* object, int32_t event) override;
    void PlaceLayoutObject(IBaseObject* object, IAreaRoom* room, const RoomPlacementRecord& placement) override;
    void RemoveRoomObjects(IAreaRoom* room) override;
    const std::vector<IBaseObject*>& GetObjectList() const override { return m_objects; }
    const std::vector<IBaseObject*>& GetDynamicObjects() const { return m_dynamicObjects; }
    size_t GetObjectCount() const { return m_objects.size(); }

    // ---- Camera: a raw one (deleted with the scene when owned), or one shared among scenes.
    // `setOwnership` false keeps the ownership flag as it was.
    void SetCamera(ICamera* camera, bool owns, bool setOwnership);
    void SetSharedCamera(std::shared_ptr<GraphicsStructures::SceneCamera> camera);
    const std::shared_ptr<GraphicsStructures::SceneCamera>& GetSharedCamera() const { return m_sharedCamera; }
    ICamera* GetCamera() const override { return m_camera; }
    // The camera the renderer works with: the scene camera's inner camera, or the camera itself.
    Renderer::ICameraInternal* GetInternalCamera() const;

    // ---- Physics
    Physics::IPhysicsScene* CreatePhysicsScene() override;
    void SetPhysicsEnabled(bool enabled) override;
    bool IsPhysicsEnabled() const override;
    void SimulatePhysics() override;
    Physics::IPhysicsScene* GetPhysicsScene() override { return m_physicsScene; }

    // ---- Per frame
    void Update() override;
    void StartAnimationTasks(Renderer::ICameraInternal* camera) override;
    void FinishAnimationTasks() override;
    void UpdateDynamicObjects() override;
    void StartEmitterTasks(Renderer::ICameraInternal* camera) override;
    void FinishEmitterTasks() override;
    void RunVisibility() override;
    void UpdateAfterVisibility() override;
    bool IsDrawPending() const override { return m_drawEveryFrame || m_redrawOnce; }
    void ClearRedrawRequest() override { m_redrawOnce = false; }
    void RequestRedraw() override { m_redrawOnce = true; }
    // Scenes drawn on demand clear it and ask for a redraw when they change.
    void SetDrawEveryFrame(bool on) { m_drawEveryFrame = on; }
    // Interface scene: prepares its objects and hands their nodes, farthest first, to the camera's
    // queue; false (and the queue left alone) when the scene is empty.
    bool CollectInterfaceRenderables(ICamera* camera);
    // Objects whose own update runs after visibility each frame.
    void AddUpdatable(IBaseObject* object);
    void RemoveUpdatable(IBaseObject* object);
    // A renderer of the scene's own that the front end begins and ends around the scene's drawing
    // (off-screen scenes); not owned.
    void SetOwnRenderer(void* renderer) { m_ownRenderer = renderer; }
    void* GetOwnRenderer() const { return m_ownRenderer; }
    void SetMaterialStateFlag(bool on) { m_materialStateFlag = on; }

    // ---- Environment
    void SetEnvironmentProvider(IEnvironmentProvider* provider) override { m_environmentProvider = provider; }
    IEnvironmentProvider* GetEnvironmentProvider() const override { return m_environmentProvider; }
    void SetEnvironmentZone(const EnvironmentZone* zone) override;
    const EnvironmentZone* GetEnvironmentZone() const override { return m_hasEnvironmentZone ? &m_environmentZone : nullptr; }
    void SetReferencePoint(const Math::Vector4f& point) override { m_referencePoint = point; }
    Math::Vector4f GetReferencePoint() const override { return m_referencePoint; }
    bool GetAtmosphereBlock(AtmosphereBlock block, const void*& data, uint32_t& bytes) const override;
    void SetFadeFactor(float factor, bool force) override;
    const AtmosphereParameters& GetAtmosphere() const { return *m_atmosphere; }
    const std::vector<Math::Vector4f>& GetSkyParameters() const { return m_skyParameters; }
    const std::vector<Math::Vector4f>& GetCloudParameters() const { return m_cloudParameters; }
    const std::vector<Math::Vector4f>& GetFogParameters() const { return m_fogParameters; }
    const float* GetWaterFogParameters() const { return m_waterFogParameters; }

    ISceneSubManager* GetSubManager(int32_t kind) const override;
    Renderer::YdrinUmbraScene* GetOcclusionScene() const { return m_occlusionScene.get(); }

    // ---- Layout, trees and lights
    void SetLayout(IAreaLayout* layout) override { m_layout = layout; }
    IAreaLayout* GetLayout() const override { return m_layout; }
    // The room's main light becomes the scene's environment zone.
    void SetCurrentRoom(IRoomLayout* room) override;
    IRoomLayout* GetCurrentRoom() const override { return m_currentRoom; }
    // True makes the tree wind world when there is none; false deletes it.
    void SetTreeWindEnabled(bool on) override;
    bool IsTreeWindEnabled() const override { return m_treeWind; }
    // The area's wind; when it carries wind instances the wind world's proxies follow them.
    void SetWorldWind(GraphicsStructures::SpeedTreeWind* wind) override;
    GraphicsStructures::SpeedTreeWorld* GetWindWorld() const { return m_windWorld.get(); }
    void SetOcclusionDetailFlag(bool on) override { m_detailFlag = on; }
    // With the layout's detail flag, the trees' level-of-detail scale, which follows the detail
    // level and the camera's field of view; else 1.
    float GetOcclusionDetailScale() const override;
    // A registered forest draws through the occlusion scene.
    void RegisterForest(GraphicsStructures::ITreeForest* forest) override;
    void UnregisterForest(GraphicsStructures::ITreeForest* forest) override;
    // An exterior layout's own main light; an interior one's is the current room's direction.
    bool GetMainLight(MainLight& light) const override;
    void RequestInstantRelight() override;

    size_t GetForestCount() const { return m_forests.size(); }
    bool GetOcclusionDetailFlag() const { return m_detailFlag; }
    GraphicsStructures::SpeedTreeWind* GetWorldWind() const { return m_wind; }
    const std::vector<IRenderable*>& GetInterfaceRenderables() const { return m_interfaceRenderables; }

    // An interface scene draws through its scene camera's overlay camera, which it does not own.
    Renderer::ICameraInternal* interfaceCamera = nullptr;

private:
    bool IsInList(IBaseObject* object) const;
    // The physics rule: after a restore from a save, a static object joins physics only when it
    // holds a cloth node (those are rebuilt, the rest came back with the saved state).
    bool TakesPartInPhysics(IBaseObject* object) const;
    void UpdateAtmosphere();
    void PublishEnvironmentColour();
    void UpdateTreeWind();

    bool m_drawEveryFrame = true;
    bool m_redrawOnce = false;
    std::vector<Math::Vector4f> m_fogParameters;
    float m_waterFogParameters[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    std::vector<Math::Vector4f> m_skyParameters;
    std::vector<Math::Vector4f> m_cloudParameters;
    std::vector<IBaseObject*> m_updatables;
    IEnvironmentProvider* m_environmentProvider = nullptr;
    // A copy: the room that gave it may be unloaded while the scene lives on.
    EnvironmentZone m_environmentZone;
    bool m_hasEnvironmentZone = false;
    Math::Vector4f m_referencePoint{0.0f, 0.0f, 0.0f, 0.0f};
    bool m_treeWind = false;
    void* m_ownRenderer = nullptr;
    std::unique_ptr<AtmosphereParameters> m_atmosphere;
    // The provider whose scattering inputs the record holds, at which revision.
    const IEnvironmentProvider* m_scatteringSource = nullptr;
    uint32_t m_scatteringRevision = 0;
    // Whether the last frame's inputs were overridden, and so are to be taken again.
    bool m_scatteringOverridden = false;
    // Whether the record last came from the environment provider.
    bool m_atmosphereProvided = false;
    bool m_materialStateFlag = false;
    std::vector<IBaseObject*> m_objects;
    std::vector<IBaseObject*> m_dynamicObjects;
    ICamera* m_camera = nullptr;
    bool m_ownsCamera = false;
    std::shared_ptr<GraphicsStructures::SceneCamera> m_sharedCamera;
    std::unique_ptr<Physics::IPhysicsWorld> m_physicsWorld;
    Physics::IPhysicsScene* m_physicsScene = nullptr;
    bool m_interfaceScene;
    std::unique_ptr<Renderer::YdrinUmbraScene> m_occlusionScene;
    std::unique_ptr<ISceneSubManager> m_subManagers[3];
    std::vector<IRenderable*> m_interfaceRenderables;

    IAreaLayout* m_layout = nullptr;
    IRoomLayout* m_currentRoom = nullptr;
    std::set<GraphicsStructures::ITreeForest*> m_forests;
    GraphicsStructures::SpeedTreeWind* m_wind = nullptr;
    std::unique_ptr<GraphicsStructures::SpeedTreeWorld> m_windWorld;
    bool m_detailFlag = false;
};

// A new scene (null when it cannot be made) and its destruction (null is ignored).
SceneInstance* CreateSceneInstance(bool interfaceScene);
void DestroySceneInstance(ISceneInstance* scene);

// The process-wide environment colour the tree renderer reads (red, green, blue, intensity); the
// scene with an environment provider publishes it each update.
const Math::Vector4f& GetEnvironmentColour();
}

namespace GraphicsStructures
{
class SceneSetup final : public Ydrin::ISceneSetup
{
public:
    Graphics::ISceneInstance* NewSceneInstance() override { return Graphics::CreateSceneInstance(false); }
    void DeleteSceneInstance(Graphics::ISceneInstance* scene) override { Graphics::DestroySceneInstance(scene); }
    void CreateCamera(Graphics::ISceneInstance* scene, const YDBase::YDString& name, float fieldOfView, float nearPlane,
                      float farPlane, int32_t width, int32_t height, bool main,
                      Graphics::ISceneInstance* mainScene) override;
    void ShareCamera(Graphics::ISceneInstance* scene, Graphics::ISceneInstance* from) override;
    Graphics::ISceneInstance* GetGUIScene(Graphics::ISceneInstance* scene) const override;
    void SetCameraPlanes(Graphics::ISceneInstance* scene, float nearPlane, float farPlane) override;
};
}
