#pragma once
// A physics actor as the scene graph sees it: its collision shapes, each with its name and the
// spawn data that says whether emitters may spawn particles on it and with what weight. The
// physics layer implements it for the actors of an object's simulation; attachments pick shapes by
// name and emitters attached to the object read the spawn data when they are given the actor.

#include "base/text/YDString.h"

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
    // The actor of one simulated particle.
    static constexpr int32_t kTypeParticle = 6;

    virtual ~PhysicsActor() = default;
    virtual int32_t GetType() const { return 0; }
    // What the actor's maker hung on it: for a particle actor, the emitter that owns it (which may
    // have left its scene since the contact was reported).
    virtual void* GetUserData() const { return nullptr; }
    virtual uint32_t GetShapeCount() const { return 0; }
    // Null for an index out of range.
    virtual PhysicsShape* GetShape(uint32_t /*index*/) const { return nullptr; }
    // Null for a shape without spawn data: it allows spawning with weight 10.
    virtual const ShapeSpawnData* GetShapeSpawnData(uint32_t /*index*/) const { return nullptr; }
    // Null for an index out of range.
    virtual const YDBase::YDString* GetShapeName(uint32_t /*index*/) const { return nullptr; }
};
}
