/*
 * Holds the objects of one scene and takes them through each frame. An object enters by AddObject,
 * which files it with the occlusion scene and the sub-managers (or, in an interface scene, with a
 * plain list of renderables), links it back to the scene and builds its physics; RemoveObject
 * undoes this. Update runs the sub-managers before the atmosphere, which needs their main light,
 * and leaves its results in arrays that GetAtmosphereBlock hands out. The scene keeps plain
 * pointers to objects it does not own, so an object has to leave before it is deleted. The set-up
 * helpers at the end give scenes cameras that several of them can share.
 */
#include "graphics/scene/SceneInstance.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/IBaseObject.h"
#include "base/app/services/IGraphicsStructures.h"
#include "base/app/services/ISystems.h"
#include "base/app/services/IVegetation.h"
#include "base/containers/YDDynArray.h"
#include "base/log/Log.h"
#include "base/math/Quaternion.h"
#include "graphics/materials/MaterialStateManager.h"
#include "graphics/renderer/Camera.h"
#include "graphics/renderer/FrameBufferGlobals.h"
#include "graphics/renderer/LightManager.h"
#include "graphics/renderer/SceneSubManager.h"
#include "graphics/renderer/SubmissionQueue.h"
#include "graphics/renderer/YdrinUmbraScene.h"
#include "graphics/scene/AtmosphereParameters.h"
#include "graphics/scene/IRenderableNode.h"
#include "graphics/scene/Object.h"
#include "graphics/scene/ObjectViews.h"
#include "graphics/scene/PhysicsWorld.h"
#include "graphics/scene/SceneCamera.h"
#include "graphics/scene/SpeedTreeForest.h"
#include "graphics/scene/SpeedTreeWorld.h"
#include "world/IPhysicsScene.h"
#include "world/areas/IAreaLayout.h"
#include "world/areas/IPlacementArea.h"
#include "world/areas/layout/RoomLayout.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace Physics
{
// The simulatable builds its own bodies in the scene. Null is ignored, so callers can pass the
// result of GetSimulatable without checking that the object has a simulation.
void IPhysicsWorld::AddToScene(IPhysicsScene* scene, ISimulatable* simulatable)
{
    if (simulatable)
        simulatable->CreateSimulation(scene);
}

void IPhysicsWorld::RemoveFromScene(IPhysicsScene* scene, ISimulatable* simulatable)
{
    if (simulatable)
        simulatable->ReleaseSimulation(scene);
}
}

