/*
 * Builds and keeps the node tree of a renderable object. On the owner's update pass
 * UpdateWorldTransform runs from parent to child, composing each node's local values into m_world
 * and m_objectSpace or trading poses with its physics actor; position, rotation, bounds and
 * following read those stored matrices. Setters, morphs and pose resets change only local values,
 * so their effect shows after the next pass. PropagateRestPose fills the bind matrices separately,
 * from rest values. Children, the own batch and the held tie are raw pointers that the node
 * deletes or releases itself, while owner, blueprint, actor and linked node are only referred to.
 */
#include "graphics/scene/ObjectNode.h"

#include "graphics/driver/Batch.h"
#include "graphics/driver/GraphicsDriver.h"
#include "graphics/materials/MaterialObjectInstance.h"
#include "graphics/renderer/NodeLightSet.h"
#include "graphics/scene/ClothMeshBuffers.h"
#include "graphics/scene/Object.h"
#include "graphics/scene/ObjectServices.h"
#include "graphics/scene/ReleaseDriver.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

namespace Physics
{
// Fallback for simulated nodes that have no placement of their own; ObjectNode overrides it with
// its world matrix.
void ISimulatableNode::GetSimulationTransform(Math::Matrix4x4f& out)
{
    out = Math::Matrix4x4f::Identity();
}
}

