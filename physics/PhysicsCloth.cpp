/*
 * Makes an SDK cloth from a prototype's cooked mesh and lets the SDK write the simulated vertices
 * straight into the buffers this object owns. Create comes first, since AttachToShapes and the
 * state calls do nothing without a cloth. ReleaseSdkObjects has to run before the object is
 * deleted: the destructor only tells the node, while the SDK cloth still points to this object and
 * its buffers.
 */
#include "physics/PhysicsCloth.h"

#include "base/math/Matrix4x4f.h"
#include "base/math/Sphere.h"
#include "graphics/scene/PhysicsPrototypes.h"
#include "physics/MemoryStream.h"
#include "physics/PhysicsActor.h"
#include "physics/PhysicsDescriptors.h"
#include "physics/PhysicsObject.h"
#include "physics/PhysicsScene.h"
#include "platform/physx/PhysX.h"

#include <cmath>
#include <limits>

namespace Physics
{
namespace
{
// Cleared: flags the layer's cloths are not made with; set: the flag they always are. The rule is
// applied as it stands, bit by bit: 0x20B becomes 0x7, never more than the prototype gave plus 0x4.
constexpr uint32_t kClothClearedFlags = 0x200u | 0x8u;
constexpr uint32_t kClothAddedFlags = 0x4u;

NxBounds3 ClothEmptyBounds()
{
    // The box is inside out, with min above max, so the first point added sets both corners: x = 3
    // gives min 3 and max 3. GetBoundingSphere recognises an untouched box by this inversion.
    constexpr float big = std::numeric_limits<float>::max();
    return {{big, big, big}, {-big, -big, -big}};
}

void ClothMarkShape(NxShape& shape)
{
    // The SDK hands out a copy of the mask, so it has to be written back. The bit is or-ed in,
    // which keeps the shape's other filter bits.
    NxGroupsMask mask = shape.getGroupsMask();
    mask.bits0 |= PhysicsCloth::kClothShapeBit;
    shape.setGroupsMask(mask);
}
}

// Nothing is copied here: the descriptor holds pointers into the buffers, and the SDK writes
// vertices, indices and counts through them. The buffers must therefore stay in place for as long
// as the cloth lives.
void DescribeClothMeshBuffers(ClothMeshBuffers& buffers, NxMeshData& out)
{
    out = NxMeshData();
    out.verticesPosBegin = buffers.GetVertexBytes();
    out.verticesPosByteStride = buffers.GetStride();
    // A negative offset means the vertices carry no normals. Otherwise normals are interleaved
    // with the positions and share their stride: with a stride of 24 and an offset of 12, the
    // normal of vertex 2 starts at byte 60.
    if (buffers.GetNormalOffset() >= 0)
    {
        out.verticesNormalBegin = buffers.GetVertexBytes() + buffers.GetNormalOffset();
        out.verticesNormalByteStride = buffers.GetStride();
    }
    out.maxVertices = buffers.GetMaxVertices();
    out.numVerticesPtr = buffers.GetVertexCountOut();
    out.indicesBegin = buffers.GetIndices();
    out.indicesByteStride = sizeof(uint32_t);
    out.maxIndices = buffers.GetMaxIndices();
    out.numIndicesPtr = buffers.GetIndexCountOut();
    // Parent indices matter for cloths that tear: a vertex made by a split names the one it came
    // from. There is one slot per possible vertex, hence the vertex maximum as the limit.
    if (uint32_t* parents = buffers.GetParents())
    {
        out.parentIndicesBegin = parents;
        out.parentIndicesByteStride = sizeof(uint32_t);
        out.maxParentIndices = buffers.GetMaxVertices();
        out.numParentIndicesPtr = buffers.GetParentCountOut();
    }
    out.name = buffers.GetName().c_str();
}

PhysicsCloth::PhysicsCloth(const ClothPrototype* prototype, std::unique_ptr<ClothMeshBuffers> buffers,
                           PhysicsObject* object, ISimulatableNode* node)
    : m_prototype(prototype), m_buffers(std::move(buffers)), m_object(object),
      m_scene(object ? &object->GetScene() : nullptr), m_node(node)
{
}

PhysicsCloth::~PhysicsCloth()
{
    // A cloth deleted without passing through its scene's queue still lets its node know.
    DetachFromNode();
}

void PhysicsCloth::DetachFromNode()
{
    // The member is cleared before the call, so the node is told at most once, even if the
    // callback leads back here or the destructor runs later.
    ISimulatableNode* node = m_node;
    m_node = nullptr;
    if (node)
        node->OnClothRemoved();
}

bool PhysicsCloth::Create(int32_t group)
{
    if (!m_prototype || !m_object || !m_node || !m_buffers)
        return false;
    NxScene* scene = m_scene ? m_scene->GetSdkScene() : nullptr;
    // An existing mesh refuses a second Create until ReleaseSdkObjects has run. The size limit is
    // there because the read stream takes a 32-bit length, and a larger mesh would be cut short by
    // the cast.
    if (!scene || m_clothMesh || m_prototype->cookedMesh.empty() ||
        m_prototype->cookedMesh.size() > std::numeric_limits<uint32_t>::max())
        return false;
    MemoryReadStream read(m_prototype->cookedMesh.data(), static_cast<uint32_t>(m_prototype->cookedMesh.size()));
    // The mesh is kept in the member even if the cloth itself is refused further down, so
    // ReleaseSdkObjects is needed after that failure too.
    m_clothMesh = scene->getPhysicsSDK().createClothMesh(read);
    if (!m_clothMesh)
        return false;
    m_collisionGroup = group;
    if (m_cloth)
        return false;

    const ClothPrototype& p = *m_prototype;
    Math::Matrix4x4f world = Math::Matrix4x4f::Identity();
    m_node->GetSimulationTransform(world);
    NxClothDesc desc;
    desc.globalPose = ToSdkPose(world);
    desc.thickness = p.thickness;
    desc.density = p.density;
    desc.bendingStiffness = p.bendingStiffness;
    desc.stretchingStiffness = p.stretchingStiffness;
    desc.dampingCoefficient = p.dampingCoefficient;
    desc.friction = p.friction;
    desc.pressure = p.pressure;
    desc.tearFactor = p.tearFactor;
    desc.collisionResponseCoefficient = p.collisionResponseCoefficient;
    desc.attachmentResponseCoefficient = p.attachmentResponseCoefficient;
    desc.attachmentTearFactor = p.attachmentTearFactor;
    desc.solverIterations = p.solverIterations;
    desc.externalAcceleration = ToSdkVector(p.externalAcceleration);
    desc.wakeUpCounter = p.wakeUpCounter;
    desc.sleepLinearVelocity = p.sleepLinearVelocity;
    desc.toFluidResponseCoefficient = 1;
    desc.fromFluidResponseCoefficient = 1;
    desc.minAdhereVelocity = 1;
    desc.windAcceleration = {};
    desc.validBounds = ClothEmptyBounds();
    desc.relativeGridSpacing = 0.25f;
    desc.groupsMask = NxGroupsMask{p.groupsMask, 0, 0, 0};
    desc.flags = (p.flags & ~kClothClearedFlags) | kClothAddedFlags;
    DescribeClothMeshBuffers(*m_buffers, desc.meshData);
    // The group as the SDK takes it; one out of its range is refused with the descriptor.
    desc.collisionGroup = static_cast<NxU16>(group >= 0 && group < 0x10000 ? group : NX_NUM_COLLISION_GROUPS);
    desc.clothMesh = m_clothMesh;
    // The back pointer lets code that holds only the SDK cloth find this object, so the object
    // must not move or go away before the cloth.
    desc.userData = this;
    m_cloth = scene->createCloth(desc);
    if (m_cloth)
        m_cloth->userData = this;
    return m_cloth != nullptr;
}

void PhysicsCloth::AttachToShapes()
{
    if (!m_cloth || !m_prototype || !m_object)
        return;
    for (const ClothAttachment& entry : m_prototype->attachments)
    {
        if (entry.kind == ClothAttachment::kAllShapes)
        {
            // The inner loop has no count to go by: it ends at the first index for which the actor
            // returns a null SDK actor.
            for (PhysicsActor* actor : m_object->GetActors())
                for (uint32_t i = 0; NxActor* sdkActor = actor->GetSdkActor(i); ++i)
                {
                    NxShape* const* shapes = sdkActor->getShapes();
                    for (NxU32 s = 0; s < sdkActor->getNbShapes(); ++s)
                    {
                        m_cloth->attachToShape(shapes[s], entry.flags);
                        ClothMarkShape(*shapes[s]);
                    }
                }
            continue;
        }
        NxShape* shape = m_object->FindShape(entry.shapeName);
        if (!shape)
            return;
        if (entry.kind == ClothAttachment::kNamedShape)
            m_cloth->attachToShape(shape, entry.flags);
        else
        {
            const Math::Vector4f& at = entry.localPosition;
            // The position is homogeneous, so (2, 4, 6, 2) means the point (1, 2, 3). A w of zero
            // counts as 1 to avoid a division by zero.
            const float w = at.w != 0.0f ? at.w : 1.0f;
            m_cloth->attachVertexToShape(entry.vertex, shape, NxVec3{at.x / w, at.y / w, at.z / w}, entry.flags);
        }
        ClothMarkShape(*shape);
    }
}

void PhysicsCloth::ReleaseSdkObjects(NxScene& scene)
{
    // The cloth goes before its mesh, because a mesh must not be released while a cloth still uses
    // it. The scene passed in must be the one that made the cloth. Clearing both pointers
    // afterwards makes a repeated call harmless and lets Create run again.
    if (m_cloth)
        scene.releaseCloth(*m_cloth);
    if (m_clothMesh)
        scene.getPhysicsSDK().releaseClothMesh(*m_clothMesh);
    m_cloth = nullptr;
    m_clothMesh = nullptr;
}

// Not the plain opposite of IsStatic: without an SDK cloth both answer false.
bool PhysicsCloth::IsSimulated() const
{
    return m_cloth && (m_cloth->getFlags() & NX_CLF_STATIC) == 0;
}

void PhysicsCloth::Freeze()
{
    if (m_cloth)
        m_cloth->setFlags(m_cloth->getFlags() | NX_CLF_STATIC);
}

void PhysicsCloth::Unfreeze()
{
    // The flag is cast to NxU32 before it is inverted, so the complement is taken in the width of
    // the flag word and only the static bit is cleared.
    if (m_cloth)
        m_cloth->setFlags(m_cloth->getFlags() & ~NxU32(NX_CLF_STATIC));
}

void PhysicsCloth::WakeUp()
{
    if (m_cloth && m_prototype)
        m_cloth->wakeUp(m_prototype->wakeUpCounter);
}

void PhysicsCloth::PutToSleep()
{
    if (m_cloth)
        m_cloth->putToSleep();
}

void PhysicsCloth::GetBoundingSphere(Math::Sphere& out) const
{
    NxBounds3 bounds = ClothEmptyBounds();
    if (m_cloth)
        m_cloth->getWorldBounds(bounds);
    // One inverted axis is enough to treat the box as empty.
    if (bounds.max.x < bounds.min.x || bounds.max.y < bounds.min.y || bounds.max.z < bounds.min.z)
    {
        // No vertex grew the box: a point where the cloth hangs, not an infinite sphere.
        Math::Matrix4x4f world = Math::Matrix4x4f::Identity();
        if (m_node)
            m_node->GetSimulationTransform(world);
        out.Set(Math::Vector4f(world(0, 3), world(1, 3), world(2, 3), 1.0f), 0.0f);
        return;
    }
    // The sphere goes around the box, not tightly around the cloth: its centre is the middle of
    // the box and its radius the half diagonal. A box from (0, 0, 0) to (2, 4, 4) has half sizes
    // 1, 2, 2, so the centre is (1, 2, 2) and the radius 3.
    const float hx = (bounds.max.x - bounds.min.x) / 2;
    const float hy = (bounds.max.y - bounds.min.y) / 2;
    const float hz = (bounds.max.z - bounds.min.z) / 2;
    out.Set(Math::Vector4f(bounds.min.x + hx, bounds.min.y + hy, bounds.min.z + hz, 1.0f),
            std::sqrt(hx * hx + hy * hy + hz * hz));
}

bool PhysicsCloth::IsStatic() const
{
    return m_cloth && (m_cloth->getFlags() & NX_CLF_STATIC) != 0;
}

void PhysicsCloth::WakeUp(float counter)
{
    if (m_cloth)
        m_cloth->wakeUp(counter);
}

uint32_t PhysicsCloth::GetCurrentVertexCount() const
{
    // Without a cloth the answer is 0, whatever count the buffers still hold.
    return m_cloth && m_buffers ? m_buffers->GetClampedVertexCount() : 0;
}

uint32_t PhysicsCloth::GetCurrentIndexCount() const
{
    return m_cloth && m_buffers ? m_buffers->GetClampedIndexCount() : 0;
}

void PhysicsCloth::SetProperty(int32_t selector, float value)
{
    // Unlike Freeze or WakeUp, which act on the cloth at once, the value is handed to the scene's
    // queue, so the change need not be visible when this returns. Without a cloth or a scene the
    // value is dropped.
    if (m_cloth && m_scene)
        m_scene->QueueClothValue(m_cloth, value, selector);
}

bool PhysicsCloth::IsSceneSimulationEnabled() const
{
    return m_scene && m_scene->IsSimulationEnabled();
}

void PhysicsCloth::GetMemoryFootprint(uint32_t& systemBytes, uint32_t& videoBytes)
{
    systemBytes = 0;
    videoBytes = 0;
}
}
