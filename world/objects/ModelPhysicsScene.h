#pragma once
// The physics scene that a model stands in, as a creature uses it for mouse picking: a named
// capsule actor per creature, found again by name. The physics layer implements it behind the
// model; a model without a scene gives its creature no selection actor.
//
// Update thread only.

#include "base/math/Quaternion.h"
#include "base/math/Vector3f.h"
#include "base/text/YDString.h"
#include "world/PhysicsActor.h"

#include <cstdint>

namespace Physics
{
struct SCapsuleActorDesc
{
    YDBase::YDString name;
    float radius = 0.0f;
    float height = 0.0f;
    // 3: a capsule shape.
    int32_t shapeKind = 3;
    uint32_t bodyFlags = 1;
    uint32_t shapeFlags = 0;
};

class IModelPhysicsScene
{
public:
    virtual ~IModelPhysicsScene() = default;
    // The scene keeps its actors; null when there is none of that name.
    virtual IPhysicsActor* FindActor(const YDBase::YDString& name) = 0;
    // Null when the scene refuses the description.
    virtual IPhysicsActor* CreateCapsuleActor(const SCapsuleActorDesc& desc) = 0;
    // The shape group that mouse picking tests against.
    virtual uint16_t GetSelectionGroup() const = 0;
};
}