namespace GraphicsStructures
{
namespace
{
struct ObjectNodePropertyName
{
    const char16_t* name;
    int32_t id;
};

// In the order names are tried.
constexpr ObjectNodePropertyName kObjectNodePropertyNames[] = {
    {u"Rotation", 0},
    {u"Translation", 1},
    {u"Scale", 27},
    {u"GOBRotation", 4},
    {u"GOBTranslation", 5},
    {u"GOBScale", 26},
    {u"MinBBox", 2},
    {u"MaxBBox", 3},
    {u"Life", 6},
    {u"LifeRange", 7},
    {u"Birthrate", 8},
    {u"BirthrateRange", 9},
    {u"InitialSpeed", 10},
    {u"InitialSpeedRange", 11},
    {u"Acceleration", 12},
    {u"GravityMultiplier", 13},
    {u"InitialRotationSpeed", 14},
    {u"InitialRotationSpeedRange", 15},
    {u"RotationalAcceleration", 31},
    {u"SpawnSpreadX", 16},
    {u"SpawnSpreadY", 17},
    {u"MovementSpreadX", 18},
    {u"MovementSpreadY", 19},
    {u"InvMovementSpreadUpdateDelay", 20},
    {u"ScaleRange", 21},
    {u"TargetAttraction", 22},
    {u"TargetRadius", 23},
    {u"AgeMapColorMultiplier", 28},
    {u"AgeMapScaleXMultiplier", 29},
    {u"AgeMapScaleYMultiplier", 30},
    {u"WorldAxisAcceleration", 32},
    {u"Color", 24},
    {u"Radius", 25},
    {u"RemoteMaterialTintColor", 33},
    {u"RemoteMaterialFresnelFalloff", 34},
    {u"RemoteMaterialAlpha", 35},
    {u"MaterialColor", 36},
    {u"SplatColorMultiplier", 37},
};

// The table's ids cover 0 to 37 without a gap, though not in order, so a range test is enough to
// recognise one. An entry added above 37 would be found by name but get size 0 until this number
// is raised too.
constexpr int32_t kObjectNodeLastPropertyId = 37;

// Below this an object's scale is no divisor: the transforms take 1 instead.
constexpr float kObjectNodeSmallestScale = 1e-12f;

// Adds a part's two figures to the node's.
void AddObjectNodePartFootprint(Graphics::IMemoryFootprint& part, uint32_t& bytes, uint32_t& secondCount)
{
    // Starting from zero keeps the sums right whether the part adds to its arguments or overwrites
    // them.
    uint32_t partBytes = 0;
    uint32_t partSecond = 0;
    part.GetMemoryFootprint(partBytes, partSecond);
    bytes += partBytes;
    secondCount += partSecond;
}
}

int32_t GetPropertyId(const YDBase::YDString& name)
{
    // The whole name has to match, so "scale" gives 27 and "scalerange" gives 21, whichever comes
    // first in the table.
    for (const ObjectNodePropertyName& entry : kObjectNodePropertyNames)
        if (name.EqualsNoCase(entry.name))
            return entry.id;
    return -1;
}

uint32_t GetPropertySize(int32_t id)
{
    if (id < 0 || id > kObjectNodeLastPropertyId)
        return 0;
    // The object's scale and the node's scale differ in size: id 26 falls to the default and is
    // one 4-byte float, while id 27 is a 16-byte vector. A new vector property has to be listed
    // here, or writers will store only its first component.
    switch (id)
    {
    case 0: case 1: case 2: case 3: case 4: case 5:
    case 24: case 27: case 28: case 32: case 33: case 36: case 37:
        return 16;
    default:
        return 4;
    }
}

// Both pointers may be null and neither is owned. Only the rotation is taken from the blueprint:
// the rest translation stays 0 until ApplyMorph, SetRestTranslation or CopyTransformFrom supplies
// it.
ObjectNode::ObjectNode(Object* owner, const ObjectNodeBlueprint* blueprint)
    : m_owner(owner), m_blueprint(blueprint), m_objectWorld(Math::Matrix4x4f::Identity()),
      m_world(Math::Matrix4x4f::Identity()), m_objectSpace(Math::Matrix4x4f::Identity()),
      m_bind(Math::Matrix4x4f::Identity())
{
    if (blueprint)
        m_rotation = blueprint->GetBindRotation();
}

// Deletes the whole subtree. The node destroys a batch only if it came with a driver, and leaves
// the blueprint's shared batch alone because other nodes may draw with it.
ObjectNode::~ObjectNode()
{
    m_materialInstance.reset();
    if (m_ownBatch && m_ownBatchDriver)
        ReleaseDriverForCurrentThread(m_ownBatchDriver)->DestroyBatch(m_ownBatch);
    m_ownBatch = nullptr;
    DropDependency();
    for (ObjectNode* child : m_children)
        delete child;
    m_children.clear();
}

Math::Vector4f& ObjectNode::GetWorldPosition(Math::Vector4f& out) const
{
    out = m_world.GetColumn(3);
    return out;
}

void ObjectNode::GetWorldPosition3(float* out) const
{
    // A column of (2, 4, 6, 2) comes out as 1, 2, 3, where GetWorldPosition would hand out all
    // four numbers unchanged.
    Math::Vector4f position = m_world.GetColumn(3);
    position.Homogenize();
    out[0] = position.x;
    out[1] = position.y;
    out[2] = position.z;
}

float ObjectNode::OwnerScale() const
{
    const float scale = m_owner ? m_owner->GetScale() : 1.0f;
    // Callers divide by this result. Scales of 0, 1e-13, infinity and NaN all become 1, while a
    // negative scale such as -0.5 passes through because only its magnitude is tested. The
    // finiteness test is what catches NaN, since a comparison with NaN is false.
    return std::fabs(scale) < kObjectNodeSmallestScale || !std::isfinite(scale) ? 1.0f : scale;
}

Math::Quaternion& ObjectNode::GetWorldRotation(Math::Quaternion& out) const
{
    out = Math::QuaternionFromMatrix(m_world, OwnerScale());
    return out;
}

void ObjectNode::GetWorldPositionCurrent(Math::Vector4f& out)
{
    // The result can be ignored: when nothing was rebuilt, or there is no owner, the stored matrix
    // is used as it stands.
    UpdateObjectTransforms();
    GetWorldPosition(out);
}

void ObjectNode::GetWorldRotationCurrent(Math::Quaternion& out)
{
    UpdateObjectTransforms();
    GetWorldRotation(out);
}

bool ObjectNode::UpdateObjectTransforms()
{
    return m_owner && m_owner->UpdateTransform(nullptr);
}

void ObjectNode::GetRestMatrices(Math::Matrix4x4f& rest, Math::Matrix4x4f& inverseRest) const
{
    if (m_blueprint)
    {
        rest = m_blueprint->restTransform;
        inverseRest = m_blueprint->inverseRestTransform;
        return;
    }
    rest = Math::Matrix4x4f::Identity();
    inverseRest = Math::Matrix4x4f::Identity();
}

const YDBase::YDString& ObjectNode::GetName() const
{
    // A blueprint's name hides m_name, so SetName shows no effect on a node that has one.
    // FindNode, ApplyMorph and BindPhysicsActors look nodes up by this name, so exchanging the
    // blueprint can change what they match.
    return m_blueprint ? m_blueprint->GetName() : m_name;
}

void ObjectNode::SetZoneRecord(const void* record)
{
    // The record is untyped and needs at least four readable bytes. Copying them out avoids any
    // demand on its alignment or type.
    int32_t zone = -1;
    if (record)
        std::memcpy(&zone, record, sizeof zone);
    m_zoneId = zone;
    for (ObjectNode* child : m_children)
        child->SetZoneRecord(record);
}

int32_t ObjectNode::ActorMode() const
{
    if (!m_simulationActor || !m_owner)
        return -1;
    SimulationObject* simulation = m_owner->GetSimulationObject();
    return simulation ? simulation->GetActorControlMode(*m_simulationActor) : -1;
}

void ObjectNode::UpdateWorldTransform(const Math::Matrix4x4f& parent, const Math::Matrix4x4f& objectTransform,
                                      const Math::Matrix4x4f& objectInverse)
{
    // Modes 0 and 1 can only come back when the node has an actor and an owner with a simulation
    // object, which is why the calls below dereference all three without testing them.
    const int32_t mode = ActorMode();
    Math::Matrix4x4f unscaled;
    if (mode == 0)
    {
        // An actor-driven node ignores its parent and its local values. Without a newly reported
        // pose both matrices keep their last contents, yet the children are still updated from
        // them.
        if (m_poseChanged)
        {
            // The report is used up even if no pose can be fetched. The old world matrix then
            // stays, the object-space matrix is recomputed from it, and the next attempt waits for
            // another OnSimulatedPoseChanged.
            m_poseChanged = false;
            Math::Matrix4x4f pose;
            if (m_owner->GetSimulationObject()->GetActorPose(*m_simulationActor, pose))
                m_world = pose;
            m_objectSpace = Math::Matrix4x4f::Multiply(objectInverse, m_world);
        }
    }
    else
    {
        // Animated, rest and facial offsets simply add up: (0, 1, 0, 1), (2, 0, 0, 0) and (0, 0,
        // 0.5, 0) give (2, 1, 0.5, 1). Only x, y and z enter the matrix; w is kept for those who
        // read the composed translation.
        m_composedTranslation = Math::Vector4f(m_translation.x + m_restTranslation.x + m_faceTranslation.x,
                                               m_translation.y + m_restTranslation.y + m_faceTranslation.y,
                                               m_translation.z + m_restTranslation.z + m_faceTranslation.z,
                                               m_translation.w + m_restTranslation.w + m_faceTranslation.w);
        // Quaternion products depend on their order, so swapping the two would change the pose
        // whenever both the face and the node are rotated.
        const Math::Quaternion rotation = Math::QuaternionMultiply(m_faceRotation, m_rotation);
        const Math::Vector3f translation(m_composedTranslation.x, m_composedTranslation.y, m_composedTranslation.z);
        unscaled = Math::Matrix4x4f::Multiply(parent, Math::Matrix4x4f::FromRotationTranslation(rotation, translation));
        // Scale first: columns 0 to 2 of the rotation-translation product take the node's scale.
        m_world = unscaled;
        const float scale[3] = {m_scale.x, m_scale.y, m_scale.z};
        // Column 3 is left out, so a node stretches about its own origin without moving. Children
        // receive the scaled matrix: under an otherwise unscaled, unrotated parent with scale (2,
        // 1, 1), a child at x = 3 lands 6 units away.
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 3; ++column)
                m_world(row, column) *= scale[column];
        m_objectSpace = Math::Matrix4x4f::Multiply(objectInverse, m_world);
    }
    m_objectWorld = objectTransform;
    if (mode == 1)
    {
        // The matrix was kept from before the node's own scale, but the parent chain carries the
        // owner's. With an owner scale of 2 the factor 0.5 brings axes of length 2 back to 1; the
        // translation column is not touched, so the actor still lands at the node's world
        // position.
        const float inverseScale = 1.0f / OwnerScale();
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column)
                unscaled(row, column) *= inverseScale;
        m_owner->GetSimulationObject()->SetActorPose(*m_simulationActor, unscaled);
    }
    for (ObjectNode* child : m_children)
        child->UpdateWorldTransform(m_world, objectTransform, objectInverse);
}

