#pragma once
// A physics scene of its own for a benchmark: the process's physics manager started, a world made
// and its first scene taken. A manager that cannot start skips the benchmark with its reason.

#include "physics/PhysicsManager.h"
#include "physics/PhysicsScene.h"
#include "physics/PhysicsWorld.h"

#include <benchmark/benchmark.h>

#include <memory>

// The scene, or null when the manager did not start (the benchmark is then skipped).
inline Physics::PhysicsScene* StartPhysicsBenchScene(benchmark::State& state,
                                                     std::unique_ptr<Physics::PhysicsWorld>& world)
{
    Physics::PhysicsManager& manager = Physics::GetPhysicsManager();
    if (!manager.Initialize(0, 0))
    {
        state.SkipWithError("the physics SDK did not start");
        return nullptr;
    }
    world = manager.MakeWorld();
    return static_cast<Physics::PhysicsScene*>(world->CreateScene(1));
}
