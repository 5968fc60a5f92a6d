#pragma once
// A physics actor: the live form of one rigid body in a physics scene, as the game and the scene
// graph see it. It gives its pose, takes forces, switches between dynamic and kinematic, carries
// collision group-mask bits, hands emitters random points in its shapes and each shape's spawn
// data, and answers the creature's picking operations. The physics layer implements it
// (Physics::PhysicsActor, Physics::PhysicsParticleActor); every operation here has the answer of
// an actor that has nothing in a scene, so a scene without physics hands out none and doubles
// override only what they record.

#include "base/math/Matrix4x4f.h"
#include "base/math/Quaternion.h"
#include "base/math/Vector3f.h"
#include "base/text/YDString.h"

#include <cstdint>
#include <vector>

class NxActor;

namespace Physics
{
class IPhysicsJoint;
class ISimulatable;
class ISimulatableNode;
class PhysicsShape;

// What a shape says about particles spawned on it.
struct ShapeSpawnData
{
    bool allowsSpawning = true;
    float weight = 10.0f;
};

class IPhysicsActor
{
public:
    // The actor of one simulated particle.
    static constexpr int32_t kTypeParticle = 6;
    // Motion kinds; kMotionUnset until the actor was made.
    static constexpr int32_t kMotionDynamic = 0;
    static constexpr int32_t kMotionKinematic = 1;
    static constexpr int32_t kMotionStatic = 2;
    static constexpr int32_t kMotionUnset = -1;
    // Force modes, as the SDK takes them.
    static constexpr int32_t kForce = 0;
    static constexpr int32_t kImpulse = 1;
    static constexpr int32_t kVelocityChange = 2;
    static constexpr int32_t kAcceleration = 5;

    virtual ~IPhysicsActor() = default;
    // The actor's own size and the size of its name; nothing extra.
    virtual void GetMemoryFootprint(uint32_t& bytes, uint32_t& extra) const
    {
        bytes = sizeof(*this);
        extra = 0;
    }

    // --- pose and forces (nothing without an actor in a scene; the pose is then the identity) ---
    virtual void GetPose(Math::Matrix4x4f& pose) const { pose = Math::Matrix4x4f::Identity(); }
    virtual void SetPose(const Math::Matrix4x4f& /*pose*/) {}
    virtual void AddForceAtPosition(const Math::Vector3f& /*force*/, const Math::Vector3f& /*position*/,
                                    int32_t /*mode*/)
    {
    }
    virtual void AddForceAtLocalPosition(const Math::Vector3f& /*force*/, const Math::Vector3f& /*position*/,
                                         int32_t /*mode*/)
    {
    }
    virtual void AddLocalForceAtPosition(const Math::Vector3f& /*force*/, const Math::Vector3f& /*position*/,
                                         int32_t /*mode*/)
    {
    }
    virtual void AddLocalForceAtLocalPosition(const Math::Vector3f& /*force*/, const Math::Vector3f& /*position*/,
                                              int32_t /*mode*/)
    {
    }
    virtual void AddForce(const Math::Vector3f& /*force*/, int32_t /*mode*/) {}
    virtual void AddLocalForce(const Math::Vector3f& /*force*/, int32_t /*mode*/) {}
    virtual void AddTorque(const Math::Vector3f& /*torque*/, int32_t /*mode*/) {}
    virtual void AddLocalTorque(const Math::Vector3f& /*torque*/, int32_t /*mode*/) {}

    // --- motion ---
    virtual void SetKinematic(bool /*on*/) {}
    virtual int32_t GetMotionKind() const { return kMotionUnset; }
    bool IsDynamic() const { return GetMotionKind() == kMotionDynamic; }
    bool IsKinematic() const { return GetMotionKind() == kMotionKinematic; }
    bool IsStatic() const { return GetMotionKind() == kMotionStatic; }
    virtual bool IsParticle() const { return GetType() == kTypeParticle; }