// Uses the current m_rotation, not the blueprint's, so it has to run while that still holds the
// rest rotation, as after ResetPose or ApplyMorph. Otherwise an animated rotation ends up in the
// bind matrices.
void ObjectNode::PropagateRestPose(const Math::Matrix4x4f& parent)
{
    const Math::Vector3f translation(m_restTranslation.x, m_restTranslation.y, m_restTranslation.z);
    m_bind = Math::Matrix4x4f::Multiply(parent, Math::Matrix4x4f::FromRotationTranslation(m_rotation, translation));
    for (ObjectNode* child : m_children)
        child->PropagateRestPose(m_bind);
}

// Changes this node only, not its children, and leaves the bind matrix for PropagateRestPose to
// refresh. The strength value plays no part, and the result is true even without a morph.
bool ObjectNode::ApplyMorph(Morph* morph, float /*value*/, int32_t mode)
{
    if (m_blueprint)
    {
        // Starting again from the blueprint keeps morphs from piling up: a rest x of 1 with an
        // offset of 0.2 gives 1.2 however often it is applied. Without a blueprint there is no
        // such base, and the offset goes onto the current rest translation.
        m_restTranslation = m_blueprint->translation;
        m_rotation = m_blueprint->GetBindRotation();
    }
    if (morph && (mode == 0 || mode == 1))
    {
        const Math::Vector4f& offset = morph->GetNodeInfo(GetName()).translation;
        m_restTranslation.x += offset.x;
        m_restTranslation.y += offset.y;
        m_restTranslation.z += offset.z;
    }
    return true;
}

