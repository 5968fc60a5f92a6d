#pragma once
// The nodes of a model that only mark a place: bones of the skeleton (registered in their object's
// bone table, keeping the matrix skinned meshes draw with), use points and snap-to points (where
// creatures use or attach to the model) and emitter targets (where particles are drawn to, which
// may follow a node of another object), with the blueprints the model reader fills for them. None
// of them is drawn.

#include "base/math/Matrix4x4f.h"
#include "graphics/scene/ObjectNode.h"
#include "graphics/scene/ObjectNodeBlueprint.h"

#include <cstdint>
#include <memory>

namespace GraphicsStructures
{
class ObjectNodeBone final : public ObjectNode
{
public:
    using ObjectNode::ObjectNode;

    uint32_t GetKind() const override { return kKindBone; }
    // The base's world transform, then the skin transform: object space times the inverse rest.
    void UpdateWorldTransform(const Math::Matrix4x4f& parent, const Math::Matrix4x4f& objectTransform,
                              const Math::Matrix4x4f& objectInverse) override;
    // The base's rest pose, then its inverse for skinning.
    void PropagateRestPose(const Math::Matrix4x4f& parent) override;
    // The skin transform's first three rows.
    const float* GetSkinningRows() const override { return m_skinTransform.m; }
    const Math::Matrix4x4f& GetInverseRestTransform() const { return m_inverseRestTransform; }
    const Math::Matrix4x4f& GetSkinTransform() const { return m_skinTransform; }
    void GetMemoryFootprint(uint32_t& bytes, uint32_t& secondCount) override;

private:
    Math::Matrix4x4f m_inverseRestTransform = Math::Matrix4x4f::Identity();
    Math::Matrix4x4f m_skinTransform = Math::Matrix4x4f::Identity();
};

class ObjectNodeUsePoint final : public ObjectNode
{
public:
    using ObjectNode::ObjectNode;
    uint32_t GetKind() const override { return kKindUsePoint; }
};

class ObjectNodeSnaptoPoint final : public ObjectNode
{
public:
    using ObjectNode::ObjectNode;
    uint32_t GetKind() const override { return kKindSnapToPoint; }
};

// Tied to a node of another object (Object::AttachEmitterTarget), the target takes that node's
// transform in its own object's pass and moves its subtree after it.
class ObjectNodeEmitterTarget final : public ObjectNode
{
public:
    using ObjectNode::ObjectNode;
    uint32_t GetKind() const override { return kKindEmitterTarget; }
    void UpdateWorldTransform(const Math::Matrix4x4f& parent, const Math::Matrix4x4f& objectTransform,
                              const Math::Matrix4x4f& objectInverse) override;
};

class ObjectNodeBoneBlueprint final : public ObjectNodeBlueprint
{
public:
    using ObjectNodeBlueprint::ObjectNodeBlueprint;
    void GetMemoryFootprint(uint32_t& systemBytes, uint32_t& secondBytes) override;

    // The bone registers at its index in the object's bone table; an index below 0 or past the
    // table registers nothing.
    std::unique_ptr<ObjectNode> CreateNode(int32_t& counter, Object* object, Object* sourceObject,
                                           const ObjectBlueprint* objectBlueprint,
                                           Graphics::GraphicsDriver* driver) const override;
    uint32_t GetNodeSize() const override { return static_cast<uint32_t>(sizeof(ObjectNodeBone)); }
    bool IsBone() const override { return true; }
    const ObjectNodeBoneBlueprint* AsBoneBlueprint() const override { return this; }

    int32_t boneIndex = -1;
};

class ObjectNodeUsePointBlueprint final : public ObjectNodeBlueprint
{
public:
    using ObjectNodeBlueprint::ObjectNodeBlueprint;
    void GetMemoryFootprint(uint32_t& systemBytes, uint32_t& secondBytes) override;
    std::unique_ptr<ObjectNode> CreateNode(int32_t& counter, Object* object, Object* sourceObject,
                                           const ObjectBlueprint* objectBlueprint,
                                           Graphics::GraphicsDriver* driver) const override;
    uint32_t GetNodeSize() const override { return static_cast<uint32_t>(sizeof(ObjectNodeUsePoint)); }
    bool IsUsePoint() const override { return true; }
    const ObjectNodeUsePointBlueprint* AsUsePointBlueprint() const override { return this; }
};

class ObjectNodeSnaptoPointBlueprint final : public ObjectNodeBlueprint
{
public:
    using ObjectNodeBlueprint::ObjectNodeBlueprint;
    void GetMemoryFootprint(uint32_t& systemBytes, uint32_t& secondBytes) override;
    std::unique_ptr<ObjectNode> CreateNode(int32_t& counter, Object* object, Object* sourceObject,
                                           const ObjectBlueprint* objectBlueprint,
                                           Graphics::GraphicsDriver* driver) const override;
    uint32_t GetNodeSize() const override { return static_cast<uint32_t>(sizeof(ObjectNodeSnaptoPoint)); }
    bool IsSnaptoPoint() const override { return true; }
    const ObjectNodeSnaptoPointBlueprint* AsSnaptoPointBlueprint() const override { return this; }
};

class ObjectNodeEmitterTargetBlueprint final : public ObjectNodeBlueprint
{
public:
    using ObjectNodeBlueprint::ObjectNodeBlueprint;
    void GetMemoryFootprint(uint32_t& systemBytes, uint32_t& secondBytes) override;
    // Sets the object's node-dependency flag: a target may follow another object from any frame on.
    std::unique_ptr<ObjectNode> CreateNode(int32_t& counter, Object* object, Object* sourceObject,
                                           const ObjectBlueprint* objectBlueprint,
                                           Graphics::GraphicsDriver* driver) const override;
    uint32_t GetNodeSize() const override { return static_cast<uint32_t>(sizeof(ObjectNodeEmitterTarget)); }
    bool IsEmitterTarget() const override { return true; }
    const ObjectNodeEmitterTargetBlueprint* AsEmitterTargetBlueprint() const override { return this; }
};
}
