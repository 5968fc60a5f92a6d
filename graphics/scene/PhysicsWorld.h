#pragma once
// A physics world as a scene instance uses it: the world holds the scene's one physics scene,
// steps and simulates it, and builds and drops the physics bodies of the scene's objects. The
// physics manager (Ydrin::IPhysicsManager::CreateWorld) makes worlds once physics is installed;
// without one a scene has no physics and skips every physics step.
//
// Update thread only.

#include <cstdint>

namespace Physics
{
class IPhysicsScene;
class ISimulatable;

class IPhysicsWorld
{
public:
    virtual ~IPhysicsWorld() = default;
    // Marks a step in progress and resets the step's counters.
    virtual void BeginStep() {}
    // Runs one step of the scene.
    virtual void Simulate(IPhysicsScene* /*scene*/) {}
    // A new scene kept in the world's list (gravity -9.8); null when none can be made.
    virtual IPhysicsScene* CreateScene(int32_t owner) = 0;
    // Deletes the scene and drops it from the list.
    virtual void DestroyScene(IPhysicsScene* scene) = 0;
    // The simulatable builds its body in the scene, replacing any earlier one; removing drops it.
    virtual void AddToScene(IPhysicsScene* scene, ISimulatable* simulatable);
    virtual void RemoveFromScene(IPhysicsScene* scene, ISimulatable* simulatable);
};
}
