/*
 * Builds, clones and measures the plain data from which physics actors are later made. A cloned
 * shape is constructed from its own class's values, then a shared copy step fills in the base
 * fields, and for meshes the mesh fields too. A rigid body takes ownership of its shapes, joints
 * and parts, and its footprint is the sum of theirs, added in 64 bits and clamped at the end. The
 * pose of a shape is worked out on request from two stored transforms, so changing either one
 * needs no further call.
 */
#include "graphics/scene/PhysicsPrototypes.h"

#include <algorithm>
#include <limits>

namespace Physics
{
namespace
{
// The point a homogeneous translation stands for; a w of 0 leaves it as it is.
Math::Vector3f PrototypePosePoint(const Math::Vector4f& translation)
{
    // The test for 0 guards the division. For example (2, 4, 6) with w 2 gives the point (1, 2,
    // 3), and with w 0 it stays (2, 4, 6).
    const float scale = translation.w != 0.0f ? 1.0f / translation.w : 1.0f;
    return {translation.x * scale, translation.y * scale, translation.z * scale};
}

uint32_t PrototypeOwnSize(size_t size)
{
    return static_cast<uint32_t>(size);
}

// The interface writes 32-bit results, so each member reports into fresh locals that are then
// added to the 64-bit totals. The totals are added to, not reset, so the caller sets their
// starting values.
void PrototypeAddFootprint(Graphics::IMemoryFootprint& member, uint64_t& bytes, uint64_t& extraBytes)
{
    uint32_t memberBytes = 0;
    uint32_t memberExtra = 0;
    member.GetMemoryFootprint(memberBytes, memberExtra);
    bytes += memberBytes;
    extraBytes += memberExtra;
}

// Sums are kept in 64 bits and given in the interface's 32; past that they stay at the largest.
uint32_t PrototypeSaturate(uint64_t value)
{
    // The clamp comes before the narrowing: a bare cast would turn 0x100000005 into 5, whereas
    // this gives 0xFFFFFFFF.
    return static_cast<uint32_t>(std::min<uint64_t>(value, std::numeric_limits<uint32_t>::max()));
}
}

// ---- Shape prototype

ShapePrototype::ShapePrototype(int32_t kind, const Math::Vector4f& intrinsicTranslation_,
                               const Math::Quaternion& intrinsicRotation_)
    : intrinsicTranslation(intrinsicTranslation_), intrinsicRotation(intrinsicRotation_), m_kind(kind)
{
}

void ShapePrototype::GetMemoryFootprint(uint32_t& bytes, uint32_t& extraBytes)
{
    bytes = PrototypeOwnSize(sizeof(ShapePrototype));
    extraBytes = 0;
}

std::unique_ptr<ShapePrototype> ShapePrototype::Clone() const
{
    auto clone = std::make_unique<ShapePrototype>(m_kind, intrinsicTranslation, intrinsicRotation);
    CopyBaseInto(*clone);
    return clone;
}

// The assignment covers only the base part, so fields added to a derived class must be carried
// over by that class's Clone. A field added to the base is copied without any change here.
void ShapePrototype::CopyBaseInto(ShapePrototype& clone) const
{
    // Read before the assignment, which overwrites them. A freshly built clone still holds the
    // defaults here, weight 0 and source 1, and gets them back afterwards, whatever the original
    // had been set to.
    const float weight = clone.emitterWeight;
    const uint8_t source = clone.emitterSource;
    const int32_t kind = clone.m_kind;
    clone = *this;
    clone.m_kind = kind;
    clone.emitterWeight = weight;
    clone.emitterSource = source;
}

// Stored as given, w included; the division by w waits until GetLocalPose.
void ShapePrototype::SetPlacement(const Math::Vector4f& translation, const Math::Quaternion& rotation)
{
    placementTranslation = translation;
    placementRotation = rotation;
}

Math::Matrix4x4f ShapePrototype::GetLocalPose() const
{
    const Math::Matrix4x4f intrinsic =
        Math::Matrix4x4f::FromRotationTranslation(intrinsicRotation, PrototypePosePoint(intrinsicTranslation));
    const Math::Matrix4x4f placement =
        Math::Matrix4x4f::FromRotationTranslation(placementRotation, PrototypePosePoint(placementTranslation));
    // The order matters: the intrinsic pose acts first, so the placement's rotation also turns the
    // intrinsic offset. A capsule of radius 1 and height 2 has its centre at z 2; an unrotated
    // placement at (5, 0, 0) puts that centre at (5, 0, 2).
    return Math::Matrix4x4f::Multiply(placement, intrinsic);
}

// The flag is set even for an empty name. Writing materialName directly leaves hasMaterial as it
// was, so set the name through here.
void ShapePrototype::SetMaterialName(const YDBase::YDString& material)
{
    materialName = material;
    hasMaterial = 1;
}

// ---- Sphere, box, capsule

SphereShapePrototype::SphereShapePrototype(float radius_)
    : ShapePrototype(kSphere, Math::Vector4f(0.0f, 0.0f, 0.0f, 1.0f), Math::Quaternion()), radius(radius_)
{
}

// Each concrete class overrides this because sizeof is settled at compile time: the inherited
// version would count the base size and leave out the radius.
void SphereShapePrototype::GetMemoryFootprint(uint32_t& bytes, uint32_t& extraBytes)
{
    bytes = PrototypeOwnSize(sizeof(SphereShapePrototype));
    extraBytes = 0;
}

std::unique_ptr<ShapePrototype> SphereShapePrototype::Clone() const
{
    auto clone = std::make_unique<SphereShapePrototype>(radius);
    CopyBaseInto(*clone);
    return clone;
}

BoxShapePrototype::BoxShapePrototype(const Math::Vector3f& halfExtents_)
    : ShapePrototype(kBox, Math::Vector4f(0.0f, 0.0f, 0.0f, 1.0f), Math::Quaternion()), halfExtents(halfExtents_)
{
}

void BoxShapePrototype::GetMemoryFootprint(uint32_t& bytes, uint32_t& extraBytes)
{
    bytes = PrototypeOwnSize(sizeof(BoxShapePrototype));
    extraBytes = 0;
}

std::unique_ptr<ShapePrototype> BoxShapePrototype::Clone() const
{
    auto clone = std::make_unique<BoxShapePrototype>(halfExtents);
    CopyBaseInto(*clone);
    return clone;
}

// With radius 1 and height 2 the centre is lifted to z 2, so the capsule reaches from z 0 to z 4.
// The sizes are read once, here; assigning radius or height later does not move the shape.
CapsuleShapePrototype::CapsuleShapePrototype(float radius_, float height_)
    : ShapePrototype(kCapsule, Math::Vector4f(0.0f, 0.0f, radius_ + height_ * 0.5f, 1.0f), kUpright),
      radius(radius_),
      height(height_)
{
}

void CapsuleShapePrototype::GetMemoryFootprint(uint32_t& bytes, uint32_t& extraBytes)
{
    bytes = PrototypeOwnSize(sizeof(CapsuleShapePrototype));
    extraBytes = 0;
}

std::unique_ptr<ShapePrototype> CapsuleShapePrototype::Clone() const
{
    // The base copy brings the intrinsic translation along, so a capsule whose sizes were changed
    // after construction keeps the pose it had.
    auto clone = std::make_unique<CapsuleShapePrototype>(radius, height);
    CopyBaseInto(*clone);
    return clone;
}

// ---- Convex and triangle meshes

CookedShapePrototype::CookedShapePrototype(int32_t kind)
    : ShapePrototype(kind, Math::Vector4f(0.0f, 0.0f, 0.0f, 1.0f), Math::Quaternion())
{
}

void CookedShapePrototype::GetMemoryFootprint(uint32_t& bytes, uint32_t& extraBytes)
{
    bytes = MeshFootprint(sizeof(CookedShapePrototype), GetVertexBytes(), GetIndexBytes());
    extraBytes = 0;
}

void ClothMeshPrototype::GetMemoryFootprint(uint32_t& bytes, uint32_t& extraBytes)
{
    bytes = sizeof(ClothMeshPrototype);
    extraBytes = 0;
}

// The caller passes its own sizeof, since this class cannot know the derived size. 1000 vertices
// of 12 bytes and 500 triangles with 2-byte indices add 12000 + 3000 bytes to it.
uint32_t CookedShapePrototype::MeshFootprint(uint64_t ownSize, uint64_t vertexBytes, uint64_t indexBytes)
{
    return PrototypeSaturate(ownSize + vertexBytes + indexBytes);
}

// An empty vector still counts as a stream: GetCookedStream then returns a pointer to an empty
// vector, not null. Only ClearCookedStream brings back the null state.
void CookedShapePrototype::SetCookedStream(std::vector<uint8_t> cooked)
{
    m_cooked = std::move(cooked);
}

void CookedShapePrototype::CopyMeshInto(CookedShapePrototype& clone) const
{
    CopyBaseInto(clone);
    clone.vertexCount = vertexCount;
    clone.triangleCount = triangleCount;
    clone.bytesPerVertex = bytesPerVertex;
    clone.bytesPerIndex = bytesPerIndex;
    clone.cookingFlags = cookingFlags;
    clone.meshFlagCode = meshFlagCode;
    // A deep copy: the clone owns its cooked bytes, so replacing or clearing the stream of one
    // leaves the other as it is.
    clone.m_cooked = m_cooked;
    // The buffers go with their sizes: both factors zero means the builder gave no data.
    if (vertexCount != 0 && bytesPerVertex != 0)
        clone.vertexData = vertexData;
    if (triangleCount != 0 && bytesPerIndex != 0)
        clone.indexData = indexData;
}

ConvexShapePrototype::ConvexShapePrototype() : CookedShapePrototype(kConvex) {}

void ConvexShapePrototype::GetMemoryFootprint(uint32_t& bytes, uint32_t& extraBytes)
{
    bytes = MeshFootprint(sizeof(ConvexShapePrototype), GetVertexBytes(), GetIndexBytes());
    extraBytes = 0;
}

std::unique_ptr<ShapePrototype> ConvexShapePrototype::Clone() const
{
    auto clone = std::make_unique<ConvexShapePrototype>();
    CopyMeshInto(*clone);
    return clone;
}

MeshShapePrototype::MeshShapePrototype() : CookedShapePrototype(kMesh) {}

void MeshShapePrototype::GetMemoryFootprint(uint32_t& bytes, uint32_t& extraBytes)
{
    bytes = MeshFootprint(sizeof(MeshShapePrototype), GetVertexBytes(), GetIndexBytes());
    extraBytes = 0;
}

// CopyMeshInto knows only the fields shared with convex shapes, so the height-field values are
// copied here; a new field of this class needs its own line.
std::unique_ptr<ShapePrototype> MeshShapePrototype::Clone() const
{
    auto clone = std::make_unique<MeshShapePrototype>();
    CopyMeshInto(*clone);
    clone->heightFieldExtent = heightFieldExtent;
    clone->heightFieldAxis = heightFieldAxis;
    clone->isHeightField = isHeightField;
    return clone;
}

// ---- Rigid body

RigidBodyPrototype::RigidBodyPrototype() = default;

RigidBodyPrototype::~RigidBodyPrototype() = default;

void RigidBodyPrototype::GetMemoryFootprint(uint32_t& bytes, uint32_t& extraBytes)
{
    uint64_t total = sizeof(RigidBodyPrototype);
    uint64_t extra = 0;
    // No null checks are needed in these loops, because the Add methods are the only way into the
    // lists and they drop null.
    for (const std::unique_ptr<ShapePrototype>& shape : m_shapes)
        PrototypeAddFootprint(*shape, total, extra);
    for (const std::unique_ptr<JointPrototype>& joint : m_joints)
        PrototypeAddFootprint(*joint, total, extra);
    for (const std::unique_ptr<Graphics::IMemoryFootprint>& part : m_parts)
        PrototypeAddFootprint(*part, total, extra);
    bytes = PrototypeSaturate(total);
    extraBytes = PrototypeSaturate(extra);
}

void RigidBodyPrototype::AddShape(std::unique_ptr<ShapePrototype> shape)
{
    if (shape)
        m_shapes.push_back(std::move(shape));
}

void RigidBodyPrototype::AddJoint(std::unique_ptr<JointPrototype> joint)
{
    if (joint)
        m_joints.push_back(std::move(joint));
}

void RigidBodyPrototype::AddPart(std::unique_ptr<Graphics::IMemoryFootprint> part)
{
    if (part)
        m_parts.push_back(std::move(part));
}

// The caller decides whether the body is static: motionKind is copied, not tested. This body keeps
// its shapes, as the new bodies get clones, whose emitter weight and source are back at their
// defaults.
bool RigidBodyPrototype::SplitStaticShapes(std::vector<std::unique_ptr<RigidBodyPrototype>>& out) const
{
    // Cleared before the checks, so a refusal also discards whatever the caller had in the list.
    out.clear();
    if (!m_joints.empty() || !m_parts.empty() || m_shapes.size() <= 1)
        return false;
    out.reserve(m_shapes.size());
    for (const std::unique_ptr<ShapePrototype>& shape : m_shapes)
    {
        auto body = std::make_unique<RigidBodyPrototype>();
        body->AddShape(shape->Clone());
        body->motionKind = motionKind;
        body->collisionResponse = collisionResponse;
        body->density = density;
        body->secondBodyValue = secondBodyValue;
        body->defaultGroup = defaultGroup;
        body->name = name;
        out.push_back(std::move(body));
    }
    return true;
}

// The position goes into the shape's placement, not into the body's positionOffset, which stays
// zero. The placement is set before the shape is moved into the body, since the local pointer is
// null after that.
std::unique_ptr<RigidBodyPrototype> CreateBoxBodyPrototype(const Math::Vector3f& halfExtents,
                                                           const Math::Vector3f& position,
                                                           const Math::Quaternion& rotation)
{
    auto shape = std::make_unique<BoxShapePrototype>(halfExtents);
    shape->SetPlacement(Math::Vector4f(position, 1.0f), rotation);
    auto body = std::make_unique<RigidBodyPrototype>();
    body->AddShape(std::move(shape));
    return body;
}

// The position is where the capsule's lower end rests, not its centre. Radius 0.5 and height 1 at
// z 3 without rotation give a centre at z 4 and a span from z 3 to z 5; a rotation swings the
// capsule about that lower end.
std::unique_ptr<RigidBodyPrototype> CreateCapsuleBodyPrototype(float radius, float height,
                                                               const Math::Vector3f& position,
                                                               const Math::Quaternion& rotation)
{
    auto shape = std::make_unique<CapsuleShapePrototype>(radius, height);
    shape->SetPlacement(Math::Vector4f(position, 1.0f), rotation);
    auto body = std::make_unique<RigidBodyPrototype>();
    body->AddShape(std::move(shape));
    return body;
}
}
