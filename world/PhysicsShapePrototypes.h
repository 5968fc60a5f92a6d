#pragma once
// The description of a physics body that the scene graph builds for the physics layer: a body
// kind and a collision group with its shapes (spheres, capsules, boxes), each with its local
// transform and shape flags. A physics scene turns one into an actor (IPhysicsScene::CreateActor).

#include "base/math/Matrix4x4f.h"
#include "base/math/Vector3f.h"

#include <cstdint>
#include <vector>

namespace Physics
{
struct ShapePrototype
{
    enum Kind : uint32_t
    {
        kSphere = 0,
        kCapsule = 1,
        kBox = 2,
    };
    Kind kind = kSphere;
    // Sphere and capsule radius; the capsule's height is the length of its cylinder part.
    float radius = 0.0f;
    float height = 0.0f;
    Math::Vector3f halfExtents{0.0f, 0.0f, 0.0f};
    // Position and rotation in the body's space.
    Math::Matrix4x4f localTransform = Math::Matrix4x4f::Identity();
    uint32_t flags = 0;
};

struct ActorPrototype
{
    int32_t bodyKind = 0;
    int32_t group = 0;
    std::vector<ShapePrototype> shapes;
};
}
