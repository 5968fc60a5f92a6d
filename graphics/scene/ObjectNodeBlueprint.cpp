/*
 * Turns a tree of node descriptions into live nodes, either as a new tree or merged into one
 * already built. A fresh build runs through CreateNode, which sets up the node, binds its exported
 * properties, then recurses into the children, so an earlier node in depth-first order gets first
 * claim on an export-table entry. A merge walks the built tree and the part's tree together and
 * falls back to CreateNode for whatever is not a bone. Builds leave the description unchanged,
 * whereas ComputeRestTransforms and AddChild modify it and so belong before any build that may run
 * on another thread.
 */
#include "graphics/scene/ObjectNodeBlueprint.h"

#include "graphics/driver/Batch.h"
#include "graphics/scene/Object.h"
#include "graphics/scene/ObjectNode.h"
#include "graphics/scene/ObjectServices.h"

#include <cstring>
#include <deque>

namespace GraphicsStructures
{
// Two bytes per character with no terminator counted: a name of 5 characters gives 10.
uint32_t NodeBlueprintStringBytes(const YDBase::YDString& text)
{
    return static_cast<uint32_t>(2 * text.Length());
}

namespace
{
// The bytes an export-table entry of the kind holds behind its target.
uint32_t NodeBlueprintEntryValueSize(int32_t kind)
{
    // The reverse of the sizes in GetExportValueLayout, so the two must change together. Kinds
    // outside 0 to 3 give 0, which BindExports takes as having no source to copy from.
    if (kind == 0)
        return 4;
    return kind >= 1 && kind <= 3 ? 16 : 0;
}
}

bool GetExportValueLayout(uint32_t controllerType, uint32_t& valueSize, int32_t& entryKind)
{
    switch (controllerType)
    {
    case ExportRecord::kVector3: valueSize = 16; entryKind = 1; return true;
    case ExportRecord::kQuaternion: valueSize = 16; entryKind = 2; return true;
    case ExportRecord::kFloat32: valueSize = 4; entryKind = 0; return true;
    case ExportRecord::kColor4: valueSize = 16; entryKind = 3; return true;
    // Both outputs stay untouched here, so a caller must test the result before using them.
    default: return false;
    }
}

void BindExportEntry(ParameterBinding& entry, void* address, uint32_t valueSize, int32_t entryKind,
                     const YDBase::YDString& exportName)
{
    // Takes the value the property has at this moment, so the property must already hold its rest
    // value; InitNode sets the transform before it binds for this reason. The entry then keeps the
    // address itself, which must stay valid for as long as the entry is used.
    std::memcpy(entry.rest, address, valueSize);
    entry.target = address;
    entry.firstIndex = -1;
    entry.secondIndex = -1;
    entry.name = exportName.c_str();
    entry.kind = entryKind;
}

ObjectNodeBlueprint::~ObjectNodeBlueprint() = default;

void ObjectNodeBlueprint::GetMemoryFootprint(uint32_t& systemBytes, uint32_t& secondBytes)
{
    // Adds to the caller's totals without resetting them, which is what lets the recursion share
    // one pair of counters. The blueprint object's own size is not part of the sum.
    systemBytes += NodeBlueprintStringBytes(name) + NodeBlueprintStringBytes(meshGroupName);
    for (const std::unique_ptr<ObjectNodeBlueprint>& child : children)
        child->GetMemoryFootprint(systemBytes, secondBytes);
    for (const ExportRecord& record : exports)
        systemBytes += static_cast<uint32_t>(sizeof(ExportRecord)) + NodeBlueprintStringBytes(record.exportName);
}

std::unique_ptr<ObjectNode> ObjectNodeBlueprint::CreateNode(int32_t& counter, Object* object, Object* sourceObject,
                                                            const ObjectBlueprint* objectBlueprint,
                                                            Graphics::GraphicsDriver* driver) const
{
    auto node = std::make_unique<ObjectNode>(object, this);
    InitNode(object, *node);
    CreateChildren(*node, counter, object, sourceObject, objectBlueprint, driver);
    return node;
}

uint32_t ObjectNodeBlueprint::GetNodeSize() const
{
    // Virtual, so a node kind with a larger node type reports its own size and the subtree sums
    // pick it up.
    return static_cast<uint32_t>(sizeof(ObjectNode));
}

uint32_t ObjectNodeBlueprint::GetTreeNodeSize(const Object* sourceObject) const
{
    uint32_t size = GetNodeSize();
    for (const std::unique_ptr<ObjectNodeBlueprint>& child : children)
        size += child->GetTreeNodeSize(sourceObject);
    return size;
}

uint32_t ObjectNodeBlueprint::GetMergeNodeSize() const
{
    // For a bone holding one mesh and one child bone that holds a light, the sum is mesh plus
    // light. Nodes below a part's bone that finds no partner are counted too, although
    // MergeSubtree drops them, so the figure can exceed what is made.
    uint32_t size = IsBone() ? 0 : GetNodeSize();
    for (const std::unique_ptr<ObjectNodeBlueprint>& child : children)
        size += child->IsBone() ? child->GetMergeNodeSize() : child->GetTreeNodeSize(nullptr);
    return size;
}

bool ObjectNodeBlueprint::BlendMorph(Morph* morph, const std::vector<MorphTarget>& targets,
                                     bool blendTranslation) const
{
    if (!blendTranslation || !morph)
        return false;
    const bool has = morph->HasNodeInfo(name);
    float sum[3] = {0.0f, 0.0f, 0.0f};
    for (const MorphTarget& target : targets)
    {
        if (!has && target.weight == 0.0f)
            continue;
        // A target comes in two forms: a morph that already stores offsets, or a model whose node
        // of the same name is looked up and compared with this one. The morph being written is
        // skipped as its own source, since its old entry would otherwise feed into the new sum.
        if (target.morph)
        {
            // A morph's offset is already its node's difference from this one's rest place.
            if (target.morph.get() == morph || !target.morph->HasNodeInfo(name))
                continue;
            const Math::Vector4f& offset = target.morph->GetNodeInfo(name).translation;
            sum[0] += target.weight * offset.x;
            sum[1] += target.weight * offset.y;
            sum[2] += target.weight * offset.z;
            continue;
        }
        const ObjectNodeBlueprint* other = morph->FindBlueprintNode(target, name);
        if (!other)
            continue;
        // With a rest x of 1 here, 3 in the target and a weight of 0.5, this adds 0.5 * (3 - 1) =
        // 1.
        sum[0] += target.weight * (other->translation.x - translation.x);
        sum[1] += target.weight * (other->translation.y - translation.y);
        sum[2] += target.weight * (other->translation.z - translation.z);
    }
    // A zero sum creates no entry, which keeps unmoved nodes out of the morph. The result is still
    // true, because the blend was carried out.
    if (!has && sum[0] == 0.0f && sum[1] == 0.0f && sum[2] == 0.0f)
        return true;
    // An existing entry is overwritten, zero included: the blend never builds on an earlier one.
    morph->GetOrAddNodeInfo(name).translation = Math::Vector4f(sum[0], sum[1], sum[2], 0.0f);
    return true;
}

void ObjectNodeBlueprint::CollectMaterialNames(std::vector<YDBase::YDString>& names) const
{
    for (const std::unique_ptr<ObjectNodeBlueprint>& child : children)
        child->CollectMaterialNames(names);
}

void ObjectNodeBlueprint::TallyMemory(Graphics::DeviceMemoryCollector& collector) const
{
    // The batch stays null until a node kind makes one. The children are not visited here.
    if (sharedBatch)
        sharedBatch->ReportDeviceMemory(collector);
}

void ObjectNodeBlueprint::InitNode(Object* object, ObjectNode& node) const
{
    node.SetRotation(rotation);
    node.SetRestTranslation(translation);
    node.SetScale(scale);
    node.SetOwner(object);
    node.SetNotInRenderList(false);
    // Must follow the setters above: binding copies the current property values into the export
    // table.
    BindExports(object, node);
}

void ObjectNodeBlueprint::CreateChildren(ObjectNode& node, int32_t& counter, Object* object, Object* sourceObject,
                                         const ObjectBlueprint* objectBlueprint,
                                         Graphics::GraphicsDriver* driver) const
{
    for (const std::unique_ptr<ObjectNodeBlueprint>& child : children)
        node.AddChild(child->CreateNode(counter, object, sourceObject, objectBlueprint, driver));
}

void ObjectNodeBlueprint::BindExports(Object* object, ObjectNode& node) const
{
    if (!object)
        return;
    for (const ExportRecord& record : exports)
    {
        uint32_t valueSize = 0;
        int32_t kind = 0;
        // The index is checked before the entry is fetched further down; valid indices run from 0
        // to the table size less one.
        if (record.exportIndex >= object->GetExportTableSize() ||
            !GetExportValueLayout(record.controllerType, valueSize, kind))
            continue;
        const int32_t id = static_cast<int32_t>(record.tagName);
        void* address = node.GetPropertyAddress(id, nullptr);
        // A value larger than the property would be written past it: such an export stays unbound.
        const uint32_t propertySize = GetPropertySize(id);
        if (!address || valueSize > propertySize)
            continue;
        ParameterBinding& entry = *object->GetExportEntry(record.exportIndex);
        // The first node to reach an entry becomes its target; later ones with the same index take
        // the copy path below.
        if (entry.kind == ParameterBinding::kUnbound)
        {
            BindExportEntry(entry, address, valueSize, kind, record.exportName);
            continue;
        }
        // Another node drives the entry: what is written there reaches this node too.
        const uint32_t sourceSize = NodeBlueprintEntryValueSize(entry.kind);
        // The source size comes from the kind the entry was bound with, not from this record, as
        // the two records may differ in type: an entry bound as a float gives 4 even when this
        // record's value takes 16.
        object->AddTransformCopy(sourceSize ? entry.target : nullptr, sourceSize, address, propertySize, valueSize);
    }
}

bool ObjectNodeBlueprint::MergeInto(ObjectNode& node, Object* object, const ObjectBlueprint* objectBlueprint,
                                    Graphics::GraphicsDriver* driver) const
{
    // A part made for another skeleton would hang its nodes in the wrong places: nothing of it.
    const ObjectNodeBlueprint* existing = node.GetBlueprint();
    if (!existing || !(name == existing->GetName()))
        return false;
    return MergeSubtree(node, object, objectBlueprint, driver);
}

bool ObjectNodeBlueprint::MergeSubtree(ObjectNode& node, Object* object, const ObjectBlueprint* objectBlueprint,
                                       Graphics::GraphicsDriver* driver) const
{
    const ObjectNodeBlueprint* existing = node.GetBlueprint();
    // Compared against the blueprint the node had on entry, before the line below may replace it.
    // A differing name below the root does not stop the merge, it just turns the result false.
    bool result = existing && name == existing->GetName();
    // A part without a rigid body leaves the node's blueprint in place. After a swap the node
    // refers to this part, which must then outlive it.
    if (physicsPrototype)
        node.SetBlueprint(this);
    // Bones pair by position among the bone children; a part's bone without partner is dropped.
    const uint32_t built = node.GetChildCount();
    size_t j = 0;
    // The two indices advance separately. With built children bone A, mesh, bone B and part
    // children mesh, bone X, bone Y, X pairs with A, the built mesh is passed over while Y waits,
    // then Y pairs with B.
    for (uint32_t i = 0; j < children.size() && i < built; ++i)
    {
        while (j < children.size() && !children[j]->IsBone())
            ++j;
        if (j == children.size())
            break;
        ObjectNode* child = node.GetChild(i);
        const ObjectNodeBlueprint* childBlueprint = child->GetBlueprint();
        if (childBlueprint && childBlueprint->IsBone())
        {
            // The recursive call stands left of the && so that it runs even when an earlier name
            // differed; swapped, the remaining bones would be left unmerged.
            result = children[j]->MergeSubtree(*child, object, objectBlueprint, driver) && result;
            ++j;
        }
    }
    for (const std::unique_ptr<ObjectNodeBlueprint>& child : children)
    {
        if (child->IsBone())
            continue;
        // Each merged child starts its own count at zero, unlike CreateChildren, where siblings
        // share one counter.
        int32_t counter = 0;
        node.AddChild(child->CreateNode(counter, object, nullptr, objectBlueprint, driver));
    }
    return result;
}

void ObjectNodeBlueprint::ComputeRestTransforms(const Math::Quaternion& parentRotation,
                                                const Math::Vector4f& parentTranslation)
{
    // The parent's rotation turns the child's offset before the parent's position is added. With
    // the parent at (5, 0, 0) turned 180 degrees about z, a child offset of (1, 0, 0) becomes (-1,
    // 0, 0) and lands at (4, 0, 0). Scale plays no part.
    const Math::Quaternion restRotation = Math::QuaternionMultiply(parentRotation, rotation);
    const Math::Vector3f offset =
        Math::QuaternionRotate(parentRotation, Math::Vector3f(translation.x, translation.y, translation.z));
    const Math::Vector4f restTranslation(parentTranslation.x + offset.x, parentTranslation.y + offset.y,
                                         parentTranslation.z + offset.z, 1.0f);
    restTransform = Math::Matrix4x4f::FromRotationTranslation(
        restRotation, Math::Vector3f(restTranslation.x, restTranslation.y, restTranslation.z));
    // Stored alongside its source matrix, so a later change to a rotation or translation calls for
    // another run from the root, or both matrices go stale for the subtree.
    inverseRestTransform = restTransform.InvertAffine();
    for (const std::unique_ptr<ObjectNodeBlueprint>& child : children)
        child->ComputeRestTransforms(restRotation, restTranslation);
}

const ObjectNodeBlueprint* ObjectNodeBlueprint::FindChildBlueprint(const YDBase::YDString& nodeName) const
{
    // The search starts with this blueprint itself. Among duplicate names the one nearest the root
    // wins, then the earlier sibling.
    std::deque<const ObjectNodeBlueprint*> queue{this};
    while (!queue.empty())
    {
        const ObjectNodeBlueprint* blueprint = queue.front();
        queue.pop_front();
        if (blueprint->name == nodeName)
            return blueprint;
        for (const std::unique_ptr<ObjectNodeBlueprint>& child : blueprint->children)
            queue.push_back(child.get());
    }
    return nullptr;
}

void ObjectNodeBlueprint::AddChild(std::unique_ptr<ObjectNodeBlueprint> child)
{
    // Null is dropped because the tree walks dereference every child unchecked; code that fills
    // the public vector directly has to keep to the same rule.
    if (child)
        children.push_back(std::move(child));
}
}
