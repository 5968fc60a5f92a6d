/*
 * Creates scenes over the SDK, steps them by the frame timer and passes their debug lines on.
 * BeginStep takes the time reading and arms a flag; Simulate spends that flag on one step, so the
 * two must be called in that order each frame. Scene pointers coming from callers are looked up in
 * the world's own list before use. The manager's lock covers scene creation and the debug line
 * copy, while a step holds the scene's own lock.
 */
#include "physics/PhysicsWorld.h"

#include "base/time/ITimer.h"
#include "graphics/scene/DebugLineBatch.h"
#include "physics/PhysicsManager.h"
#include "physics/PhysicsScene.h"
#include "platform/physx/PhysX.h"

#include <algorithm>

namespace Physics
{
PhysicsWorld::PhysicsWorld(NxPhysicsSDK* sdk, PhysicsManager& manager, std::unique_ptr<YD::ITimer> timer)
    : m_sdk(sdk), m_manager(manager), m_timer(std::move(timer))
{
    if (!m_timer)
        m_timer = std::make_unique<YD::ITimer>();
    // An initial reading gives the first BeginStep a starting point to measure from.
    m_timer->Update(0.0f);
}

PhysicsWorld::~PhysicsWorld()
{
    for (PhysicsScene* scene : m_scenes)
        delete scene;
}

NxSceneDesc PhysicsWorld::SceneDescriptor()
{
    NxSceneDesc desc;
    desc.gravity = NxVec3{0.0f, 0.0f, -9.8f};
    desc.maxTimestep = PhysicsScene::kFixedStep;
    desc.maxIter = 1;
    desc.timeStepMethod = NX_TIMESTEP_FIXED;
    desc.simType = NX_SIMULATION_SW;
    // The SDK does no locking of its own with this flag, so access has to be serialised outside
    // it, as Simulate does with the scene's lock.
    desc.flags = NX_SF_DISABLE_SCENE_MUTEX;
    desc.internalThreadCount = 0;
    desc.backgroundThreadCount = 0;
    desc.upAxis = 0;
    desc.subdivisionLevel = 5;
    desc.staticStructure = NX_PRUNING_STATIC_AABB_TREE;
    desc.dynamicStructure = NX_PRUNING_NONE;
    desc.dynamicTreeRebuildRateHint = 100;
    desc.bpType = 0;
    desc.nbGridCellsX = 0;
    desc.nbGridCellsY = 0;
    desc.solverBatchSize = 32;
    return desc;
}

void PhysicsWorld::BeginStep()
{
    m_frameBegun = true;
    m_timer->Update(0.0f);
}

float PhysicsWorld::GetFrameTime() const
{
    return m_timer->GetDelta();
}

void PhysicsWorld::Simulate(IPhysicsScene* scene)
{
    PhysicsScene* own = FindOwn(scene);
    // A second Simulate before the next BeginStep skips this block and only draws, whichever scene
    // it is given.
    if (own && m_frameBegun)
    {
        own->GetLock().Lock();
        own->BeginStep(GetFrameTime());
        own->EndStep();
        own->GetLock().Unlock();
    }
    DrawDebug(scene);
    // The flag is cleared even when the scene was not found, so an unused frame does not carry
    // over.
    m_frameBegun = false;
}

IPhysicsScene* PhysicsWorld::CreateScene(int32_t option)
{
    if (!m_sdk)
        return nullptr;
    const NxSceneDesc desc = SceneDescriptor();
    NxScene* sdkScene = nullptr;
    m_manager.Lock(true);
    sdkScene = m_sdk->createScene(desc);
    m_manager.Unlock();
    if (!sdkScene)
        return nullptr;
    // Index 0 is the SDK's default material, which shapes without a material of their own use.
    if (NxMaterial* fallback = sdkScene->getMaterialFromIndex(0))
    {
        fallback->setRestitution(0.5f);
        fallback->setStaticFriction(0.5f);
        fallback->setDynamicFriction(0.5f);
    }
    auto* scene = new PhysicsScene(sdkScene, this, m_manager, option != 0);
    m_scenes.push_back(scene);
    return scene;
}

void PhysicsWorld::DestroyScene(IPhysicsScene* scene)
{
    PhysicsScene* own = FindOwn(scene);
    if (!own)
        return;
    // The entry leaves the list before the scene is deleted, so the list holds no dangling pointer
    // while the destructor runs.
    std::erase(m_scenes, own);
    delete own;
}

void PhysicsWorld::DrawDebug(IPhysicsScene* scene)
{
    PhysicsScene* own = FindOwn(scene);
    if (!own || !m_manager.IsDebugRenderingEnabled())
        return;
    m_manager.Lock(true);
    GraphicsStructures::DebugLineBatch& lines = GraphicsStructures::GetDebugLineBatch();
    // Clearing comes before the scene lookup, so a scene unknown to the manager leaves an empty
    // batch, not the previous lines.
    lines.Clear();
    const uint32_t index = m_manager.GetSceneIndex(own->GetSdkScene());
    if (index != PhysicsManager::kNoScene)
    {
        uint32_t count = 0;
        const Math::Vector4f* points = nullptr;
        const uint32_t* colours = nullptr;
        // The manager lends pointers to its lines here, so they are used up before Unlock.
        m_manager.GetDebugLines(index, count, points, colours);
        if (count > 0)
            lines.AddLines(count, points, colours);
    }
    m_manager.Unlock();
}

void PhysicsWorld::ApplyImpulseToAll(uint32_t sceneIndex, const Math::Vector3f& impulse, const Math::Vector3f& position)
{
    // An index is a place in the list and shifts when an earlier scene is destroyed: with A, B, C,
    // destroying A makes index 0 mean B.
    if (sceneIndex < m_scenes.size())
        m_scenes[sceneIndex]->ApplyImpulseToAll(impulse, position);
}

void PhysicsWorld::ApplyRadialImpulse(uint32_t sceneIndex, const Math::Vector3f& centre, float strength, float radius)
{
    if (sceneIndex < m_scenes.size())
        m_scenes[sceneIndex]->ApplyRadialImpulse(centre, strength, radius);
}

PhysicsScene* PhysicsWorld::FindOwn(IPhysicsScene* scene) const
{
    if (!scene)
        return nullptr;
    // Only addresses are compared and the given pointer is not dereferenced, so a pointer to a
    // scene already deleted simply finds no match, unless its address has been reused.
    const auto found = std::find_if(m_scenes.begin(), m_scenes.end(),
                                    [scene](PhysicsScene* own) { return static_cast<IPhysicsScene*>(own) == scene; });
    return found != m_scenes.end() ? *found : nullptr;
}
}
