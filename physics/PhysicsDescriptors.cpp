#include "physics/PhysicsDescriptors.h"

#include "graphics/scene/PhysicsPrototypes.h"
#include "physics/PhysicsManager.h"

#include <cstring>
#include <limits>
#include <type_traits>
#include <vector>

namespace Physics
{
NxMat34 ToSdkPose(const Math::Matrix4x4f& matrix)
{
    NxMat34 pose;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            pose.M[row][column] = matrix(row, column);
    pose.t = {matrix(0, 3), matrix(1, 3), matrix(2, 3)};
    return pose;
}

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

ShapeDescriptor::ShapeDescriptor(std::unique_ptr<NxShapeDesc> desc, PhysicsManager* meshOwner)
    : m_desc(std::move(desc)), m_meshOwner(meshOwner)
{
}

ShapeDescriptor::~ShapeDescriptor()
{
    if (!m_meshOwner)
        return;
    if (m_desc->getType() == NX_SHAPE_CONVEX)
        m_meshOwner->ReleaseConvexMesh(static_cast<NxConvexShapeDesc&>(*m_desc).meshData);
    else if (m_desc->getType() == NX_SHAPE_MESH)
        m_meshOwner->ReleaseTriangleMesh(static_cast<NxTriangleMeshShapeDesc&>(*m_desc).meshData);
}

void ShapeDescriptor::SetName(const char* text, uint32_t length)
{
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
    if (!meshes || !cooked || cooked->empty() || cooked->size() > std::numeric_limits<uint32_t>::max())
        return nullptr;
    auto desc = std::make_unique<Desc>();
    const auto size = static_cast<uint32_t>(cooked->size());
    if constexpr (std::is_same_v<Desc, NxConvexShapeDesc>)
        desc->meshData = meshes->CreateConvexMeshFromBytes(cooked->data(), size);
    else
        desc->meshData = meshes->CreateTriangleMeshFromBytes(cooked->data(), size);
    if (!desc->meshData)
        return nullptr;
    desc->meshFlags = mesh.meshFlagCode == 1 ? NxU32(NX_MESH_SMOOTH_SPHERE_COLLISIONS) : 0u;
    return desc;
}

// The kind's own descriptor with its sizes; null for a kind the SDK has no shape for.
std::unique_ptr<NxShapeDesc> DescriptorOfKind(const ShapePrototype& prototype, PhysicsManager* meshes)
{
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
        desc->dimensions = ToSdkVector(static_cast<const BoxShapePrototype&>(prototype).halfExtents);
        return desc;
    }
    case ShapePrototype::kCapsule:
    {
        const auto& capsule = static_cast<const CapsuleShapePrototype&>(prototype);
        auto desc = std::make_unique<NxCapsuleShapeDesc>();
        desc->radius = capsule.radius;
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
    const bool hasMesh = desc->getType() == NX_SHAPE_CONVEX || desc->getType() == NX_SHAPE_MESH;
    auto result = std::make_unique<ShapeDescriptor>(std::move(desc), hasMesh ? meshes : nullptr);
    NxShapeDesc& shape = result->Get();
    shape.localPose = ToSdkPose(prototype.GetLocalPose());
    shape.shapeFlags = settings.trigger ? kTriggerShapeFlags : kPrototypeShapeFlags;
    shape.group = static_cast<NxU16>(prototype.collisionGroup);
    shape.materialIndex = prototype.hasMaterial ? settings.materialIndex : 0;
    if (prototype.collisionGroupsMask != 0)
        shape.groupsMask.bits0 = prototype.collisionGroupsMask;
    shape.density = 1.0f;
    shape.mass = -1.0f;
    shape.skinWidth = -1.0f;
    if (!prototype.name.IsEmpty())
    {
        const YDBase::YDStringNarrow narrow = prototype.name.ToNarrow();
        result->SetName(narrow.c_str(), narrow.Length());
    }
    // The SDK's rules: sizes above 0 (a NaN size fails too), a mesh, a group it has.
    if (!shape.isValid())
        return nullptr;
    return result;
}
}
