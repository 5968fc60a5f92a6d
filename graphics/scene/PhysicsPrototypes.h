#pragma once
// The descriptions from which physics actors are made, before any actor exists: shape prototypes
// (sphere, box, capsule, convex and triangle mesh) with their place in the body, group, material
// name and what particle emitters may do with them; the physics material a material name refers
// to; and the rigid-body prototype that owns a body's shapes and joints. Physics assets, models,
// trees, emitters and creatures build them; physics/ turns them into SDK descriptors
// (physics/PhysicsDescriptors.h). They are plain data: nothing here reaches the SDK, and a mesh
// prototype holds its cooked mesh as the cooked bytes themselves.
//
// Built once, then only read: creating actors changes no prototype, so one may be read from
// several threads. A body must outlive the actors made from it (they keep its joint prototypes).

#include "base/math/Matrix4x4f.h"
#include "base/math/Quaternion.h"
#include "base/math/Vector3f.h"
#include "base/math/Vector4f.h"
#include "base/text/YDString.h"
#include "graphics/driver/MemoryFootprint.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace Physics
{
class ShapePrototype : public Graphics::IMemoryFootprint
{
public:
    // The prototype kinds; physics turns them into SDK shape types 1, 2, 3, 5 and 6.
    static constexpr int32_t kSphere = 1;
    static constexpr int32_t kBox = 2;
    static constexpr int32_t kCapsule = 3;
    static constexpr int32_t kConvex = 4;
    static constexpr int32_t kMesh = 5;

    ShapePrototype(int32_t kind, const Math::Vector4f& intrinsicTranslation, const Math::Quaternion& intrinsicRotation);
    ~ShapePrototype() override = default;

    // Own size; extra bytes 0.
    void GetMemoryFootprint(uint32_t& bytes, uint32_t& extraBytes) override;
    // A prototype of the same class and values, except that the emitter weight and source start
    // again from 0 and 1: a clone is a new shape as far as particle emitters are concerned.
    virtual std::unique_ptr<ShapePrototype> Clone() const;

    int32_t GetKind() const { return m_kind; }
    // Where the shape sits in its body; builders give it once per shape (w 1).
    void SetPlacement(const Math::Vector4f& translation, const Math::Quaternion& rotation);
    // The shape's pose in its body: the class's own pose first, then the placement, each
    // translation divided by its w (a w of 0 counts as 1). Computed on every call: nothing ever
    // makes a given pose clean again, so a cached copy would only be a shared write.
    Math::Matrix4x4f GetLocalPose() const;
    void SetMaterialName(const YDBase::YDString& material);

    YDBase::YDString name;
    // Fixed by the class; only the capsule moves and turns itself.
    Math::Vector4f intrinsicTranslation{0.0f, 0.0f, 0.0f, 1.0f};
    Math::Quaternion intrinsicRotation;
    Math::Vector4f placementTranslation{0.0f, 0.0f, 0.0f, 1.0f};
    Math::Quaternion placementRotation;
    uint8_t hasMaterial = 0;
    // Looked up by name in the actor's scene.
    YDBase::YDString materialName;
    // ORed into word 0 of the SDK groups mask; the category bits queries test.
    uint32_t collisionGroupsMask = 0xFFFFFFFFu;
    // SDK collision group (16 bits used).
    int32_t collisionGroup = 0;
    // Share of emissions particle emitters give this shape, and whether they may emit from it.
    float emitterWeight = 0.0f;
    uint8_t emitterSource = 1;

protected:
    ShapePrototype(const ShapePrototype&) = default;
    ShapePrototype& operator=(const ShapePrototype&) = default;
    // Every base field of this prototype into `clone`, but for the emitter weight and source.
    void CopyBaseInto(ShapePrototype& clone) const;

private:
    int32_t m_kind;
};

class SphereShapePrototype final : public ShapePrototype
{
public:
    explicit SphereShapePrototype(float radius = 1.0f);
    void GetMemoryFootprint(uint32_t& bytes, uint32_t& extraBytes) override;
    std::unique_ptr<ShapePrototype> Clone() const override;

    float radius;
};

class BoxShapePrototype final : public ShapePrototype
{
public:
    explicit BoxShapePrototype(const Math::Vector3f& halfExtents = Math::Vector3f(1.0f, 1.0f, 1.0f));
    void GetMemoryFootprint(uint32_t& bytes, uint32_t& extraBytes) override;
    std::unique_ptr<ShapePrototype> Clone() const override;

    Math::Vector3f halfExtents;
};

// The SDK capsule stands along its own y axis, centred on its origin: the prototype turns it
// upright along z (a quarter turn about x by -pi/2) and lifts it by radius + height / 2, so that
// it rests on the body's origin.
class CapsuleShapePrototype final : public ShapePrototype
{
public:
    // The quarter turn, x = sin(-pi/4), w = cos(-pi/4).
    static constexpr Math::Quaternion kUpright{-0.70710677f, 0.0f, 0.0f, 0.70710677f};

    // `height` is the length of the cylinder part.
    CapsuleShapePrototype(float radius = 1.0f, float height = 1.0f);
    void GetMemoryFootprint(uint32_t& bytes, uint32_t& extraBytes) override;
    std::unique_ptr<ShapePrototype> Clone() const override;

    float radius;
    float height;
};

// What convex and triangle-mesh prototypes share: the mesh as the model gave it, and the mesh
// the physics manager cooked from it. Both count their vertex and index bytes (from the counts,
// in 64 bits, so that counts from model data cannot wrap), never the cooked bytes.
class CookedShapePrototype : public ShapePrototype
{
public:
    void GetMemoryFootprint(uint32_t& bytes, uint32_t& extraBytes) override;

    // Takes the cooked bytes; a stream held before is freed.
    void SetCookedStream(std::vector<uint8_t> cooked);
    void ClearCookedStream() { m_cooked.reset(); }
    // The cooked bytes, or null when nothing was cooked.
    const std::vector<uint8_t>* GetCookedStream() const { return m_cooked ? &*m_cooked : nullptr; }
    // Vertex count x bytes per vertex and triangle count x 3 x bytes per index, in 64 bits.
    uint64_t GetVertexBytes() const { return uint64_t(vertexCount) * bytesPerVertex; }
    uint64_t GetIndexBytes() const { return uint64_t(triangleCount) * 3u * bytesPerIndex; }

    uint32_t vertexCount = 0;
    uint32_t triangleCount = 0;
    uint32_t bytesPerVertex = 0;
    // 2 or 4.
    uint32_t bytesPerIndex = 0;
    // Handed to the cooker as the mesh flags.
    uint32_t cookingFlags = 0;
    std::vector<uint8_t> vertexData;
    std::vector<uint8_t> indexData;
    // 1: smooth sphere collisions.
    int32_t meshFlagCode = 0;

protected:
    explicit CookedShapePrototype(int32_t kind);
    // The mesh numbers, the flag code, the cooked bytes and, when both their size factors are
    // non-zero, the vertex and index data.
    void CopyMeshInto(CookedShapePrototype& clone) const;
    // Own size plus vertex and index bytes, saturated at 32 bits.
    static uint32_t MeshFootprint(uint64_t ownSize, uint64_t vertexBytes, uint64_t indexBytes);

private:
    std::optional<std::vector<uint8_t>> m_cooked;
};

class ConvexShapePrototype final : public CookedShapePrototype
{
public:
    ConvexShapePrototype();
    void GetMemoryFootprint(uint32_t& bytes, uint32_t& extraBytes) override;
    std::unique_ptr<ShapePrototype> Clone() const override;
};

class MeshShapePrototype final : public CookedShapePrototype
{
public:
    MeshShapePrototype();
    void GetMemoryFootprint(uint32_t& bytes, uint32_t& extraBytes) override;
    std::unique_ptr<ShapePrototype> Clone() const override;

    float heightFieldExtent = 0.0f;
    // 0 none, 1 x, 2 y, 3 z.
    int32_t heightFieldAxis = 0;
    // Set by the builder whenever it gives a non-zero axis.
    uint8_t isHeightField = 0;
};

// The physics material a shape's material name refers to. The scene refuses a description that
// still bears the name "BADNAME".
struct MaterialDescription
{
    static constexpr uint32_t kAnisotropic = 1u;

    bool IsAnisotropic() const { return (flags & kAnisotropic) != 0; }

    float dynamicFriction = 0.0f;
    float staticFriction = 0.0f;
    float restitution = 0.0f;
    // Along the direction of anisotropy.
    float dynamicFrictionV = 0.0f;
    float staticFrictionV = 0.0f;
    Math::Vector3f anisotropyDirection{1.0f, 0.0f, 0.0f};
    uint32_t flags = 0;
    int32_t frictionCombineMode = 0;
    int32_t restitutionCombineMode = 0;
    YDBase::YDString name{u"BADNAME"};
};

// ---- Joint prototypes: one joint of a physics asset as data, the frames on its two bodies, its
// limits, springs, motors and drives, and the name of the model node whose actor is its second body.
// Physics turns them into SDK joints (physics/PhysicsDescriptors.h); each field there goes to the
// SDK field of the same name.

// (value, restitution, hardness)
struct JointLimit
{
    float value = 0.0f;
    float restitution = 0.0f;
    float hardness = 1.0f;
};
struct JointLimitPair
{
    JointLimit low;
    JointLimit high;
};
// (spring, damper, target value)
struct JointSpring
{
    float spring = 0.0f;
    float damper = 0.0f;
    float target = 0.0f;
};
// The SDK's own default motor: a target velocity it never reaches and no force.
struct JointMotor
{
    float velocityTarget = 3.40282347e38f;
    float maxForce = 0.0f;
    uint8_t freeSpin = 0;
};
// (value, restitution, spring, damping)
struct JointSoftLimit
{
    float value = 0.0f;
    float restitution = 0.0f;
    float spring = 0.0f;
    float damping = 0.0f;
};
struct JointSoftLimitPair
{
    JointSoftLimit low;
    JointSoftLimit high;
};
// Drive type bits: 1 position, 2 velocity.
struct JointDrive
{
    uint32_t driveType = 0;
    float spring = 0.0f;
    float damping = 0.0f;
    float forceLimit = std::numeric_limits<float>::infinity();
};

class JointPrototype : public Graphics::IMemoryFootprint
{
public:
    // The SDK's joint type numbers.
    static constexpr int32_t kPrismatic = 0;
    static constexpr int32_t kRevolute = 1;
    static constexpr int32_t kCylindrical = 2;
    static constexpr int32_t kSpherical = 3;
    static constexpr int32_t kPointOnLine = 4;
    static constexpr int32_t kPointInPlane = 5;
    static constexpr int32_t kDistance = 6;
    static constexpr int32_t kPulley = 7;
    static constexpr int32_t kFixed = 8;
    static constexpr int32_t kD6 = 9;

    explicit JointPrototype(int32_t kind) : m_kind(kind) {}
    ~JointPrototype() override = default;
    int32_t GetKind() const { return m_kind; }
    virtual std::unique_ptr<JointPrototype> Clone() const = 0;

    Math::Vector3f localNormal[2] = {{1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}};
    Math::Vector3f localAxis[2] = {{0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f}};
    Math::Vector3f localAnchor[2] = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
    // Unbreakable by default: infinity, where the SDK's own default is its largest finite float.
    float maxForce = std::numeric_limits<float>::infinity();
    float maxTorque = std::numeric_limits<float>::infinity();
    // Only exactly 1 lets the two bodies collide.
    uint8_t collisionEnabled = 1;
    // The model node whose actor is the second body.
    YDBase::YDString name;

protected:
    JointPrototype(const JointPrototype&) = default;
    JointPrototype& operator=(const JointPrototype&) = default;

private:
    int32_t m_kind;
};

// What every kind shares: its size as its footprint (the name's text not counted) and a clone
// with every field, the name included.
template <class Kind, int32_t KindNumber>
class JointPrototypeOf : public JointPrototype
{
public:
    JointPrototypeOf() : JointPrototype(KindNumber) {}
    explicit JointPrototypeOf(const YDBase::YDString& target) : JointPrototype(KindNumber) { name = target; }
    void GetMemoryFootprint(uint32_t& bytes, uint32_t& extraBytes) override
    {
        bytes = static_cast<uint32_t>(sizeof(Kind));
        extraBytes = 0;
    }
    std::unique_ptr<JointPrototype> Clone() const override
    {
        return std::make_unique<Kind>(static_cast<const Kind&>(*this));
    }
};

class FixedJointPrototype final : public JointPrototypeOf<FixedJointPrototype, JointPrototype::kFixed>
{
public:
    using JointPrototypeOf::JointPrototypeOf;
};

class SphericalJointPrototype final : public JointPrototypeOf<SphericalJointPrototype, JointPrototype::kSpherical>
{
public:
    static constexpr uint32_t kPassedFlags = 0x1F;
    SphericalJointPrototype() = default;
    // Made for a copy, which overwrites the distance: the SDK's own default.
    explicit SphericalJointPrototype(const YDBase::YDString& target) : JointPrototypeOf(target)
    {
        projectionDistance = 1.0f;
    }
    Math::Vector3f swingAxis{0.0f, 0.0f, 1.0f};
    float projectionDistance = 0.01f;
    JointLimitPair twistLimit;
    JointLimit swingLimit;
    JointSpring twistSpring;
    JointSpring swingSpring;
    JointSpring jointSpring;
    uint32_t flags = 0;
    int32_t projectionMode = 0;
};

class RevoluteJointPrototype final : public JointPrototypeOf<RevoluteJointPrototype, JointPrototype::kRevolute>
{
public:
    static constexpr uint32_t kPassedFlags = 0x7;
    using JointPrototypeOf::JointPrototypeOf;
    JointLimitPair limit;
    JointMotor motor;
    JointSpring spring;
    float projectionDistance = 1.0f;
    float projectionAngle = 0.0872f;
    uint32_t flags = 0;
    int32_t projectionMode = 0;
};

class CylindricalJointPrototype final
    : public JointPrototypeOf<CylindricalJointPrototype, JointPrototype::kCylindrical>
{
public:
    using JointPrototypeOf::JointPrototypeOf;
};

class DistanceJointPrototype final : public JointPrototypeOf<DistanceJointPrototype, JointPrototype::kDistance>
{
public:
    static constexpr uint32_t kPassedFlags = 0x7;
    using JointPrototypeOf::JointPrototypeOf;
    float maxDistance = 0.0f;
    float minDistance = 0.0f;
    JointSpring spring;
    uint32_t flags = 0;
};

class PointInPlaneJointPrototype final
    : public JointPrototypeOf<PointInPlaneJointPrototype, JointPrototype::kPointInPlane>
{
public:
    using JointPrototypeOf::JointPrototypeOf;
};

class PointOnLineJointPrototype final
    : public JointPrototypeOf<PointOnLineJointPrototype, JointPrototype::kPointOnLine>
{
public:
    using JointPrototypeOf::JointPrototypeOf;
};

class PrismaticJointPrototype final : public JointPrototypeOf<PrismaticJointPrototype, JointPrototype::kPrismatic>
{
public:
    using JointPrototypeOf::JointPrototypeOf;
};

class PulleyJointPrototype final : public JointPrototypeOf<PulleyJointPrototype, JointPrototype::kPulley>
{
public:
    static constexpr uint32_t kPassedFlags = 0x3;
    using JointPrototypeOf::JointPrototypeOf;
    // In world space.
    Math::Vector3f pulley[2] = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
    float distance = 0.0f;
    float stiffness = 1.0f;
    float ratio = 1.0f;
    uint32_t flags = 0;
    JointMotor motor;
};

class D6JointPrototype final : public JointPrototypeOf<D6JointPrototype, JointPrototype::kD6>
{
public:
    using JointPrototypeOf::JointPrototypeOf;
    // 0 locked, 1 limited, anything else free.
    int32_t xMotion = 2;
    int32_t yMotion = 2;
    int32_t zMotion = 2;
    int32_t swing1Motion = 2;
    int32_t swing2Motion = 2;
    int32_t twistMotion = 2;
    JointSoftLimit linearLimit;
    JointSoftLimit swing1Limit;
    JointSoftLimit swing2Limit;
    JointSoftLimitPair twistLimit;
    JointDrive xDrive;
    JointDrive yDrive;
    JointDrive zDrive;
    JointDrive swingDrive;
    JointDrive twistDrive;
    JointDrive slerpDrive;
    Math::Vector3f drivePosition{0.0f, 0.0f, 0.0f};
    Math::Quaternion driveOrientation;
    Math::Vector3f driveLinearVelocity{0.0f, 0.0f, 0.0f};
    Math::Vector3f driveAngularVelocity{0.0f, 0.0f, 0.0f};
    int32_t projectionMode = 0;
    float projectionDistance = 0.1f;
    float projectionAngle = 0.0872f;
    float gearRatio = 1.0f;
    // Not bits: 1 the slerp drive, 2 the gear, anything else neither.
    int32_t driveMode = -1;
};

class RigidBodyPrototype : public Graphics::IMemoryFootprint
{
public:
    static constexpr int32_t kUnset = -1;
    static constexpr int32_t kDynamic = 0;
    static constexpr int32_t kKinematic = 1;
    static constexpr int32_t kStatic = 2;

    RigidBodyPrototype();
    ~RigidBodyPrototype() override;
    RigidBodyPrototype(const RigidBodyPrototype&) = delete;
    RigidBodyPrototype& operator=(const RigidBodyPrototype&) = delete;

    // Own size plus every shape's, joint's and further part's bytes; extra bytes their sum.
    void GetMemoryFootprint(uint32_t& bytes, uint32_t& extraBytes) override;

    // The body owns what it is given; null is not kept.
    void AddShape(std::unique_ptr<ShapePrototype> shape);
    void AddJoint(std::unique_ptr<JointPrototype> joint);
    void AddPart(std::unique_ptr<Graphics::IMemoryFootprint> part);
    void SetName(const YDBase::YDString& text) { name = text; }

    const std::vector<std::unique_ptr<ShapePrototype>>& GetShapes() const { return m_shapes; }
    const std::vector<std::unique_ptr<JointPrototype>>& GetJoints() const { return m_joints; }
    size_t GetPartCount() const { return m_parts.size(); }

    // One body per shape, each with a clone of its shape and this body's values, for a static
    // body whose shapes become actors of their own. Refused (false, `out` empty) for a body with
    // a joint or a further part, or with at most one shape.
    bool SplitStaticShapes(std::vector<std::unique_ptr<RigidBodyPrototype>>& out) const;

    // The actor's translation when no owner gives it a pose.
    Math::Vector3f positionOffset{0.0f, 0.0f, 0.0f};
    // kDynamic, kKinematic, kStatic; kUnset gives a body that counts as none of them.
    int32_t motionKind = kUnset;
    // 0: contacts are detected, not responded to.
    uint8_t collisionResponse = 1;
    // 0 becomes 1e-6 when actors are made.
    float density = 10.0f;
    // Kept for the physics-asset builder, copied by the split; actors do not read it.
    uint32_t secondBodyValue = 0;
    // The group physics objects give the body's actors when nothing else decides it.
    int32_t defaultGroup = 0;
    YDBase::YDString name;

private:
    std::vector<std::unique_ptr<ShapePrototype>> m_shapes;
    std::vector<std::unique_ptr<JointPrototype>> m_joints;
    std::vector<std::unique_ptr<Graphics::IMemoryFootprint>> m_parts;
};

// One attachment of a cloth: kind 1 holds the cloth on every shape of its object, kind 2 on the
// named shape, any other kind holds one vertex on the named shape at a local point.
struct ClothAttachment
{
    enum : int32_t
    {
        kAllShapes = 1,
        kNamedShape = 2,
    };
    int32_t kind = kAllShapes;
    // Handed to the SDK unchanged.
    uint32_t flags = 0;
    YDBase::YDString shapeName;
    uint32_t vertex = 0;
    // Homogeneous: divided by w where w is not 0.
    Math::Vector4f localPosition{0.0f, 0.0f, 0.0f, 1.0f};
};

// The cloth data of a cloth node: the cloth's settings, its cooked cloth mesh and its attachments.
// The model reader fills it; physics makes one SDK cloth per node from it.
struct ClothPrototype
{
    float thickness = 0.01f;
    float density = 1.0f;
    float bendingStiffness = 1.0f;
    float stretchingStiffness = 1.0f;
    float dampingCoefficient = 0.5f;
    float friction = 0.5f;
    float pressure = 1.0f;
    float tearFactor = 1.5f;
    float collisionResponseCoefficient = 0.2f;
    float attachmentResponseCoefficient = 0.2f;
    float attachmentTearFactor = 1.5f;
    uint32_t solverIterations = 5;
    Math::Vector3f externalAcceleration{0.0f, 0.0f, 0.0f};
    float wakeUpCounter = 0.4f;
    float sleepLinearVelocity = -1.0f;
    int32_t collisionGroup = 2;
    uint32_t groupsMask = 0;
    uint32_t flags = 0;
    // The cooked cloth mesh; empty when none was cooked.
    std::vector<uint8_t> cookedMesh;
    // What the cloth's receive buffers hold at most: the cloth mesh's vertex and index counts.
    uint32_t vertexCount = 0;
    uint32_t indexCount = 0;
    std::vector<ClothAttachment> attachments;
};

// What a cloth mesh is cooked from: it points at a mesh chunk's data and at per-vertex lists that
// the cook's caller holds for the one call, and owns none of them.
class ClothMeshPrototype final : public Graphics::IMemoryFootprint
{
public:
    // Set when vertex flags are given.
    static constexpr uint32_t kVertexFlagsGiven = 0x100u;

    // The record itself; what it points at is its owners'.
    void GetMemoryFootprint(uint32_t& bytes, uint32_t& extraBytes) override;

    uint32_t vertexCount = 0;
    uint32_t triangleCount = 0;
    // Three floats first.
    uint32_t bytesPerVertex = 0;
    const void* vertices = nullptr;
    // 2 or 4.
    uint32_t bytesPerIndex = 0;
    const void* indices = nullptr;
    // Null, or one per vertex at these strides.
    uint32_t bytesPerVertexMass = 0;
    const float* vertexMasses = nullptr;
    uint32_t bytesPerVertexFlag = 0;
    const uint32_t* vertexFlags = nullptr;
    uint32_t flags = 0;
    float weldingDistance = 0.0001f;
};

// A body of one shape placed at `position` (w 1) turned by `rotation`; every body field keeps its
// default.
std::unique_ptr<RigidBodyPrototype> CreateBoxBodyPrototype(const Math::Vector3f& halfExtents,
                                                           const Math::Vector3f& position,
                                                           const Math::Quaternion& rotation);
std::unique_ptr<RigidBodyPrototype> CreateCapsuleBodyPrototype(float radius, float height,
                                                               const Math::Vector3f& position,
                                                               const Math::Quaternion& rotation);
}
