#pragma once
// The SDK layer's joints: the ten joint descriptors with the SDK's defaults and their validity
// rules, and the live joints a scene makes from them (PhysxJoints.cpp). Included by PhysX.h.
//
// Every descriptor's isValid applies the common rules: the two actors differ, at least one is
// given, every given actor is dynamic (kinematic counts), axes and normals are unit within 0.1 in
// squared length and orthogonal within 0.1, break force and torque above 0 and the solver
// extrapolation factor within 0.5 to 2. The kinds add their own, the layer's choice where the SDK's
// are not known: a limit pair low <= high, every hardness and restitution within 0 to 1, springs,
// dampers and motor forces >= 0, a distance joint's max >= min >= 0, a pulley's distance,
// stiffness and ratio >= 0, and a projection distance >= 0.
//
// A joint is a Bullet constraint solved by the scene's step: fixed, spherical (twist and swing
// limits where its flags enable them), revolute (its limit and motor likewise), prismatic,
// cylindrical, point-on-line, point-in-plane and the six-degree-of-freedom joint are one
// six-degree-of-freedom constraint each, in the frame of axis (x), normal (y) and their cross
// product (z) at the anchor. Distance and pulley joints are stored, saved and loaded but not
// solved: the collision library has no constraint of their kind. A joint whose impulse in a step
// exceeds its break force (or torque) times the step breaks: its constraint stops acting and its
// state becomes NX_JS_BROKEN. A null actor is the world: that end's anchor, axis and normal are in
// world space. Releasing an actor leaves its joints unbound (NX_JS_BROKEN, that end null).

class NxActor;
class NxScene;

enum NxJointType : NxU32
{
    NX_JOINT_PRISMATIC = 0,
    NX_JOINT_REVOLUTE = 1,
    NX_JOINT_CYLINDRICAL = 2,
    NX_JOINT_SPHERICAL = 3,
    NX_JOINT_POINT_ON_LINE = 4,
    NX_JOINT_POINT_IN_PLANE = 5,
    NX_JOINT_DISTANCE = 6,
    NX_JOINT_PULLEY = 7,
    NX_JOINT_FIXED = 8,
    NX_JOINT_D6 = 9,
};

enum NxJointFlag : NxU32
{
    NX_JF_COLLISION_ENABLED = 1u << 0,
    NX_JF_VISUALIZATION = 1u << 1,
};

enum NxJointState : NxU32
{
    NX_JS_UNBOUND = 0,
    NX_JS_SIMULATING = 1,
    NX_JS_BROKEN = 2,
};

enum NxJointProjectionMode : NxU32
{
    NX_JPM_NONE = 0,
    NX_JPM_POINT_MINDIST = 1,
    NX_JPM_LINEAR_MINDIST = 2,
};

enum NxSphericalJointFlag : NxU32
{
    NX_SJF_TWIST_LIMIT_ENABLED = 1u << 0,
    NX_SJF_SWING_LIMIT_ENABLED = 1u << 1,
    NX_SJF_TWIST_SPRING_ENABLED = 1u << 2,
    NX_SJF_SWING_SPRING_ENABLED = 1u << 3,
    NX_SJF_JOINT_SPRING_ENABLED = 1u << 4,
};

enum NxRevoluteJointFlag : NxU32
{
    NX_RJF_LIMIT_ENABLED = 1u << 0,
    NX_RJF_MOTOR_ENABLED = 1u << 1,
    NX_RJF_SPRING_ENABLED = 1u << 2,
};

enum NxDistanceJointFlag : NxU32
{
    NX_DJF_MAX_DISTANCE_ENABLED = 1u << 0,
    NX_DJF_MIN_DISTANCE_ENABLED = 1u << 1,
    NX_DJF_SPRING_ENABLED = 1u << 2,
};

enum NxPulleyJointFlag : NxU32
{
    NX_PJF_IS_RIGID = 1u << 0,
    NX_PJF_MOTOR_ENABLED = 1u << 1,
};

enum NxD6JointMotion : NxU32
{
    NX_D6JOINT_MOTION_LOCKED = 0,
    NX_D6JOINT_MOTION_LIMITED = 1,
    NX_D6JOINT_MOTION_FREE = 2,
};

enum NxD6JointDriveType : NxU32
{
    NX_D6JOINT_DRIVE_POSITION = 1u << 0,
    NX_D6JOINT_DRIVE_VELOCITY = 1u << 1,
};

enum NxD6JointFlag : NxU32
{
    NX_D6JOINT_SLERP_DRIVE = 1u << 0,
    NX_D6JOINT_GEAR_ENABLED = 1u << 1,
};

using NxBool = NxU32;

struct NxJointLimitDesc
{
    NxReal value = 0;
    NxReal restitution = 0;
    NxReal hardness = 1;
    bool isValid() const { return restitution >= 0 && restitution <= 1 && hardness >= 0 && hardness <= 1; }
};

struct NxJointLimitPairDesc
{
    NxJointLimitDesc low;
    NxJointLimitDesc high;
    bool isValid() const { return low.isValid() && high.isValid() && low.value <= high.value; }
};

