#pragma once
// GraphicsStructures::ObjectNodeBlueprint: the shared description of one node of a model, from
// which every object built from the model gets its node. It holds what all node kinds share (name,
// rest transform, children, exported properties, rigid body, shared batch) and the steps of a
// build: creating a node with its subtree, the size figures of a tree, merging a second model's
// nodes into a built tree, binding exported properties and the model-space rest transforms. Each
// node kind's blueprint derives from it and makes its own node type.
//
// Filled by the model readers, then only read: builds on the update and the streaming thread read
// one blueprint at once.

#include "base/math/Matrix4x4f.h"
#include "base/math/Quaternion.h"
#include "base/math/Vector4f.h"
#include "base/text/YDString.h"
#include "graphics/driver/MemoryFootprint.h"
#include "graphics/scene/Morph.h"
#include "graphics/scene/ObjectViews.h"
#include "graphics/scene/PhysicsPrototypes.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Graphics
{
class Batch;
class GraphicsDriver;
}

namespace GraphicsStructures
{
class Morph;
class Object;
class ObjectBlueprint;
class ObjectNode;
class ObjectNodeMeshBlueprint;
class ObjectNodeBoneBlueprint;
class ObjectNodePointLightBlueprint;
class ObjectNodeAmbientLightBlueprint;
class ObjectNodeLightProbeBlueprint;
class ObjectNodeEmitterBlueprint;
class ObjectNodeTerrainBlueprint;
class ObjectNodeClothBlueprint;
class ObjectNodeCrustBlueprint;
class ObjectNodeUsePointBlueprint;
class ObjectNodeSnaptoPointBlueprint;
class ObjectNodeEmitterTargetBlueprint;
class ObjectNodeWeapontrailBlueprint;
class ObjectNodeEmitterGroupBlueprint;
struct ParameterBinding;

// One exported animatable property of a model or a node.
struct ExportRecord
{
    // The value types that are bound; records of other types are kept but never bound.
    static constexpr uint32_t kVector3 = 0;
    static constexpr uint32_t kQuaternion = 2;
    static constexpr uint32_t kFloat32 = 3;
    static constexpr uint32_t kColor4 = 9;

    YDBase::YDString exportName;
    uint32_t controllerType = 0;
    // The property id (GetPropertyId).
    uint32_t tagName = 0;
    // The entry of the object's export table.
    uint32_t exportIndex = 0;
};

// The bytes an export of the value type copies and the export-table kind it binds with; false for
// types that are never bound.
bool GetExportValueLayout(uint32_t controllerType, uint32_t& valueSize, int32_t& entryKind);

// Binds an export-table entry to the property at the address: its current value, the address,
// no links, the export's name and the entry kind.
void BindExportEntry(ParameterBinding& entry, void* address, uint32_t valueSize, int32_t entryKind,
                     const YDBase::YDString& exportName);

// The bytes a blueprint's footprint counts for a string's characters.
uint32_t NodeBlueprintStringBytes(const YDBase::YDString& text);

class ObjectNodeBlueprint : public Graphics::IMemoryFootprint
{
public:
    ObjectNodeBlueprint() = default;
    explicit ObjectNodeBlueprint(const YDBase::YDString& nodeName) : name(nodeName) {}
    ObjectNodeBlueprint(const ObjectNodeBlueprint&) = delete;
    ObjectNodeBlueprint& operator=(const ObjectNodeBlueprint&) = delete;
    ~ObjectNodeBlueprint() override;

    // The names' characters, every child's figures and the export records.
    void GetMemoryFootprint(uint32_t& systemBytes, uint32_t& secondBytes) override;

