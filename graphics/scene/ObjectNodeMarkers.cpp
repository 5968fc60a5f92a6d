#include "graphics/scene/ObjectNodeMarkers.h"

#include "graphics/scene/Object.h"

#include <cstdint>

namespace GraphicsStructures
{
namespace
{
// Not a bone: nothing to register.
constexpr int32_t kNoBone = INT32_MIN;

// A marker is made like any node, then left out of the render list: it draws nothing.
template <class Node>
std::unique_ptr<ObjectNode> CreateMarkerNode(const ObjectNodeBlueprint& blueprint, int32_t& counter, Object* object,
                                             Object* sourceObject, const ObjectBlueprint* objectBlueprint,
                                             Graphics::GraphicsDriver* driver, int32_t boneIndex = kNoBone)
{
    auto node = std::make_unique<Node>(object, &blueprint);
    blueprint.InitNode(object, *node);
    node->SetNotInRenderList(true);
    if (object && boneIndex != kNoBone)
        object->RegisterBone(boneIndex < 0 ? -1 : boneIndex, node.get());
    blueprint.CreateChildren(*node, counter, object, sourceObject, objectBlueprint, driver);
    return node;
}
}

void ObjectNodeBone::UpdateWorldTransform(const Math::Matrix4x4f& parent, const Math::Matrix4x4f& objectTransform,
                                          const Math::Matrix4x4f& objectInverse)
{
    ObjectNode::UpdateWorldTransform(parent, objectTransform, objectInverse);
    m_skinTransform = Math::Matrix4x4f::Multiply(*GetObjectSpaceTransform(), m_inverseRestTransform);
}

void ObjectNodeBone::PropagateRestPose(const Math::Matrix4x4f& parent)
{
    ObjectNode::PropagateRestPose(parent);
    m_inverseRestTransform = GetBindMatrix().InvertAffine();
}

std::unique_ptr<ObjectNode> ObjectNodeBoneBlueprint::CreateNode(int32_t& counter, Object* object, Object* sourceObject,
                                                                const ObjectBlueprint* objectBlueprint,
                                                                Graphics::GraphicsDriver* driver) const
{
    return CreateMarkerNode<ObjectNodeBone>(*this, counter, object, sourceObject, objectBlueprint, driver, boneIndex);
}

std::unique_ptr<ObjectNode> ObjectNodeUsePointBlueprint::CreateNode(int32_t& counter, Object* object,
                                                                    Object* sourceObject,
                                                                    const ObjectBlueprint* objectBlueprint,
                                                                    Graphics::GraphicsDriver* driver) const
{
    return CreateMarkerNode<ObjectNodeUsePoint>(*this, counter, object, sourceObject, objectBlueprint, driver);
}

std::unique_ptr<ObjectNode> ObjectNodeSnaptoPointBlueprint::CreateNode(int32_t& counter, Object* object,
                                                                       Object* sourceObject,
                                                                       const ObjectBlueprint* objectBlueprint,
                                                                       Graphics::GraphicsDriver* driver) const
{
    return CreateMarkerNode<ObjectNodeSnaptoPoint>(*this, counter, object, sourceObject, objectBlueprint, driver);
}

std::unique_ptr<ObjectNode> ObjectNodeEmitterTargetBlueprint::CreateNode(int32_t& counter, Object* object,
                                                                         Object* sourceObject,
                                                                         const ObjectBlueprint* objectBlueprint,
                                                                         Graphics::GraphicsDriver* driver) const
{
    return CreateMarkerNode<ObjectNodeEmitterTarget>(*this, counter, object, sourceObject, objectBlueprint, driver);
}
}