void ObjectNode::InitialiseBounds()
{
    // The position comes from the stored world matrix, so a transform pass has to come first for
    // the sphere to sit at the node's current place.
    Math::Vector4f position(0.0f, 0.0f, 0.0f, 1.0f);
    GetWorldPosition(position);
    position.Homogenize();
    m_sphere.Set(Math::Vector4f(position.x, position.y, position.z, 1.0f), 0.0f);
    for (ObjectNode* child : m_children)
        child->InitialiseBounds();
    m_fixedBounds = true;
}

// A plain node reports nothing of its own and only passes the visitor on, so that resources
// further down are still reached.
void ObjectNode::VisitResources(ResourceVisitor& visitor)
{
    for (ObjectNode* child : m_children)
        child->VisitResources(visitor);
}

void ObjectNode::GetMemoryFootprint(uint32_t& bytes, uint32_t& secondCount)
{
    // Child pointers are counted by capacity, the memory actually held, not by size. The sizeof is
    // that of ObjectNode even when the node is of a derived kind, and the shared batch is left out
    // of the total.
    bytes += static_cast<uint32_t>(sizeof(*this) + sizeof(ObjectNode*) * m_children.capacity());
    if (m_materialInstance)
        AddObjectNodePartFootprint(*m_materialInstance, bytes, secondCount);
    if (m_ownBatch)
        AddObjectNodePartFootprint(*m_ownBatch, bytes, secondCount);
    for (ObjectNode* child : m_children)
        child->GetMemoryFootprint(bytes, secondCount);
}

void ObjectNode::TallyMemory(Graphics::DeviceMemoryCollector& collector)
{
    // The static mark applies to this node's resources alone, so the collector's flags are
    // remembered here and put back before the children, which each decide for themselves. The
    // shared batch is reported even when an own batch takes its place in GetBatch.
    const uint32_t flags = collector.GetFlags();
    if (m_fixedBounds)
        collector.SetFlags(flags | 1u);
    if (m_ownBatch)
        m_ownBatch->ReportDeviceMemory(collector);
    if (m_blueprint && m_blueprint->sharedBatch)
        m_blueprint->sharedBatch->ReportDeviceMemory(collector);
    if (m_materialInstance)
        m_materialInstance->CollectResources(collector);
    collector.SetFlags(flags);
    for (ObjectNode* child : m_children)
        child->TallyMemory(collector);
}