struct NxSpringDesc
{
    NxReal spring = 0;
    NxReal damper = 0;
    NxReal targetValue = 0;
    bool isValid() const { return spring >= 0 && damper >= 0; }
};

struct NxMotorDesc
{
    NxReal velTarget = NX_MAX_F32;
    NxReal maxForce = 0;
    NxBool freeSpin = 0;
    bool isValid() const { return maxForce >= 0; }
};

struct NxJointLimitSoftDesc
{
    NxReal value = 0;
    NxReal restitution = 0;
    NxReal spring = 0;
    NxReal damping = 0;
    bool isValid() const { return restitution >= 0 && restitution <= 1 && spring >= 0 && damping >= 0; }
};

struct NxJointLimitSoftPairDesc
{
    NxJointLimitSoftDesc low;
    NxJointLimitSoftDesc high;
    bool isValid() const { return low.isValid() && high.isValid() && low.value <= high.value; }
};

struct NxJointDriveDesc
{
    NxU32 driveType = 0;
    NxReal spring = 0;
    NxReal damping = 0;
    NxReal forceLimit = NX_MAX_F32;
    bool isValid() const { return spring >= 0 && damping >= 0 && forceLimit >= 0; }
};

class NxJointDesc
{
public:
    virtual ~NxJointDesc() = default;
    NxJointType getType() const { return type; }
    virtual bool isValid() const;

    NxActor* actor[2] = {nullptr, nullptr};
    NxVec3 localNormal[2] = {{1, 0, 0}, {1, 0, 0}};
    NxVec3 localAxis[2] = {{0, 0, 1}, {0, 0, 1}};
    NxVec3 localAnchor[2];
    NxReal maxForce = NX_MAX_F32;
    NxReal maxTorque = NX_MAX_F32;
    NxReal solverExtrapolationFactor = 1;
    NxU32 useAccelerationSpring = 0;
    void* userData = nullptr;
    // Not owned.
    const char* name = nullptr;
    NxU32 jointFlags = NX_JF_VISUALIZATION;

protected:
    explicit NxJointDesc(NxJointType jointType) : type(jointType) {}
    NxJointDesc(const NxJointDesc&) = default;
    NxJointDesc& operator=(const NxJointDesc&) = default;

private:
    NxJointType type;
};

class NxFixedJointDesc final : public NxJointDesc
{
public:
    NxFixedJointDesc() : NxJointDesc(NX_JOINT_FIXED) {}
};

class NxSphericalJointDesc final : public NxJointDesc
{
public:
    NxSphericalJointDesc() : NxJointDesc(NX_JOINT_SPHERICAL) {}
    bool isValid() const override;
    NxVec3 swingAxis{0, 0, 1};
    NxReal projectionDistance = 1;
    NxJointLimitPairDesc twistLimit;
    NxJointLimitDesc swingLimit;
    NxSpringDesc twistSpring;
    NxSpringDesc swingSpring;
    NxSpringDesc jointSpring;
    NxU32 flags = 0;
    NxJointProjectionMode projectionMode = NX_JPM_NONE;
};

class NxRevoluteJointDesc final : public NxJointDesc
{
public:
    NxRevoluteJointDesc() : NxJointDesc(NX_JOINT_REVOLUTE) {}
    bool isValid() const override;
    NxJointLimitPairDesc limit;
    NxMotorDesc motor;
    NxSpringDesc spring;
    NxReal projectionDistance = 1;
    NxReal projectionAngle = 0.0872f;
    NxU32 flags = 0;
    NxJointProjectionMode projectionMode = NX_JPM_NONE;
};

class NxCylindricalJointDesc final : public NxJointDesc
{
public:
    NxCylindricalJointDesc() : NxJointDesc(NX_JOINT_CYLINDRICAL) {}
};

class NxDistanceJointDesc final : public NxJointDesc
{
public:
    NxDistanceJointDesc() : NxJointDesc(NX_JOINT_DISTANCE) {}
    bool isValid() const override;
    NxReal maxDistance = 0;
    NxReal minDistance = 0;
    NxSpringDesc spring;
    NxU32 flags = 0;
};

class NxPointInPlaneJointDesc final : public NxJointDesc
{
public:
    NxPointInPlaneJointDesc() : NxJointDesc(NX_JOINT_POINT_IN_PLANE) {}
};

class NxPointOnLineJointDesc final : public NxJointDesc
{
public:
    NxPointOnLineJointDesc() : NxJointDesc(NX_JOINT_POINT_ON_LINE) {}
};

class NxPrismaticJointDesc final : public NxJointDesc
{
public:
    NxPrismaticJointDesc() : NxJointDesc(NX_JOINT_PRISMATIC) {}
};

class NxPulleyJointDesc final : public NxJointDesc
{
public:
    NxPulleyJointDesc() : NxJointDesc(NX_JOINT_PULLEY) {}
    bool isValid() const override;
    // In world space.
    NxVec3 pulley[2];
    NxReal distance = 0;
    NxReal stiffness = 1;
    NxReal ratio = 1;
    NxU32 flags = 0;
    NxMotorDesc motor;
};

