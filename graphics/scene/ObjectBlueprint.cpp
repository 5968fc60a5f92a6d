/*
 * Turns a loaded model description into renderable objects, and answers for its memory use and its
 * nodes. Both ways of creating an object refuse unbuildable tables, settle a name, size the export
 * table and let the root node blueprint make the node tree before anything is bound. The nodes
 * bind first and the model's exports second, so the model wins where both want the same entry. A
 * half-built object is held by a unique_ptr, so an early return frees it.
 */
#include "graphics/scene/ObjectBlueprint.h"

#include "base/app/services/IGraphicsStructures.h"
#include "graphics/scene/Object.h"
#include "graphics/scene/ObjectNode.h"

#include <algorithm>
#include <string>

namespace GraphicsStructures
{
namespace
{
uint32_t ObjectBlueprintStringBytes(const YDBase::YDString& text)
{
    // Counts two bytes for each UTF-16 unit, so a text of 5 units gives 10.
    return static_cast<uint32_t>(2 * text.Length());
}

// A homogeneous corner as a point; a w of 0 counts as 1.
Math::Vector4f ObjectBlueprintCorner(const Math::Vector4f& corner)
{
    Math::Vector4f point = corner;
    point.Homogenize();
    return point;
}
}

ObjectBlueprint::~ObjectBlueprint() = default;

void ObjectBlueprint::GetMemoryFootprint(uint32_t& systemBytes, uint32_t& secondBytes)
{
    // The figures are added to the caller's totals, so the caller sets the starting values. The
    // second total changes only through the node tree.
    systemBytes += static_cast<uint32_t>(sizeof(*this)) + ObjectBlueprintStringBytes(name) +
                   ObjectBlueprintStringBytes(fxActorName);
    for (const YDBase::YDString& mesh : referencedMeshNames)
        systemBytes += ObjectBlueprintStringBytes(mesh);
    if (rootNode)
        rootNode->GetMemoryFootprint(systemBytes, secondBytes);
}

YDBase::YDString ObjectBlueprint::TakeUnnamedName()
{
    // fetch_add returns the value before the raise, so the 1 is added again to get this caller's
    // own number. Relaxed order is enough because no other data is handed over through the
    // counter.
    const int32_t count = unnamedInstanceCount.fetch_add(1, std::memory_order_relaxed) + 1;
    YDBase::YDString result;
    for (char16_t c : name)
    {
        if (c == u'.')
            break;
        result += c;
    }
    // With the name "crate.model", the first three calls give "crate", "crate2" and "crate3".
    if (count > 1)
    {
        const std::string digits = std::to_string(count);
        for (char c : digits)
            result += static_cast<char16_t>(c);
    }
    return result;
}

Object* ObjectBlueprint::CreateObject(const YDBase::YDString& objectName, int32_t userValue,
                                      int32_t simulationUserValue, uint32_t simulationFlags)
{
    return CreateObject(objectName, userValue, simulationUserValue, simulationFlags, {});
}

Object* ObjectBlueprint::CreateObject(const YDBase::YDString& objectName, int32_t userValue,
                                      int32_t simulationUserValue, uint32_t simulationFlags,
                                      const std::vector<std::shared_ptr<ObjectBlueprint>>& further)
{
    // Checked before a name is taken, so that a build refused here does not use up a number.
    if (!rootNode || !HasBuildableTables())
        return nullptr;
    const YDBase::YDString finalName = objectName.IsEmpty() ? TakeUnnamedName() : objectName;
    auto object = std::make_unique<Object>(finalName, userValue, simulationUserValue, simulationFlags, false);
    object->SetBounds(ObjectBlueprintCorner(boundingBoxMin), ObjectBlueprintCorner(boundingBoxMax));
    object->SetBoneTableSize(static_cast<int32_t>(boneCount));
    // The weak pointer's lock gives null when no shared_ptr owns this blueprint, where
    // shared_from_this would throw.
    object->SetBlueprint(weak_from_this().lock(), true);
    if (useRemoteMaterial)
        object->CreateDecalParameters();
    object->ResizeExportTable(exportCount);
    int32_t counter = 0;
    object->SetRootNode(rootNode->CreateNode(counter, object.get(), nullptr, this, driver));
    // A root that makes no node (a cloth whose mesh never came) leaves nothing to bind or draw:
    // the caller shows the model as missing.
    if (!object->GetRootNode())
        return nullptr;
    // The parts need the object's root to compare theirs with, so they come after SetRootNode.
    // They come before BindToObject, so that binding starts from the tree with its merged nodes.
    for (const std::shared_ptr<ObjectBlueprint>& part : further)
        if (part && part->rootNode)
            part->MergeInto(*object);
    object->SetMergedParts(further);
    if (facialAnimationBlueprint && !object->GetFaceActor())
        if (FaceActor* actor = ObjectServices::Get().CreateFaceActor(*facialAnimationBlueprint))
            object->SetFaceActor(actor);
    if (object->GetFlags() & kLightSampleFlag)
        if (void* record = GetGraphicsStructuresManager().GetLightSample())
            object->SetLightSample(record);
    ObjectNode* root = object->GetRootNode();
    root->BindToObject();
    BindExports(*object);
    root->PropagateRestPose(Math::Matrix4x4f::Identity());
    // BindExports reaches the entries by index, so the table may be reordered only after it.
    if (sortExports)
        object->SortExportTable();
    return object.release();
}

Object* ObjectBlueprint::CreateCrustObject(const YDBase::YDString& objectName, Object* source, int32_t userValue,
                                           int32_t simulationUserValue, uint32_t simulationFlags)
{
    if (!rootNode || !source || !HasBuildableTables())
        return nullptr;
    const YDBase::YDString finalName = objectName.IsEmpty() ? TakeUnnamedName() : objectName;
    auto object = std::make_unique<Object>(finalName, userValue, simulationUserValue, simulationFlags, false);
    object->SetBlueprint(weak_from_this().lock(), true);
    object->SetCrustObject(true);
    if (useRemoteMaterial)
        object->CreateDecalParameters();
    object->ResizeExportTable(exportCount);
    int32_t counter = 0;
    // The source goes in where CreateObject passes null; that is how the node blueprints get the
    // object whose crust nodes they build over.
    object->SetRootNode(rootNode->CreateNode(counter, object.get(), source, this, driver));
    // A crust root over a source that files no crust nodes makes no node: there is no object.
    if (!object->GetRootNode())
        return nullptr;
    object->SetBounds(ObjectBlueprintCorner(boundingBoxMin), ObjectBlueprintCorner(boundingBoxMax));
    // Copies that read the same source node run one after the other.
    object->SortTransformCopies();
    object->GetRootNode()->BindToObject();
    BindExports(*object);
    return object.release();
}

bool ObjectBlueprint::MergeInto(Object& object) const
{
    ObjectNode* root = object.GetRootNode();
    const ObjectNodeBlueprint* built = root ? root->GetBlueprint() : nullptr;
    // A part fits when its root has the same name as the blueprint that the object's root was made
    // from.
    if (!rootNode || !built || !(rootNode->name == built->GetName()))
        return false;
    const bool matched = rootNode->MergeInto(*root, &object, this, driver);
    float minimum[3];
    float maximum[3];
    object.GetBounds(minimum, maximum, false);
    const Math::Vector4f low = ObjectBlueprintCorner(boundingBoxMin);
    const Math::Vector4f high = ObjectBlueprintCorner(boundingBoxMax);
    // The new box encloses both: with x from -1 to 2 in the object and -3 to 1 in the part, it
    // runs from -3 to 2.
    object.SetBounds(Math::Vector4f(std::min(minimum[0], low.x), std::min(minimum[1], low.y),
                                    std::min(minimum[2], low.z), 1.0f),
                     Math::Vector4f(std::max(maximum[0], high.x), std::max(maximum[1], high.y),
                                    std::max(maximum[2], high.z), 1.0f));
    return matched;
}

void ObjectBlueprint::BindExports(Object& object) const
{
    for (const ExportRecord& record : exports)
    {
        uint32_t valueSize = 0;
        int32_t kind = 0;
        if (record.exportIndex >= object.GetExportTableSize() ||
            !GetExportValueLayout(record.controllerType, valueSize, kind))
            continue;
        const int32_t id = static_cast<int32_t>(record.tagName);
        void* address = object.GetPropertyAddress(id);
        // A larger property may take a smaller value, but not the reverse: 16 bytes written to a
        // 4-byte property would run into whatever lies behind it.
        if (!address || valueSize > GetPropertySize(id))
            continue;
        // A node's binding of the entry gives way to the model's.
        BindExportEntry(*object.GetExportEntry(record.exportIndex), address, valueSize, kind, record.exportName);
    }
}

const ObjectNodeBlueprint* ObjectBlueprint::FindNode(const YDBase::YDString& nodeName) const
{
    return rootNode ? rootNode->FindChildBlueprint(nodeName) : nullptr;
}
}