namespace Graphics
{
namespace
{
constexpr uint32_t kFlagHidden = GraphicsStructures::Object::kFlagHidden;
constexpr uint32_t kFlagStatic = GraphicsStructures::Object::kFlagStatic;
constexpr uint32_t kFlagOriginSphere = GraphicsStructures::Object::kFlagOriginSphere;
constexpr uint32_t kFlagShown = GraphicsStructures::Object::kFlagShown;
// Cloth nodes carry their own simulation, which a saved physics state does not hold.
constexpr uint32_t kClothNodeKind = 10;

// One value for the whole process: the last updated scene whose provider supplies a colour sets
// it, and a scene without one leaves it as it was.
Math::Vector4f g_environmentColour{0.0f, 0.0f, 0.0f, 0.0f};

// A renderable object keeps the scene that holds it, so that it leaves the scene when deleted.
void LinkScene(IBaseObject* object, ISceneInstance* scene)
{
    object->SetInScene(scene != nullptr);
    if (auto* renderable = dynamic_cast<GraphicsStructures::Object*>(object))
        renderable->SetScene(scene);
}

bool IsStatic(IBaseObject* object)
{
    return (object->GetFlags() & kFlagStatic) != 0;
}
}

const Math::Vector4f& GetEnvironmentColour()
{
    return g_environmentColour;
}

// Turns running out of memory, in the constructor's own allocations too, into a null result. Any
// other exception still reaches the caller.
SceneInstance* CreateSceneInstance(bool interfaceScene)
{
    try
    {
        return new SceneInstance(interfaceScene);
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}

void DestroySceneInstance(ISceneInstance* scene)
{
    delete scene;
}

// An interface scene gets no occlusion scene and no sub-managers, which is why their users test
// for null. The atmosphere record is made for both kinds, because UpdateAtmosphere uses it without
// a check.
SceneInstance::SceneInstance(bool interfaceScene) : m_interfaceScene(interfaceScene)
{
    // UpdateAtmosphere writes these arrays by fixed index, so the sizes must match it: the sky
    // takes 4 vectors, 1 more and 4 matrix rows, 9 in all; the clouds take 2 and 1 more, 3 in all.
    m_fogParameters.resize(2);
    m_skyParameters.resize(9);
    m_cloudParameters.resize(3);
    if (!interfaceScene)
    {
        m_occlusionScene = std::make_unique<Renderer::YdrinUmbraScene>(this);
        for (int32_t kind = 0; kind < 3; ++kind)
            m_subManagers[kind].reset(CreateSceneSubManager(kind, this));
    }
    m_atmosphere = std::make_unique<AtmosphereParameters>(this);
}

SceneInstance::~SceneInstance()
{
    // Every object leaves the occlusion scene, the sub-managers and physics before they go, so
    // that none of them keeps a record of a live object; the objects belong to their owners and
    // only learn that no scene holds them any more.
    const std::vector<IBaseObject*> objects = m_objects;
    // The loop runs over a copy because RemoveObject erases from m_objects, which would invalidate
    // the iteration.
    for (IBaseObject* object : objects)
        RemoveObject(object, false);
    m_subManagers[ISceneSubManager::kAnimation].reset();
    m_occlusionScene.reset();
    m_subManagers[ISceneSubManager::kLight].reset();
    m_subManagers[ISceneSubManager::kEmitter].reset();
    m_windWorld.reset();
    m_treeWind = false;
    // The world destroys its scene before it goes itself. Both had to last until here, since
    // RemoveObject above releases each object's simulation through them.
    if (m_physicsWorld)
    {
        if (m_physicsScene)
            m_physicsWorld->DestroyScene(m_physicsScene);
        m_physicsScene = nullptr;
        m_physicsWorld.reset();
    }
    // A shared camera is not deleted here: SetSharedCamera clears the flag, and the shared pointer
    // frees the camera when its last holder lets go.
    if (m_ownsCamera)
        delete m_camera;
    m_camera = nullptr;
}

bool SceneInstance::IsInList(IBaseObject* object) const
{
    return std::find(m_objects.begin(), m_objects.end(), object) != m_objects.end();
}

// An interface scene only lists the renderable, which is null for an object that has none;
// CollectInterfaceRenderables drops such entries before it uses the list.
void SceneInstance::AddRenderableObject(IBaseObject* object)
{
    if (m_interfaceScene)
    {
        m_interfaceRenderables.push_back(object ? object->GetRenderable() : nullptr);
        return;
    }
    if (!object)
        return;
    if (m_occlusionScene)
        m_occlusionScene->AddObject(object);
    for (const std::unique_ptr<ISceneSubManager>& manager : m_subManagers)
    {
        if (manager)
            manager->ObjectAdded(object);
    }
}

void SceneInstance::RemoveRenderableObject(IBaseObject* object)
{
    if (m_interfaceScene)
    {
        IRenderable* renderable = object ? object->GetRenderable() : nullptr;
        std::erase(m_interfaceRenderables, renderable);
        return;
    }
    if (!object)
        return;
    if (m_occlusionScene)
        m_occlusionScene->RemoveObject(object);
    for (const std::unique_ptr<ISceneSubManager>& manager : m_subManagers)
    {
        if (manager)
            manager->ObjectRemoved(object);
    }
}

// Event 1 takes the object out without deleting it and event 2 puts it back with its physics.
// Other events do nothing.
void SceneInstance::NotifyObject(IBaseObject* object, int32_t event)
{
    if (event == 1)
        RemoveObject(object, false);
    else if (event == 2)
        AddObject(object, true);
}

// In a physics scene restored from a save, static objects are left out unless they have a cloth
// node. Dynamic objects take part in either case, and so does everything when the scene was not
// restored.
bool SceneInstance::TakesPartInPhysics(IBaseObject* object) const
{
    if (!m_physicsScene || !m_physicsScene->IsRestoredFromSave() || !IsStatic(object))
        return true;
    return object->HasRenderableNodeOfKind(kClothNodeKind);
}

// Null and an object already listed are ignored, so adding twice files it once. The check is a
// linear search, so its cost grows with the number of objects in the scene.
void SceneInstance::AddObject(IBaseObject* object, bool simulate)
{
    if (!object || IsInList(object))
        return;
    m_objects.push_back(object);
    AddRenderableObject(object);
    LinkScene(object, this);
    if (simulate && m_physicsWorld && m_physicsScene && TakesPartInPhysics(object))
    {
        // Brings the transform up to date before the simulation is created from the object.
        if (IRenderable* renderable = object->GetRenderable())
            renderable->UpdateTransform(nullptr);
        m_physicsWorld->AddToScene(m_physicsScene, object->GetSimulatable());
    }
    // The static flag is read only at this moment: an object that stops being static later is not
    // visited by UpdateDynamicObjects until it is removed and added again.
    if (!IsStatic(object))
        m_dynamicObjects.push_back(object);
    object->WarmUpEmitters();
}

// An object that is not in this scene is left alone, and is not deleted even when destroy is set.
void SceneInstance::RemoveObject(IBaseObject* object, bool destroy)
{
    if (!object || !IsInList(object))
        return;
    // Whatever its static flag says now: it may have changed since the object was added, and the
    // list must not keep a pointer to an object that left.
    std::erase(m_dynamicObjects, object);
    std::erase(m_objects, object);
    RemoveRenderableObject(object);
    if (m_physicsWorld && m_physicsScene && TakesPartInPhysics(object))
        m_physicsWorld->RemoveFromScene(m_physicsScene, object->GetSimulatable());
    // The link is cleared before the delete below, so that the object no longer names this scene
    // while it is being destroyed.
    LinkScene(object, nullptr);
    if (destroy)
        delete object;
}

// The hidden flag doubles as the record of being suspended, so repeated events do not stack: after
// two events of kind 1, a single event of kind 2 brings the object back. An object hidden by other
// means counts as suspended too.
void SceneInstance::SuspendObject(IBaseObject* object, int32_t event)
{
    if (!object)
        return;
    const bool suspended = (object->GetFlags() & kFlagHidden) != 0;
    if (event == 1 && !suspended)
    {
        object->SetFlags(kFlagHidden);
        NotifyObject(object, 1);
    }
    else if (event == 2 && suspended)
    {
        NotifyObject(object, 2);
        object->ClearFlags(kFlagHidden);
        // The object rebuilds its physics body on every add.
        if (m_physicsWorld)
        {
            if (IRenderable* renderable = object->GetRenderable())
                renderable->UpdateTransform(nullptr);
            m_physicsWorld->AddToScene(m_physicsScene, object->GetSimulatable());
        }
    }
}

// Places a model relative to its room, applies the options of its record and then adds it to the
// scene. Without an object or a room nothing happens.
void SceneInstance::PlaceLayoutObject(IBaseObject* object, IAreaRoom* room, const RoomPlacementRecord& placement)
{
    if (!object || !room)
        return;
    const Math::Vector4f roomPosition = room->GetWorldPosition();
    const Math::Quaternion roomOrientation = room->GetWorldOrientation();
    // The offset is turned by the room before the room's position is added. With the room at (10,
    // 0, 0), turned half a circle about y, a placement at (2, 0, 1) becomes (-2, 0, -1) and ends
    // up at (8, 0, -1).
    const Math::Vector3f offset = Math::QuaternionRotate(
        roomOrientation, Math::Vector3f(placement.position.x, placement.position.y, placement.position.z));
    object->SetPosition(Math::Vector4f(roomPosition.x + offset.x, roomPosition.y + offset.y,
                                       roomPosition.z + offset.z, 1.0f));
    object->SetOrientation(Math::QuaternionMultiply(roomOrientation, placement.orientation));
    // A scale of zero or below keeps the one the object already has.
    if (placement.scale > 0.0f)
        object->SetScale(placement.scale);
    if (placement.animated != 0)
    {
        Ydrin::IAnimationManager& animation = Ydrin::GetAnimation();
        const YDBase::YDString treeName(placement.animationTree ? placement.animationTree : u"");
        const YDBase::YDString animationName(placement.animationName ? placement.animationName : u"");
        std::shared_ptr<const Animation::AnimationTree> tree =
            animation.FindAnimationTree(treeName + u".anb");
        IAnimatable* animatable = object->GetAnimatable();
        // A tree that is missing or still loading leaves the object placed without animation.
        if (tree && animatable && animation.IsAnimationTreeReady(tree.get()))
        {
            if (animatable->AddAnimationTree(tree.get()) &&
                animatable->PlayAnimation(treeName, animationName, 1.0f, 0.0f))
            {
                animatable->PlayAnimation(treeName, animationName, 1.0f, -1.0f);
                QM_LOG(General, u"Scene: a layout model plays \"%ls\" of its animation tree \"%ls\"",
                       animationName.c_str(), treeName.c_str());
            }
        }
        tree.reset();
    }
    else if ((object->GetFlags() & kFlagOriginSphere) == 0)
    {
        // Reached only by placements not marked as animated; one that is marked but whose tree
        // could not be used does not freeze its bounds either.
        object->FreezeBounds();
    }
    // Any other mode leaves the mesh switch as it stands.
    if (placement.mode == 1)
        object->SetMeshSwitch(false);
    else if (placement.mode == 2)
        object->SetMeshSwitch(true);
    if (placement.parameters)
        object->ApplyUserParameters(*placement.parameters);
    object->SetZoneRecord(room->GetZoneRecord());
    // The nodes find their zone list in the layout's zone table through the room's index.
    if (IRenderable* renderable = object->GetRenderable())
    {
        if (IBaseObject::RenderableArray* nodes = renderable->GetRenderList())
        {
            for (IRenderableNode* node : *nodes)
                if (node)
                    node->SetZoneIndex(room->GetRoomIndex());
        }
    }
    // Comes last, so that the occlusion scene, the sub-managers and physics first meet the object
    // with its final position, scale and zone.
    AddObject(object, true);
}

// The objects leave the scene before the room deletes them; the other way round, the scene's lists
// would hold dangling pointers. RemoveObject gets false because the deleting is the room's part.
void SceneInstance::RemoveRoomObjects(IAreaRoom* room)
{
    if (!room)
        return;
    const int32_t count = room->GetSceneObjectCount();
    for (int32_t index = 0; index < count; ++index)
    {
        if (IBaseObject* object = room->GetSceneObject(index))
            RemoveObject(object, false);
    }
    room->DeleteSceneObjects();
}

// Dropping the shared pointer may destroy the previous camera, so m_camera is replaced straight
// after. With setOwnership false the present ownership flag stays in force and the value of owns
// is ignored.
void SceneInstance::SetCamera(ICamera* camera, bool owns, bool setOwnership)
{
    m_sharedCamera.reset();
    m_camera = camera;
    if (setOwnership)
        m_ownsCamera = owns;
}

void SceneInstance::SetSharedCamera(std::shared_ptr<GraphicsStructures::SceneCamera> camera)
{
    // The shared pointer owns it.
    m_sharedCamera = std::move(camera);
    m_camera = m_sharedCamera.get();
    m_ownsCamera = false;
}

// A SceneCamera only wraps a renderer camera, so it is unwrapped; a renderer camera set directly
// is used as it is. The result is null without a camera.
Renderer::ICameraInternal* SceneInstance::GetInternalCamera() const
{
    if (auto* sceneCamera = dynamic_cast<GraphicsStructures::SceneCamera*>(m_camera))
        return &sceneCamera->GetInnerCamera();
    return dynamic_cast<Renderer::ICameraInternal*>(m_camera);
}

Physics::IPhysicsScene* SceneInstance::CreatePhysicsScene()
{
    // A second call keeps the scene there is: replacing it would strand every body built in it.
    if (m_physicsScene)
        return m_physicsScene;
    // The members are set only once both the world and its scene exist. If either fails, the local
    // pointer frees what was made and a later call can try again.
    std::unique_ptr<Physics::IPhysicsWorld> world(Ydrin::GetPhysics().CreateWorld());
    if (!world)
        return nullptr;
    Physics::IPhysicsScene* scene = world->CreateScene(0);
    if (!scene)
        return nullptr;
    m_physicsWorld = std::move(world);
    m_physicsScene = scene;
    return scene;
}

// The physics scene is created on first enabling. Disabling before that creates nothing.
void SceneInstance::SetPhysicsEnabled(bool enabled)
{
    if (enabled && !m_physicsWorld && !m_physicsScene)
        CreatePhysicsScene();
    if (m_physicsScene)
        m_physicsScene->SetEnabled(enabled);
}

bool SceneInstance::IsPhysicsEnabled() const
{
    return m_physicsScene && m_physicsScene->IsEnabled();
}

void SceneInstance::SimulatePhysics()
{
    if (!m_physicsWorld)
        return;
    m_physicsWorld->BeginStep();
    m_physicsWorld->Simulate(m_physicsScene);
}

// The sub-managers go first because UpdateAtmosphere asks the light manager for the main light,
// and so gets this frame's answer.
void SceneInstance::Update()
{
    for (const std::unique_ptr<ISceneSubManager>& manager : m_subManagers)
    {
        if (manager)
            manager->Update();
    }
    if (m_occlusionScene)
        m_occlusionScene->UpdateEmitterObjects();
    UpdateTreeWind();
    UpdateAtmosphere();
    PublishEnvironmentColour();
}

// Pairs with FinishAnimationTasks, as StartEmitterTasks does with FinishEmitterTasks. In an
// interface scene, which has no sub-managers, all four do nothing.
void SceneInstance::StartAnimationTasks(Renderer::ICameraInternal* camera)
{
    if (ISceneSubManager* manager = m_subManagers[ISceneSubManager::kAnimation].get())
        manager->StartFrame(this, camera);
}

void SceneInstance::FinishAnimationTasks()
{
    if (ISceneSubManager* manager = m_subManagers[ISceneSubManager::kAnimation].get())
        manager->FinishFrame();
}

void SceneInstance::StartEmitterTasks(Renderer::ICameraInternal* camera)
{
    if (ISceneSubManager* manager = m_subManagers[ISceneSubManager::kEmitter].get())
        manager->StartFrame(this, camera);
}

void SceneInstance::FinishEmitterTasks()
{
    if (ISceneSubManager* manager = m_subManagers[ISceneSubManager::kEmitter].get())
        manager->FinishFrame();
}

// Two passes, so that every renderable object in the list is marked before the first transform is
// updated and no update meets one that is still unmarked.
void SceneInstance::UpdateDynamicObjects()
{
    for (IBaseObject* object : m_dynamicObjects)
    {
        if (auto* renderable = dynamic_cast<GraphicsStructures::Object*>(object))
            renderable->MarkForUpdate();
    }
    for (IBaseObject* object : m_dynamicObjects)
    {
        if (IRenderable* renderable = object->GetRenderable())
            renderable->UpdateTransform(nullptr);
    }
}

// Needs an occlusion scene and a camera with a renderer camera behind it; without either it
// returns before touching the material states.
void SceneInstance::RunVisibility()
{
    Renderer::ICameraInternal* camera = GetInternalCamera();
    if (!m_occlusionScene || !camera)
        return;
    // The states this scene's draws apply follow its own flag (the portrait scene keeps the
    // largest alpha); whatever the next scene draws follows the flag as it was. Without a state
    // manager yet, a clear flag has nothing to switch: a new manager starts with it clear.
    Graphics::MaterialStateManager* states =
        m_materialStateFlag ? &Graphics::MaterialStateManager::GetInstance() : Graphics::MaterialStateManager::Find();
    const bool alphaMaximum = states && states->alphaMaximum;
    if (states)
        states->alphaMaximum = m_materialStateFlag;
    m_occlusionScene->ResolveVisibility(camera);
    if (states)
        states->alphaMaximum = alphaMaximum;
}

void SceneInstance::UpdateAfterVisibility()
{
    for (const std::unique_ptr<ISceneSubManager>& manager : m_subManagers)
    {
        if (manager)
            manager->AfterVisibility();
    }
    Renderer::UnbindSecondaryRenderTargets();
}

// Fills the queue of the given camera with the nodes of the shown objects, sorted by depth. False
// means the queue was not touched, because the scene is empty or the camera has no queue; true can
// also mean that it was reset and left empty.
bool SceneInstance::CollectInterfaceRenderables(ICamera* camera)
{
    if (m_objects.empty())
        return false;
    for (IBaseObject* object : m_objects)
    {
        if (IRenderable* renderable = object->GetRenderable())
            renderable->UpdateTransform(nullptr);
    }
    Renderer::SubmissionQueue* queue = camera ? camera->GetSubmissionQueue(0) : nullptr;
    if (!queue)
        return false;
    queue->Reset();
    if (m_interfaceRenderables.empty())
        return true;
    // Objects without a renderable left null entries, which the loop below would dereference.
    std::erase(m_interfaceRenderables, nullptr);
    std::vector<std::pair<float, IRenderable*>> keyed;
    keyed.reserve(m_interfaceRenderables.size());
    for (IRenderable* renderable : m_interfaceRenderables)
    {
        Math::Vector4f position;
        renderable->GetPosition(position);
        keyed.emplace_back(position.z, renderable);
    }
    // Farthest first; equal depths keep the order in which they were added.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<IRenderableNode*> nodes;
    for (size_t i = 0; i < keyed.size(); ++i)
    {
        IRenderable* renderable = keyed[i].second;
        // The sorted order is written back before the test for shown objects, so hidden ones keep
        // their place in the list. The next frame starts from this order.
        m_interfaceRenderables[i] = renderable;
        auto* object = dynamic_cast<IBaseObject*>(renderable);
        IRenderable::RenderableArray* list = renderable->GetRenderList();
        if (!object || !list || (object->GetFlags() & kFlagShown) == 0)
            continue;
        nodes.assign(list->begin(), list->end());
        queue->SubmitNodes(nodes);
    }
    return true;
}

// Chooses the scattering inputs (the area's, or the scene's own after a reset), lays an override
// on top, updates the record and copies the results to the parameter arrays. The record outlives
// the frame, so inputs are set again only when something has changed them.
void SceneInstance::UpdateAtmosphere()
{
    AtmosphereParameters& record = *m_atmosphere;
    uint32_t revision = 0;
    const ScatteringInputs* provided =
        m_environmentProvider ? m_environmentProvider->GetScatteringInputs(revision) : nullptr;
    const AtmosphereOverride* override = GetAtmosphereOverride();
    bool taken = false;
    if (provided)
    {
        // An override in the last frame changed the record, so the area's inputs are taken again
        // even at the same revision. If the revision stays at 3 under a lasting override, they are
        // set every frame but taken stays false, which keeps the log message to real changes.
        if (m_scatteringSource != m_environmentProvider || revision != m_scatteringRevision || m_scatteringOverridden)
        {
            record.SetInputs(*provided);
            taken = m_scatteringSource != m_environmentProvider || revision != m_scatteringRevision;
            m_scatteringSource = m_environmentProvider;
            m_scatteringRevision = revision;
        }
    }
    else if (m_scatteringSource || m_scatteringOverridden)
    {
        // The area went: the scene's own sky again.
        record.Reset(AtmosphereParameters::kSceneResetMode);
        m_scatteringSource = nullptr;
    }
    // This is the value SetFadeFactor stored in the camera; without a camera the blend is 0.
    const float blend = m_camera ? m_camera->GetUserFloat1() : 0.0f;
    MainLight sun;
    const Math::Vector3f* sunDirection = GetMainLight(sun) ? &sun.direction : nullptr;
    // Set only after the inputs were chosen above, where the flag still had to tell of the
    // previous frame.
    m_scatteringOverridden = override != nullptr;
    if (override)
    {
        // Over the area's inputs for this frame only: the next frame takes the area's again.
        AtmosphereParameters::Inputs changed = record.inputs;
        changed.colour = Math::Vector3f(override->colour.x, override->colour.y, override->colour.z);
        changed.blendValue = override->values[0];
        changed.complementValueA = override->values[1];
        changed.angleDegrees = override->values[2];
        record.SetInputs(changed);
    }
    record.Update(sunDirection, blend);
    if (taken)
    {
        // Once per area and per change of its atmosphere: what the sky shaders will scatter with.
        const Math::Vector4f& extinction = record.sky[1];
        QM_LOG(Graphics, u"The sky takes its area's scattering: extinction %g %g %g, sun %g", extinction.x,
               extinction.y, extinction.z, extinction.w);
    }
    for (int i = 0; i < 4; ++i)
        m_skyParameters[i] = record.sky[i];
    m_skyParameters[4] = record.skyFifth;
    // The matrix rows fill slots 5 to 8: row 2 takes m[8] to m[11] and lands in slot 7.
    for (int row = 0; row < 4; ++row)
    {
        const float* m = &record.skyMatrix.m[4 * row];
        m_skyParameters[5 + row] = Math::Vector4f(m[0], m[1], m[2], m[3]);
    }
    m_cloudParameters[0] = record.cloud[0];
    m_cloudParameters[1] = record.cloud[1];
    m_cloudParameters[2] = record.cloudExtra;
    m_fogParameters[0] = record.fog[0];
    m_fogParameters[1] = record.fog[1];
    m_waterFogParameters[0] = record.waterFog[0];
    m_waterFogParameters[1] = record.waterFog[1];
}

void SceneInstance::PublishEnvironmentColour()
{
    Math::Vector4f colour;
    if (m_environmentProvider && m_environmentProvider->GetEnvironmentColour(colour))
        g_environmentColour = colour;
}

// Hands out a pointer into the scene's own storage, not a copy. It holds while the scene lives,
// and the next UpdateAtmosphere overwrites what it points to. For an unknown block the result is
// false and both outputs are left unchanged.
bool SceneInstance::GetAtmosphereBlock(AtmosphereBlock block, const void*& data, uint32_t& bytes) const
{
    switch (block)
    {
    case AtmosphereBlock::Sky:
        data = m_skyParameters.data();
        bytes = static_cast<uint32_t>(m_skyParameters.size() * sizeof(Math::Vector4f));
        return true;
    case AtmosphereBlock::Cloud:
        data = m_cloudParameters.data();
        bytes = static_cast<uint32_t>(m_cloudParameters.size() * sizeof(Math::Vector4f));
        return true;
    case AtmosphereBlock::Fog:
        data = m_fogParameters.data();
        bytes = static_cast<uint32_t>(m_fogParameters.size() * sizeof(Math::Vector4f));
        return true;
    case AtmosphereBlock::WaterFog:
        data = m_waterFogParameters;
        bytes = sizeof(m_waterFogParameters);
        return true;
    }
    return false;
}

// The occlusion scene takes the factor at once, while the sky picks it up from the camera in the
// next UpdateAtmosphere. Only the occlusion scene sees force.
void SceneInstance::SetFadeFactor(float factor, bool force)
{
    if (m_occlusionScene)
        m_occlusionScene->SetFadeFactor(factor, force);
    if (m_camera)
        m_camera->SetUserFloat1(factor);
}

// Null for a kind outside 0 to 2, and for every kind in an interface scene.
ISceneSubManager* SceneInstance::GetSubManager(int32_t kind) const
{
    if (kind < 0 || kind > 2)
        return nullptr;
    return m_subManagers[kind].get();
}

// The forest keeps its detail scale squared, so a stored 4 gives 2 here. Without the detail flag
// the scale is 1.
float SceneInstance::GetOcclusionDetailScale() const
{
    return m_detailFlag ? std::sqrt(GraphicsStructures::SpeedTreeForest::GetLodScaleSquared()) : 1.0f;
}

// Switching off also forgets the wind, so after switching on again SetWorldWind has to be called
// anew. Switching on twice keeps the wind world there is.
void SceneInstance::SetTreeWindEnabled(bool on)
{
    m_treeWind = on;
    if (!on)
    {
        m_wind = nullptr;
        m_windWorld.reset();
        return;
    }
    if (!m_windWorld)
        m_windWorld = std::make_unique<GraphicsStructures::SpeedTreeWorld>();
}

// Call it after SetTreeWindEnabled(true): while tree wind is off, the wind passed in is dropped
// and null is stored instead.
void SceneInstance::SetWorldWind(GraphicsStructures::SpeedTreeWind* wind)
{
    m_wind = m_treeWind ? wind : nullptr;
    if (m_windWorld)
        m_windWorld->SetWindInstances(dynamic_cast<IWindInstanceContainer*>(m_wind));
}

void SceneInstance::UpdateTreeWind()
{
    if (m_windWorld)
        m_windWorld->Update();
}

void SceneInstance::RegisterForest(GraphicsStructures::ITreeForest* forest)
{
    if (!forest)
        return;
    m_forests.insert(forest);
    if (IRenderableNode* node = forest->GetRenderableNode(); node && m_occlusionScene)
        m_occlusionScene->AddRenderableNode(node);
}

// A forest that was not registered is ignored, so its node is not taken from the occlusion scene.
// The set holds plain pointers, so a forest must be unregistered before it is deleted.
void SceneInstance::UnregisterForest(GraphicsStructures::ITreeForest* forest)
{
    if (!forest || m_forests.erase(forest) == 0)
        return;
    if (IRenderableNode* node = forest->GetRenderableNode(); node && m_occlusionScene)
        m_occlusionScene->RemoveRenderableNode(node);
}

// The zone is copied, so the caller's may be a local, as in SetCurrentRoom. Null clears the flag
// and restores the default zone.
void SceneInstance::SetEnvironmentZone(const EnvironmentZone* zone)
{
    m_hasEnvironmentZone = zone != nullptr;
    m_environmentZone = zone ? *zone : EnvironmentZone();
}

// The light is read from the room at this moment; a later change in the room reaches the zone only
// through another call. Without a room the zone is cleared.
void SceneInstance::SetCurrentRoom(IRoomLayout* room)
{
    m_currentRoom = room;
    if (!room)
    {
        SetEnvironmentZone(nullptr);
        return;
    }
    EnvironmentZone zone;
    zone.vector = room->GetMainLight();
    zone.enabled = room->HasMainLight();
    SetEnvironmentZone(&zone);
}

// The light manager answers for the scene: the layout's own light outdoors, the current room's
// indoors.
bool SceneInstance::GetMainLight(MainLight& light) const
{
    const auto* lights = dynamic_cast<const Renderer::LightManagerDefault*>(GetSubManager(ISceneSubManager::kLight));
    // A scene without a light manager answers false, and UpdateAtmosphere then passes a null sun
    // direction.
    return lights && lights->GetMainLight(light);
}

void SceneInstance::RequestInstantRelight()
{
    if (auto* lights = dynamic_cast<Renderer::LightManagerDefault*>(GetSubManager(ISceneSubManager::kLight)))
        lights->RequestInstantRelight();
}
}

namespace GraphicsStructures
{
namespace
{
// Null for a null scene or one of another type; the set-up methods below rely on this and test the
// result.
Graphics::SceneInstance* AsSceneInstance(Graphics::ISceneInstance* scene)
{
    return dynamic_cast<Graphics::SceneInstance*>(scene);
}
}

// Builds a perspective camera and gives it to the scene as its shared camera. A camera that is not
// the main one borrows the main scene's interface scene, if there is one. Without a usable scene
// nothing is made.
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
    else if (mainScene && mainScene->GetSharedCamera())
        camera->AttachInterfaceScene(mainScene->GetSharedCamera()->GetInterfaceScene());
    // Set after the overlay is made or attached, because SetViewport passes the size on only to an
    // interface scene already in place. Negative sizes become 0: a width of -5 cast directly would
    // turn into 4294967291.
    camera->SetViewport(0, 0, static_cast<uint32_t>(std::max(width, 0)), static_cast<uint32_t>(std::max(height, 0)));
    scene->SetSharedCamera(std::move(camera));
}

// Both scenes then hold the same camera, so a later SetCameraPlanes on one changes the view of the
// other too. If the source has no shared camera, the target keeps its own.
void SceneSetup::ShareCamera(Graphics::ISceneInstance* scene, Graphics::ISceneInstance* from)
{
    Graphics::SceneInstance* target = AsSceneInstance(scene);
    Graphics::SceneInstance* source = AsSceneInstance(from);
    if (target && source && source->GetSharedCamera())
        target->SetSharedCamera(source->GetSharedCamera());
}

void SceneSetup::SetCameraPlanes(Graphics::ISceneInstance* sceneBase, float nearPlane, float farPlane)
{
    Graphics::SceneInstance* scene = AsSceneInstance(sceneBase);
    if (!scene || !scene->GetSharedCamera())
        return;
    scene->GetSharedCamera()->SetNearFar(nearPlane, farPlane);
}

// Works only through the shared camera: after SetCamera, which drops it, the answer is null. For a
// camera that is not the main one this is the borrowed interface scene.
Graphics::ISceneInstance* SceneSetup::GetGUIScene(Graphics::ISceneInstance* sceneBase) const
{
    Graphics::SceneInstance* scene = AsSceneInstance(sceneBase);
    return scene && scene->GetSharedCamera() ? scene->GetSharedCamera()->GetInterfaceScene() : nullptr;
}
}
