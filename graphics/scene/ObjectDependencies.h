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

#include <cstdint>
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

// The crust registry of an object: hook id -> the crust nodes of the object under that id, in
// registration order (not owned: they live in the object's node tree), and the host, the object
// whose crust nodes of the same ids this object's follow. The host keeps a list of the maps hosted
// on it, so that whichever of the two objects goes first unties them.
class ObjectCrustMap
{
public:
    using Entry = std::pair<int32_t, std::vector<ObjectNode*>>;

    explicit ObjectCrustMap(Object* holder) : m_holder(holder) {}
    ObjectCrustMap(const ObjectCrustMap&) = delete;
    ObjectCrustMap& operator=(const ObjectCrustMap&) = delete;
    // Unties the nodes from the host first: the host's dependency list must not keep ties whose
    // nodes are about to go.
    ~ObjectCrustMap();

    // Appends the node to the list of its hook id, creating the entry.
    void Insert(int32_t hookId, ObjectNode* node);
    // The number of nodes under the id; 0 when it is absent.
    int32_t Count(int32_t hookId) const;
    // Null when the id is missing.
    const std::vector<ObjectNode*>* Find(int32_t hookId) const;
    const std::vector<Entry>& GetEntries() const { return m_entries; }
    Object* GetHolder() const { return m_holder; }
    Object* GetOwner() const { return m_owner; }
    // Changes the host without tying or untying any node (an attachment's parent replaced).
    void SetOwner(Object* owner);
    // False when some hook id present in both maps has lists of different lengths; a missing map
    // shares no id.
    bool Matches(const ObjectCrustMap* other) const;
    // Makes the parent the host and ties each crust node of an id the parent's map also holds to
    // the parent's node of the same index. False, with nothing changed, when the maps do not
    // match or the parent is this map's own object.
    bool Connect(Object& parent);
    // With the parent as host: deletes the ties to it. Whatever the parent, the host is forgotten.
    void Disconnect(Object& parent);
    // The crust node of the host that this map's node stands on: same id, same index.
    ObjectNode* FindMatch(const ObjectNode* node) const;

private:
    Object* m_holder;
    Object* m_owner = nullptr;
    std::vector<Entry> m_entries;
};
}