    // --- the owner link: the scene-graph node whose pose the actor follows ---
    // The object behind the link; null for triggers, particles and actors without a link.
    virtual ISimulatable* GetOwnerObject() const { return nullptr; }
    virtual void SetUserPointer(ISimulatableNode* /*link*/) {}
    virtual ISimulatableNode* GetUserPointer() const { return nullptr; }
    // The link lets go of the actor and the actor of the link.
    virtual void ReleaseUserPointer() {}
    // The owning physics object forgets the actor.
    virtual void DetachFromOwner() {}

    // --- joints: appends every joint of the actor whose first or second end is `other` (null
    // finds the joints that hold the actor to the world) ---
    virtual void FindJoints(const IPhysicsActor* /*other*/, std::vector<IPhysicsJoint*>& /*out*/) const {}

    // --- collision groups: word 0 of every shape's groups mask ---
    virtual void SetGroupsMaskBits(uint32_t /*bits*/, bool /*on*/) {}
    virtual bool HasGroupsMaskBits(uint32_t /*bits*/) const { return false; }
    virtual void SetGroupsMask(uint32_t /*bits*/) {}
    virtual uint32_t GetGroupsMask() const { return 0; }
    // The SDK actor group given at creation; -1 before.
    virtual int32_t GetGroup() const { return -1; }

    // A random point in one of the actor's shapes; (0, 0, 0) without shapes.
    virtual void GetRandomPoint(Math::Vector3f& point) const { point = Math::Vector3f(0.0f, 0.0f, 0.0f); }
    // The index-th SDK actor; null past the last.
    virtual NxActor* GetSdkActor(uint32_t /*index*/) const { return nullptr; }
    virtual void SetUserValue(int32_t /*value*/) {}
    virtual int32_t GetReservedValue() const { return -1; }
    virtual const YDBase::YDString& GetName() const
    {
        static const YDBase::YDString kNoName;
        return kNoName;
    }

    // --- what the scene graph reads: the kind, the maker's data and the shapes ---
    virtual int32_t GetType() const { return 0; }
    // What the actor's maker hung on it: for a particle actor, the emitter that owns it (which may
    // have left its scene since the contact was reported).
    virtual void* GetUserData() const { return nullptr; }
    // A particle actor's sphere takes the radius; other actors ignore it.
    virtual void SetParticleRadius(float /*radius*/) {}
    virtual uint32_t GetShapeCount() const { return 0; }
    // Null for an index out of range.
    virtual PhysicsShape* GetShape(uint32_t /*index*/) const { return nullptr; }
    // Null for a shape without spawn data: it allows spawning with weight 10.
    virtual const ShapeSpawnData* GetShapeSpawnData(uint32_t /*index*/) const { return nullptr; }
    // Null for an index out of range.
    virtual const YDBase::YDString* GetShapeName(uint32_t /*index*/) const { return nullptr; }
    // Points for emitters that spawn on the actor's shapes: inside the index-th shape, or on its
    // surface with the outward normal there. A shape with no volume to sample (a plane, a mesh, an
    // index out of range) gives (0, 0, 0) and the normal (0, 0, 1).
    virtual Math::Vector3f GetRandomPointInShape(uint32_t /*index*/) const { return {0.0f, 0.0f, 0.0f}; }
    virtual void GetRandomPointOnShape(uint32_t /*index*/, Math::Vector3f& point, Math::Vector3f& normal) const
    {
        point = Math::Vector3f(0.0f, 0.0f, 0.0f);
        normal = Math::Vector3f(0.0f, 0.0f, 1.0f);
    }

    // --- picking: the creature's selection capsule ---
    virtual void SetShapeGroup(uint16_t /*group*/) {}
    virtual void SetShapeFlag(uint32_t /*flag*/) {}
    virtual void SetPose(const Math::Vector3f& /*position*/, const Math::Quaternion& /*rotation*/) {}
};
}
