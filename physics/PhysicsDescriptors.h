#pragma once
// Between the engine's values and the physics SDK's: vectors and poses in both directions, and the
// SDK shape descriptor that an actor makes from a shape prototype. The physics world is Z-up, so
// vectors copy unchanged; an engine matrix gives the SDK pose its upper-left 3x3 as the rotation
// and column 3 of the first three rows as the translation.
//
// A prototype that gives no valid shape (a size of zero or less, a group outside the SDK's 32, a
// convex or triangle mesh without cooked bytes or with bytes the SDK cannot read) gives no
// descriptor: the actor is built without that shape. Nothing is read outside the cooked bytes.

#include "base/math/Matrix4x4f.h"
#include "base/math/Vector3f.h"
#include "platform/physx/PhysX.h"

#include <cstdint>
#include <memory>

namespace Physics
{
class IPhysicsJoint;
class JointPrototype;
class PhysicsActor;
class PhysicsManager;
class ShapePrototype;

// The SDK's default shape flags: visualisation and two-way interaction with cloth and soft
// bodies; a trigger shape also reports enter, leave and stay.
inline constexpr NxU32 kPrototypeShapeFlags = NX_SF_VISUALIZATION | NX_SF_CLOTH_TWOWAY | NX_SF_SOFTBODY_TWOWAY;
inline constexpr NxU32 kTriggerShapeFlags = kPrototypeShapeFlags | NX_TRIGGER_ENABLE;

inline NxVec3 ToSdkVector(const Math::Vector3f& v)
{
    return {v.x, v.y, v.z};
}
inline Math::Vector3f ToEngineVector(const NxVec3& v)
{
    return {v.x, v.y, v.z};
}
// An actor's force mode (IPhysicsActor's kForce, kImpulse, kVelocityChange, kAcceleration, the
// SDK's own numbers) as the SDK takes it; anything else is a plain force.
inline NxForceMode ToSdkForceMode(int32_t mode)
{
    switch (mode)
    {
    case NX_IMPULSE:
    case NX_VELOCITY_CHANGE:
    case NX_ACCELERATION:
        return static_cast<NxForceMode>(mode);
    default:
        return NX_FORCE;
    }
}
NxMat34 ToSdkPose(const Math::Matrix4x4f& matrix);
// An identity matrix with the pose's rotation and translation written in.
Math::Matrix4x4f ToEnginePose(const NxMat34& pose);

// What the actor decides for each of its shapes.
struct ShapeDescriptorSettings
{
    // Adds the trigger flags.
    bool trigger = false;
    // The scene's index for the prototype's material name; used only when the prototype has one.
    NxU16 materialIndex = 0;
};

// A shape descriptor with what it points at: its name's bytes and, for convex and triangle-mesh
// shapes, the SDK mesh made from the prototype's cooked bytes. The mesh is released with the
// descriptor unless the shape made from it takes it (TakeMesh).
class ShapeDescriptor
{
public:
    ShapeDescriptor(std::unique_ptr<NxShapeDesc> desc, PhysicsManager* meshOwner);
    ~ShapeDescriptor();
    ShapeDescriptor(const ShapeDescriptor&) = delete;
    ShapeDescriptor& operator=(const ShapeDescriptor&) = delete;

    NxShapeDesc& Get() { return *m_desc; }
    const NxShapeDesc& Get() const { return *m_desc; }
    // A narrow copy of the name; the descriptor's name points at it.
    void SetName(const char* text, uint32_t length);
    // From now on the caller releases the mesh (through the physics manager).
    void TakeMesh() { m_meshOwner = nullptr; }

private:
    std::unique_ptr<NxShapeDesc> m_desc;
    std::unique_ptr<char[]> m_name;
    PhysicsManager* m_meshOwner;
};

// Null when the prototype gives no valid shape. `meshes` makes the convex and triangle meshes;
// without it those prototypes give none.
std::unique_ptr<ShapeDescriptor> CreateShapeDescriptor(const ShapePrototype& prototype,
                                                       const ShapeDescriptorSettings& settings,
                                                       PhysicsManager* meshes);

// ---- Joints
// The kind's SDK descriptor from the SDK's defaults, joining `first` and `second` (either null: the
// world): the common fields copied, the collision flag added only for collisionEnabled exactly 1,
// the kind's flags masked to the bits the kind passes on, projection modes other than 1 and 2
// passed as none, D6 motions other than 0 and 1 as free, and the D6 drive mode 1 as the slerp
// drive, 2 as the gear, anything else as neither. Null for a prototype of no known kind.
std::unique_ptr<NxJointDesc> CreateJointDescriptor(const JointPrototype& prototype, NxActor* first, NxActor* second);
// The live joint from `first`'s first SDK actor to `second`'s (no second: the world), made in
// `first`'s scene; null when `first` has no SDK actor, `second` is given without one, the
// descriptor breaks the SDK's rules (the same actor at both ends, axes off unit) or the SDK makes
// none. Nothing is logged. The caller holds the scene's and the manager's locks.
std::unique_ptr<IPhysicsJoint> CreateJoint(const JointPrototype& prototype, PhysicsActor& first, PhysicsActor* second);
}
