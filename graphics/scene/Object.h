#pragma once
// GraphicsStructures::Object: one placed instance of a model (a creature, placeable, item, effect,
// decal or piece of scenery). It owns its node tree, keeps its position, orientation and uniform
// scale, knows its bounds and bounding sphere, and carries the per-object render state (flags,
// tint, user colour, light-map name, decals, morph), its animation trees, its simulation object
// and its attachments to other objects.
//
// The model library makes objects from blueprints and hands them out as Graphics::IBaseObject;
// scenes draw them through Graphics::IRenderable, animation reaches them through
// Graphics::IAnimatable, physics through Physics::ISimulatable and facial animation through
// FacialAnimation::IFaceAnimatable. The base order and the operations' order are fixed: the other
// subsystems call them by position.
//
// The object has no lock: callers keep one object to one thread at a time (the update thread, or
// the worker that runs its animation task).

#include "base/containers/YDDynArray.h"
#include "base/math/Matrix4x4f.h"
#include "base/math/VectorUA4f.h"
#include "graphics/scene/ObjectServices.h"
#include "graphics/scene/ObjectViews.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace Graphics
{
class MaterialObjectInstance;
}

namespace GraphicsStructures
{
class IObjectNodeFunctor;
class TriggerSubObject;

class Object : public Graphics::IAnimatable,
               public Graphics::IRenderable,
               public Graphics::IBaseObject,
               public Physics::ISimulatable,
               public FacialAnimation::IFaceAnimatable
{
public:
    using RenderableArray = Graphics::IBaseObject::RenderableArray;
    using NodeArray = Graphics::IBaseObject::NodeArray;
    using StringArray = Graphics::IBaseObject::StringArray;
    using LightmapEntries = Graphics::IBaseObject::LightmapEntries;

    // The flag word.
    enum Flags : uint32_t
    {
        kFlagShown = 0x1,
        kFlagHidden = 0x2,
        kFlagNotRegistered = 0x4,
        kFlagMeshSwitch = 0x8,
        kFlagAnimationEnabled = 0x20,
        kFlagStatic = 0x40,
        kFlagOriginSphere = 0x100,
        // Built with a replacement mesh on its single mesh node.
        kFlagMeshReplaced = 0x200,
        kFlagBoundsBox = 0x1000,
        // The object lives by unpaused time (the interface's), not by game time.
        kFlagUnpausedTime = 0x2000,
        kFlagOccluder = 0x4000,
        kFlagKeepSphere = 0x10000,
        kFlagKeptSphereValid = 0x20000,
        kFlagFresh = 0x80000,
    };
    // Render flag of the nodes of an object that is not visible.
    static constexpr uint32_t kNodeFlagDisabled = 0x200;

    // The decal record of an object whose blueprint is a decal.
    struct DecalParameters
    {
        Math::Vector4f colour{1.0f, 1.0f, 1.0f, 1.0f};
        YDBase::YDString textureName;
        float firstValue = 0.0f;
        int32_t mode = 0;
        float secondValue = 0.0f;
        Object* owner = nullptr;
    };

    Object(const YDBase::YDString& name, int32_t userValue, int32_t simulationUserValue, uint32_t simulationFlags,
           bool doNotRegister);
    ~Object() override;

    // ---- Graphics::IAnimatable
    ObjectAnimationTask* GetAnimationTask() override { return m_animationTask.get(); }
    void EnableAnimation() override;
    ObjectNode* FindNode(const YDBase::YDString& name) override;
    ObjectAnimationTree* FindAnimationTree(const YDBase::YDString& name) override;
    bool AddAnimationTree(const Animation::AnimationTree* resource) override;
    bool RemoveAnimationTree(const YDBase::YDString& name) override;
    bool PlayAnimation(const YDBase::YDString& tree, const YDBase::YDString& animation, float first,
                       float second) override;
    bool StopAnimation(const YDBase::YDString& tree, const YDBase::YDString& animation) override;
    void SetAnimationTime(const YDBase::YDString& tree, const YDBase::YDString& animation, float time) override;
    void SetAnimationVectorUniform(float value) override;
    void SetAnimationVector(float x, float y, float z, float w) override;
    float* GetAnimationVector() override { return m_animationVector; }
    void SetAnimationTimeBlended(const YDBase::YDString& tree, const YDBase::YDString& animation, float time,
                                 int32_t blend) override;
    float GetAnimationTime(const YDBase::YDString& tree, const YDBase::YDString& animation) override;
    bool PlayAnimations(const YDBase::YDString& tree, const StringArray& animations, float first,
                        float second) override;
    bool StopAnimations(const YDBase::YDString& tree, const StringArray& animations) override;
    void SetAnimationWeight(const YDBase::YDString& tree, const YDBase::YDString& animation, float weight,
                            float blendTime) override;
    void FadeAnimationWeight(const YDBase::YDString& tree, const YDBase::YDString& animation, float weight,
                             float time) override;
    void SetAnimationWeightWave(const YDBase::YDString& tree, const YDBase::YDString& animation, int32_t first,
                                int32_t second) override;
    float GetAnimationWeight(const YDBase::YDString& tree, const YDBase::YDString& animation) override;
    void SetAnimationRate(const YDBase::YDString& tree, const YDBase::YDString& animation, float rate) override;
    const char16_t* GetAnimationResourceName(const YDBase::YDString& tree, const YDBase::YDString& animation) override;
    void DeleteAnimationTrees() override;
    void Update(double timeStep, uint32_t phase) override;
    ObjectNode* GetRootNode() override { return m_root; }
    float GetAnimationLength(const YDBase::YDString& animation, const YDBase::YDString& tree) override;
    bool GetAnimationFlagA(const YDBase::YDString& animation, const YDBase::YDString& tree) override;
    bool GetAnimationFlagB(const YDBase::YDString& animation, const YDBase::YDString& tree) override;
    bool GetAnimationFlagC(const YDBase::YDString& animation, const YDBase::YDString& tree) override;
    int32_t GetUserValue() override { return m_userValue; }
    bool HasAnimation(const YDBase::YDString& animation, const YDBase::YDString& tree) override;
    void AddDependency(Dependency* dependency) override;
    void RemoveDependency(Dependency* dependency) override;
    void SetTreeUpdateSwitch(uint8_t on) override { m_treeUpdateSwitch = on != 0; }
    void SetAnimationSpeed(double speed) override { m_animationSpeed = speed; }
    // The factor on the animation clock's step for this object's trees.
    double GetAnimationSpeed() const { return m_animationSpeed; }
    // The animation clock's channel the object follows: 0 game time, which stands still while the
    // game is paused, 1 unpaused time.
    int32_t GetTimerChannel() const { return (m_flags & kFlagUnpausedTime) ? 1 : 0; }
    bool IsAnimationEnabled() override { return (m_flags & kFlagAnimationEnabled) != 0; }
    bool ConsumeFresh() override;
    void ResetHeadPose() override;
    int32_t CountPlayingAnimations() override;

    // ---- The object's own operations
    virtual Graphics::ISceneInstance* GetScene() { return m_scene; }
    // Called by the scene's add and remove operations.
    virtual void SetScene(Graphics::ISceneInstance* scene) { m_scene = scene; }
    virtual const std::shared_ptr<ObjectBlueprint>* GetAnimatableData() { return &m_blueprint; }
    virtual Graphics::MaterialObjectInstance* FindMaterialInstance(const YDBase::YDString& name);
    // Empties the list, then appends the instance of every renderable node whose material object
    // has that name (ignoring case, A to Z).
    virtual std::vector<Graphics::MaterialObjectInstance*>& FindMaterialInstancesOf(
        std::vector<Graphics::MaterialObjectInstance*>& out, const YDBase::YDString& materialName);
    // scene null: the scene the object is in.
    virtual void ShowBounds(bool on, Graphics::ISceneInstance* scene);
    virtual YDBase::YDDynArray<Object*>& ShowMeshBounds();
    virtual void UpdateTreeTimes(double timeStep);
    virtual void UpdateContributions(double timeStep);
    virtual void UpdateWeights(double timeStep);
    virtual void UpdateBindings(double timeStep);
    // Resizes the bounds box and runs the transform copies after a transform change.
    virtual void UpdateTransformCopies(double timeStep);
    virtual void SetAnimationSwitch(const uint8_t* value)
    {
        if (value)
            m_animationSwitch = *value != 0;
    }
    virtual YDBase::YDString& GetModelName(YDBase::YDString& out);
    virtual bool GetAnimationSwitch() { return m_animationSwitch; }
    virtual float GetScale() { return m_scale; }
    virtual MorphReference* GetMorph() { return &m_morph; }
    virtual void UpdateSurfaceCode();
    virtual const YDBase::YDString& GetHeadBoneName();
    virtual const YDBase::YDString& GetNeckBoneName();
    virtual const YDBase::YDString& GetMouthBoneName();
    // Picks a trigger point within 0.5 of the segment (its number goes to `index`), else a trigger
    // triangle the segment crosses: then `end` is moved to the hit point, which is also written to
    // `hitPoint` (callers rely on the shortened segment). `hitData` is left as it is.
    virtual bool PickTrigger(const Math::Vector4f& start, Math::Vector4f& end, int32_t& index,
                             Math::Vector4f& hitPoint, void*& hitData);
    virtual Graphics::MaterialObjectInstance* FindMaterialInstanceInNode(ObjectNode* node,
                                                                        const YDBase::YDString& name);

    // ---- Graphics::IRenderable
    bool UpdateTransform(RenderableArray** out) override;
    RenderableArray* GetRenderList() override { return &m_renderableNodes; }
    Graphics::IAnimatable* GetAnimatable() override { return this; }
    void GetPosition(Math::Vector4f& position) override { position = m_position; }
    void GetOrientation(Math::Quaternion& orientation) override { orientation = m_orientation; }
    void GetBounds(float* minimum, float* maximum, bool world) override;
    void GetWorldCorners(Math::Vector4f* corners) override;
    bool GetBoundingSphere(float* centre, float& radius) override;

    // ---- Graphics::IBaseObject
    using IBaseObject::IsInScene;
    // Each mesh node with a material fades through its instance's opacity override and carries the
    // streaming fade flag while faded; an object without such nodes keeps the plain opacity.
    void SetStreamingOpacity(float opacity, bool biased) override;
    void GetMemoryFootprint(uint32_t& bytes, uint32_t& secondCount) override;
    const YDBase::YDString& GetName() override { return m_name; }
    const YDBase::YDString& GetBlueprintName() override;
    void SetPosition(const Math::Vector4f& position) override;
    void SetPositionPoint(float x, float y, float z) override;
    void SetPositionImmediate(const Math::Vector4f& position) override;
    void SetOrientation(const Math::Quaternion& orientation) override;
    void SetLightmapName(const YDBase::YDString& name) override;
    // A changed name goes to every mesh node of the object.
    void SetTextureVariant(const YDBase::YDString& name) override;
    const YDBase::YDString& GetTextureVariant() const { return m_textureVariant; }
    bool GetLightmappedMeshNames(char16_t* buffer, uint32_t capacity) override;
    void SetMeshLightmap(const YDBase::YDString& texture, const Math::Vector4f& offsetAndScale,
                         const YDBase::YDString& meshName) override;
    void SetMeshLightmaps(const LightmapEntries& entries) override;
    void SetMeshTag(void* tag) override;
    void SetUserValue(int32_t value) override { m_userValue = value; }
    bool IsInScene(Graphics::ISceneInstance* scene) override { return m_scene == scene; }
    const Graphics::IAnimatable* GetAnimatable() const override { return this; }
    Physics::ISimulatable* GetSimulatable() override { return this; }
    const Physics::ISimulatable* GetSimulatable() const override { return this; }
    Graphics::IRenderable* GetRenderable() override { return this; }
    const Graphics::IRenderable* GetRenderable() const override { return this; }
    FacialAnimation::IFaceAnimatable* GetFaceAnimatable() override { return this; }
    IObjectNodeMesh* GetSingleMesh() override;
    int32_t GetRenderableNodesOfKind(uint32_t kind, RenderableArray& out) override;
    Graphics::IRenderableNode* FindRenderableNode(const YDBase::YDString& name) override;
    bool HasRenderableNodeOfKind(uint32_t kind) override;
    bool IsFromBlueprint() override { return m_fromBlueprint; }
    bool HasCrust() override { return m_hasCrust; }
    void MakeKinematic() override;
    void MakeDynamic() override;
    void SetZoneRecord(const void* record) override;
    void SetSimulationValue(int32_t value) override;
    void SetFlags(uint32_t bits) override;
    void ClearFlags(uint32_t bits) override;
    uint32_t GetFlags() override { return m_flags; }
    void SetRootScale(const Math::Vector4f& scale) override;
    // A scale at or below 0 (or not a number) is refused: the update pass divides by it.
    void SetScale(float scale) override;
    NodeArray* GetLightNodes() override { return &m_lightNodes; }
    Graphics::IBaseObject* GetBoundsObject() override { return m_boundsObject; }
    Graphics::IBaseObject* Clone(const YDBase::YDString& name) override;
    bool ApplyMorph(const MorphReference& morph, float value) override;
    bool LoadMorph(const YDBase::YDString& name, float value) override;
    bool RemoveMorph() override;
    bool SetHeadMorph(const YDBase::YDString& name, const MorphData* data) override;
    // Fills the object's morph from the description under the name, making the morph (with the
    // calling thread's driver) when the object has none, and applies it to every node: the nodes
    // below the morph root blend their translations too. A morph the object already holds is
    // extended and applied without rebuilding draw data. False for a null description.
    bool ApplyMorph(const YDBase::YDString& name, const MorphDescription* description);
    // The node below which a morph blends translations ("headBase").
    static const YDBase::YDString& GetMorphRootNodeName();
    void FreezeBounds() override;
    // Explosion emitters named so (ignoring case), or all of them for an empty name, burst at their
    // next update.
    void FireEmitters(const char16_t* name) override;
    void FlagEmittersForReset() override;
    // With a blueprint warm-up above 0: every emitter runs one warm-up update.
    void WarmUpEmitters() override;
    void ResetEmitterParameters() override;
    void SetTintColour(float red, float green, float blue) override;
    void SetTintAlpha(float alpha) override;
    void SetUserColour(const Math::Vector4f& colour) override;
    int32_t GetSnapToPointCount() override;
    float* GetSnapToPointPosition(float* out, int32_t index) override;
    Math::Quaternion& GetSnapToPointOrientation(Math::Quaternion& out, int32_t index) override;
    int32_t GetUsePointCount() override;
    ObjectNode* GetUsePoint(int32_t index) override;
    void SetTransformChanged(bool changed) override;
    void SetClothSimulation(bool on) override;
    void ApplyUserParameters(const Graphics::UserParameterTable& table) override;
    void ApplyDecalFrom(Graphics::IBaseObject* decal) override;
    void RemoveDecalOf(Graphics::IBaseObject* decal) override;
    bool HasDecalParameters() override { return m_decalParameters != nullptr; }
    void SetMeshSwitch(bool on) override;
    void GetUserParameterNames(StringArray& names) override;
    void ResetDecalParameters() override;
    void SetNodeExtraVector(const float* values) override;
    void VisitResources(ResourceVisitor& visitor) override;
    int32_t GetRenderableNodeCount() override { return m_renderableNodes.Size(); }
    uint32_t SumFirstGeometryFigure() override;
    uint32_t SumSecondGeometryFigure() override;
    void SetPair(int32_t first, int32_t second) override;
    void GetPair(int32_t& first, int32_t& second) override;
    // Attachments (ObjectDependencies.cpp).
    ObjectCrustMap* GetCrustMap() override { return m_crustMap.get(); }
    ObjectNode* FindCrustNode(int32_t hookId, const YDBase::YDString& name) override;
    ObjectNode* GetFirstCrustNode(int32_t hookId) override;
    // 0: the parent's simulation takes no emitters; 1: the parent has no simulation yet while the
    // child has emitters; 2: done (linked or nothing to link).
    int32_t LinkObject(Graphics::IBaseObject* child) override;
    void UnlinkObject(Graphics::IBaseObject* child) override;
    bool AttachToObject(Graphics::IBaseObject* child) override;
    void DetachFromObject(Graphics::IBaseObject* child) override;
    void ReleaseChildren() override;
    void ReattachChildren() override;
    bool AttachToNamedObject(const YDBase::YDString& objectName, const YDBase::YDString& nodeName) override;
    // A parent that is this object or hangs below it is refused: the attachment chains must not loop.
    bool AttachTo(Graphics::IAnimatable* parent, ObjectNode* parentNode, const YDBase::YDString& nodeName,
                  const Math::Vector4f* offsetPosition, const Math::Quaternion* offsetOrientation) override;
    bool DetachFromNamedObject(const YDBase::YDString& objectName, const YDBase::YDString& nodeName) override;
    bool DetachFromNode(ObjectNode* parentNode) override;
    bool AttachEmitterTarget(const YDBase::YDString& nodeName, Graphics::IAnimatable* parent,
                             ObjectNode* parentNode) override;
    bool AttachEmitterTargetToNamedObject(const YDBase::YDString& nodeName, const YDBase::YDString& objectName,
                                          const YDBase::YDString& parentNodeName) override;

    // ---- Physics::ISimulatable
    void SetSimulationRecord(void* record) override { m_simulationRecord = record; }
    void* GetSimulationRecord() override { return m_simulationRecord; }
    bool CreateSimulation(Physics::IPhysicsScene* scene) override;
    bool ReleaseSimulation(Physics::IPhysicsScene* scene) override;
    Physics::ISimulatableNode* FindSimulatableNode(const YDBase::YDString& name) override;
    void SetSimulationUserValue(int32_t value) override { m_simulationUserValue = value; }
    int32_t GetSimulationUserValue() override { return m_simulationUserValue; }
    void AddSimulationFlags(uint32_t bits) override;
    uint32_t GetSimulationFlags() override { return m_simulationFlags; }
    void SetSimulationFlags(uint32_t value) override;
    int32_t GetSimulatedShapeNames(StringArray& names) override;
    // The game layer makes an object's models with its object id as their user value.
    int32_t GetGameObjectId() override { return m_userValue; }

    // ---- FacialAnimation::IFaceAnimatable
    int32_t GetFaceResource() override;
    FaceActor* GetFaceActor() override { return m_faceActor; }
    bool SetFaceActor(FaceActor* actor) override;
    bool RequestFaceUpdate() override;

    // ---- Called by the node and blueprint code
    void AddRenderableNode(Graphics::IRenderableNode* node);
    void AddLightNode(ObjectNode* node);
    // Only emitter kinds (6, 7, 19, 20) are kept.
    void AddEmitterNode(ObjectNode* node);
    // Set by an emitter that spawns on physics shapes: LinkObject looks for shapes only then.
    void SetHasEmitterAttachments() { m_hasEmitters = true; }
    void RegisterBone(int32_t boneIndex, ObjectNode* node);
    void SetBoneTableSize(int32_t count);
    // The node-dependency flag: while set the update pass runs every frame, because some node
    // follows a node of another object (an emitter target, a crust map tied to a host).
    void SetAttachmentChanged(bool changed) { m_attachmentChanged = changed; }
    bool IsAttachmentChanged() const { return m_attachmentChanged; }
    bool GetSurfaceCode(int32_t& out) const;
    // Raises the update-needed flag and forgets that the attachments were worked out this frame.
    void MarkForUpdate();
    // The light-sample record the manager lent the object; given back when the object goes.
    void SetLightSample(void* record) { m_pooledRecord = record; }
    void* GetLightSample() const { return m_pooledRecord; }
    // While set, the animated model that shows the object keeps it and switches no detail level.
    uint8_t GetStateFlag() const { return m_stateFlag; }
    void SetStateFlag(uint8_t busy) { m_stateFlag = busy; }
    // Continues where the old object stood (a model rebuilt by animation). Nothing for null or itself.
    void TakeOver(Object* old, bool takeSimulation, bool takeMaterials);
    // Takes the node tree (the previous one is deleted).
    void SetRootNode(std::unique_ptr<ObjectNode> root);
    void SetBlueprint(std::shared_ptr<ObjectBlueprint> blueprint, bool fromBlueprint);
    // The blueprints whose parts were merged into the tree: kept while their nodes live.
    void SetMergedParts(std::vector<std::shared_ptr<ObjectBlueprint>> parts) { m_mergedParts = std::move(parts); }
    const std::vector<std::shared_ptr<ObjectBlueprint>>& GetMergedParts() const { return m_mergedParts; }
    // Takes the object apart before its owner deletes it: attachments, crust map, animation trees,
    // face player and node tree go, and the blueprints are let go. Once only.
    void Dismantle();
    bool IsDismantled() const { return m_dismantled; }
    // A crust object, built over the crust nodes of another object.
    void SetCrustObject(bool crust) { m_isCrustObject = crust; }
    bool IsCrustObject() const { return m_isCrustObject; }
    // Orders the transform copies by the address they read from (equal addresses keep their order).
    void SortTransformCopies();
    // Orders the export table by the entries' names, code unit by code unit (an unbound entry has
    // the empty name; equal names keep their order).
    void SortExportTable();
    // The object-space box, as the blueprint's create operation sets it.
    void SetBounds(const Math::Vector4f& minimum, const Math::Vector4f& maximum);
    // The outline a polygon object was built from and its triangles, three points each.
    void SetPolygon(std::vector<Math::Vector4f> outline, std::vector<Math::Vector4f> triangles)
    {
        m_polygonOutline = std::move(outline);
        m_polygonTriangles = std::move(triangles);
    }
    const std::vector<Math::Vector4f>& GetPolygonOutline() const { return m_polygonOutline; }
    const std::vector<Math::Vector4f>& GetPolygonTriangles() const { return m_polygonTriangles; }
    void CreateDecalParameters();
    DecalParameters* GetDecalParameters() const { return m_decalParameters.get(); }
    DecalParameters* GetAppliedDecal() const { return m_appliedDecal; }
    bool IsDecalApplied() const { return m_decalApplied; }
    const Math::VectorUA4f& GetUserColour() const { return m_userColour; }
    const Math::Vector4f& GetTint() const { return m_tint; }
    int32_t GetHeadBoneIndex() const { return m_headBoneIndex; }
    ObjectNode* GetBone(int32_t index) const;
    int32_t GetBoneCount() const { return m_boneTable.Size(); }
    bool IsUpdateNeeded() const { return m_updateNeeded; }
    bool IsTransformChanged() const { return m_transformChanged; }
    int32_t GetSurfaceCodeValue() const { return m_surfaceCode; }
    // Registers a copy run after each transform change. The byte count must fit both the source and
    // the destination field: a copy that does not fit is refused (false) and never runs.
    bool AddTransformCopy(const void* source, uint32_t sourceSize, void* destination, uint32_t destinationSize,
                          uint32_t byteCount);
    // The object transform T(position) . R(orientation) . S(scale).
    Math::Matrix4x4f BuildTransform() const;
    // Takes ownership.
    // Replaces (and deletes) the current simulation object and binds the new one to the nodes.
    void SetSimulationObject(std::unique_ptr<SimulationObject> object);
    // Unbinds the simulation object and hands it to the caller.
    std::unique_ptr<SimulationObject> ReleaseSimulationObject();
    SimulationObject* GetSimulationObject() const { return m_simulationObject.get(); }
    // Takes ownership of an attachment in which this object is the child / the parent.
    void AddChildAttachment(std::unique_ptr<Dependency> dependency);
    void AddParentAttachment(std::unique_ptr<Dependency> dependency);
    void AddAnimationTree(std::unique_ptr<ObjectAnimationTree> tree);
    void AddController(std::unique_ptr<ObjectController> controller);
    // Kept and released through the occlusion scene's handler; a new record takes the object's
    // visibility and occluder flag at once. The caller releases a record it replaces.
    void SetOcclusionRecord(ObjectOcclusionRecord* record)
    {
        m_occlusionRecord = record;
        UpdateOcclusion();
    }
    ObjectOcclusionRecord* GetOcclusionRecord() const { return m_occlusionRecord; }
    const YDBase::YDDynArray<ObjectNode*>& GetEmitterNodes() const { return m_emitterNodes; }
    // The attachments in which this object is the child, in the order they were added.
    const std::vector<Dependency*>& GetChildAttachments() const { return m_childAttachments; }
    const YDBase::YDDynArray<Object*>& GetLinkedObjects() const { return m_linkedObjects; }
    uint32_t GetPhasesDone() const { return m_phasesDone; }

    // ---- The export table: the parameter bindings a model's exports fill, one entry per export,
    // unbound (ParameterBinding::kUnbound) until a node or the model binds it
    void ResizeExportTable(uint32_t count);
    uint32_t GetExportTableSize() const { return static_cast<uint32_t>(m_bindings.size()); }
    // Null for an index out of range.
    ParameterBinding* GetExportEntry(uint32_t index)
    {
        return index < m_bindings.size() ? &m_bindings[index] : nullptr;
    }
    // The address of one of the object's own animatable values: the box corners (2 minimum,
    // 3 maximum), the orientation (4), the position (5) and the uniform scale (26), and with a
    // decal record its tint (33), fresnel falloff (34) and alpha (35); null for any other id.
    // Whoever writes through it marks the transform changed.
    void* GetPropertyAddress(int32_t id);

    // ---- Parameter bindings and their track blocks (ObjectAnimationView.cpp)
    // Bindings are made by the blueprint's create operation, before any tree plays.
    void AddBinding(const ParameterBinding& binding);
    const std::vector<ParameterBinding>& GetBindings() const { return m_bindings; }
    // The first binding of a valid kind whose target is the address; null for none.
    ParameterBinding* FindBindingByTarget(const void* target);
    // Gives the node a block of track slots, one per binding, and lets the tree fill it; false
    // without bindings or when the tree found no track.
    bool AllocateBlock(ObjectAnimationTree* tree, ObjectAnimationNode* node);
    void ReleaseBlock(int32_t startSlot);
    // Rewinds the state of every slot of the node's block (its animation starts again).
    void ClearBlockTracks(ObjectAnimationNode* node);
    const std::vector<TrackSlot>& GetTrackTable() const { return m_trackTable; }
    const std::vector<uint32_t>& GetBlockMarks() const { return m_blockMarks; }
    const std::vector<BlendEntry>& GetBlendEntries() const { return m_blendEntries; }
    // Appends the name of every tree, in order.
    void GetAnimationTreeNames(StringArray& names);

    // ---- Trigger volume and simulation (ObjectSimulationView.cpp)
    // Points and triangle corners are read as x, y, z; a corner count that is not a multiple of 3
    // leaves the last, incomplete triangle out of picking.
    void SetTriggerVolume(const Math::Vector4f* points, const Math::Vector4f* corners, int32_t pointCount,
                          int32_t cornerCount);
    bool HasTriggerVolume() override { return m_triggerVolume != nullptr; }
    const TriggerSubObject* GetTriggerVolume() const { return m_triggerVolume.get(); }
    // Breadth first from the root; appends every node the functor accepts. True when `out` grew.
    bool WalkNodes(IObjectNodeFunctor& functor, NodeArray& out);
    // The nodes with a simulation actor, collected once for the object's life; true when there are any.
    bool CollectSimulatedNodes();
    const NodeArray& GetSimulatedNodes() const { return m_simulatedNodes; }
    void BindSimulationToNodes();
    // A simulated part went away: the simulation object drops it, and the linked objects are unlinked.
    void ReleaseSimulationAndLinks(int32_t value);

    // ---- Attachments (ObjectDependencies.cpp)
    // Lets go of every attachment in which this object is the child, leaving the parents' lists.
    void DetachAsChild();
    // Takes every attachment in which this object is the parent out of its child and deletes it.
    void ReleaseParentAttachments();
    // Unties every crust map hosted on this object: their nodes must not keep following nodes of
    // an object that is going.
    void ReleaseHostedCrustMaps();
    void RemoveChildAttachment(Dependency* dependency);
    // Files a crust node under its hook id (the crust map is made on first use) and marks the
    // object as holding crust nodes.
    void AddCrustNode(int32_t hookId, ObjectNode* node);
    const ObjectCrustMap* GetCrustRegistry() const { return m_crustMap.get(); }
    // The crust maps of other objects whose host this object is; kept by the maps themselves.
    void AddHostedCrustMap(ObjectCrustMap* map);
    void RemoveHostedCrustMap(ObjectCrustMap* map);
    const std::vector<ObjectCrustMap*>& GetHostedCrustMaps() const { return m_hostedCrustMaps; }
    const std::vector<Dependency*>& GetParentAttachments() const { return m_parentAttachments; }

private:
    // Holds the in-pass flag for the length of one update pass.
    struct UpdatePassGuard
    {
        explicit UpdatePassGuard(bool& flag) : flag(flag) { flag = true; }
        ~UpdatePassGuard() { flag = false; }
        UpdatePassGuard(const UpdatePassGuard&) = delete;
        UpdatePassGuard& operator=(const UpdatePassGuard&) = delete;
        bool& flag;
    };
    struct TransformCopy
    {
        uint32_t byteCount;
        const void* source;
        void* destination;
    };

    void HandleFlagChange(uint32_t oldFlags);
    // Empties the lists of nodes (render list, lights, emitters, bones, points, simulated nodes).
    void ForgetNodeLists();
    void UpdateOcclusion();
    bool IsVisible() const { return (m_flags & (kFlagShown | kFlagHidden)) == kFlagShown; }
    void RaiseUpdateFlags()
    {
        m_transformChanged = true;
        m_updateNeeded = true;
    }
    void ApplyDecal(DecalParameters* decal);
    void ApplyTintToNodes(const Math::Vector4f& tint);
    // Computes the sphere of the box around the origin; false for a degenerate box.
    void ComputeSphere(const Math::Vector4f& origin, Math::Vector4f& centre, float& radius) const;
    void CollectRootChildren(YDBase::YDDynArray<ObjectNode*>& out, uint32_t kind);
    template <class Visit>
    bool VisitBreadthFirst(ObjectNode* start, Visit visit);
    // Breadth-first from the root, leaving out what lies below the first node of that name; then
    // that node's subtree breadth-first (the node itself again when `revisit`). The step takes the
    // node and whether it lies in the second walk.
    template <class Step>
    void VisitAroundNode(const YDBase::YDString& name, bool revisit, Step step);
    void ResizeBoundsBox();
    Graphics::ISceneInstance* DefaultDebugScene(Graphics::ISceneInstance* scene) const;
    void ForgetNodeActors();
    // Blends the tracks of every binding that has some (`tracked`), a kind and a target, in the
    // three layers, and writes its target; the blend entries are walked once per run of bindings.
    void BlendBindings(const uint8_t* tracked);
    // Registers the nodes from `start` with the face actor as `part`, breadth first; the first child
    // named `setAside` is not walked but returned.
    ObjectNode* RegisterFaceNodes(ObjectNode* start, int32_t part, const YDBase::YDString* setAside, bool& result);
    // Whether `object` is this object or hangs below it through object attachments.
    bool IsAncestorOf(const Object* object) const;
    // The crust link and the parent-attachment link of a child's emitters (LinkObject).
    bool LinkCrust(Object& child);
    bool LinkThroughParentAttachment(Object& child);

    YDBase::YDString m_name;
    int32_t m_userValue;
    int32_t m_simulationUserValue;
    uint32_t m_simulationFlags;
    bool m_simulationFlagsPending = false;
    std::shared_ptr<ObjectBlueprint> m_blueprint;
    std::vector<std::shared_ptr<ObjectBlueprint>> m_mergedParts;
    ObjectNode* m_root = nullptr;
    float m_scale = 1.0f;
    RenderableArray m_renderableNodes;
    NodeArray m_lightNodes;
    NodeArray m_boneTable;
    YDBase::YDDynArray<Object*> m_linkedObjects;
    NodeArray m_emitterNodes;
    NodeArray m_simulatedNodes;
    NodeArray m_snapToPoints;
    NodeArray m_usePoints;
    bool m_simulatedNodesCollected = false;
    bool m_snapToPointsCollected = false;
    bool m_usePointsCollected = false;
    int32_t m_headBoneIndex = -1;
    ObjectNode* m_originNode = nullptr;
    bool m_transformChanged = true;
    bool m_updateNeeded = true;
    bool m_attachmentChanged = false;
    bool m_inUpdatePass = false;
    bool m_animationSwitch = true;
    bool m_hasEmitters = false;
    Math::Vector4f m_position{0.0f, 0.0f, 0.0f, 1.0f};
    Math::Vector4f m_simulatedPosition{0.0f, 0.0f, 0.0f, 1.0f};
    Math::Quaternion m_orientation;
    Math::Quaternion m_simulatedOrientation;
    Math::Vector4f m_boundsMinimum{0.0f, 0.0f, 0.0f, 0.0f};
    Math::Vector4f m_boundsMaximum{0.0f, 0.0f, 0.0f, 0.0f};
    YDBase::YDString m_lightmapName;
    YDBase::YDString m_textureVariant;
    std::vector<ObjectAnimationTree*> m_animationTrees;
    std::vector<ObjectController*> m_controllers;
    std::unique_ptr<SimulationObject> m_simulationObject;
    FaceActor* m_faceActor = nullptr;
    std::vector<TransformCopy> m_transformCopies;
    uint32_t m_phasesDone = 0;
    std::vector<Dependency*> m_childAttachments;
    YDBase::YDDynArray<Object*> m_meshBoxes;
    void* m_simulationRecord = nullptr;
    Object* m_boundsObject = nullptr;
    const void* m_zoneRecord = nullptr;
    Graphics::ISceneInstance* m_scene = nullptr;
    uint32_t m_flags = kFlagShown | kFlagOccluder;
    std::vector<Dependency*> m_parentAttachments;
    std::unique_ptr<ObjectCrustMap> m_crustMap;
    std::vector<ObjectCrustMap*> m_hostedCrustMaps;
    std::unique_ptr<TriggerSubObject> m_triggerVolume;
    std::vector<ParameterBinding> m_bindings;
    std::vector<TrackSlot> m_trackTable;
    std::vector<uint32_t> m_blockMarks;
    std::vector<BlendEntry> m_blendEntries;
    std::vector<BlendContribution> m_overrides;
    std::vector<BlendContribution> m_additives;
    // Which bindings some block in use has a track for: changes only when blocks are taken or
    // given back or the bindings change, so it is found again only then.
    std::vector<uint8_t> m_trackedBindings;
    bool m_trackedStale = true;
    // Scratch of the binding blend, kept so that a frame allocates only when the object grew: a run
    // of bindings' values at each blend entry, and each group's parts with their shares of the
    // running mean (m_shareStarts: where each entry's shares begin).
    std::vector<float> m_entryValues;
    std::vector<uint32_t> m_shareStarts;
    std::vector<std::pair<int32_t, float>> m_groupShares;
    bool m_fromBlueprint = false;
    bool m_hasCrust = false;
    bool m_isCrustObject = false;
    bool m_dismantled = false;
    MorphReference m_morph;
    float m_animationVector[4] = {1.0f, 1.0f, 1.0f, 0.0f};
    bool m_treeUpdateSwitch = true;
    std::unique_ptr<ObjectAnimationTask> m_animationTask;
    Math::Vector4f m_sphereCentre{0.0f, 0.0f, 0.0f, 0.0f};
    float m_sphereRadius = 0.0f;
    Math::Vector4f m_tint{0.0f, 0.0f, 0.0f, 0.0f};
    // Kept unaligned: the materials read it by reference.
    Math::VectorUA4f m_userColour{1.0f, 1.0f, 1.0f, 1.0f};
    double m_animationSpeed = 1.0;
    int32_t m_surfaceCode = -1;
    std::unique_ptr<DecalParameters> m_decalParameters;
    DecalParameters* m_appliedDecal = nullptr;
    bool m_decalApplied = false;
    uint8_t m_stateFlag = 0;
    ObjectOcclusionRecord* m_occlusionRecord = nullptr;
    int32_t m_pair[2] = {-1, -1};
    void* m_pooledRecord = nullptr;
    std::vector<Math::Vector4f> m_polygonOutline;
    std::vector<Math::Vector4f> m_polygonTriangles;
};
}
