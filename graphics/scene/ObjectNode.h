#pragma once
// GraphicsStructures::ObjectNode: one node of a renderable object's tree (the mesh nodes, which
// this header brings in at its end, are in ObjectNodeMesh.h). A node has a local transform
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
#include "graphics/scene/ObjectNodeBlueprint.h"
#include "graphics/scene/ObjectViews.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Physics
{
class ClothMeshBuffers;
}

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

class IObjectNodeMesh;

// Property ids by which animation tracks, exports and emitters address a node's values; the
// numbers are stored in model data. -1 for a name outside the table (names compare ignoring the
// case of A to Z, nothing else).
int32_t GetPropertyId(const YDBase::YDString& name);
// The bytes behind a property's address: 16 for the vector, rotation and colour properties, 4
// for the floats, 0 for an id outside the table. Whoever writes through an address writes no more.
uint32_t GetPropertySize(int32_t id);

class ObjectNode : public Graphics::IAnimatableNode,
                   public Physics::ISimulatableNode,
                   public FacialAnimation::IFaceAnimatableNode,
                   public Graphics::IMemoryFootprint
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
    ~ObjectNode() override;

    // ---- Graphics::IAnimatableNode
    const Math::Matrix4x4f* GetObjectSpaceTransform() override { return &m_objectSpace; }
    // The translation column of the world matrix, all four components.
    Math::Vector4f& GetWorldPosition(Math::Vector4f& out) const override;
    // The rotation of the world matrix with the owner's uniform scale taken out (the node's own
    // scale stays in: a node scaled by 2 answers a quaternion longer than 1).
    Math::Quaternion& GetWorldRotation(Math::Quaternion& out) const override;
    void GetWorldPositionCurrent(Math::Vector4f& out) override;
    void GetWorldRotationCurrent(Math::Quaternion& out) override;
    // Runs the owner's update pass; false without an owner or when nothing was rebuilt.
    bool UpdateObjectTransforms() override;
    Math::Quaternion* GetRotationPointer() override { return &m_rotation; }
    Math::Vector4f* GetComposedTranslationPointer() override { return &m_composedTranslation; }
    // Identity for a node without blueprint.
    void GetRestMatrices(Math::Matrix4x4f& rest, Math::Matrix4x4f& inverseRest) const override;
    const YDBase::YDString& GetName() const override;
    // The view through which the renderer draws the node; null for nodes that draw nothing.
    Graphics::IRenderableNode* AsRenderableNode() override { return nullptr; }

    // ---- Operations the node kinds answer for themselves
    virtual uint32_t GetKind() const { return kKindPlain; }
    // The address of the value a property id names, or null. `isObjectProperty` (may be null) is
    // set for values of the owning object (its box corners, orientation, position and scale),
    // which the object must be told about after a write. The node answers its rotation (0),
    // translation (1) and scale (27); node kinds answer their own ids first.
    virtual void* GetPropertyAddress(int32_t id, bool* isObjectProperty);
    // Stores the record's zone id (its first 32-bit integer, -1 for none) here and below: the tag
    // the object gives all its nodes.
    void SetZoneRecord(const void* record);
    int32_t GetZoneId() const { return m_zoneId; }
    // world = parent . rotation-translation . scale, recursively; the object-space transform is
    // `objectInverse` . world. A node whose actor drives it (actor mode 0) takes the actor's pose
    // instead, once per reported pose; a node that drives its actor (mode 1) hands the actor its
    // world matrix without any scale.
    virtual void UpdateWorldTransform(const Math::Matrix4x4f& parent, const Math::Matrix4x4f& objectTransform,
                                      const Math::Matrix4x4f& objectInverse);
    // bind = parent . rest rotation-translation, recursively.
    virtual void PropagateRestPose(const Math::Matrix4x4f& parent);
    // Back to the blueprint's rest rotation and translation; mode 0 and 1 then add the morph's
    // offset for this node, 2 (removing a morph) adds nothing.
    virtual bool ApplyMorph(Morph* morph, float value, int32_t mode);
    // A sphere of radius 0 at the world position, here and below, and fixed bounds from now on.
    virtual void InitialiseBounds();
    bool HasFixedBounds() const { return m_fixedBounds; }
    const Math::Sphere& GetNodeSphere() const { return m_sphere; }
    virtual void VisitResources(ResourceVisitor& visitor);
    // Adds the node's own bytes and those of its material, batch and subtree.
    void GetMemoryFootprint(uint32_t& bytes, uint32_t& secondCount) override;
    // Counts the device resources of the subtree; a node with fixed bounds counts as static.
    virtual void TallyMemory(Graphics::DeviceMemoryCollector& collector);
    // The fourth column of the world matrix divided by its w (a w of 0 taken as 1).
    void GetWorldPosition3(float* out) const;
    // Takes the other node's transform state whole; nothing for null.
    void CopyTransformFrom(const ObjectNode* other);
    Physics::ISimulatableNode* AsSimulatableNode() { return this; }
    // Here and below.
    void SetOwner(Object* owner);
    // Lets each node's blueprint give it the object's shared data, here and below.
    void BindToObject();
    // Cloth nodes follow the simulation switch; other nodes ignore it.
    virtual void SetClothSimulating(bool /*on*/) {}
    // The physics cloth made for the node's cloth prototype (null when none was made); a cloth
    // node keeps it to drive it, any other node has no use for it. Its simulation object owns it.
    virtual void TakePhysicsCloth(Physics::IPhysicsCloth* /*cloth*/) {}
    // The receive buffers a cloth node built for its physics cloth, handed over once; null from
    // nodes that leave the buffers' layout to physics.
    virtual std::unique_ptr<Physics::ClothMeshBuffers> TakeClothReceiveBuffers();
    // The three rows (a 3 x 4 matrix, 48 bytes) that skinned meshes copy into their palettes for
    // this node; only bones keep them, every other node answers null.
    virtual const float* GetSkinningRows() const { return nullptr; }

    // ---- FacialAnimation::IFaceAnimatableNode
    void SetFaceTransform(const Math::Quaternion& rotation, const Math::Vector4f& translation,
                          int32_t unused) override;
    YDBase::YDDynArray<Math::VectorUA4f>* GetOrCreateFaceParameter(const YDBase::YDString& name) override;
    YDBase::YDDynArray<Math::VectorUA4f>* SetFaceParameter(const YDBase::YDString& name,
                                                           YDBase::YDDynArray<Math::VectorUA4f>& values) override;

    // ---- Tree
    // Takes ownership of the child.
    void AddChild(std::unique_ptr<ObjectNode> child);
    const std::vector<ObjectNode*>& GetChildren() const { return m_children; }
    uint32_t GetChildCount() const { return static_cast<uint32_t>(m_children.size()); }
    // Null for an index out of range.
    ObjectNode* GetChild(uint32_t index) const { return index < m_children.size() ? m_children[index] : nullptr; }
    // The node this one was added under; null for a root.
    ObjectNode* GetParent() const { return m_parent; }
    // Empty names find nothing; otherwise this node or the first below it, depth first, whose name
    // equals the name ignoring case (A to Z).
    ObjectNode* FindNode(const YDBase::YDString& name);
    // Animated and facial offsets cleared, rotation back to the blueprint's, here and below; the
    // rest translation (with a morph's offset) and the scale stay.
    void ResetPose();

    // ---- Fields the object and the blueprints read and write
    Object* GetOwner() const { return m_owner; }
    const ObjectNodeBlueprint* GetBlueprint() const { return m_blueprint; }
    // A merged part with a rigid body takes the node over.
    void SetBlueprint(const ObjectNodeBlueprint* blueprint) { m_blueprint = blueprint; }
    // Only for nodes made without a blueprint.
    void SetName(const YDBase::YDString& name) { m_name = name; }
    Graphics::MaterialObjectInstance* GetMaterialInstance() const { return m_materialInstance.get(); }
    void SetMaterialInstance(std::unique_ptr<Graphics::MaterialObjectInstance> instance);
    // The node that carries this node's simulation actor (null: none).
    ObjectNode* GetLinkedNode() const { return m_linkedNode; }
    void SetLinkedNode(ObjectNode* node) { m_linkedNode = node; }
    const Math::Vector4f& GetScale() const { return m_scale; }
    void SetScale(const Math::Vector4f& scale) { m_scale = scale; }
    // The blueprint's rest translation with any morph offset.
    const Math::Vector4f& GetRestTranslation() const { return m_restTranslation; }
    void SetRestTranslation(const Math::Vector4f& translation) { m_restTranslation = translation; }
    // The animated offset added to the rest translation.
    const Math::Vector4f& GetTranslation() const { return m_translation; }
    void SetTranslation(const Math::Vector4f& translation) { m_translation = translation; }
    const Math::Quaternion& GetRotation() const { return m_rotation; }
    void SetRotation(const Math::Quaternion& rotation) { m_rotation = rotation; }
    const Math::Quaternion& GetFaceRotation() const { return m_faceRotation; }
    const Math::Vector4f& GetFaceTranslation() const { return m_faceTranslation; }
    const Math::Vector4f& GetComposedTranslation() const { return m_composedTranslation; }
    const Math::Matrix4x4f& GetWorldMatrix() const { return m_world; }
    // The owner's world matrix as of the last transform update.
    const Math::Matrix4x4f& GetObjectWorldMatrix() const { return m_objectWorld; }
    const Math::Matrix4x4f& GetBindMatrix() const { return m_bind; }
    // Instances a mesh node draws (its chunk's count); nothing is drawn at 0.
    int32_t GetInstanceCount() const { return m_instanceCount; }
    void SetInstanceCount(int32_t count) { m_instanceCount = count; }
    bool IsNotInRenderList() const { return m_notInRenderList; }
    void SetNotInRenderList(bool notInList) { m_notInRenderList = notInList; }
    // A batch of this node alone, destroyed through the driver given with it; null leaves the
    // blueprint's shared batch in use.
    void SetOwnBatch(Graphics::Batch* batch, Graphics::GraphicsDriver* driver);
    Graphics::Batch* GetBatch() const;
    // The bone palette the shaders read: matrix data and a count of four-float registers.
    const float* GetBonePalette() const { return m_bonePalette; }
    uint16_t GetBonePaletteRegisters() const { return m_bonePaletteRegisters; }
    void SetBonePalette(const float* data, uint16_t registers)
    {
        m_bonePalette = data;
        m_bonePaletteRegisters = registers;
    }
    // Switches property 7 of the occlusion object off and, for bounds with a radius above 0,
    // places it at the bounds with their radius as scale; nothing without object or bounds.
    void PlaceOcclusionObject(void** occlusionObject) const;
    // Property 7 off, then the object-to-cell matrix: the sphere's radius as scale, its centre as
    // translation; a radius of 0 or less is placed only when asked to.
    static void PlaceOcclusionObjectAt(void* occlusionObject, const Math::Sphere& sphere, bool evenWithoutRadius);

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
    virtual bool AddAttachmentShapes(Physics::IPhysicsActor* /*actor*/, bool /*spawnOnSurface*/,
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

    // ---- Simulation (Physics::ISimulatableNode)
    Physics::IPhysicsActor* GetSimulationActor() const override { return m_simulationActor; }
    void GetSimulationTransform(Math::Matrix4x4f& out) override;
    Physics::ISimulatable* GetSimulatable() override;
    void ClearPhysicsActor() override { m_simulationActor = nullptr; }
    bool OnSimulatedPoseChanged() override;
    bool IsPoseChanged() const { return m_poseChanged; }
    void SetSimulationActor(Physics::IPhysicsActor* actor) { m_simulationActor = actor; }
    // The actor of the node that carries this node's simulation (the linked node), else its own.
    Physics::IPhysicsActor* GetCarriedActor() const;
    // Children first: a node whose blueprint has a rigid body gets an actor of the simulation.
    virtual void CreatePhysicsActors(SimulationObject& simulation);
    // Children first: a node whose blueprint has a rigid body takes the simulation's existing
    // actor of its name and attaches to it.
    virtual void BindPhysicsActors(SimulationObject& simulation);
    // Children first: every actor lets go of its node.
    virtual void ReleasePhysicsActors();
    // The simulation object takes and leaves the node tree (the root is told).
    virtual void BindSimulation(SimulationObject* /*simulation*/) {}
    virtual void UnbindSimulation() {}

protected:
    // For the nodes that follow a node of another object (crusts, emitter targets): runs the held
    // tie, which copies the followed node's transform into this one, then updates the children
    // from it, in the object space of the followed place and at the owner's scale. False, with
    // nothing done, without a tie, with one that has no node to follow or with one to this node's
    // own object.
    bool FollowHeldDependency();
    // The node kinds that compute bounds of their own (meshes) keep them in the node's sphere.
    void SetNodeSphere(const Math::Sphere& sphere) { m_sphere = sphere; }
    void SetFixedBounds(bool fixed) { m_fixedBounds = fixed; }

    Object* m_owner;
    const ObjectNodeBlueprint* m_blueprint;

private:
    // The owner's uniform scale; a scale too small to divide by counts as 1.
    float OwnerScale() const;
    // The control mode of the node's actor; -1 without an actor or a simulation to ask.
    int32_t ActorMode() const;

    std::vector<ObjectNode*> m_children;
    Math::Matrix4x4f m_objectWorld;
    Math::Matrix4x4f m_world;
    Math::Matrix4x4f m_objectSpace;
    Math::Matrix4x4f m_bind;
    Math::Quaternion m_rotation;
    Math::Quaternion m_faceRotation;
    Math::Vector4f m_restTranslation{0.0f, 0.0f, 0.0f, 0.0f};
    Math::Vector4f m_scale{1.0f, 1.0f, 1.0f, 1.0f};
    Math::Vector4f m_translation{0.0f, 0.0f, 0.0f, 1.0f};
    Math::Vector4f m_faceTranslation{0.0f, 0.0f, 0.0f, 0.0f};
    Math::Vector4f m_composedTranslation{0.0f, 0.0f, 0.0f, 0.0f};
    std::unique_ptr<Graphics::MaterialObjectInstance> m_materialInstance;
    int32_t m_instanceCount = 1;
    Physics::IPhysicsActor* m_simulationActor = nullptr;
    bool m_poseChanged = false;
    Math::Sphere m_sphere;
    int32_t m_zoneId = -1;
    Graphics::Batch* m_ownBatch = nullptr;
    Graphics::GraphicsDriver* m_ownBatchDriver = nullptr;
    ObjectNode* m_parent = nullptr;
    bool m_notInRenderList = false;
    bool m_fixedBounds = false;
    ObjectNode* m_linkedNode = nullptr;
    YDBase::YDString m_name;
    const float* m_bonePalette = nullptr;
    uint16_t m_bonePaletteRegisters = 0;
    Dependency* m_heldDependency = nullptr;
};
}

// The mesh nodes complete the node header: whoever knows the node may meet a mesh node.
#include "graphics/scene/ObjectNodeMesh.h"
