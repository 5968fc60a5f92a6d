#include "graphics/scene/ObjectNode.h"

#include "graphics/materials/MaterialObjectInstance.h"
#include "graphics/renderer/NodeLightSet.h"
#include "graphics/scene/Object.h"
#include "graphics/scene/ObjectServices.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace GraphicsStructures
{
ObjectNode::ObjectNode(Object* owner, const ObjectNodeBlueprint* blueprint)
    : m_owner(owner), m_blueprint(blueprint), m_world(Math::Matrix4x4f::Identity()),
      m_bind(Math::Matrix4x4f::Identity())
{
    if (blueprint)
        m_rotation = blueprint->GetBindRotation();
}

ObjectNode::~ObjectNode()
{
    DropDependency();
    for (ObjectNode* child : m_children)
        delete child;
}

void ObjectNode::GetWorldPosition(Math::Vector4f& out) const
{
    out = m_world.GetColumn(3);
}

void ObjectNode::GetWorldPosition3(float* out) const
{
    Math::Vector4f position = m_world.GetColumn(3);
    position.Homogenize();
    out[0] = position.x;
    out[1] = position.y;
    out[2] = position.z;
}

void ObjectNode::GetWorldOrientation(Math::Quaternion& out) const
{
    const float scale = m_owner ? m_owner->GetScale() : 1.0f;
    out = Math::QuaternionFromMatrix(m_world, scale);
}

bool ObjectNode::UpdateOwner()
{
    return m_owner && m_owner->UpdateTransform(nullptr);
}

const YDBase::YDString& ObjectNode::GetName() const
{
    return m_blueprint ? m_blueprint->GetName() : m_name;
}

void ObjectNode::SetZoneRecord(const void* record)
{
    int32_t zone = -1;
    if (record)
        std::memcpy(&zone, record, sizeof zone);
    m_zoneId = zone;
    for (ObjectNode* child : m_children)
        child->SetZoneRecord(record);
}

Math::Matrix4x4f ObjectNode::LocalMatrix() const
{
    const Math::Vector3f translation(m_translation.x + m_offset.x, m_translation.y + m_offset.y,
                                     m_translation.z + m_offset.z);
    return Math::Matrix4x4f::FromRotationTranslationScale(m_rotation, translation,
                                                          Math::Vector3f(m_scale.x, m_scale.y, m_scale.z));
}

void ObjectNode::UpdateWorldTransform(const Math::Matrix4x4f& parent, const Math::Matrix4x4f& objectTransform,
                                      const Math::Matrix4x4f& objectInverse)
{
    m_world = Math::Matrix4x4f::Multiply(parent, LocalMatrix());
    for (ObjectNode* child : m_children)
        child->UpdateWorldTransform(m_world, objectTransform, objectInverse);
}

void ObjectNode::RebuildBindTransforms(const Math::Matrix4x4f& parent)
{
    m_bind = Math::Matrix4x4f::Multiply(parent, LocalMatrix());
    for (ObjectNode* child : m_children)
        child->RebuildBindTransforms(m_bind);
}

void ObjectNode::RefreshBoundsRecursive()
{
    Math::Vector4f centre = m_world.GetColumn(3);
    centre.Homogenize();
    m_sphere.Set(centre, 0.0f);
    m_fixedBounds = true;
    for (ObjectNode* child : m_children)
        child->RefreshBoundsRecursive();
}

void ObjectNode::VisitResources(ResourceVisitor& visitor)
{
    for (ObjectNode* child : m_children)
        child->VisitResources(visitor);
}

void ObjectNode::GetMemoryFootprint(uint32_t& bytes, uint32_t& secondCount)
{
    bytes += static_cast<uint32_t>(sizeof(*this) + sizeof(ObjectNode*) * m_children.capacity());
    if (m_materialInstance)
    {
        uint32_t instanceBytes = 0;
        uint32_t instanceSecond = 0;
        m_materialInstance->GetMemoryFootprint(instanceBytes, instanceSecond);
        bytes += instanceBytes;
        secondCount += instanceSecond;
    }
    for (ObjectNode* child : m_children)
        child->GetMemoryFootprint(bytes, secondCount);
}

void ObjectNode::AddChild(std::unique_ptr<ObjectNode> child)
{
    if (!child)
        return;
    child->m_parent = this;
    m_children.push_back(child.release());
}

void* ObjectNode::GetAnimatableValue(uint32_t id, bool& special)
{
    special = false;
    switch (id)
    {
    case 0:
        return &m_rotation;
    case 1:
        return &m_translation;
    case 27:
        return &m_scale;
    default:
        return nullptr;
    }
}

ObjectNode* ObjectNode::FindNode(const YDBase::YDString& name)
{
    if (name.IsEmpty())
        return nullptr;
    if (GetName().EqualsNoCase(name))
        return this;
    for (ObjectNode* child : m_children)
        if (ObjectNode* found = child->FindNode(name))
            return found;
    return nullptr;
}

void ObjectNode::ResetToBindPose()
{
    m_rotation = m_blueprint ? m_blueprint->GetBindRotation() : Math::Quaternion();
    m_translation = Math::Vector4f(0.0f, 0.0f, 0.0f, 1.0f);
    m_offset = Math::Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    for (ObjectNode* child : m_children)
        child->ResetToBindPose();
}

void ObjectNode::SetMaterialInstance(std::unique_ptr<Graphics::MaterialObjectInstance> instance)
{
    m_materialInstance = std::move(instance);
}

// ---- ObjectNodeMesh

ObjectNodeMesh::ObjectNodeMesh(Object* owner, const ObjectNodeBlueprint* blueprint,
                               const YDBase::YDString& meshName)
    : ObjectNode(owner, blueprint), m_meshName(meshName), m_objectTransform(Math::Matrix4x4f::Identity())
{
}

Renderer::NodeLightSet* ObjectNodeMesh::GetLightSet()
{
    if (!m_lightSet)
        m_lightSet = std::make_unique<Renderer::NodeLightSet>();
    return m_lightSet.get();
}

bool ObjectNodeMesh::GetWorldBoundingSphere(Math::Sphere& sphere)
{
    if (HasFixedBounds())
    {
        sphere = GetNodeSphere();
        return true;
    }
    const Math::Vector4f& a = m_boundsMinimum;
    const Math::Vector4f& b = m_boundsMaximum;
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    const float dz = b.z - a.z;
    sphere.Set(Math::Vector4f((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f, 1.0f),
               0.5f * std::sqrt(dx * dx + dy * dy + dz * dz));
    sphere.Transform(GetWorldMatrix());
    return true;
}

ObjectNodeMesh::~ObjectNodeMesh() = default;

void ObjectNodeMesh::UpdateWorldTransform(const Math::Matrix4x4f& parent, const Math::Matrix4x4f& objectTransform,
                                          const Math::Matrix4x4f& objectInverse)
{
    m_objectTransform = objectTransform;
    ObjectNode::UpdateWorldTransform(parent, objectTransform, objectInverse);
}

void ObjectNodeMesh::Render(Renderer::RenderContext&)
{
    // The mesh's geometry is drawn by the model library's mesh data, which is not part of the node.
}

bool ObjectNodeMesh::SetTint(Math::VectorUA4f& tint)
{
    tint.x = std::min(tint.x, 1.0f);
    tint.y = std::min(tint.y, 1.0f);
    tint.z = std::min(tint.z, 1.0f);
    m_tint = tint;
    return true;
}

bool ObjectNodeMesh::SetVector4fParameter(const YDBase::YDString& name, Math::VectorUA4f* value)
{
    Graphics::MaterialObjectInstance* instance = GetMaterialInstance();
    if (!instance)
        return false;
    instance->SetVector4fParameter(name, value, true);
    return true;
}

bool ObjectNodeMesh::SetTextureParameterByName(const YDBase::YDString& name, const YDBase::YDString& texture)
{
    Graphics::MaterialObjectInstance* instance = GetMaterialInstance();
    if (!instance)
        return false;
    instance->SetTextureParameterByName(name, texture);
    return true;
}

bool ObjectNodeMesh::RemoveTextureParameter(const YDBase::YDString& name)
{
    Graphics::MaterialObjectInstance* instance = GetMaterialInstance();
    if (!instance)
        return false;
    instance->RemoveTextureParameter(name);
    return true;
}

Graphics::IBaseObject* ObjectNodeMesh::GetOwnerObject()
{
    return m_owner;
}

bool ObjectNodeMesh::UsesLightmaps()
{
    Graphics::MaterialObjectInstance* instance = GetMaterialInstance();
    return instance && instance->HasLightmaps();
}

void ObjectNodeMesh::ReapplyLightmap(const YDBase::YDString& objectLightmapName)
{
    Graphics::MaterialObjectInstance* instance = GetMaterialInstance();
    if (!instance)
        return;
    if (objectLightmapName.IsEmpty())
        instance->ApplyLightmaps(YDBase::YDString());
    else if (!m_meshName.IsEmpty())
        instance->ApplyLightmaps(objectLightmapName + m_meshName);
}

void ObjectNodeMesh::SetLightmapTexture(const YDBase::YDString& texture)
{
    if (Graphics::MaterialObjectInstance* instance = GetMaterialInstance())
        instance->ApplyLightmap(texture);
}

void ObjectNodeMesh::SetOccluderBounds(const Math::Vector4f& minimum, const Math::Vector4f& maximum)
{
    m_occluderMinimum = Math::Vector4f(std::min(minimum.x, maximum.x), std::min(minimum.y, maximum.y),
                                       std::min(minimum.z, maximum.z), 1.0f);
    m_occluderMaximum = Math::Vector4f(std::max(minimum.x, maximum.x), std::max(minimum.y, maximum.y),
                                       std::max(minimum.z, maximum.z), 1.0f);
    m_hasOccluderChunk = true;
}

Math::Sphere ObjectNodeMesh::GetOccluderSphere() const
{
    const float x = (m_occluderMaximum.x - m_occluderMinimum.x) * 0.5f;
    const float y = (m_occluderMaximum.y - m_occluderMinimum.y) * 0.5f;
    const float z = (m_occluderMaximum.z - m_occluderMinimum.z) * 0.5f;
    Math::Sphere sphere;
    sphere.Set(Math::Vector4f(m_occluderMinimum.x + x, m_occluderMinimum.y + y, m_occluderMinimum.z + z, 1.0f),
               std::sqrt(x * x + y * y + z * z));
    return sphere;
}

void ObjectNodeMesh::SetLightmapOffsetAndScale(const Math::Vector4f& offsetAndScale)
{
    m_lightmapOffsetAndScale = Math::VectorUA4f(offsetAndScale);
    if (Graphics::MaterialObjectInstance* instance = GetMaterialInstance())
        instance->SetLightmapOffsetAndScale(&m_lightmapOffsetAndScale);
}
}

namespace GraphicsStructures
{
void ObjectNode::HoldDependency(Dependency* dependency)
{
    if (dependency == m_heldDependency)
        return;
    DropDependency();
    m_heldDependency = dependency;
}

void ObjectNode::DropDependency()
{
    Dependency* dependency = m_heldDependency;
    m_heldDependency = nullptr;
    delete dependency;
}

void ObjectNode::FollowNode(const ObjectNode& parent)
{
    m_world = parent.m_world;
}

Physics::PhysicsActor* ObjectNode::GetCarriedActor() const
{
    if (m_linkedNode && m_linkedNode->m_simulationActor)
        return m_linkedNode->m_simulationActor;
    return m_simulationActor;
}

void ObjectNode::BuildSimulation(SimulationObject& simulation)
{
    if (m_blueprint && m_blueprint->GetRigidBodyPrototype())
        m_simulationActor = simulation.CreateActor(*this);
    for (ObjectNode* child : m_children)
        child->BuildSimulation(simulation);
}
}
