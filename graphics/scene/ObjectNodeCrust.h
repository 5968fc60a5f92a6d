#pragma once
// Crust nodes: the hook points of a model at which crust models (armour pieces, growths laid over
// a body) sit, and the pieces of a crust object that follow them. Built without a source object a
// crust blueprint makes one crust instance, filed in its object's crust map under the hook id.
// Built over a source object it makes a group node (hook id -1) with one instance per crust node
// the source files under the same id, each with its own copy of the subtree, so that a crust
// object has one piece per hook of the body it is laid over. The object's crust map, once tied to
// the source (ObjectCrustMap::Connect), makes every instance follow its hook.

#include "graphics/scene/ObjectNode.h"
#include "graphics/scene/ObjectNodeBlueprint.h"

#include <cstdint>
#include <memory>

namespace GraphicsStructures
{
class ObjectNodeCrust final : public ObjectNode
{
public:
    // The hook id of a group node, which stands for the instances below it and is filed nowhere.
    static constexpr int32_t kGroupHookId = -1;
    // What a crust answers for its own node type; its kind stays the plain node's 0.
    static constexpr uint32_t kCrustNodeType = 13;

    ObjectNodeCrust(Object* owner, const ObjectNodeBlueprint* blueprint, int32_t hookId)
        : ObjectNode(owner, blueprint), m_hookId(hookId)
    {
    }

    int32_t GetHookID() const { return m_hookId; }
    void SetHookID(int32_t hookId) { m_hookId = hookId; }
    uint32_t GetCrustNodeType() const { return kCrustNodeType; }
    // Tied to a hook of another object: takes the hook's transform and moves the subtree after
    // it; otherwise the base's transform.
    void UpdateWorldTransform(const Math::Matrix4x4f& parent, const Math::Matrix4x4f& objectTransform,
                              const Math::Matrix4x4f& objectInverse) override;
    void GetMemoryFootprint(uint32_t& bytes, uint32_t& secondCount) override;

private:
    int32_t m_hookId;
};

class ObjectNodeCrustBlueprint final : public ObjectNodeBlueprint
{
public:
    using ObjectNodeBlueprint::ObjectNodeBlueprint;

    void GetMemoryFootprint(uint32_t& systemBytes, uint32_t& secondBytes) override;
    // Without a source object: one crust instance. Over a source object: the group node with one
    // instance per crust node the source files under the hook id; null when the source has no
    // crust map at all.
    std::unique_ptr<ObjectNode> CreateNode(int32_t& counter, Object* object, Object* sourceObject,
                                           const ObjectBlueprint* objectBlueprint,
                                           Graphics::GraphicsDriver* driver) const override;
    uint32_t GetNodeSize() const override { return static_cast<uint32_t>(sizeof(ObjectNodeCrust)); }
    // Over a source object with a crust map: one copy of the subtree per crust node filed under
    // the hook id, and the group node.
    uint32_t GetTreeNodeSize(const Object* sourceObject) const override;
    bool IsCrust() const override { return true; }
    const ObjectNodeCrustBlueprint* AsCrustBlueprint() const override { return this; }

    int32_t GetHookID() const { return hookId; }
    // The crust node with the blueprint's hook id and its whole subtree, filed in the object's
    // crust map once the subtree is made.
    std::unique_ptr<ObjectNodeCrust> CreateCrustInstance(int32_t& counter, Object* object, Object* sourceObject,
                                                         const ObjectBlueprint* objectBlueprint,
                                                         Graphics::GraphicsDriver* driver) const;

    int32_t hookId = -1;
};
}
