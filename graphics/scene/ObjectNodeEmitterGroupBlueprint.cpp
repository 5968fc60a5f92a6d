/*
 * Builds a group node with its children beneath it, then makes the emitters among those children
 * members that the group draws. The work falls into two steps: CreateNode makes the tree, and
 * BindToObject gathers from it, so binding has to follow creation. Membership is marked by a flag
 * on each child's drawable.
 */
#include "graphics/scene/ObjectNodeEmitterGroupBlueprint.h"

#include "graphics/materials/MaterialManager.h"
#include "graphics/materials/MaterialObjectInstance.h"
#include "graphics/scene/Object.h"
#include "graphics/scene/ObjectNodeEmitter.h"

namespace GraphicsStructures
{
namespace
{
// The drawable types a group draws: sprite, linked sprite, mesh and plain emitters.
bool IsGroupMemberType(uint32_t type)
{
    // Emitters of any other type are not gathered and keep their flags.
    return type == Graphics::IRenderableNode::kTypeSpriteEmitter ||
           type == Graphics::IRenderableNode::kTypeLinkedSpriteEmitter ||
           type == Graphics::IRenderableNode::kTypeMeshEmitter || type == ObjectNode::kKindEmitter;
}
}

void ObjectNodeEmitterGroupBlueprint::GetMemoryFootprint(uint32_t& systemBytes, uint32_t& secondBytes)
{
    systemBytes += static_cast<uint32_t>(sizeof(*this)) + NodeBlueprintStringBytes(materialObject);
    ObjectNodeBlueprint::GetMemoryFootprint(systemBytes, secondBytes);
}

uint32_t ObjectNodeEmitterGroupBlueprint::GetNodeSize() const
{
    return static_cast<uint32_t>(sizeof(ObjectNodeEmitterGroup));
}

std::unique_ptr<ObjectNode> ObjectNodeEmitterGroupBlueprint::CreateNode(int32_t& counter, Object* object,
                                                                        Object* sourceObject,
                                                                        const ObjectBlueprint* objectBlueprint,
                                                                        Graphics::GraphicsDriver* driver) const
{
    // The node is set up and given its material before its children are made, and it is registered
    // with the object last. The object gets a raw pointer; the caller owns the node.
    auto group = std::make_unique<ObjectNodeEmitterGroup>(object, this);
    InitNode(object, *group);
    // Without a material the group has nothing to draw its members with; it still gathers them.
    if (!materialObject.IsEmpty())
        group->SetMaterialInstance(std::unique_ptr<Graphics::MaterialObjectInstance>(
            Graphics::MaterialObjectManager::GetInstance().CreateInstance(materialObject)));
    CreateChildren(*group, counter, object, sourceObject, objectBlueprint, driver);
    if (object)
        object->AddRenderableNode(group.get());
    return group;
}

void ObjectNodeEmitterGroupBlueprint::BindToObject(Object* /*object*/, ObjectNode* node) const
{
    // A node of another class is ignored.
    if (auto* group = dynamic_cast<ObjectNodeEmitterGroup*>(node))
        GatherEmitters(*group);
}

void ObjectNodeEmitterGroupBlueprint::GatherEmitters(ObjectNodeEmitterGroup& group)
{
    // Looks at direct children only; an emitter deeper in the tree is not gathered.
    for (ObjectNode* child : group.GetChildren())
    {
        Graphics::IRenderableNode* drawable = child->AsRenderableNode();
        auto* emitter = dynamic_cast<ObjectNodeEmitter*>(child);
        if (!drawable || !emitter || !IsGroupMemberType(drawable->GetNodeType()))
            continue;
        group.AddEmitter(emitter);
        // A child already flagged is still added above, but its occlusion flags are not updated
        // again. Flags of 0x0003 become 0x8003, and the update receives the old 0x0003.
        const uint32_t before = drawable->GetRenderFlags();
        if ((before & kDrawnByGroupFlag) != 0)
            continue;
        drawable->SetRenderFlags(before | kDrawnByGroupFlag);
        drawable->UpdateOcclusionFlags(static_cast<int32_t>(before));
    }
}
}
