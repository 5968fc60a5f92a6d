#pragma once
// GraphicsStructures::ObjectNode: one node of a renderable object's tree, and
// GraphicsStructures::ObjectNodeMesh, the node that draws a mesh. A node has a local transform
// (translation, rotation, a scale vector and an offset vector) under its parent, a world matrix
// rebuilt by the owner's update pass, a bind transform, the zone id of the room that holds its
// object, and owns its children and its material instance. Its name and its per-kind data come
// from its blueprint in the model library; a node made without one (debug boxes, tests) carries
// its own name.
//
// These are the parts of the node classes the object itself relies on: the kinds of node the model
// library makes (lights, emitters, cloth, crusts, emitter targets) derive from ObjectNode and add
// their own behaviour.
//
// Update thread, and the thread that submits the frame for what drawing reads.

#include "base/math/Matrix4x4f.h"
#include "base/math/Quaternion.h"
#include "base/math/Sphere.h"
#include "base/math/Vector4f.h"
#include "base/math/VectorUA4f.h"
#include "base/app/services/IBaseObject.h"
#include "graphics/scene/IRenderableNode.h"
#include "graphics/scene/ObjectViews.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace GraphicsStructures
{
class Dependency;
class Object;
class ObjectNode;
class SimulationObject;

// Where an emitter of an attached object may spawn on the object it hangs on: kind 1 every
// simulated node, 2 the simulated nodes of the name, 3 the collision shapes of the name, 4 the
// actor of the node the object (or its crust) follows.
struct EmitterAttachmentRule
{
    int32_t kind = 0;
    uint8_t spawnOnSurface = 0;
    uint8_t useNormalForVelocity = 0;
    YDBase::YDString name;
};

// What a resource walk hands each resource it meets.
class ResourceVisitor
{
public:
    virtual ~ResourceVisitor() = default;
    virtual void VisitResource(const YDBase::YDString& name) = 0;

    // What kind of owner the resources met now belong to (4: a particle emitter); nodes that
    // report for a kind set it for the length of their walk and put the old one back.
    int32_t category = 0;
};

// The model library's description of one node: what the object reads of it.
class ObjectNodeBlueprint
{
public:
    virtual ~ObjectNodeBlueprint() = default;
    virtual const YDBase::YDString& GetName() const = 0;
    // The surface code of the node (footstep sounds and the like); 0 when it has none.
    virtual uint8_t GetSurface() const { return 0; }
    // Whether the object's user colour reaches the node's material.
    virtual bool AcceptsUserColour() const { return false; }
    // The rotation the node has in its bind pose.
    virtual Math::Quaternion GetBindRotation() const { return Math::Quaternion(); }
    // Prepares the node's share of a head morph before the node applies it.
    virtual void PrepareMorph(Morph* /*morph*/, float /*value*/, int32_t /*mode*/) const {}
    // The rigid body of the node; null for a node without physics.
    virtual const Physics::RigidBodyPrototype* GetRigidBodyPrototype() const { return nullptr; }
};

// The mesh interface the game layer gets from an object with a single mesh.
class IObjectNodeMesh
{
public:
    virtual ~IObjectNodeMesh() = default;
    virtual const YDBase::YDString& GetMeshName() const = 0;
    virtual bool IsDrawn() const = 0;
};

class ObjectNode : public Physics::ISimulatableNode
{
public:
    enum Kind : uint32_t
    {
        kKindPlain = 0,
        kKindMesh = 1,
        kKindLight = 2,
        kKindSpriteEmitter = 6,
        kKindPhysicsSpriteEmitter = 7,
        kKindTerrain = 8,
        kKindCloth = 10,
        kKindUsePoint = 15,
        kKindSnapToPoint = 16,
        kKindBone = 17,
        kKindEmitterTarget = 18,
        kKindMeshEmitter = 19,
        kKindEmitter = 20,
        kKindWeaponTrail = 21,
        kKindEmitterGroup = 22,
    };

    ObjectNode(Object* owner, const ObjectNodeBlueprint* blueprint);
    ObjectNode(const ObjectNode&) = delete;
    ObjectNode& operator=(const ObjectNode&) = delete;
    virtual ~ObjectNode();

    // ---- Operations the node kinds answer for themselves
    virtual uint32_t GetKind() const { return kKindPlain; }
    const Math::Vector4f& GetScale() const { return m_scale; }
    // The translation column of the world matrix.
    void GetWorldPosition(Math::Vector4f& out) const;
    // The translation column divided by its w (a w of 0 taken as 1).
    void GetWorldPosition3(float* out) const;
    // The rotation of the world matrix with the owner's scale taken out.
    void GetWorldOrientation(Math::Quaternion& out) const;
    // Runs the owner's update pass; false without an owner.
    bool UpdateOwner();
    const YDBase::YDString& GetName() const;
    // Stores the record's zone id (its first 32-bit integer, -1 for none) here and below.
    void SetZoneRecord(const void* record);
    int32_t GetZoneId() const { return m_zoneId; }
    // world = parent . local, recursively. The second matrix is the object's transform; the third
    // is the object's transform without its scale, inverted (what skinning needs).
    virtual void UpdateWorldTransform(const Math::Matrix4x4f& parent, const Math::Matrix4x4f& objectTransform,
                                      const Math::Matrix4x4f& objectInverse);
    // bind = parent . local, recursively.
    void RebuildBindTransforms(const Math::Matrix4x4f& parent);
    // mode 0 applies the morph, 2 removes it; nodes without morph data have nothing to do.
    virtual bool ApplyMorph(Morph* /*morph*/, float /*value*/, int32_t /*mode*/) { return true; }
    // A sphere of radius 0 at the world position, here and below, and fixed bounds from now on.
    void RefreshBoundsRecursive();
    bool HasFixedBounds() const { return m_fixedBounds; }
    const Math::Sphere& GetNodeSphere() const { return m_sphere; }
    virtual void VisitResources(ResourceVisitor& visitor);
    // Adds the node's own bytes and those of its subtree.
    virtual void GetMemoryFootprint(uint32_t& bytes, uint32_t& secondCount);
    // Cloth nodes follow the simulation switch; other nodes ignore it.
    virtual void SetClothSimulating(bool /*on*/) {}
    // The view through which the renderer draws the node; null for nodes that draw nothing.
    virtual Graphics::IRenderableNode* AsRenderable() { return nullptr; }
    // The address of the value an animation channel with this property id drives, or null. Clears
    // `special`, which a node sets for values that are not plain floats or vectors. The node answers
    // its rotation (0), translation (1) and scale (27); node kinds answer their own ids first.
    virtual void* GetAnimatableValue(uint32_t id, bool& special);

    // ---- Tree
    // Takes ownership of the child.
    void AddChild(std::unique_ptr<ObjectNode> child);
    const std::vector<ObjectNode*>& GetChildren() const { return m_children; }
    // The node this one was added under; null for a root.
    ObjectNode* GetParent() const { return m_parent; }
    // Empty names find nothing; otherwise this node or the first below it, depth first, whose name
    // equals the name ignoring case (A to Z).
    ObjectNode* FindNode(const YDBase::YDString& name);
    // Rotation from the blueprint, translation and offset zero, here and below.
    void ResetToBindPose();

    // ---- Fields the object reads and writes
    Object* GetOwner() const { return m_owner; }
    const ObjectNodeBlueprint* GetBlueprint() const { return m_blueprint; }
    // Only for nodes made without a blueprint.
    void SetName(const YDBase::YDString& name) { m_name = name; }
    Graphics::MaterialObjectInstance* GetMaterialInstance() const { return m_materialInstance.get(); }
    void SetMaterialInstance(std::unique_ptr<Graphics::MaterialObjectInstance> instance);
    // The node that carries this node's simulation actor (null: none).
    ObjectNode* GetLinkedNode() const { return m_linkedNode; }
    void SetLinkedNode(ObjectNode* node) { m_linkedNode = node; }
    void SetScale(const Math::Vector4f& scale) { m_scale = scale; }
    const Math::Vector4f& GetOffset() const { return m_offset; }
    void SetOffset(const Math::Vector4f& offset) { m_offset = offset; }
    const Math::Vector4f& GetTranslation() const { return m_translation; }
    void SetTranslation(const Math::Vector4f& translation) { m_translation = translation; }
    const Math::Quaternion& GetRotation() const { return m_rotation; }
    void SetRotation(const Math::Quaternion& rotation) { m_rotation = rotation; }
    const Math::Matrix4x4f& GetWorldMatrix() const { return m_world; }
    const Math::Matrix4x4f& GetBindMatrix() const { return m_bind; }
    Math::Matrix4x4f LocalMatrix() const;
    // The bone palette the shaders read: matrix data and a count of four-float registers.
    const float* GetBonePalette() const { return m_bonePalette; }
    uint16_t GetBonePaletteRegisters() const { return m_bonePaletteRegisters; }
    void SetBonePalette(const float* data, uint16_t registers)
    {
        m_bonePalette = data;
        m_bonePaletteRegisters = registers;
    }

    // ---- Ties to nodes of other objects (emitter targets, crust nodes)
    // Keeps the tie that makes this node follow a node of another object; an earlier one is dropped.
    void HoldDependency(Dependency* dependency);
    Dependency* GetHeldDependency() const { return m_heldDependency; }
    // Forgets the tie without deleting it: its parent is deleting it.
    void ForgetDependency() { m_heldDependency = nullptr; }
    // Deletes the tie, which leaves its parent's list.
    void DropDependency();
    // Takes the parent node's world transform.
    virtual void FollowNode(const ObjectNode& parent);
    // The target node of an emitter that has one.
    virtual ObjectNode* GetTargetNode() { return nullptr; }

    // ---- What the emitter kinds answer for attachments and physics; other nodes have none
    // The blueprint lets the emitter spawn on the shapes of the object it is attached to.
    virtual bool SpawnsOnAttachments() const { return false; }
    // The emitter already took shapes of the object it is attached to.
    virtual bool SpawnsFromAttachments() const { return false; }
    virtual const std::vector<EmitterAttachmentRule>* GetAttachmentRules() const { return nullptr; }
    // True when the emitter took a shape of the actor to spawn on.
    virtual bool AddAttachmentShapes(Physics::PhysicsActor* /*actor*/, bool /*spawnOnSurface*/,
                                     bool /*useNormalForVelocity*/)
    {
        return false;
    }
    // Forgets the shapes taken, clears the spawns-from-attachments flag and the attachment weight.
    virtual void ClearAttachmentShapes() {}
    // Recomputes the emitter's transforms; with settle the particles start where the emitter is.
    virtual void RefreshEmitterTransforms(bool /*settle*/) {}
    virtual bool HasPhysicsParticles() const { return false; }
    virtual void RegisterPhysicsParticles(Physics::IPhysicsScene* /*scene*/) {}
    virtual void UnregisterPhysicsParticles(Physics::IPhysicsScene* /*scene*/) {}

    // ---- Simulation
    Physics::PhysicsActor* GetSimulationActor() const override { return m_simulationActor; }
    void SetSimulationActor(Physics::PhysicsActor* actor) { m_simulationActor = actor; }
    // The actor of the node that carries this node's simulation (the linked node), else its own.
    Physics::PhysicsActor* GetCarriedActor() const;
    // Makes the actors of this node and those below it through the simulation object.
    virtual void BuildSimulation(SimulationObject& simulation);
    // The simulation object takes and leaves the node tree (the root is told).
    virtual void BindSimulation(SimulationObject* /*simulation*/) {}
    virtual void UnbindSimulation() {}

protected:
    Object* m_owner;
    const ObjectNodeBlueprint* m_blueprint;

private:
    std::vector<ObjectNode*> m_children;
    ObjectNode* m_parent = nullptr;
    std::unique_ptr<Graphics::MaterialObjectInstance> m_materialInstance;
    ObjectNode* m_linkedNode = nullptr;
    YDBase::YDString m_name;
    Math::Vector4f m_translation{0.0f, 0.0f, 0.0f, 1.0f};
    Math::Quaternion m_rotation;
    Math::Vector4f m_scale{1.0f, 1.0f, 1.0f, 1.0f};
    Math::Vector4f m_offset{0.0f, 0.0f, 0.0f, 0.0f};
    Math::Matrix4x4f m_world;
    Math::Matrix4x4f m_bind;
    Math::Sphere m_sphere;
    const float* m_bonePalette = nullptr;
    uint16_t m_bonePaletteRegisters = 0;
    int32_t m_zoneId = -1;
    bool m_fixedBounds = false;
    Dependency* m_heldDependency = nullptr;
    Physics::PhysicsActor* m_simulationActor = nullptr;
};

// A node that draws one mesh of the model through its material instance.
class ObjectNodeMesh : public ObjectNode, public Graphics::IRenderableNode, public IObjectNodeMesh
{
public:
    // meshName: the mesh blueprint's name, which light maps are named after.
    ObjectNodeMesh(Object* owner, const ObjectNodeBlueprint* blueprint, const YDBase::YDString& meshName);
    ~ObjectNodeMesh() override;

    // ObjectNode
    uint32_t GetKind() const override { return kKindMesh; }
    Graphics::IRenderableNode* AsRenderable() override { return this; }
    void UpdateWorldTransform(const Math::Matrix4x4f& parent, const Math::Matrix4x4f& objectTransform,
                              const Math::Matrix4x4f& objectInverse) override;

    // IRenderableNode
    const Math::Matrix4x4f& GetWorldTransform() override { return GetWorldMatrix(); }
    const Math::Matrix4x4f& GetObjectTransform() override { return m_objectTransform; }
    const YDBase::YDString& GetName() override { return ObjectNode::GetName(); }
    void Render(Renderer::RenderContext& context) override;
    Graphics::MaterialObjectInstance* GetMaterialObjectInstance() override { return GetMaterialInstance(); }
    uint32_t GetNodeType() override { return kKindMesh; }
    // Channels above 1 are clamped in the caller's vector before the material sees it.
    bool SetTint(Math::VectorUA4f& tint) override;
    bool SetVector4fParameter(const YDBase::YDString& name, Math::VectorUA4f* value) override;
    bool SetTextureParameterByName(const YDBase::YDString& name, const YDBase::YDString& texture) override;
    bool RemoveTextureParameter(const YDBase::YDString& name) override;
    Graphics::IBaseObject* GetOwnerObject() override;
    int32_t GetZoneId() override { return ObjectNode::GetZoneId(); }
    bool HasFixedBounds() override { return ObjectNode::HasFixedBounds(); }
    bool CastsShadows() override { return m_castsShadows; }
    // Made at the first request: only nodes the light manager lights need one.
    Renderer::NodeLightSet* GetLightSet() override;
    void GetPosition(float* position) override { GetWorldPosition3(position); }
    // The fixed sphere once the bounds are fixed, else one around the mesh's box moved by the
    // world matrix.
    bool GetWorldBoundingSphere(Math::Sphere& sphere) override;

    // IObjectNodeMesh
    const YDBase::YDString& GetMeshName() const override { return m_meshName; }
    bool IsDrawn() const override { return m_drawn; }

    // ---- Light maps
    // Whether the mesh's material reads a light map.
    virtual bool UsesLightmaps();
    // The owner's light-map name followed by the mesh name, or no light map with an empty owner name.
    void ReapplyLightmap(const YDBase::YDString& objectLightmapName);
    virtual void SetLightmapTexture(const YDBase::YDString& texture);
    // Kept here: the material reads it by reference.
    void SetLightmapOffsetAndScale(const Math::Vector4f& offsetAndScale);
    const Math::VectorUA4f& GetLightmapOffsetAndScale() const { return m_lightmapOffsetAndScale; }

    // ---- Per-mesh state
    void SetDrawn(bool drawn) { m_drawn = drawn; }
    uint8_t GetSwitch() const { return m_switch; }
    void SetSwitch(uint8_t value) { m_switch = value; }
    void* GetTag() const { return m_tag; }
    void SetTag(void* tag) { m_tag = tag; }
    const Math::VectorUA4f& GetTint() const { return m_tint; }
    // The mesh's box in its own space.
    void SetLocalBounds(const Math::Vector4f& minimum, const Math::Vector4f& maximum)
    {
        m_boundsMinimum = minimum;
        m_boundsMaximum = maximum;
    }
    void GetLocalBounds(Math::Vector4f& minimum, Math::Vector4f& maximum) const
    {
        minimum = m_boundsMinimum;
        maximum = m_boundsMaximum;
    }

    // ---- What the occlusion scene reads of the model
    // The model's occluder chunk: a box in the mesh's own space. None until the model gives one.
    void SetOccluderBounds(const Math::Vector4f& minimum, const Math::Vector4f& maximum);
    bool HasOccluderChunk() const { return m_hasOccluderChunk; }
    void GetOccluderBox(Math::Vector4f& minimum, Math::Vector4f& maximum) const
    {
        minimum = m_occluderMinimum;
        maximum = m_occluderMaximum;
    }
    // The sphere around the occluder box.
    Math::Sphere GetOccluderSphere() const;
    // Faded in and out by the occlusion scene's fade factor.
    bool IsFadeable() const { return m_fadeable; }
    void SetFadeable(bool fadeable) { m_fadeable = fadeable; }
    // Switched on and off together by the occlusion scene (SetMeshObjectsEnabled).
    bool IsSwitchedWithMeshObjects() const { return m_switchedWithMeshObjects; }
    void SetSwitchedWithMeshObjects(bool switched) { m_switchedWithMeshObjects = switched; }
    void SetCastsShadows(bool casts) { m_castsShadows = casts; }

private:
    YDBase::YDString m_meshName;
    Math::Matrix4x4f m_objectTransform;
    Math::VectorUA4f m_lightmapOffsetAndScale{0.0f, 0.0f, 1.0f, 1.0f};
    Math::VectorUA4f m_tint{0.0f, 0.0f, 0.0f, 0.0f};
    Math::Vector4f m_boundsMinimum{0.0f, 0.0f, 0.0f, 1.0f};
    Math::Vector4f m_boundsMaximum{0.0f, 0.0f, 0.0f, 1.0f};
    void* m_tag = nullptr;
    uint8_t m_switch = 0;
    bool m_drawn = true;
    Math::Vector4f m_occluderMinimum{0.0f, 0.0f, 0.0f, 1.0f};
    Math::Vector4f m_occluderMaximum{0.0f, 0.0f, 0.0f, 1.0f};
    bool m_hasOccluderChunk = false;
    bool m_fadeable = false;
    bool m_switchedWithMeshObjects = false;
    bool m_castsShadows = false;
    std::unique_ptr<Renderer::NodeLightSet> m_lightSet;
};
}
