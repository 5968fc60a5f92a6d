#pragma once
// Physics::PhysicsWorld: the physics of one graphics scene instance. It makes its scenes over
// fresh SDK scenes (gravity -9.8 along z, a fixed 1/30 s step with one sub-step, the default
// material at 0.5 restitution and friction), owns and deletes them, allows one step per frame
// (BeginStep, then Simulate for the scene to step) and hands the stepped scene's debug lines to
// the scene graph's debug line batch.
//
// Each world keeps its own frame timer, on the clock it was given: two worlds stepping in one
// frame each see the time since their own last frame.
//
// Update thread only; a scene's step runs under that scene's lock.

#include "graphics/scene/PhysicsWorld.h"

#include <cstdint>
#include <memory>
#include <vector>

class NxPhysicsSDK;
struct NxSceneDesc;

namespace Math
{
class Vector3f;
}
namespace YD
{
class ITimer;
}

namespace Physics
{
class PhysicsManager;
class PhysicsScene;

class PhysicsWorld final : public IPhysicsWorld
{
public:
    PhysicsWorld(NxPhysicsSDK* sdk, PhysicsManager& manager, std::unique_ptr<YD::ITimer> timer);
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // The descriptor every scene is made with.
    static NxSceneDesc SceneDescriptor();

    // Marks the frame and takes a reading of the world's timer.
    void BeginStep() override;
    // Steps the scene when a frame was begun (once per BeginStep), then draws its debug lines.
    void Simulate(IPhysicsScene* scene) override;
    // Null when the SDK makes no scene (the scene instance then runs without physics).
    IPhysicsScene* CreateScene(int32_t option) override;
    // Only a scene of this world's list is deleted; every entry of it goes.
    void DestroyScene(IPhysicsScene* scene) override;
    // The scene's debug lines into the debug line batch, while the manager's debug rendering is on.
    void DrawDebug(IPhysicsScene* scene);

    // The scene at that index of the world's list takes the impulse; an index beyond the list is
    // ignored.
    void ApplyImpulseToAll(uint32_t sceneIndex, const Math::Vector3f& impulse, const Math::Vector3f& position);
    void ApplyRadialImpulse(uint32_t sceneIndex, const Math::Vector3f& centre, float strength, float radius);

    size_t GetSceneCount() const { return m_scenes.size(); }
    PhysicsScene* GetScene(size_t index) const { return index < m_scenes.size() ? m_scenes[index] : nullptr; }
    // The last frame's time in seconds.
    float GetFrameTime() const;

private:
    PhysicsScene* FindOwn(IPhysicsScene* scene) const;

    std::vector<PhysicsScene*> m_scenes;
    bool m_frameBegun = false;
    NxPhysicsSDK* m_sdk;
    PhysicsManager& m_manager;
    std::unique_ptr<YD::ITimer> m_timer;
};
}