    // ---- Building nodes
    // Makes this blueprint's node with its whole subtree, root first and depth first. The counter,
    // the source object (of a crust build), the object blueprint and the driver go unchanged down
    // the tree for the node kinds that use them. The base makes a plain node.
    virtual std::unique_ptr<ObjectNode> CreateNode(int32_t& counter, Object* object, Object* sourceObject,
                                                   const ObjectBlueprint* objectBlueprint,
                                                   Graphics::GraphicsDriver* driver) const;
    // The bytes of this blueprint's node type.
    virtual uint32_t GetNodeSize() const;
    // The node bytes of the whole subtree.
    virtual uint32_t GetTreeNodeSize(const Object* sourceObject) const;
    // The node bytes a merge of this subtree creates: the bones are matched, never made, and a
    // child that is not a bone comes with its whole subtree (bones below it included).
    virtual uint32_t GetMergeNodeSize() const;
    // Gives the node the object's shared data of this kind; nothing for the base.
    virtual void BindToObject(Object* /*object*/, ObjectNode* /*node*/) const {}
    // Writes this node's translation offset into the morph: the weighted sum over the targets of
    // their same-named node's rest translation less this one's. False when nothing is blended.
    virtual bool BlendMorph(Morph* morph, const std::vector<MorphTarget>& targets, bool blendTranslation) const;
    virtual bool QueryDefaultFalse() const { return false; }
    // Appends the material object names of the subtree.
    virtual void CollectMaterialNames(std::vector<YDBase::YDString>& names) const;
    // Whether the object's user colour reaches the node's material.
    virtual bool UsesVariationTint() const { return false; }
    // The device resources of the subtree's shared data.
    virtual void TallyMemory(Graphics::DeviceMemoryCollector& collector) const;

    // ---- What kind of node this is
    virtual bool IsMesh() const { return false; }
    virtual bool IsBone() const { return false; }
    virtual bool IsPointLight() const { return false; }
    virtual bool IsAmbientLight() const { return false; }
    virtual bool IsLightProbe() const { return false; }
    virtual bool IsEmitter() const { return false; }
    virtual bool IsTerrain() const { return false; }
    virtual bool IsCloth() const { return false; }
    virtual bool IsCrust() const { return false; }
    virtual bool IsUsePoint() const { return false; }
    virtual bool IsSnaptoPoint() const { return false; }
    virtual bool IsEmitterTarget() const { return false; }
    virtual bool IsWeapontrail() const { return false; }
    virtual bool IsEmitterGroup() const { return false; }
    virtual const ObjectNodeMeshBlueprint* AsMeshBlueprint() const { return nullptr; }
    virtual const ObjectNodeMeshBlueprint* AsMeshBlueprint2() const { return nullptr; }
    virtual const ObjectNodeBoneBlueprint* AsBoneBlueprint() const { return nullptr; }
    virtual const ObjectNodePointLightBlueprint* AsPointLightBlueprint() const { return nullptr; }
    virtual const ObjectNodeAmbientLightBlueprint* AsAmbientLightBlueprint() const { return nullptr; }
    virtual const ObjectNodeLightProbeBlueprint* AsLightProbeBlueprint() const { return nullptr; }
    virtual const ObjectNodeEmitterBlueprint* AsEmitterBlueprint() const { return nullptr; }
    virtual const ObjectNodeTerrainBlueprint* AsTerrainBlueprint() const { return nullptr; }
    virtual const ObjectNodeClothBlueprint* AsClothBlueprint() const { return nullptr; }
    virtual const ObjectNodeCrustBlueprint* AsCrustBlueprint() const { return nullptr; }
    virtual const ObjectNodeUsePointBlueprint* AsUsePointBlueprint() const { return nullptr; }
    virtual const ObjectNodeSnaptoPointBlueprint* AsSnaptoPointBlueprint() const { return nullptr; }
    virtual const ObjectNodeEmitterTargetBlueprint* AsEmitterTargetBlueprint() const { return nullptr; }
    virtual const ObjectNodeWeapontrailBlueprint* AsWeapontrailBlueprint() const { return nullptr; }
    virtual const ObjectNodeEmitterGroupBlueprint* AsEmitterGroupBlueprint() const { return nullptr; }

