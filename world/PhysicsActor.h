#pragma once
// A physics actor as the particle emitters see it: its collision shapes, each with the spawn data
// that says whether emitters may spawn particles on it and with what weight. The physics layer
// implements it for the actors of an object's simulation; emitters attached to the object read it
// when they are given the actor.

#include <cstdint>

namespace Physics
{
class PhysicsShape;

// What a shape says about particles spawned on it.
struct ShapeSpawnData
{
    bool allowsSpawning = true;
    float weight = 10.0f;
};

class PhysicsActor
{
public:
    virtual ~PhysicsActor() = default;
    virtual uint32_t GetShapeCount() const = 0;
    virtual PhysicsShape* GetShape(uint32_t index) const = 0;
    // Null for a shape without spawn data: it allows spawning with weight 10.
    virtual const ShapeSpawnData* GetShapeSpawnData(uint32_t index) const = 0;
};
}
