/*
 * Builds the marker nodes of a model and keeps the matrices that skinned meshes read from its
 * bones. Each CreateNode here ends in one shared template, which makes the node, initialises it
 * from the blueprint, takes it off the render list, registers it if it is a bone and then builds
 * its children. A bone works in two steps: the rest pose pass stores an inverse matrix, and later
 * world transform updates multiply by it, so the rest pose has to be propagated before the skin
 * transform means anything.
 */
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
    // kNoBone is kept apart from the negative indices a bone blueprint can hold, whose default is
    // -1. A use point skips the call, while a bone with index -5 still makes it, with -1. The
    // object gets a raw pointer; the node stays owned by the pointer returned to the caller.
    if (object && boneIndex != kNoBone)
        object->RegisterBone(boneIndex < 0 ? -1 : boneIndex, node.get());
    // Children come last, when their parent is already initialised and registered. The counter is
    // not touched here but goes on by reference, so the caller sees any change made further down.
    blueprint.CreateChildren(*node, counter, object, sourceObject, objectBlueprint, driver);
    return node;
}

// A marker blueprint's own bytes, then what every blueprint counts.
void AddMarkerBlueprintFootprint(ObjectNodeBlueprint& blueprint, uint32_t ownBytes, uint32_t& systemBytes,
                                 uint32_t& secondBytes)
{
    systemBytes += ownBytes;
    // The qualified name switches virtual dispatch off. A plain call would land in the override
    // that called this helper and recurse without end.
    blueprint.ObjectNodeBlueprint::GetMemoryFootprint(systemBytes, secondBytes);
}
}

void ObjectNodeBone::UpdateWorldTransform(const Math::Matrix4x4f& parent, const Math::Matrix4x4f& objectTransform,
                                          const Math::Matrix4x4f& objectInverse)
{
    ObjectNode::UpdateWorldTransform(parent, objectTransform, objectInverse);
    // Reads the object-space transform after the base call, so that it belongs to this update. In
    // the rest pose it equals the bind matrix and the product is the identity, which leaves
    // skinned vertices where they were modelled.
    m_skinTransform = Math::Matrix4x4f::Multiply(*GetObjectSpaceTransform(), m_inverseRestTransform);
}

void ObjectNodeBone::GetMemoryFootprint(uint32_t& bytes, uint32_t& secondCount)
{
    ObjectNode::GetMemoryFootprint(bytes, secondCount);
    // Adds just what a bone has on top of ObjectNode; the base part is left to the call above.
    bytes += static_cast<uint32_t>(sizeof(ObjectNodeBone) - sizeof(ObjectNode));
}

void ObjectNodeEmitterTarget::UpdateWorldTransform(const Math::Matrix4x4f& parent,
                                                   const Math::Matrix4x4f& objectTransform,
                                                   const Math::Matrix4x4f& objectInverse)
{
    // True means the node was placed from the one it follows. Running the base as well would put
    // it back under its own parent.
    if (!FollowHeldDependency())
        ObjectNode::UpdateWorldTransform(parent, objectTransform, objectInverse);
}

void ObjectNodeBone::PropagateRestPose(const Math::Matrix4x4f& parent)
{
    ObjectNode::PropagateRestPose(parent);
    // Has to follow the base call, or it would invert the former bind matrix. The skin transform
    // picks the new inverse up at the next UpdateWorldTransform, not here.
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
    if (object)
        object->SetAttachmentChanged(true);
    return CreateMarkerNode<ObjectNodeEmitterTarget>(*this, counter, object, sourceObject, objectBlueprint, driver);
}

void ObjectNodeBoneBlueprint::GetMemoryFootprint(uint32_t& systemBytes, uint32_t& secondBytes)
{
    // The size is taken here because the helper only sees an ObjectNodeBlueprint, for which sizeof
    // would give the base's size.
    AddMarkerBlueprintFootprint(*this, static_cast<uint32_t>(sizeof(*this)), systemBytes, secondBytes);
}

void ObjectNodeUsePointBlueprint::GetMemoryFootprint(uint32_t& systemBytes, uint32_t& secondBytes)
{
    AddMarkerBlueprintFootprint(*this, static_cast<uint32_t>(sizeof(*this)), systemBytes, secondBytes);
}

void ObjectNodeSnaptoPointBlueprint::GetMemoryFootprint(uint32_t& systemBytes, uint32_t& secondBytes)
{
    AddMarkerBlueprintFootprint(*this, static_cast<uint32_t>(sizeof(*this)), systemBytes, secondBytes);
}

void ObjectNodeEmitterTargetBlueprint::GetMemoryFootprint(uint32_t& systemBytes, uint32_t& secondBytes)
{
    AddMarkerBlueprintFootprint(*this, static_cast<uint32_t>(sizeof(*this)), systemBytes, secondBytes);
}
}