class NxD6JointDesc final : public NxJointDesc
{
public:
    NxD6JointDesc() : NxJointDesc(NX_JOINT_D6) {}
    bool isValid() const override;
    NxD6JointMotion xMotion = NX_D6JOINT_MOTION_FREE;
    NxD6JointMotion yMotion = NX_D6JOINT_MOTION_FREE;
    NxD6JointMotion zMotion = NX_D6JOINT_MOTION_FREE;
    NxD6JointMotion swing1Motion = NX_D6JOINT_MOTION_FREE;
    NxD6JointMotion swing2Motion = NX_D6JOINT_MOTION_FREE;
    NxD6JointMotion twistMotion = NX_D6JOINT_MOTION_FREE;
    NxJointLimitSoftDesc linearLimit;
    NxJointLimitSoftDesc swing1Limit;
    NxJointLimitSoftDesc swing2Limit;
    NxJointLimitSoftPairDesc twistLimit;
    NxJointDriveDesc xDrive;
    NxJointDriveDesc yDrive;
    NxJointDriveDesc zDrive;
    NxJointDriveDesc swingDrive;
    NxJointDriveDesc twistDrive;
    NxJointDriveDesc slerpDrive;
    NxVec3 drivePosition;
    NxQuat driveOrientation;
    NxVec3 driveLinearVelocity;
    NxVec3 driveAngularVelocity;
    NxJointProjectionMode projectionMode = NX_JPM_NONE;
    NxReal projectionDistance = 0.1f;
    NxReal projectionAngle = 0.0872f;
    NxReal gearRatio = 1;
    NxU32 flags = 0;
};

class NxFixedJoint;
class NxSphericalJoint;
class NxRevoluteJoint;
class NxCylindricalJoint;
class NxDistanceJoint;
class NxPointInPlaneJoint;
class NxPointOnLineJoint;
class NxPrismaticJoint;
class NxPulleyJoint;
class NxD6Joint;

// Made by NxScene::createJoint, released by NxScene::releaseJoint or with the scene.
class NxJoint
{
public:
    NxJointType getType() const;
    NxScene& getScene() const;
    // An end attached to the world, or whose actor was released, gives null.
    void getActors(NxActor** actor1, NxActor** actor2) const;
    NxJointState getState() const;
    void setBreakable(NxReal maxForce, NxReal maxTorque);
    void getBreakable(NxReal& maxForce, NxReal& maxTorque) const;
    const char* getName() const;
    // The typed views: this joint as its kind, null for any other kind.
    NxFixedJoint* isFixedJoint();
    NxSphericalJoint* isSphericalJoint();
    NxRevoluteJoint* isRevoluteJoint();
    NxCylindricalJoint* isCylindricalJoint();
    NxDistanceJoint* isDistanceJoint();
    NxPointInPlaneJoint* isPointInPlaneJoint();
    NxPointOnLineJoint* isPointOnLineJoint();
    NxPrismaticJoint* isPrismaticJoint();
    NxPulleyJoint* isPulleyJoint();
    NxD6Joint* isD6Joint();
    void* userData = nullptr;

protected:
    NxJoint() = default;
    virtual ~NxJoint() = default;
};

// saveToDesc writes the joint's state (actors and user data included); loadFromDesc takes a valid
// descriptor whole, actors included, and refuses (false, nothing changed) one that is not.
#define QM_PHYSX_TYPED_JOINT(Kind)                                                                     \
    class Nx##Kind##Joint : public NxJoint                                                            \
    {                                                                                                  \
    public:                                                                                            \
        void saveToDesc(Nx##Kind##JointDesc& desc) const;                                              \
        bool loadFromDesc(const Nx##Kind##JointDesc& desc);                                            \
                                                                                                       \
    protected:                                                                                         \
        Nx##Kind##Joint() = default;                                                                   \
        ~Nx##Kind##Joint() override = default;                                                         \
    };
QM_PHYSX_TYPED_JOINT(Fixed)
QM_PHYSX_TYPED_JOINT(Spherical)
QM_PHYSX_TYPED_JOINT(Cylindrical)
QM_PHYSX_TYPED_JOINT(Distance)
QM_PHYSX_TYPED_JOINT(PointInPlane)
QM_PHYSX_TYPED_JOINT(PointOnLine)
QM_PHYSX_TYPED_JOINT(Prismatic)
QM_PHYSX_TYPED_JOINT(Pulley)
QM_PHYSX_TYPED_JOINT(D6)
#undef QM_PHYSX_TYPED_JOINT

class NxRevoluteJoint : public NxJoint
{
public:
    void saveToDesc(NxRevoluteJointDesc& desc) const;
    bool loadFromDesc(const NxRevoluteJointDesc& desc);
    void getLimits(NxJointLimitPairDesc& pair) const;
    // A pair that is not valid is refused.
    void setLimits(const NxJointLimitPairDesc& pair);
    // The angle of body 1 about the axis against body 0, in radians.
    NxReal getAngle() const;

protected:
    NxRevoluteJoint() = default;
    ~NxRevoluteJoint() override = default;
};