// Takes the computed matrices along with the local values, so the copy can be read before any
// update pass. The bind matrix, bounds and children are not copied.
void ObjectNode::CopyTransformFrom(const ObjectNode* other)
{
    if (!other)
        return;
    m_rotation = other->m_rotation;
    m_faceRotation = other->m_faceRotation;
    m_restTranslation = other->m_restTranslation;
    m_scale = other->m_scale;
    m_translation = other->m_translation;
    m_faceTranslation = other->m_faceTranslation;
    m_composedTranslation = other->m_composedTranslation;
    m_objectWorld = other->m_objectWorld;
    m_world = other->m_world;
    m_objectSpace = other->m_objectSpace;
}

void ObjectNode::SetOwner(Object* owner)
{
    m_owner = owner;
    for (ObjectNode* child : m_children)
        child->SetOwner(owner);
}

void ObjectNode::BindToObject()
{
    // Hands over m_owner as it is now, so SetOwner has to come before this.
    if (m_blueprint)
        m_blueprint->BindToObject(m_owner, this);
    for (ObjectNode* child : m_children)
        child->BindToObject();
}

void ObjectNode::SetFaceTransform(const Math::Quaternion& rotation, const Math::Vector4f& translation,
                                  int32_t /*unused*/)
{
    // Only stores the values and does not mark the owner; they take effect when
    // UpdateWorldTransform next composes the node.
    m_faceRotation = rotation;
    m_faceTranslation = translation;
}

Graphics::Vector4fArray* ObjectNode::GetOrCreateFaceParameter(const YDBase::YDString& name)
{
    if (!m_materialInstance)
        return nullptr;
    // A missing parameter is created with a single zero vector. The pointer is then fetched from
    // the material again, because the local array is gone once this block ends.
    if (!m_materialInstance->GetVector4fArrayParameter(name))
    {
        Graphics::Vector4fArray zero;
        zero.Add(Math::VectorUA4f(0.0f, 0.0f, 0.0f, 0.0f));
        m_materialInstance->SetVector4fArrayParameter(name, &zero, false);
    }
    return m_materialInstance->GetVector4fArrayParameter(name);
}

Graphics::Vector4fArray* ObjectNode::SetFaceParameter(const YDBase::YDString& name, Graphics::Vector4fArray& values)
{
    if (!m_materialInstance)
        return nullptr;
    m_materialInstance->SetVector4fArrayParameter(name, &values, false);
    return m_materialInstance->GetVector4fArrayParameter(name);
}

// The owner and zone id are not passed to the child, so one added after SetOwner or SetZoneRecord
// keeps its own until they run again.
void ObjectNode::AddChild(std::unique_ptr<ObjectNode> child)
{
    if (!child)
        return;
    child->m_parent = this;
    m_children.push_back(child.release());
}

void* ObjectNode::GetPropertyAddress(int32_t id, bool* isObjectProperty)
{
    void* address = nullptr;
    bool objectProperty = false;
    switch (id)
    {
    case 0: address = &m_rotation; break;
    case 1: address = &m_translation; break;
    case 27: address = &m_scale; break;
    // These values live in the owner. The flag stays false when no address comes back, so a caller
    // is not led to report a change it could not write.
    case 2: case 3: case 4: case 5: case 26:
        address = m_owner ? m_owner->GetPropertyAddress(id) : nullptr;
        objectProperty = address != nullptr;
        break;
    default: break;
    }
    if (isObjectProperty)
        *isObjectProperty = objectProperty;
    return address;
}

ObjectNode* ObjectNode::FindNode(const YDBase::YDString& name)
{
    // Nodes without a name would otherwise match an empty search.
    if (name.IsEmpty())
        return nullptr;
    if (GetName().EqualsNoCase(name))
        return this;
    for (ObjectNode* child : m_children)
        if (ObjectNode* found = child->FindNode(name))
            return found;
    return nullptr;
}

void ObjectNode::ResetPose()
{
    m_rotation = m_blueprint ? m_blueprint->GetBindRotation() : Math::Quaternion();
    // The animated translation carries w = 1 and the facial one w = 0, so that their sum, with a
    // rest w of 0, is 1 again. The world matrices keep the old pose until the next pass.
    m_translation = Math::Vector4f(0.0f, 0.0f, 0.0f, 1.0f);
    m_faceTranslation = Math::Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    m_faceRotation = Math::Quaternion();
    for (ObjectNode* child : m_children)
        child->ResetPose();
}

