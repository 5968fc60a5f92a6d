#pragma once
// The two kinds of attachment between renderable objects, and the crust map that glues the crust
// nodes of an armour piece to those of the body it is worn on.
//
// An ObjectAttachDependency moves a whole object (a weapon, a helmet, a decal) after a node of its
// parent, at an offset in that node's frame; its child keeps it in its attachments as child and the
// parent in its attachments as parent. A NodeAttachDependency moves one node (an emitter's target,
// a crust node) after a node of another object; the node keeps it.
//
// Update thread only, like the objects they tie.

#include "base/math/Quaternion.h"
#include "base/math/Vector4f.h"
#include "base/text/YDString.h"
#include "graphics/scene/ObjectServices.h"

#include <utility>
#include <vector>

namespace GraphicsStructures
{
class ObjectAttachDependency final : public Dependency
{
public:
    explicit ObjectAttachDependency(Object* child) : m_child(child) {}

    void GetMemoryFootprint(uint32_t& bytes, uint32_t& secondCount) override;
    void ReleaseChild() override;
    void SetParent(Graphics::IAnimatable* parent) override;
    bool Update() override;
    bool IsAttachment() const override { return true; }
    bool IsObjectAttachment() const override { return true; }
    void ApplyDecal() override;
    void RemoveDecal() override;
    Object* GetChildObject() const override { return m_child; }
    void SetChildObject(Object* child) override { m_child = child; }

    void SetOffsetPosition(const Math::Vector4f& offset) { m_offsetPosition = offset; }
    void SetOffsetOrientation(const Math::Quaternion& offset) { m_offsetOrientation = offset; }
    const Math::Vector4f& GetOffsetPosition() const { return m_offsetPosition; }
    const Math::Quaternion& GetOffsetOrientation() const { return m_offsetOrientation; }

private:
    Object* m_child;
    Math::Vector4f m_offsetPosition{0.0f, 0.0f, 0.0f, 1.0f};
    Math::Quaternion m_offsetOrientation;
};

class NodeAttachDependency final : public Dependency
{
public:
    explicit NodeAttachDependency(ObjectNode* childNode) : m_childNode(childNode) {}

    void GetMemoryFootprint(uint32_t& bytes, uint32_t& secondCount) override;
    void ReleaseChild() override;
    bool Update() override;
    bool IsAttachment() const override { return true; }
    ObjectNode* GetChildNode() const { return m_childNode; }

private:
    ObjectNode* m_childNode;
};

// Crust key -> the crust nodes of an object under that key, in creation order, and the object the
// map's object is attached to (its owner).
class ObjectCrustMap
{
public:
    using Entry = std::pair<YDBase::YDString, std::vector<ObjectNode*>>;

    explicit ObjectCrustMap(Object* holder) : m_holder(holder) {}
    ObjectCrustMap(const ObjectCrustMap&) = delete;
    ObjectCrustMap& operator=(const ObjectCrustMap&) = delete;

    void Insert(const YDBase::YDString& key, ObjectNode* node);
    // Null when the key is missing.
    const std::vector<ObjectNode*>* Find(const YDBase::YDString& key) const;
    const std::vector<Entry>& GetEntries() const { return m_entries; }
    Object* GetOwner() const { return m_owner; }
    void SetOwner(Object* owner) { m_owner = owner; }
    // Ties every crust node of a key the parent's map also holds to the parent's node of the same
    // index. False, with nothing tied, when a shared key's lists differ in length.
    bool Connect(Object& parent);
    // Drops the ties to the parent's nodes and forgets the owner.
    void Disconnect(Object& parent);
    // The crust node of the parent that this map's node stands on: same key, same index.
    ObjectNode* FindMatch(const ObjectNode* node) const;

private:
    Object* m_holder;
    Object* m_owner = nullptr;
    std::vector<Entry> m_entries;
};
}
