/*
 * Translates the engine's shape and joint prototypes into SDK descriptors, and creates joints from
 * them. A shape goes through its kind's descriptor, is wrapped in a ShapeDescriptor that owns its
 * mesh and name, and then receives the settings common to all kinds before the SDK validates it. A
 * joint likewise gets its kind's values first and the shared actors, frames and break limits
 * second; CreateJoint then validates it, creates it in the first actor's scene and wraps the
 * result by its SDK type. Failure is reported as null throughout.
 */
#include "physics/PhysicsDescriptors.h"

#include "graphics/scene/PhysicsPrototypes.h"
#include "physics/PhysicsActor.h"
#include "physics/PhysicsJoint.h"
#include "physics/PhysicsManager.h"

#include <cstring>
#include <limits>
#include <type_traits>
#include <vector>

namespace Physics
{
// The upper 3x3 block becomes the rotation and column 3 the translation; the bottom row is
// dropped. Nothing is normalized, so a scale in the matrix would pass straight into the SDK pose.
NxMat34 ToSdkPose(const Math::Matrix4x4f& matrix)
{
    NxMat34 pose;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            pose.M[row][column] = matrix(row, column);
    pose.t = {matrix(0, 3), matrix(1, 3), matrix(2, 3)};
    return pose;
}

// The inverse of ToSdkPose. Starting from identity supplies the bottom row 0, 0, 0, 1 that an SDK
// pose does not store.
Math::Matrix4x4f ToEnginePose(const NxMat34& pose)
{
    Math::Matrix4x4f matrix = Math::Matrix4x4f::Identity();
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            matrix(row, column) = pose.M[row][column];
    matrix(0, 3) = pose.t.x;
    matrix(1, 3) = pose.t.y;
    matrix(2, 3) = pose.t.z;
    return matrix;
}

// A non-null owner makes this object responsible for giving the mesh back; shapes without a mesh
// pass null.
ShapeDescriptor::ShapeDescriptor(std::unique_ptr<NxShapeDesc> desc, PhysicsManager* meshOwner)
    : m_desc(std::move(desc)), m_meshOwner(meshOwner)
{
}

ShapeDescriptor::~ShapeDescriptor()
{
    if (!m_meshOwner)
        return;
    // The descriptor's type decides both the cast and the release call, as convex and triangle
    // meshes are released through different manager functions.
    if (m_desc->getType() == NX_SHAPE_CONVEX)
        m_meshOwner->ReleaseConvexMesh(static_cast<NxConvexShapeDesc&>(*m_desc).meshData);
    else if (m_desc->getType() == NX_SHAPE_MESH)
        m_meshOwner->ReleaseTriangleMesh(static_cast<NxTriangleMeshShapeDesc&>(*m_desc).meshData);
}

// The SDK descriptor holds only a raw pointer, so the text is copied into a buffer owned here.
// That pointer is good until the next SetName or the end of this object. The length excludes the
// terminator: 5 characters take 6 bytes, with the zero at index 5.
void ShapeDescriptor::SetName(const char* text, uint32_t length)
{
    // Widened before the addition so that the largest 32-bit length does not wrap to 0 where
    // size_t is 64 bits.
    m_name = std::make_unique<char[]>(size_t(length) + 1);
    std::memcpy(m_name.get(), text, length);
    m_name[length] = '\0';
    m_desc->name = m_name.get();
}

namespace
{
// The SDK mesh of a convex or triangle-mesh prototype, or null.
template <class Desc>
std::unique_ptr<NxShapeDesc> DescriptorMeshShape(const CookedShapePrototype& mesh, PhysicsManager* meshes)
{
    const std::vector<uint8_t>* cooked = mesh.GetCookedStream();
    // The manager takes a 32-bit size, so a longer stream is refused here instead of being cut
    // short by the cast below.
    if (!meshes || !cooked || cooked->empty() || cooked->size() > std::numeric_limits<uint32_t>::max())
        return nullptr;
    auto desc = std::make_unique<Desc>();
    const auto size = static_cast<uint32_t>(cooked->size());
    // Chosen at compile time because the two descriptor types hold different mesh pointers, and
    // the other branch would not compile.
    if constexpr (std::is_same_v<Desc, NxConvexShapeDesc>)
        desc->meshData = meshes->CreateConvexMeshFromBytes(cooked->data(), size);
    else
        desc->meshData = meshes->CreateTriangleMeshFromBytes(cooked->data(), size);
    if (!desc->meshData)
        return nullptr;
    // Only code 1 asks for smooth sphere collisions; other codes leave the mesh flags at 0.
    desc->meshFlags = mesh.meshFlagCode == 1 ? NxU32(NX_MESH_SMOOTH_SPHERE_COLLISIONS) : 0u;
    return desc;
}

// The kind's own descriptor with its sizes; null for a kind the SDK has no shape for.
std::unique_ptr<NxShapeDesc> DescriptorOfKind(const ShapePrototype& prototype, PhysicsManager* meshes)
{
    // The casts below are unchecked and rely on GetKind matching the prototype's real class.
    switch (prototype.GetKind())
    {
    case ShapePrototype::kSphere:
    {
        auto desc = std::make_unique<NxSphereShapeDesc>();
        desc->radius = static_cast<const SphereShapePrototype&>(prototype).radius;
        return desc;
    }
    case ShapePrototype::kBox:
    {
        auto desc = std::make_unique<NxBoxShapeDesc>();
        // The SDK's box dimensions are half sizes as well, so the half extents go over without
        // scaling.
        desc->dimensions = ToSdkVector(static_cast<const BoxShapePrototype&>(prototype).halfExtents);
        return desc;
    }
    case ShapePrototype::kCapsule:
    {
        const auto& capsule = static_cast<const CapsuleShapePrototype&>(prototype);
        auto desc = std::make_unique<NxCapsuleShapeDesc>();
        desc->radius = capsule.radius;
        // In the SDK, a capsule's height is the distance between the centres of its two end
        // spheres, so the full length is height plus twice the radius: height 1 and radius 0.5
        // give 2.
        desc->height = capsule.height;
        desc->flags = 0;
        return desc;
    }
    case ShapePrototype::kConvex:
        return DescriptorMeshShape<NxConvexShapeDesc>(static_cast<const CookedShapePrototype&>(prototype), meshes);
    case ShapePrototype::kMesh:
        return DescriptorMeshShape<NxTriangleMeshShapeDesc>(static_cast<const CookedShapePrototype&>(prototype),
                                                            meshes);
    default:
        return nullptr;
    }
}
}

std::unique_ptr<ShapeDescriptor> CreateShapeDescriptor(const ShapePrototype& prototype,
                                                       const ShapeDescriptorSettings& settings,
                                                       PhysicsManager* meshes)
{
    std::unique_ptr<NxShapeDesc> desc = DescriptorOfKind(prototype, meshes);
    if (!desc)
        return nullptr;
    // Read before the descriptor is moved into the wrapper. Only a mesh shape gets an owner, so
    // the wrapper has nothing to release for spheres, boxes and capsules.
    const bool hasMesh = desc->getType() == NX_SHAPE_CONVEX || desc->getType() == NX_SHAPE_MESH;
    // Wrapped before validation on purpose: if the shape is refused below, destroying the wrapper
    // gives the mesh back to the manager.
    auto result = std::make_unique<ShapeDescriptor>(std::move(desc), hasMesh ? meshes : nullptr);
    NxShapeDesc& shape = result->Get();
    shape.localPose = ToSdkPose(prototype.GetLocalPose());
    shape.shapeFlags = settings.trigger ? kTriggerShapeFlags : kPrototypeShapeFlags;
    shape.group = static_cast<NxU16>(prototype.collisionGroup);
    // Index 0 is the SDK's default material, used when the prototype names none.
    shape.materialIndex = prototype.hasMaterial ? settings.materialIndex : 0;
    // A zero mask means that the prototype sets none, and the descriptor keeps the mask it was
    // built with.
    if (prototype.collisionGroupsMask != 0)
        shape.groupsMask.bits0 = prototype.collisionGroupsMask;
    // A mass of zero or less tells the SDK to derive the mass from density and volume, so the
    // density of 1 is what counts. A skin width of -1 selects the SDK's global default.
    shape.density = 1.0f;
    shape.mass = -1.0f;
    shape.skinWidth = -1.0f;
    if (!prototype.name.IsEmpty())
    {
        const YDBase::YDStringNarrow narrow = prototype.name.ToNarrow();
        // SetName copies the text, so the narrow string may end with this block.
        result->SetName(narrow.c_str(), narrow.Length());
    }
    // The SDK's rules: sizes above 0 (a NaN size fails too), a mesh, a group it has.
    if (!shape.isValid())
        return nullptr;
    return result;
}

// ---- Joints

namespace
{
// Codes come from data and are not trusted as enum values: anything but the two known modes, such
// as 7, turns projection off.
NxJointProjectionMode JointProjectionMode(int32_t mode)
{
    return mode == NX_JPM_POINT_MINDIST || mode == NX_JPM_LINEAR_MINDIST ? static_cast<NxJointProjectionMode>(mode)
                                                                          : NX_JPM_NONE;
}

// An unknown code leaves the axis free rather than locked.
NxD6JointMotion JointMotion(int32_t motion)
{
    return motion == NX_D6JOINT_MOTION_LOCKED || motion == NX_D6JOINT_MOTION_LIMITED
               ? static_cast<NxD6JointMotion>(motion)
               : NX_D6JOINT_MOTION_FREE;
}

NxJointLimitDesc JointSdkLimit(const JointLimit& limit)
{
    NxJointLimitDesc out;
    out.value = limit.value;
    out.restitution = limit.restitution;
    out.hardness = limit.hardness;
    return out;
}

// The low limit comes first, as the SDK's pair expects.
NxJointLimitPairDesc JointSdkLimits(const JointLimitPair& pair)
{
    return {JointSdkLimit(pair.low), JointSdkLimit(pair.high)};
}

NxSpringDesc JointSdkSpring(const JointSpring& spring)
{
    NxSpringDesc out;
    out.spring = spring.spring;
    out.damper = spring.damper;
    out.targetValue = spring.target;
    return out;
}

NxMotorDesc JointSdkMotor(const JointMotor& motor)
{
    NxMotorDesc out;
    out.velTarget = motor.velocityTarget;
    out.maxForce = motor.maxForce;
    out.freeSpin = motor.freeSpin;
    return out;
}

// A soft limit carries a spring and damping where the hard limit above has a hardness.
NxJointLimitSoftDesc JointSdkSoftLimit(const JointSoftLimit& limit)
{
    NxJointLimitSoftDesc out;
    out.value = limit.value;
    out.restitution = limit.restitution;
    out.spring = limit.spring;
    out.damping = limit.damping;
    return out;
}

NxJointDriveDesc JointSdkDrive(const JointDrive& drive)
{
    NxJointDriveDesc out;
    out.driveType = drive.driveType;
    out.spring = drive.spring;
    out.damping = drive.damping;
    out.forceLimit = drive.forceLimit;
    return out;
}

// Fills only what belongs to the joint's kind; CreateJointDescriptor adds the shared part. The
// prototype's class is found by trying the casts in turn and the first match wins, so a prototype
// class derived from another one listed here would have to be tested before its base. A class that
// matches none gives null.
std::unique_ptr<NxJointDesc> JointKindDescriptor(const JointPrototype& prototype)
{
    if (auto* spherical = dynamic_cast<const SphericalJointPrototype*>(&prototype))
    {
        auto desc = std::make_unique<NxSphericalJointDesc>();
        desc->swingAxis = ToSdkVector(spherical->swingAxis);
        desc->projectionDistance = spherical->projectionDistance;
        desc->twistLimit = JointSdkLimits(spherical->twistLimit);
        desc->swingLimit = JointSdkLimit(spherical->swingLimit);
        desc->twistSpring = JointSdkSpring(spherical->twistSpring);
        desc->swingSpring = JointSdkSpring(spherical->swingSpring);
        desc->jointSpring = JointSdkSpring(spherical->jointSpring);
        // Only the bits in kPassedFlags reach the SDK; others stored in the prototype are dropped.
        // The revolute, distance and pulley joints do the same with their own masks.
        desc->flags = spherical->flags & SphericalJointPrototype::kPassedFlags;
        desc->projectionMode = JointProjectionMode(spherical->projectionMode);
        return desc;
    }
    if (auto* revolute = dynamic_cast<const RevoluteJointPrototype*>(&prototype))
    {
        auto desc = std::make_unique<NxRevoluteJointDesc>();
        desc->limit = JointSdkLimits(revolute->limit);
        desc->motor = JointSdkMotor(revolute->motor);
        desc->spring = JointSdkSpring(revolute->spring);
        desc->projectionDistance = revolute->projectionDistance;
        desc->projectionAngle = revolute->projectionAngle;
        desc->flags = revolute->flags & RevoluteJointPrototype::kPassedFlags;
        desc->projectionMode = JointProjectionMode(revolute->projectionMode);
        return desc;
    }
    if (auto* distance = dynamic_cast<const DistanceJointPrototype*>(&prototype))
    {
        auto desc = std::make_unique<NxDistanceJointDesc>();
        desc->maxDistance = distance->maxDistance;
        desc->minDistance = distance->minDistance;
        desc->spring = JointSdkSpring(distance->spring);
        desc->flags = distance->flags & DistanceJointPrototype::kPassedFlags;
        return desc;
    }
    if (auto* pulley = dynamic_cast<const PulleyJointPrototype*>(&prototype))
    {
        auto desc = std::make_unique<NxPulleyJointDesc>();
        desc->pulley[0] = ToSdkVector(pulley->pulley[0]);
        desc->pulley[1] = ToSdkVector(pulley->pulley[1]);
        desc->distance = pulley->distance;
        desc->stiffness = pulley->stiffness;
        desc->ratio = pulley->ratio;
        desc->flags = pulley->flags & PulleyJointPrototype::kPassedFlags;
        desc->motor = JointSdkMotor(pulley->motor);
        return desc;
    }
    if (auto* d6 = dynamic_cast<const D6JointPrototype*>(&prototype))
    {
        auto desc = std::make_unique<NxD6JointDesc>();
        // Each of the six degrees of freedom is locked, limited or free on its own. The limits and
        // drives below are copied whatever the motion is.
        desc->xMotion = JointMotion(d6->xMotion);
        desc->yMotion = JointMotion(d6->yMotion);
        desc->zMotion = JointMotion(d6->zMotion);
        desc->swing1Motion = JointMotion(d6->swing1Motion);
        desc->swing2Motion = JointMotion(d6->swing2Motion);
        desc->twistMotion = JointMotion(d6->twistMotion);
        desc->linearLimit = JointSdkSoftLimit(d6->linearLimit);
        desc->swing1Limit = JointSdkSoftLimit(d6->swing1Limit);
        desc->swing2Limit = JointSdkSoftLimit(d6->swing2Limit);
        desc->twistLimit = {JointSdkSoftLimit(d6->twistLimit.low), JointSdkSoftLimit(d6->twistLimit.high)};
        desc->xDrive = JointSdkDrive(d6->xDrive);
        desc->yDrive = JointSdkDrive(d6->yDrive);
        desc->zDrive = JointSdkDrive(d6->zDrive);
        desc->swingDrive = JointSdkDrive(d6->swingDrive);
        desc->twistDrive = JointSdkDrive(d6->twistDrive);
        desc->slerpDrive = JointSdkDrive(d6->slerpDrive);
        desc->drivePosition = ToSdkVector(d6->drivePosition);
        desc->driveOrientation = {d6->driveOrientation.x, d6->driveOrientation.y, d6->driveOrientation.z,
                                  d6->driveOrientation.w};
        desc->driveLinearVelocity = ToSdkVector(d6->driveLinearVelocity);
        desc->driveAngularVelocity = ToSdkVector(d6->driveAngularVelocity);
        desc->projectionMode = JointProjectionMode(d6->projectionMode);
        desc->projectionDistance = d6->projectionDistance;
        desc->projectionAngle = d6->projectionAngle;
        desc->gearRatio = d6->gearRatio;
        // The drive mode is one code, not a bit set, so slerp drive and gearing exclude each
        // other: 1 gives slerp, 2 gives the gear, anything else neither.
        desc->flags = d6->driveMode == 1 ? NxU32(NX_D6JOINT_SLERP_DRIVE)
                      : d6->driveMode == 2 ? NxU32(NX_D6JOINT_GEAR_ENABLED)
                                           : 0u;
        return desc;
    }
    // The remaining kinds have no values of their own, so a default descriptor is enough until the
    // shared part is added.
    if (dynamic_cast<const FixedJointPrototype*>(&prototype))
        return std::make_unique<NxFixedJointDesc>();
    if (dynamic_cast<const CylindricalJointPrototype*>(&prototype))
        return std::make_unique<NxCylindricalJointDesc>();
    if (dynamic_cast<const PointInPlaneJointPrototype*>(&prototype))
        return std::make_unique<NxPointInPlaneJointDesc>();
    if (dynamic_cast<const PointOnLineJointPrototype*>(&prototype))
        return std::make_unique<NxPointOnLineJointDesc>();
    if (dynamic_cast<const PrismaticJointPrototype*>(&prototype))
        return std::make_unique<NxPrismaticJointDesc>();
    return nullptr;
}

// Picks the wrapper from the type the SDK reports, not from the prototype. The joint must not be
// null; a type outside the list still gets the general Joint wrapper.
std::unique_ptr<IPhysicsJoint> JointOfKind(NxJoint* joint)
{
    switch (joint->getType())
    {
    case NX_JOINT_PRISMATIC:
        return std::make_unique<PrismaticJoint>(joint);
    case NX_JOINT_REVOLUTE:
        return std::make_unique<RevoluteJoint>(joint);
    case NX_JOINT_CYLINDRICAL:
        return std::make_unique<CylindricalJoint>(joint);
    case NX_JOINT_SPHERICAL:
        return std::make_unique<SphericalJoint>(joint);
    case NX_JOINT_POINT_ON_LINE:
        return std::make_unique<PointOnLineJoint>(joint);
    case NX_JOINT_POINT_IN_PLANE:
        return std::make_unique<PointInPlaneJoint>(joint);
    case NX_JOINT_DISTANCE:
        return std::make_unique<DistanceJoint>(joint);
    case NX_JOINT_PULLEY:
        return std::make_unique<PulleyJoint>(joint);
    case NX_JOINT_FIXED:
        return std::make_unique<FixedJoint>(joint);
    case NX_JOINT_D6:
        return std::make_unique<D6Joint>(joint);
    }
    return std::make_unique<Joint>(joint);
}
}

// Index 0 belongs to the first actor and 1 to the second, for the actors as well as for the
// normals, axes and anchors, so swapping the actors alone would mismatch the frames. A null actor
// stands for the world in the SDK. Validity is left to the caller.
std::unique_ptr<NxJointDesc> CreateJointDescriptor(const JointPrototype& prototype, NxActor* first, NxActor* second)
{
    std::unique_ptr<NxJointDesc> desc = JointKindDescriptor(prototype);
    if (!desc)
        return nullptr;
    desc->actor[0] = first;
    desc->actor[1] = second;
    for (int end = 0; end < 2; ++end)
    {
        desc->localNormal[end] = ToSdkVector(prototype.localNormal[end]);
        desc->localAxis[end] = ToSdkVector(prototype.localAxis[end]);
        desc->localAnchor[end] = ToSdkVector(prototype.localAnchor[end]);
    }
    // The force and torque beyond which the SDK breaks the joint.
    desc->maxForce = prototype.maxForce;
    desc->maxTorque = prototype.maxTorque;
    // The flag is added to the descriptor's default joint flags instead of replacing them; only
    // the value 1 lets the two joined bodies collide.
    if (prototype.collisionEnabled == 1)
        desc->jointFlags |= NX_JF_COLLISION_ENABLED;
    return desc;
}

std::unique_ptr<IPhysicsJoint> CreateJoint(const JointPrototype& prototype, PhysicsActor& first, PhysicsActor* second)
{
    NxActor* firstSdk = first.GetSdkActor(0);
    NxActor* secondSdk = second ? second->GetSdkActor(0) : nullptr;
    // A missing second actor is allowed and ties the first to the world. A second actor that is
    // given but has no SDK actor is refused, as its null would otherwise silently make a world
    // joint.
    if (!firstSdk || (second && !secondSdk))
        return nullptr;
    std::unique_ptr<NxJointDesc> desc = CreateJointDescriptor(prototype, firstSdk, secondSdk);
    if (!desc || !desc->isValid())
        return nullptr;
    // The scene comes from the first actor. The SDK may still refuse a valid descriptor, in which
    // case there is no joint to wrap.
    NxJoint* joint = firstSdk->getScene().createJoint(*desc);
    return joint ? JointOfKind(joint) : nullptr;
}
}
