#include "physics/PhysicsVariableSet.h"

#include <cmath>

namespace Physics
{
namespace
{
// The change goes only to a dynamic actor; a static one stays as it is.
bool VariableSetTargetsBody(const NxActor* actor)
{
    return actor && actor->isDynamic();
}
}

void PhysicsNxActorVariableSet<NxVec3>::Apply()
{
    if (!VariableSetTargetsBody(target))
        return;
    const NxVec3 at = target->getGlobalPosition();
    target->setGlobalPosition(NxVec3{at.x + offset.x, at.y + offset.y, at.z + offset.z});
}

void PhysicsNxActorVariableSet<NxVec3>::Release()
{
    PhysicsChangePool<PhysicsNxActorVariableSet<NxVec3>>::Get().Give(this);
}

void PhysicsNxActorVariableSet<NxQuat>::Apply()
{
    if (!VariableSetTargetsBody(target))
        return;
    const NxQuat& r = rotation;
    const NxQuat c = target->getGlobalOrientationQuat();
    NxQuat q{r.w * c.x + c.w * r.x + r.y * c.z - r.z * c.y, r.w * c.y + c.w * r.y + r.z * c.x - r.x * c.z,
             r.w * c.z + c.w * r.z + r.x * c.y - r.y * c.x, r.w * c.w - r.x * c.x - r.y * c.y - r.z * c.z};
    const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    if (length != 0.0f)
        q = NxQuat{q.x / length, q.y / length, q.z / length, q.w / length};
    target->setGlobalOrientationQuat(q);
}

void PhysicsNxActorVariableSet<NxQuat>::Release()
{
    PhysicsChangePool<PhysicsNxActorVariableSet<NxQuat>>::Get().Give(this);
}

void PhysicsNxActorVariableSet<NxMat34>::Apply()
{
    if (!VariableSetTargetsBody(target))
        return;
    if (move)
        target->moveGlobalPose(pose);
    else
        target->setGlobalPose(pose);
}

void PhysicsNxActorVariableSet<NxMat34>::Release()
{
    PhysicsChangePool<PhysicsNxActorVariableSet<NxMat34>>::Get().Give(this);
}

void PhysicsNxClothVariableSet<float>::Apply()
{
    // No cloth is simulated yet, so no record has a target to change.
}

void PhysicsNxClothVariableSet<float>::Release()
{
    PhysicsChangePool<PhysicsNxClothVariableSet<float>>::Get().Give(this);
}
}