void ObjectNode::SetMaterialInstance(std::unique_ptr<Graphics::MaterialObjectInstance> instance)
{
    m_materialInstance = std::move(instance);
}

void ObjectNode::SetOwnBatch(Graphics::Batch* batch, Graphics::GraphicsDriver* driver)
{
    // The batch replaced (a morphed head's, as a slider moves) may still be drawn by the frame
    // the render thread replays.
    if (m_ownBatch && m_ownBatchDriver && m_ownBatch != batch)
        ReleaseDriverForCurrentThread(m_ownBatchDriver)->DestroyBatch(m_ownBatch);
    // Giving the same batch again skips the destruction above and merely replaces the driver
    // remembered for it.
    m_ownBatch = batch;
    m_ownBatchDriver = driver;
}

Graphics::Batch* ObjectNode::GetBatch() const
{
    if (m_ownBatch)
        return m_ownBatch;
    return m_blueprint ? m_blueprint->sharedBatch : nullptr;
}

void ObjectNode::PlaceOcclusionObject(void** occlusionObject) const
{
    // Fixed bounds are the sign that m_sphere has been set. After the plain InitialiseBounds its
    // radius is 0, so such a node gets the property switched off but no placement.
    if (!occlusionObject || !*occlusionObject || !m_fixedBounds)
        return;
    PlaceOcclusionObjectAt(*occlusionObject, m_sphere, false);
}

void ObjectNode::PlaceOcclusionObjectAt(void* occlusionObject, const Math::Sphere& sphere, bool evenWithoutRadius)
{
    if (!occlusionObject)
        return;
    // Either handler function may be absent and is tested on its own. The property is switched off
    // before the radius is looked at, so this happens even for an object that is not placed
    // afterwards.
    const ObjectOcclusionHandler& handler = GetObjectOcclusionHandler();
    if (handler.setProperty)
        handler.setProperty(occlusionObject, 7, false);
    const float radius = sphere.GetRadius();
    if ((radius <= 0.0f && !evenWithoutRadius) || !handler.setObjectToCell)
        return;
    const Math::Vector4f centre = sphere.GetCentre();
    // With radius 2 and centre (5, 0, 1), the object's point (1, 0, 0) goes to (7, 0, 1).
    Math::Matrix4x4f matrix = Math::Matrix4x4f::FromScale(Math::Vector3f(radius, radius, radius));
    matrix(0, 3) = centre.x;
    matrix(1, 3) = centre.y;
    matrix(2, 3) = centre.z;
    handler.setObjectToCell(occlusionObject, matrix.m);
}

}

