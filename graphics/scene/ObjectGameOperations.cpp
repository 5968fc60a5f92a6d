// The operations the game layer drives a renderable object with: placement, light maps, tint and
// user colour, decals, morphs, snap and use points, clone, the zone record, cloth, the mesh
// switch and the emitters.

#include "base/app/services/AppServices.h"
#include "base/app/services/IGraphicsInternal.h"
#include "base/app/services/IGraphicsStructures.h"
#include "base/globals/GraphicsNames.h"
#include "graphics/materials/MaterialObjectInstance.h"
#include "graphics/materials/StreamingOpacity.h"
#include "graphics/scene/Object.h"
#include "graphics/scene/ObjectBlueprint.h"
#include "graphics/scene/ObjectNode.h"
#include "graphics/scene/ObjectNodeEmitter.h"

#include <cstring>
#include <deque>
#include <unordered_set>

namespace GraphicsStructures
{
namespace
{
// ApplyDecal and RemoveDecalOf look nodes up by this one name, so the slots that are filled are
// the ones that are cleared.
const YDBase::YDString kDecalTexture(u"mml_tRMPDecal");
const YDBase::YDString kUserColourParameter(u"mml_vUserColorMultiplier");

// Null for a null node and for a node of another kind, so callers test the result instead of the
// kind. The kind is compared first, which spares other nodes the dynamic cast.
ObjectNodeMesh* AsMesh(Graphics::IRenderableNode* node)
{
    if (!node || node->GetNodeType() != ObjectNode::kKindMesh)
        return nullptr;
    return dynamic_cast<ObjectNodeMesh*>(node);
}

// The node has a slot for the decal texture in its material.
bool HasDecalSlot(Graphics::IRenderableNode* node)
{
    // The looked-up texture name is thrown away; whether the lookup succeeds is the answer.
    YDBase::YDString texture;
    return node->GetDefaultTextureName(kDecalTexture, texture);
}
}

const YDBase::YDString& Object::GetBlueprintName()
{
    // The function returns a reference, so the empty name for an object without a blueprint must
    // outlive the call.
    static const YDBase::YDString empty;
    return m_blueprint ? m_blueprint->GetName() : empty;
}

void Object::SetPositionPoint(float x, float y, float z)
{
    SetPosition(Math::Vector4f(x, y, z, 1.0f));
}

void Object::SetPositionImmediate(const Math::Vector4f& position)
{
    // With no emitter nodes this is a plain SetPosition, and the transform is not recomputed here.
    SetPosition(position);
    if (m_emitterNodes.IsEmpty())
        return;
    // Particles follow at once instead of streaking from the old place to the new one.
    m_updateNeeded = true;
    UpdateTransform(nullptr);
    RaiseUpdateFlags();
}

// ---- Light maps

void Object::SetLightmapName(const YDBase::YDString& name)
{
    // A repeated name returns before the loop, so calling again with the same name does not
    // reapply the light map to any mesh.
    if (name == m_lightmapName)
        return;
    m_lightmapName = name;
    for (Graphics::IRenderableNode* node : m_renderableNodes)
        if (ObjectNodeMesh* mesh = AsMesh(node))
            mesh->ReapplyLightmap(m_lightmapName);
}

// Works in two ways. An empty mesh name gives the texture to every lightmapped mesh; any other
// name gives texture and placement to the first lightmapped mesh of that name and stops there.
void Object::SetMeshLightmap(const YDBase::YDString& texture, const Math::Vector4f& offsetAndScale,
                             const YDBase::YDString& meshName)
{
    for (Graphics::IRenderableNode* node : m_renderableNodes)
    {
        ObjectNodeMesh* mesh = AsMesh(node);
        if (!mesh || !mesh->UsesLightmaps())
            continue;
        if (meshName.IsEmpty())
        {
            mesh->SetLightmapTexture(texture);
            // The whole texture is used here: offset 0, 0 and scale 1, 1. The caller's
            // offsetAndScale counts only when a mesh is named.
            mesh->SetLightmapOffsetAndScale(Math::Vector4f(0.0f, 0.0f, 1.0f, 1.0f));
            continue;
        }
        if (mesh->GetMeshName() == meshName)
        {
            mesh->SetLightmapTexture(texture);
            mesh->SetLightmapOffsetAndScale(offsetAndScale);
            return;
        }
    }
}

// The meshes form the outer loop, so two meshes with the same name both receive the entry, unlike
// in SetMeshLightmap. When two entries carry one name, the first wins. A mesh that no entry names
// keeps what it had.
void Object::SetMeshLightmaps(const LightmapEntries& entries)
{
    if (entries.IsEmpty())
        return;
    for (Graphics::IRenderableNode* node : m_renderableNodes)
    {
        ObjectNodeMesh* mesh = AsMesh(node);
        if (!mesh || !mesh->UsesLightmaps())
            continue;
        for (const LightmapEntry& entry : entries)
        {
            if (entry.secondName != mesh->GetMeshName())
                continue;
            mesh->SetLightmapTexture(entry.name);
            mesh->SetLightmapOffsetAndScale(entry.value);
            break;
        }
    }
}

// Writes the names one after another, each ended by a zero, with one more zero to end the list.
// The capacity counts char16_t units, not bytes, and must exceed the units written: "ab" and "c"
// fill 6 units and need a capacity of 7. After false the buffer may hold some names without the
// closing zero.
bool Object::GetLightmappedMeshNames(char16_t* buffer, uint32_t capacity)
{
    if (!buffer)
        return false;
    uint32_t index = 0;
    for (Graphics::IRenderableNode* node : m_renderableNodes)
    {
        ObjectNodeMesh* mesh = AsMesh(node);
        if (!mesh || !mesh->UsesLightmaps())
            continue;
        const YDBase::YDString& name = mesh->GetMeshName();
        const uint32_t length = static_cast<uint32_t>(name.size());
        // The strict comparison keeps the index after this name below the capacity, so a unit is
        // still left for the zero that ends the list.
        if (!(index + length + 1 < capacity))
            return false;
        std::memcpy(buffer + index, name.data(), length * sizeof(char16_t));
        index += length;
        buffer[index++] = 0;
    }
    // Capacity is tested against zero first because it is unsigned: 0 - 1 would wrap to a huge
    // number and let the write below go through. With no lightmapped mesh, a capacity of 2 is
    // enough and the list is a single zero.
    if (!(capacity > 0 && index < capacity - 1))
        return false;
    buffer[index] = 0;
    return true;
}

void Object::SetTextureVariant(const YDBase::YDString& name)
{
    if (name == m_textureVariant)
        return;
    // Stored before the loop, since ApplyTextureVariant is called without the name.
    m_textureVariant = name;
    for (Graphics::IRenderableNode* node : m_renderableNodes)
        if (ObjectNodeMesh* mesh = AsMesh(node))
            mesh->ApplyTextureVariant();
}

void Object::SetMeshTag(void* tag)
{
    for (Graphics::IRenderableNode* node : m_renderableNodes)
        if (ObjectNodeMesh* mesh = AsMesh(node))
            mesh->SetTag(tag);
}

// ---- Node lists

IObjectNodeMesh* Object::GetSingleMesh()
{
    // Null means either no mesh or more than one; the caller cannot tell which. The second node of
    // mesh kind ends the search.
    ObjectNodeMesh* single = nullptr;
    for (Graphics::IRenderableNode* node : m_renderableNodes)
    {
        if (node->GetNodeType() != ObjectNode::kKindMesh)
            continue;
        if (single)
            return nullptr;
        single = AsMesh(node);
    }
    return single;
}

// Appends to the array without clearing it, and returns how many were added, not its size: with 2
// entries already there and 3 matches, the array ends at 5 and the result is 3.
int32_t Object::GetRenderableNodesOfKind(uint32_t kind, RenderableArray& out)
{
    // Reserves for the case that every node matches, so the loop need not grow the array.
    out.Reserve(out.Size() + m_renderableNodes.Size());
    int32_t count = 0;
    for (Graphics::IRenderableNode* node : m_renderableNodes)
    {
        if (node->GetNodeType() != kind)
            continue;
        out.Add(node);
        ++count;
    }
    return count;
}

// Returns the first match in list order, ignoring case.
Graphics::IRenderableNode* Object::FindRenderableNode(const YDBase::YDString& name)
{
    for (Graphics::IRenderableNode* node : m_renderableNodes)
        if (node->GetName().EqualsNoCase(name))
            return node;
    return nullptr;
}

bool Object::HasRenderableNodeOfKind(uint32_t kind)
{
    for (Graphics::IRenderableNode* node : m_renderableNodes)
        if (node->GetNodeType() == kind)
            return true;
    return false;
}

uint32_t Object::SumFirstGeometryFigure()
{
    uint32_t sum = 0;
    for (Graphics::IRenderableNode* node : m_renderableNodes)
        sum += node->GetFirstGeometryFigure();
    return sum;
}

uint32_t Object::SumSecondGeometryFigure()
{
    uint32_t sum = 0;
    for (Graphics::IRenderableNode* node : m_renderableNodes)
        sum += node->GetSecondGeometryFigure();
    return sum;
}

// ---- Material instances

Graphics::MaterialObjectInstance* Object::FindMaterialInstance(const YDBase::YDString& name)
{
    return FindMaterialInstanceInNode(m_root, name);
}

// Depth first, each node before its children. The name is that of the node, not of the material;
// FindMaterialInstancesOf searches by material name.
Graphics::MaterialObjectInstance* Object::FindMaterialInstanceInNode(ObjectNode* node, const YDBase::YDString& name)
{
    if (!node)
        return nullptr;
    // A node of the right name ends the search of its branch even when it has no instance. The
    // null then reads as "not found" one level up, and the search goes on with the next sibling.
    if (node->GetName() == name)
        return node->GetMaterialInstance();
    for (ObjectNode* child : node->GetChildren())
        if (Graphics::MaterialObjectInstance* found = FindMaterialInstanceInNode(child, name))
            return found;
    return nullptr;
}

std::vector<Graphics::MaterialObjectInstance*>& Object::FindMaterialInstancesOf(
    std::vector<Graphics::MaterialObjectInstance*>& out, const YDBase::YDString& materialName)
{
    // Earlier contents are dropped, unlike in GetRenderableNodesOfKind. The same vector is
    // returned so that the call can be used in an expression.
    out.clear();
    for (Graphics::IRenderableNode* node : m_renderableNodes)
    {
        Graphics::MaterialObjectInstance* instance = node->GetMaterialObjectInstance();
        if (instance && instance->GetMaterialObjectName().EqualsNoCase(materialName))
            out.push_back(instance);
    }
    return out;
}

// ---- Tint and user colour

void Object::ApplyTintToNodes(const Math::Vector4f& tint)
{
    // Every node gets the same vector; a mesh may lower its channels, and what it leaves is kept.
    Math::VectorUA4f value(tint);
    // One vector passes through all the nodes, so a channel lowered by one mesh also reaches the
    // nodes after it in the list.
    for (Graphics::IRenderableNode* node : m_renderableNodes)
        node->SetTint(value);
    // SetTintColour and SetTintAlpha take the channels they do not change from here. If a mesh
    // lowers alpha from 1.0 to 0.5, the next SetTintColour sends 0.5 again, not 1.0.
    m_tint = value.ToAligned();
}

void Object::SetTintColour(float red, float green, float blue)
{
    ApplyTintToNodes(Math::Vector4f(red, green, blue, m_tint.w));
}

void Object::SetTintAlpha(float alpha)
{
    ApplyTintToNodes(Math::Vector4f(m_tint.x, m_tint.y, m_tint.z, alpha));
}

// Fades each mesh through its material instance and keeps the node's fade flag in step with the
// result. The base class takes over when no mesh with an instance was found.
void Object::SetStreamingOpacity(float opacity, bool biased)
{
    bool faded = false;
    for (int32_t i = 0; i < m_renderableNodes.Size(); ++i)
    {
        Graphics::IRenderableNode* node = m_renderableNodes[i];
        if (!node || node->GetNodeType() != Graphics::IRenderableNode::kTypeMesh)
            continue;
        Graphics::MaterialObjectInstance* instance = node->GetMaterialObjectInstance();
        if (!instance)
            continue;
        // Set for any mesh that has an instance, even if the result below is Skipped, so the base
        // class fallback depends on what the object contains and not on the outcome.
        faded = true;
        const uint32_t old = node->GetRenderFlags();
        switch (Graphics::ApplyStreamingOpacity(*instance, opacity, biased))
        {
        case Graphics::StreamingOpacityResult::Faded:
            node->SetRenderFlags(old | Graphics::StreamingFadeNodeFlag);
            break;
        case Graphics::StreamingOpacityResult::Opaque:
            node->SetRenderFlags(old & ~Graphics::StreamingFadeNodeFlag);
            break;
        case Graphics::StreamingOpacityResult::Skipped:
            break;
        }
        // Occlusion is updated just when the flag really flips. A mesh that was already faded and
        // comes back as Faded keeps the same flags and is left alone.
        if (node->GetRenderFlags() != old)
            node->UpdateOcclusionFlags(static_cast<int32_t>(old));
    }
    if (!faded)
        IBaseObject::SetStreamingOpacity(opacity, biased);
}

void Object::SetUserColour(const Math::Vector4f& colour)
{
    // Stored before the loop because the nodes are handed the address of this member, not the
    // colour passed in.
    m_userColour = Math::VectorUA4f(colour);
    for (Graphics::IRenderableNode* node : m_renderableNodes)
    {
        // A break leaves just the switch and goes on to the checks below; the default's continue
        // moves on to the next node.
        switch (node->GetNodeType())
        {
        case ObjectNode::kKindMesh:
        case ObjectNode::kKindSpriteEmitter:
        case ObjectNode::kKindPhysicsSpriteEmitter:
        case ObjectNode::kKindMeshEmitter:
        case ObjectNode::kKindEmitter:
        case ObjectNode::kKindWeaponTrail:
            break;
        default:
            continue;
        }
        auto* objectNode = dynamic_cast<ObjectNode*>(node);
        const ObjectNodeBlueprint* blueprint = objectNode ? objectNode->GetBlueprint() : nullptr;
        // The parameter is bound only where the blueprint asks for variation tint and there is a
        // material instance to hold it.
        if (!blueprint || !blueprint->UsesVariationTint() || !node->GetMaterialObjectInstance())
            continue;
        // By reference: later colour changes reach the shader without another call.
        node->SetVector4fParameter(kUserColourParameter, &m_userColour);
    }
}

// ---- Decals

void Object::ApplyDecal(DecalParameters* decal)
{
    // Null leaves a decal that is already applied in place; removal goes through RemoveDecalOf.
    if (!decal)
        return;
    for (Graphics::IRenderableNode* node : m_renderableNodes)
        if (node->GetMaterialObjectInstance() && HasDecalSlot(node))
            node->SetTextureParameterByName(kDecalTexture, decal->textureName);
    // Not owned: when called from ApplyDecalFrom, this points at parameters held by the decal
    // object. A later decal replaces it, and it is recorded even if no node had a slot for the
    // texture.
    m_appliedDecal = decal;
    m_decalApplied = true;
}

void Object::ApplyDecalFrom(Graphics::IBaseObject* decal)
{
    auto* source = dynamic_cast<Object*>(decal);
    if (!source || !source->m_decalParameters)
        return;
    // The decal must be attached directly to this object, as a child in the attachments where this
    // one is the parent. Otherwise nothing is applied.
    for (Dependency* dependency : m_parentAttachments)
    {
        if (dependency->IsObjectAttachment() && dependency->GetChildObject() == source)
        {
            ApplyDecal(source->m_decalParameters.get());
            return;
        }
    }
}

void Object::RemoveDecalOf(Graphics::IBaseObject* decal)
{
    auto* source = dynamic_cast<Object*>(decal);
    // The decal is recognised by the address of its parameters, so one that another has since
    // replaced removes nothing. Testing m_appliedDecal for null first keeps a source without
    // parameters from matching an object without a decal.
    if (!source || !m_appliedDecal || source->m_decalParameters.get() != m_appliedDecal)
        return;
    for (Graphics::IRenderableNode* node : m_renderableNodes)
        if (node->GetMaterialObjectInstance() && HasDecalSlot(node))
            node->RemoveTextureParameter(kDecalTexture);
    m_appliedDecal = nullptr;
    m_decalApplied = false;
}

void Object::ResetDecalParameters()
{
    // Only a decal blueprint has values to go back to. The texture name is not among those
    // restored.
    if (!m_decalParameters || !m_blueprint || !m_blueprint->IsDecal())
        return;
    m_decalParameters->colour = m_blueprint->GetDecalColour();
    m_decalParameters->firstValue = m_blueprint->GetDecalFirstValue();
    m_decalParameters->secondValue = m_blueprint->GetDecalSecondValue();
}

// ---- Morphs

template <class Visit>
bool Object::VisitBreadthFirst(ObjectNode* start, Visit visit)
{
    bool result = true;
    std::deque<ObjectNode*> queue;
    if (start)
        queue.push_back(start);
    while (!queue.empty())
    {
        ObjectNode* node = queue.front();
        queue.pop_front();
        if (!visit(node, result))
            continue;
        for (ObjectNode* child : node->GetChildren())
            queue.push_back(child);
    }
    return result;
}

template <class Step>
void Object::VisitAroundNode(const YDBase::YDString& name, bool revisit, Step step)
{
    ObjectNode* found = nullptr;
    VisitBreadthFirst(m_root, [&](ObjectNode* node, bool&) {
        step(node, false);
        // Only the first node with the name splits the tree; a later one met in this walk is
        // treated like any other and its children are still visited.
        if (!found && node->GetName() == name)
        {
            found = node;
            return false;
        }
        return true;
    });
    if (!found)
        return;
    VisitBreadthFirst(found, [&](ObjectNode* node, bool&) {
        if (revisit || node != found)
            step(node, true);
        return true;
    });
}

// An object holds one morph at a time. If it already has one, nothing changes and the result says
// whether it is the same one, so RemoveMorph must run before a different morph can be applied.
bool Object::ApplyMorph(const MorphReference& morph, float value)
{
    if (!morph)
        return true;
    if (m_morph)
        return m_morph == morph;
    m_morph = morph;
    RaiseUpdateFlags();
    const bool result = VisitBreadthFirst(m_root, [&](ObjectNode* node, bool& all) {
        // The node call stands left of && so that it runs for every node; the other way round, the
        // first failure would skip the rest. The last argument is 0 for a newly applied morph, 1
        // for a change to one already held and 2 for removal.
        all = node->ApplyMorph(morph.get(), value, 0) && all;
        return true;
    });
    // Runs after the walk, so the pose is passed down from the root once every node has taken the
    // morph.
    if (m_root)
        m_root->PropagateRestPose(Math::Matrix4x4f::Identity());
    return result;
}

bool Object::LoadMorph(const YDBase::YDString& name, float value)
{
    if (name.IsEmpty())
        return false;
    MorphReference morph = GetGraphicsStructuresManager().GetMorph(name);
    if (!morph)
        return false;
    // May still be false for a morph that was found, when the object already holds another.
    return ApplyMorph(morph, value);
}

bool Object::RemoveMorph()
{
    if (!m_morph)
        return true;
    // The local reference keeps the morph alive while the nodes let go of it, although the object
    // already counts as having none.
    MorphReference old = std::move(m_morph);
    m_morph.reset();
    RaiseUpdateFlags();
    const bool result = VisitBreadthFirst(m_root, [&](ObjectNode* node, bool& all) {
        all = node->ApplyMorph(old.get(), 0.0f, 2) && all;
        return true;
    });
    if (m_root)
        m_root->PropagateRestPose(Math::Matrix4x4f::Identity());
    return result;
}

bool Object::SetHeadMorph(const YDBase::YDString& name, const MorphData* data)
{
    if (!data)
        return false;
    // A new morph comes from the model library; without one installed only an existing morph is
    // prepared again.
    const bool existed = static_cast<bool>(m_morph);
    if (!existed)
        return false;
    m_morph->InitialiseFrom(name, *data);
    RaiseUpdateFlags();
    Morph* morph = m_morph.get();
    const float headValue = data->GetHeadValue();
    // With revisit on, the head bone is prepared twice, first with 0 like the nodes outside the
    // head and then with 1 like those below it, so its last preparation is the head one.
    VisitAroundNode(GetHeadBoneName(), true, [&](ObjectNode* node, bool belowHead) {
        if (const ObjectNodeBlueprint* blueprint = node->GetBlueprint())
            blueprint->PrepareMorph(morph, headValue, belowHead ? 1 : 0);
        // Follows PrepareMorph for the same node, so the node takes the morph after its blueprint
        // has prepared it.
        node->ApplyMorph(morph, 0.0f, existed ? 1 : 0);
    });
    if (m_root)
        m_root->PropagateRestPose(Math::Matrix4x4f::Identity());
    return true;
}

// Creates the morph on first use and refills the held one afterwards, so repeated calls work where
// the overload taking a reference would refuse a different morph.
bool Object::ApplyMorph(const YDBase::YDString& name, const MorphDescription* description)
{
    if (!description)
        return false;
    int32_t mode = 1;
    if (!m_morph)
    {
        Graphics::GraphicsDriver* driver = Ydrin::GetGraphics().GetDriverForCurrentThread();
        // The blueprint's driver is the fallback for a thread that has none of its own.
        if (!driver && m_blueprint)
            driver = m_blueprint->driver;
        m_morph = std::make_shared<Morph>(driver);
        m_morph->CacheTargetBlueprints(*description);
        mode = 0;
    }
    Morph* morph = m_morph.get();
    morph->SetName(name);
    morph->GetPartNames() = description->partNames;
    morph->GetTintFileNames() = description->tintFileNames;
    morph->SetMaterialParameters(*description);
    RaiseUpdateFlags();

    // Translations blend only below the morph root; a mesh node's positions blend everywhere.
    VisitAroundNode(GetMorphRootNodeName(), false, [&](ObjectNode* node, bool belowRoot) {
        if (const ObjectNodeBlueprint* blueprint = node->GetBlueprint())
            blueprint->BlendMorph(morph, description->targets, belowRoot);
        node->ApplyMorph(morph, 0.0f, mode);
    });
    if (m_root)
        m_root->PropagateRestPose(Math::Matrix4x4f::Identity());
    return true;
}

const YDBase::YDString& Object::GetMorphRootNodeName()
{
    static const YDBase::YDString name(Globals::HeadBaseNodeName);
    return name;
}

// ---- Snap-to and use points

void Object::CollectRootChildren(NodeArray& out, uint32_t kind)
{
    // Looks at the direct children of the root alone; a point deeper in the tree is not collected.
    if (!m_root)
        return;
    for (ObjectNode* child : m_root->GetChildren())
        if (child->GetKind() == kind)
            out.Add(child);
}

int32_t Object::GetSnapToPointCount()
{
    // Collected once, on the first call. A flag is used instead of the list size so that an object
    // without points is not searched each time; points added to the tree afterwards are not picked
    // up.
    if (!m_snapToPointsCollected)
    {
        CollectRootChildren(m_snapToPoints, ObjectNode::kKindSnapToPoint);
        m_snapToPointsCollected = true;
    }
    return m_snapToPoints.Size();
}

// Writes three floats. This does not collect the points itself: until GetSnapToPointCount has run,
// the list is empty and even index 0 gives zeros. GetSnapToPointOrientation depends on that call
// in the same way and then gives a default quaternion.
float* Object::GetSnapToPointPosition(float* out, int32_t index)
{
    if (!out)
        return out;
    if (!m_snapToPoints.IsValidIndex(index))
    {
        out[0] = out[1] = out[2] = 0.0f;
        return out;
    }
    m_snapToPoints[index]->GetWorldPosition3(out);
    return out;
}

Math::Quaternion& Object::GetSnapToPointOrientation(Math::Quaternion& out, int32_t index)
{
    if (!m_snapToPoints.IsValidIndex(index))
        out = Math::Quaternion();
    else
        m_snapToPoints[index]->GetWorldRotation(out);
    return out;
}

int32_t Object::GetUsePointCount()
{
    if (!m_usePointsCollected)
    {
        CollectRootChildren(m_usePoints, ObjectNode::kKindUsePoint);
        m_usePointsCollected = true;
    }
    return m_usePoints.Size();
}

// Null for a bad index, and for every index until GetUsePointCount has filled the list.
ObjectNode* Object::GetUsePoint(int32_t index)
{
    return m_usePoints.IsValidIndex(index) ? m_usePoints[index] : nullptr;
}

// ---- Clone

Graphics::IBaseObject* Object::Clone(const YDBase::YDString& name)
{
    if (!m_blueprint)
        return nullptr;
    // The clone keeps this object's simulation values each in its own place.
    Object* clone = m_blueprint->CreateObject(name, m_userValue, m_simulationUserValue, m_simulationFlags);
    if (!clone)
        return nullptr;
    // The reference is passed on, so both objects share one Morph instead of holding copies. With
    // no morph here, the call changes nothing.
    clone->ApplyMorph(m_morph, 0.0f);
    return clone;
}

// ---- Zone, simulation value, physics

void Object::SetZoneRecord(const void* record)
{
    // Also ends the recursion below. The record is stored before the children are called, so if A
    // carries B and B carries A, the second visit to A finds the record unchanged and returns.
    if (record == m_zoneRecord)
        return;
    m_zoneRecord = record;
    if (m_root)
        m_root->SetZoneRecord(record);
    for (Dependency* dependency : m_parentAttachments)
        if (dependency->IsObjectAttachment())
            if (Object* child = dependency->GetChildObject())
                child->SetZoneRecord(record);
}

void Object::SetSimulationValue(int32_t value)
{
    // Every object attached below this one, each once: a chain of attachments that loops back
    // stops at the first object met again.
    std::unordered_set<Object*> seen;
    std::vector<Object*> pending{this};
    std::vector<Object*> order;
    while (!pending.empty())
    {
        Object* object = pending.back();
        pending.pop_back();
        // Null children may be pushed, as they are dropped here together with objects already met.
        if (!object || !seen.insert(object).second)
            continue;
        order.push_back(object);
        for (Dependency* dependency : object->m_parentAttachments)
            if (dependency->IsObjectAttachment())
                pending.push_back(dependency->GetChildObject());
    }
    // Children first, as each object hands the value on before taking it.
    for (auto it = order.rbegin(); it != order.rend(); ++it)
        if ((*it)->m_simulationObject)
            (*it)->m_simulationObject->SetValue(value);
}

void Object::MakeKinematic()
{
    if (m_simulationObject)
        m_simulationObject->MakeKinematic();
}

void Object::MakeDynamic()
{
    if (m_simulationObject)
        m_simulationObject->MakeDynamic();
}

// ---- Cloth, mesh switch, user parameters, emitters

void Object::SetClothSimulation(bool on)
{
    std::vector<ObjectNode*> stack;
    if (m_root)
        stack.push_back(m_root);
    while (!stack.empty())
    {
        ObjectNode* node = stack.back();
        stack.pop_back();
        if (node->GetKind() == ObjectNode::kKindCloth)
            node->SetClothSimulating(on);
        const std::vector<ObjectNode*>& children = node->GetChildren();
        // Pushed in reverse so that the first child is popped first and the nodes are visited in
        // tree order. Children of a cloth node are visited too.
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            stack.push_back(*it);
    }
}

void Object::SetMeshSwitch(bool on)
{
    for (Graphics::IRenderableNode* node : m_renderableNodes)
        if (ObjectNodeMesh* mesh = AsMesh(node))
            mesh->SetSwitch(on ? 1 : 0);
    // Straight into the word: the switch is no visibility change.
    if (on)
        m_flags |= kFlagMeshSwitch;
    else
        m_flags &= ~kFlagMeshSwitch;
}

void Object::ApplyUserParameters(const Graphics::UserParameterTable& table)
{
    for (Graphics::IRenderableNode* node : m_renderableNodes)
        node->ApplyUserParameter(table);
}

void Object::GetUserParameterNames(StringArray& names)
{
    for (Graphics::IRenderableNode* node : m_renderableNodes)
    {
        const YDBase::YDString& name = node->GetUserParameterName();
        // Names already in the caller's array count as duplicates too, so one array can gather the
        // names of several objects.
        if (!name.IsEmpty() && !names.Contains(name))
            names.Add(name);
    }
}

void Object::SetNodeExtraVector(const float* values)
{
    for (Graphics::IRenderableNode* node : m_renderableNodes)
        node->SetExtraVector(values);
}

namespace
{
// Nodes in the list that are not ObjectNodeEmitter are skipped, so the visitor gets a valid
// reference.
template <class Visit>
void ForEachEmitter(const YDBase::YDDynArray<ObjectNode*>& nodes, Visit visit)
{
    for (ObjectNode* node : nodes)
        if (auto* emitter = dynamic_cast<ObjectNodeEmitter*>(node))
            visit(*emitter);
}
}

void Object::FireEmitters(const char16_t* name)
{
    // A null or empty name stands for all emitters. Even then, only those of type 1 fire.
    const bool all = !name || !name[0];
    ForEachEmitter(m_emitterNodes, [&](ObjectNodeEmitter& emitter) {
        if (emitter.GetEmitterType() == 1 && (all || emitter.GetName().EqualsNoCase(name)))
            emitter.FireBurst();
    });
}

void Object::FlagEmittersForReset()
{
    ForEachEmitter(m_emitterNodes, [](ObjectNodeEmitter& emitter) { emitter.FlagForReset(); });
}

void Object::WarmUpEmitters()
{
    // Written as a negated "greater than" so that a NaN warm-up value stops here as well as zero
    // and negative ones.
    if (!m_blueprint || !(m_blueprint->GetWarmUp() > 0.0f))
        return;
    ForEachEmitter(m_emitterNodes, [](ObjectNodeEmitter& emitter) { emitter.Update(true, -1.0f); });
}

void Object::ResetEmitterParameters()
{
    ForEachEmitter(m_emitterNodes, [](ObjectNodeEmitter& emitter) { emitter.ResetParameters(); });
}

void Object::VisitResources(ResourceVisitor& visitor)
{
    if (m_root)
        m_root->VisitResources(visitor);
    if (m_morph)
        m_morph->VisitResources(visitor);
}

void Object::SetPair(int32_t first, int32_t second)
{
    m_pair[0] = first;
    m_pair[1] = second;
}

void Object::GetPair(int32_t& first, int32_t& second)
{
    first = m_pair[0];
    second = m_pair[1];
}

// ---- Own operations

YDBase::YDString& Object::GetModelName(YDBase::YDString& out)
{
    // Copies the name into the caller's string, while GetBlueprintName returns a reference to the
    // blueprint's own.
    out = m_blueprint ? m_blueprint->GetName() : YDBase::YDString();
    return out;
}

// Takes the surface from the blueprint of the last node in the chain of linked nodes that starts
// at the root. Without a root the previous code stays; a last node without a blueprint gives 0.
void Object::UpdateSurfaceCode()
{
    if (!m_root)
        return;
    // A chain that loops back ends at the last node before the loop.
    std::unordered_set<ObjectNode*> seen{m_root};
    ObjectNode* node = m_root;
    while (ObjectNode* next = node->GetLinkedNode())
    {
        // For root, B, C and back to B, the insert of B fails and the walk ends on C.
        if (!seen.insert(next).second)
            break;
        node = next;
    }
    const ObjectNodeBlueprint* blueprint = node->GetBlueprint();
    m_surfaceCode = blueprint ? blueprint->GetSurface() : 0;
}

// SetHeadMorph splits the node tree at the bone with this name.
const YDBase::YDString& Object::GetHeadBoneName()
{
    static const YDBase::YDString name(u"headBase");
    return name;
}

const YDBase::YDString& Object::GetNeckBoneName()
{
    static const YDBase::YDString name(u"Neck");
    return name;
}

const YDBase::YDString& Object::GetMouthBoneName()
{
    static const YDBase::YDString name(u"mouthBase");
    return name;
}
}
