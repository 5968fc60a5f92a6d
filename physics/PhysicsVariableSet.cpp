/*
 * Carries out the queued changes and hands their records back. Apply acts on the target at the
 * moment it runs, not when the record was filled, and does not release the record; that is left to
 * Release, which returns it to the pool of its own kind. Actor changes pass over a null or static
 * target, and cloth changes pass over a null one.
 */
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
    // The offset is added to the position read now, so queued moves add up: two offsets of 1 along
    // x shift the actor by 2.
    const NxVec3 at = target->getGlobalPosition();
    target->setGlobalPosition(NxVec3{at.x + offset.x, at.y + offset.y, at.z + offset.z});
}

void PhysicsNxActorVariableSet<NxVec3>::Release()
{
    // Once given back, the record can be handed out again and cleared by Take, so the caller must
    // drop its pointer.
    PhysicsChangePool<PhysicsNxActorVariableSet<NxVec3>>::Get().Give(this);
}

void PhysicsNxActorVariableSet<NxQuat>::Apply()
{
    if (!VariableSetTargetsBody(target))
        return;
    const NxQuat& r = rotation;
    const NxQuat c = target->getGlobalOrientationQuat();
    // The product r * c turns the actor about the world axes, after its present orientation; an
    // actor at identity (0, 0, 0, 1) ends up with r itself.
    NxQuat q{r.w * c.x + c.w * r.x + r.y * c.z - r.z * c.y, r.w * c.y + c.w * r.y + r.z * c.x - r.x * c.z,
             r.w * c.z + c.w * r.z + r.x * c.y - r.y * c.x, r.w * c.w - r.x * c.x - r.y * c.y - r.z * c.z};
    const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    // The product is scaled back to unit length so rounding does not build up over many turns; the
    // test avoids dividing by zero.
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
    // moveGlobalPose sets a target that a kinematic actor travels to in the next step, pushing
    // what it meets; setGlobalPose places the actor there at once.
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
    if (!target)
        return;
    switch (selector)
    {
    case 0: target->setThickness(value); break;
    case 1: target->setBendingStiffness(value); break;
    case 2: target->setStretchingStiffness(value); break;
    case 3: target->setDampingCoefficient(value); break;
    case 4: target->setFriction(value); break;
    case 5: target->setPressure(value); break;
    case 6: target->setTearFactor(value); break;
    case 12:
    case 13:
    case 14:
    {
        // The cloth nodes' wave is a wind: the cloth's own external acceleration stays as made.
        NxVec3 wind = target->getWindAcceleration();
        (selector == 12 ? wind.x : selector == 13 ? wind.y : wind.z) = value;
        // The vector is written back whole, so the other two components keep their values: wind
        // (1, 2, 3) with selector 13 and value 9 becomes (1, 9, 3).
        target->setWindAcceleration(wind);
        break;
    }
    default:
        // 7 to 11 name values no caller changes; nothing above 14 is a value.
        break;
    }
}

void PhysicsNxClothVariableSet<float>::Release()
{
    PhysicsChangePool<PhysicsNxClothVariableSet<float>>::Get().Give(this);
}
}