    // ---- What the object reads of its nodes' blueprints (test doubles answer their own)
    virtual const YDBase::YDString& GetName() const { return name; }
    // The surface code of the node (footstep sounds and the like); 0 when it has none.
    virtual uint8_t GetSurface() const { return soundMaterialType; }
    // The rest rotation, which a node returns to with its rest pose.
    virtual Math::Quaternion GetBindRotation() const { return rotation; }
    // Prepares the node's share of a head morph before the node applies it.
    virtual void PrepareMorph(Morph* /*morph*/, float /*value*/, int32_t /*mode*/) const {}
    // The rigid body of the node; null for a node without physics.
    virtual const Physics::RigidBodyPrototype* GetRigidBodyPrototype() const { return physicsPrototype.get(); }
    // The cloth of the node; null for all but cloth nodes.
    virtual const Physics::ClothPrototype* GetClothPrototype() const { return nullptr; }

    // ---- Steps every node kind's build shares
    // Rest rotation, rest translation and scale of the blueprint, the owner, in the render list;
    // then the node's exports.
    void InitNode(Object* object, ObjectNode& node) const;
    // Makes every child's subtree and hangs it below the node, in order.
    void CreateChildren(ObjectNode& node, int32_t& counter, Object* object, Object* sourceObject,
                        const ObjectBlueprint* objectBlueprint, Graphics::GraphicsDriver* driver) const;
    // Binds each export record to the node's property in the object's export table. An entry that
    // another node bound already gets a copy to this node instead. A property smaller than the
    // value is never bound.
    void BindExports(Object* object, ObjectNode& node) const;
    // Merges this part's subtree into the built node: bones are paired by position among the bone
    // children, everything else is made and hung below its bone. A part whose root is named unlike
    // the node merges nothing; false then, or when any paired bone's name differs.
    bool MergeInto(ObjectNode& node, Object* object, const ObjectBlueprint* objectBlueprint,
                   Graphics::GraphicsDriver* driver) const;
    // The model-space rest transforms of the subtree under the parent's rest rotation and
    // translation (the root takes the identity and zero).
    void ComputeRestTransforms(const Math::Quaternion& parentRotation, const Math::Vector4f& parentTranslation);
    const Math::Matrix4x4f* GetRestTransform() const { return &restTransform; }
    // The first blueprint of the subtree with that name (exact), breadth first; null for none.
    const ObjectNodeBlueprint* FindChildBlueprint(const YDBase::YDString& nodeName) const;
    void AddChild(std::unique_ptr<ObjectNodeBlueprint> child);

    // The readers write these directly.
    Math::Quaternion rotation;
    // Stored already divided by w.
    Math::Vector4f translation{0.0f, 0.0f, 0.0f, 1.0f};
    Math::Vector4f scale{1.0f, 1.0f, 1.0f, 1.0f};
    Math::Matrix4x4f restTransform = Math::Matrix4x4f::Identity();
    Math::Matrix4x4f inverseRestTransform = Math::Matrix4x4f::Identity();
    YDBase::YDString name;
    // The mesh chunk a mesh node draws.
    YDBase::YDString meshGroupName;
    std::vector<std::unique_ptr<ObjectNodeBlueprint>> children;
    uint8_t soundMaterialType = 0;
    std::vector<ExportRecord> exports;
    std::unique_ptr<Physics::RigidBodyPrototype> physicsPrototype;
    // Drawn with by every node of this blueprint that has no batch of its own; not owned here (the
    // mesh blueprint makes it at its first node and releases it). Written once, under the mesh
    // blueprint's own once-flag, though the blueprint is otherwise read only.
    mutable Graphics::Batch* sharedBatch = nullptr;

private:
    // The merge below a matched root: true when every paired bone's name agrees.
    bool MergeSubtree(ObjectNode& node, Object* object, const ObjectBlueprint* objectBlueprint,
                      Graphics::GraphicsDriver* driver) const;
};
}
