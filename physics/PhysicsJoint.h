#pragma once
// Physics::Joint: the engine's handle on one live SDK joint between two physics actors. Joint
// prototypes make them (CreateJoint, physics/PhysicsDescriptors.h); the actor of the joint's first
// body keeps them and deletes them with itself, which releases the SDK joint. The SDK joint's user
// data leads back to its handle.
//
// SetProperty changes a few limits by name with a value given as text, a tuning aid: the distance
// joint's "dist_min" and "dist_max", the revolute joint's "angle_min" and "angle_max" (the values
// of its low and high limits) and the spherical joint's "swing_value", "swing_restitution",
// "swing_hardness", "twist_angle_min" and "twist_angle_max". Names are compared exactly. Every
// answer is one of the status texts below; nothing is logged and a refused request changes nothing.
// Numbers are read as decimal text with '.' whatever the user's locale.
//
// Joints take no lock of their own: their callers use them on the update thread, outside a step.

#include "base/text/YDString.h"

class NxJoint;

namespace Physics
{
class IPhysicsActor;

class IPhysicsJoint
{
public:
    virtual ~IPhysicsJoint() = default;
    // Both null first; an end attached to the world, or an SDK actor of no physics actor, stays null.
    virtual void GetActors(IPhysicsActor*& first, IPhysicsActor*& second) const = 0;
    virtual const char16_t* SetProperty(const YDBase::YDString& name, const YDBase::YDString& value) = 0;
};

class Joint : public IPhysicsJoint
{
public:
    static constexpr const char16_t* kSuccess = u"Success";
    static constexpr const char16_t* kWrongProperty = u"Wrong property";
    static constexpr const char16_t* kWrongArguments = u"Wrong arguments";
    static constexpr const char16_t* kNotInitialized = u"Joint not initialized";

    // Takes the SDK joint (null gives a handle that answers "Joint not initialized").
    explicit Joint(NxJoint* joint);
    ~Joint() override;
    Joint(const Joint&) = delete;
    Joint& operator=(const Joint&) = delete;

    NxJoint* GetSdkJoint() const { return m_joint; }
    void GetActors(IPhysicsActor*& first, IPhysicsActor*& second) const override;
    const char16_t* SetProperty(const YDBase::YDString& name, const YDBase::YDString& value) override;

private:
    NxJoint* m_joint;
};

// One type per kind, so that each keeps a type of its own.
class FixedJoint final : public Joint
{
public:
    using Joint::Joint;
};
class SphericalJoint final : public Joint
{
public:
    using Joint::Joint;
};
class RevoluteJoint final : public Joint
{
public:
    using Joint::Joint;
};
class CylindricalJoint final : public Joint
{
public:
    using Joint::Joint;
};
class DistanceJoint final : public Joint
{
public:
    using Joint::Joint;
};
class PointInPlaneJoint final : public Joint
{
public:
    using Joint::Joint;
};
class PointOnLineJoint final : public Joint
{
public:
    using Joint::Joint;
};
class PrismaticJoint final : public Joint
{
public:
    using Joint::Joint;
};
class PulleyJoint final : public Joint
{
public:
    using Joint::Joint;
};
class D6Joint final : public Joint
{
public:
    using Joint::Joint;
};
}