namespace GraphicsStructures
{
void ObjectNode::HoldDependency(Dependency* dependency)
{
    // Without this test, holding the same tie again would delete it and then keep the dangling
    // pointer.
    if (dependency == m_heldDependency)
        return;
    DropDependency();
    m_heldDependency = dependency;
}

void ObjectNode::DropDependency()
{
    // The field is cleared before the deletion, so anything that reaches back into the node while
    // the tie is being destroyed finds no tie and cannot delete it twice.
    Dependency* dependency = m_heldDependency;
    m_heldDependency = nullptr;
    delete dependency;
}

bool ObjectNode::FollowHeldDependency()
{
    // A tie let go of for a while (ReleaseChildren) has no node to follow; a tie to the own object
    // would run this object's update pass inside itself.
    if (!m_heldDependency || !m_heldDependency->HasParentNode() || m_heldDependency->GetParentObject() == m_owner)
        return false;
    // Has to come first, because the matrices below are built from the world transform this leaves
    // in the node.
    m_heldDependency->Update();
    const float scale = OwnerScale();
    // Solves inverse . world = object space for the place now followed, so children keep their
    // object-space relation to this node. Unrotated and at scale 1, a node at object-space x = 3
    // that follows a world x of 10 yields a shift of -7, and a child at world x = 12 gets
    // object-space x = 5. The inversion takes the world matrix to carry the owner's uniform scale.
    const Math::Matrix4x4f inverse = Math::Matrix4x4f::Multiply(
        m_objectSpace, Math::Matrix4x4f::InvertScaled(m_world, Math::Vector3f(scale, scale, scale)));
    for (ObjectNode* child : m_children)
        child->UpdateWorldTransform(m_world, m_objectWorld, inverse);
    return true;
}

void ObjectNode::FollowNode(const ObjectNode& parent)
{
    // The object-space matrix is deliberately not part of this step: FollowHeldDependency reads it
    // as the node's place within its own object.
    m_world = parent.m_world;
}

Physics::IPhysicsActor* ObjectNode::GetCarriedActor() const
{
    // A linked node that has no actor yet does not hide this node's own.
    if (m_linkedNode && m_linkedNode->m_simulationActor)
        return m_linkedNode->m_simulationActor;
    return m_simulationActor;
}

std::unique_ptr<Physics::ClothMeshBuffers> ObjectNode::TakeClothReceiveBuffers()
{
    return nullptr;
}

void ObjectNode::CreatePhysicsActors(SimulationObject& simulation)
{
    for (ObjectNode* child : m_children)
        child->CreatePhysicsActors(simulation);
    // The two tests are independent, so one blueprint can yield both an actor and a cloth.
    if (m_blueprint && m_blueprint->GetRigidBodyPrototype())
        m_simulationActor = simulation.CreateActor(*this);
    if (m_blueprint && m_blueprint->GetClothPrototype())
        TakePhysicsCloth(simulation.CreateCloth(*this));
}

void ObjectNode::BindPhysicsActors(SimulationObject& simulation)
{
    for (ObjectNode* child : m_children)
        child->BindPhysicsActors(simulation);
    if (!m_blueprint || !m_blueprint->GetRigidBodyPrototype())
        return;
    // When the simulation knows no actor of this name, the node keeps whatever actor pointer it
    // had.
    if (Physics::IPhysicsActor* actor = simulation.FindActor(GetName()))
    {
        m_simulationActor = actor;
        simulation.AttachNode(*actor, *this);
    }
}

void ObjectNode::ReleasePhysicsActors()
{
    for (ObjectNode* child : m_children)
        child->ReleasePhysicsActors();
    if (!m_simulationActor)
        return;
    SimulationObject* simulation = m_owner ? m_owner->GetSimulationObject() : nullptr;
    if (simulation)
        simulation->DetachNode(*m_simulationActor, *this);
    // DetachNode can already have cleared this through ClearPhysicsActor; the assignment also
    // covers a node whose owner or simulation is gone.
    m_simulationActor = nullptr;
}

void ObjectNode::GetSimulationTransform(Math::Matrix4x4f& out)
{
    if (m_owner)
    {
        // The pass runs first so that the matrix handed out is current. The owner is marked
        // afterwards, so this pass cannot use the marks up. Without an owner the stored matrix is
        // returned as it is.
        m_owner->UpdateTransform(nullptr);
        m_owner->SetTransformChanged(true);
        m_owner->MarkForUpdate();
    }
    out = m_world;
}

Physics::ISimulatable* ObjectNode::GetSimulatable()
{
    return m_owner ? m_owner->GetSimulatable() : nullptr;
}

// Only notes that a pose is waiting; UpdateWorldTransform fetches it later, so several reports
// between two passes cost one fetch. The flag is a plain bool, so this must not run at the same
// time as a pass on another thread.
bool ObjectNode::OnSimulatedPoseChanged()
{
    m_poseChanged = true;
    if (m_owner)
    {
        m_owner->SetTransformChanged(true);
        m_owner->MarkForUpdate();
    }
    return true;
}

// Clears the node's pointer only; the actor itself is neither changed nor destroyed here.
void SimulationObject::DetachNode(Physics::IPhysicsActor& /*actor*/, Physics::ISimulatableNode& node)
{
    node.ClearPhysicsActor();
}

namespace
{
// One flag for the whole process, not one per model or thread, so overlapping loads share it and
// the last store wins.
std::atomic<bool> g_animatedModelLoadFlag{false};
}

void SetAnimatedModelLoadFlag(bool loading)
{
    // Relaxed order makes the flag itself readable from other threads but publishes nothing else:
    // a thread that sees it change may not conclude that data written before it is visible.
    g_animatedModelLoadFlag.store(loading, std::memory_order_relaxed);
}

bool GetAnimatedModelLoadFlag()
{
    return g_animatedModelLoadFlag.load(std::memory_order_relaxed);
}
}
