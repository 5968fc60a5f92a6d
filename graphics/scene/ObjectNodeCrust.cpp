#include "graphics/scene/ObjectNodeCrust.h"

#include "graphics/scene/Object.h"
#include "graphics/scene/ObjectDependencies.h"

namespace GraphicsStructures
{
void ObjectNodeCrust::UpdateWorldTransform(const Math::Matrix4x4f& parent, const Math::Matrix4x4f& objectTransform,
                                           const Math::Matrix4x4f& objectInverse)
{
    if (!FollowHeldDependency())
        ObjectNode::UpdateWorldTransform(parent, objectTransform, objectInverse);
}

void ObjectNodeCrust::GetMemoryFootprint(uint32_t& bytes, uint32_t& secondCount)
{
    ObjectNode::GetMemoryFootprint(bytes, secondCount);
    bytes += static_cast<uint32_t>(sizeof(ObjectNodeCrust) - sizeof(ObjectNode));
}

void ObjectNodeCrustBlueprint::GetMemoryFootprint(uint32_t& systemBytes, uint32_t& secondBytes)
{
    systemBytes += static_cast<uint32_t>(sizeof(*this));
    ObjectNodeBlueprint::GetMemoryFootprint(systemBytes, secondBytes);
}

std::unique_ptr<ObjectNodeCrust> ObjectNodeCrustBlueprint::CreateCrustInstance(int32_t& counter, Object* object,
                                                                               Object* sourceObject,
                                                                               const ObjectBlueprint* objectBlueprint,
                                                                               Graphics::GraphicsDriver* driver) const
{
    auto node = std::make_unique<ObjectNodeCrust>(object, this, hookId);
    InitNode(object, *node);
    CreateChildren(*node, counter, object, sourceObject, objectBlueprint, driver);
    if (object)
        object->AddCrustNode(hookId, node.get());
    return node;
}

std::unique_ptr<ObjectNode> ObjectNodeCrustBlueprint::CreateNode(int32_t& counter, Object* object,
                                                                 Object* sourceObject,
                                                                 const ObjectBlueprint* objectBlueprint,
                                                                 Graphics::GraphicsDriver* driver) const
{
    if (!sourceObject)
        return CreateCrustInstance(counter, object, sourceObject, objectBlueprint, driver);
    const ObjectCrustMap* registry = sourceObject->GetCrustRegistry();
    if (!registry)
        return nullptr;
    // Read once: the instances are as many as the source filed when the build began.
    const int32_t instances = registry->Count(hookId);
    auto group = std::make_unique<ObjectNodeCrust>(object, this, ObjectNodeCrust::kGroupHookId);
    InitNode(object, *group);
    for (int32_t i = 0; i < instances; ++i)
        group->AddChild(CreateCrustInstance(counter, object, sourceObject, objectBlueprint, driver));
    return group;
}

uint32_t ObjectNodeCrustBlueprint::GetTreeNodeSize(const Object* sourceObject) const
{
    const ObjectCrustMap* registry = sourceObject ? sourceObject->GetCrustRegistry() : nullptr;
    if (!registry)
        return ObjectNodeBlueprint::GetTreeNodeSize(nullptr);
    const uint32_t instances = static_cast<uint32_t>(registry->Count(hookId));
    return instances * ObjectNodeBlueprint::GetTreeNodeSize(nullptr) + GetNodeSize();
}
}
