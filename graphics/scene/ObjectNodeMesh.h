#pragma once
// GraphicsStructures::ObjectNodeMesh: the node that draws one chunk of its model's mesh through its
// material instance, and GraphicsStructures::ObjectNodeVFXMesh, the effect mesh, whose colour
// multiplier travels with every draw. A mesh node is at once an object node, a drawable node (the
// object's render list, the renderer and the occlusion scene reach it as Graphics::IRenderableNode)
// and the mesh interface through which other code rewrites its vertices, attaches per-instance
// data or a second mesh and sets its colour. Skinned meshes gather their bone palette from the
// object's bones once per frame before they draw.
//
// Made by the mesh node blueprint (ObjectNodeMeshBlueprint.h), which hands each node its chunk,
// streams and shared batch; a node made without one (debug boxes, tests) carries its own name and
// box. The object updates the node on its thread; the frame's submission draws it; streams and
// batches the node makes for itself go back through the driver of the thread that drops them.

#include "graphics/scene/ObjectNode.h"

#include <cstdint>
#include <memory>

namespace Graphics
{
class IndexRenderStream;
class VertexRenderStream;
struct VertexElement;
}

namespace GraphicsStructures
{
class Mesh;
class MeshChunk;
class ObjectNodeMeshBlueprint;

// The mesh interface the game layer gets from an object with a single mesh, and through which
// tools and effects reach a mesh node's vertex data.
class IObjectNodeMesh
{
public:
    virtual ~IObjectNodeMesh() = default;
    // The whole vertex stream of the mesh the node's blueprint names, mapped; the declaration is
    // the chunk's. Null (and nothing locked) when the blueprint names no mesh of the object.
    virtual void* LockVertices(const Graphics::VertexElement** declaration, int32_t& vertexDataBytes) = 0;
    // The same mesh's index stream, mapped; the format is 0 for 16-bit and 1 for 32-bit indices.
    virtual void* LockIndices(uint32_t& indexFormat, int32_t& indexDataBytes) = 0;
    virtual void UnlockVertices() = 0;
    virtual void UnlockIndices() = 0;
    // Writes one x, y, z triple per vertex into the positions; floats past the vertex count are
    // ignored. False, and nothing written, for a list that is not whole triples, has fewer triples
    // than vertices, or a declaration without a position.
    virtual bool SetVertexPositions(const float* values, uint32_t count) = 0;
    // The material's "color" vector; true also without a material.
    virtual bool SetColor(const float* rgba) = 0;
    // Draws the chunk with a second mesh's vertices as stream 1; an unreadable mesh changes nothing.
    virtual void LoadSecondaryMesh(const YDBase::YDString& resourceName) = 0;
    // Draws `count` instances, with per-instance vertices from the data when given.
    virtual bool SetInstanceData(int32_t count, const void* data, const Graphics::VertexElement* declaration) = 0;

    // What the game layer reads of the mesh.
    virtual const YDBase::YDString& GetMeshName() const = 0;
    virtual bool IsDrawn() const = 0;
};

class ObjectNodeMesh : public ObjectNode, public Graphics::IRenderableNode, public IObjectNodeMesh
{
public:
    // Renderable flags the mesh node sets of its own.
    static constexpr uint32_t kFlagCharacter = 0x4000;
    // Object flags the node raises on its owner.
    static constexpr uint32_t kObjectFlagCutAway = 0x8;
    static constexpr uint32_t kObjectFlagPunchThrough = 0x10;
    static constexpr uint32_t kObjectFlagCharacter = 0x100;
    static constexpr uint32_t kObjectFlagTerrain = 0x400;
    static constexpr uint32_t kObjectFlagVista = 0x800;
    static constexpr uint32_t kObjectFlagProp = 0x10000;
    static constexpr uint32_t kObjectFlagWater = 0x40000;

    // A node of the blueprint: its flags from the blueprint, its mesh name its "ID".
    ObjectNodeMesh(Object* owner, const ObjectNodeMeshBlueprint* blueprint);
    // A node without a mesh blueprint; meshName is what light maps are named after.
    ObjectNodeMesh(Object* owner, const ObjectNodeBlueprint* blueprint, const YDBase::YDString& meshName);
    ~ObjectNodeMesh() override;

    // The process's palette frame: starts at 1, never 0 (a node whose palette frame is 0 always
    // updates). The graphics front end advances it once per frame.
    static void AdvancePaletteFrame();
    static uint16_t GetPaletteFrame();

    // ---- ObjectNode
    uint32_t GetKind() const override { return kKindMesh; }
    Graphics::IRenderableNode* AsRenderableNode() override { return this; }
    void UpdateWorldTransform(const Math::Matrix4x4f& parent, const Math::Matrix4x4f& objectTransform,
                              const Math::Matrix4x4f& objectInverse) override;
    bool ApplyMorph(Morph* morph, float value, int32_t mode) override;
    // The chunk's sphere at the world position, here and below, then left alone.
    void InitialiseBounds() override;
    void TallyMemory(Graphics::DeviceMemoryCollector& collector) override;
    void GetMemoryFootprint(uint32_t& bytes, uint32_t& secondCount) override;
    bool HasChunkBounds() const;
    // The chunk's sphere and box; false (and nothing written) without a chunk.
    bool GetChunkBounds(Math::Sphere& sphere, Math::Vector4f& boxMinimum, Math::Vector4f& boxMaximum) const;
    bool IsCutAway() const { return m_cutAway != 0; }
    bool IsPunchThrough() const { return m_punchThrough != 0; }

    // ---- Graphics::IRenderableNode
    uint32_t GetFirstGeometryFigure() override;
    uint32_t GetSecondGeometryFigure() override;
    const Math::Matrix4x4f& GetWorldTransform() override { return GetWorldMatrix(); }
    const Math::Matrix4x4f& GetObjectTransform() override { return m_objectTransform; }
    const YDBase::YDString& GetName() override { return ObjectNode::GetName(); }
    void Render(Renderer::RenderContext& context) override;
    Graphics::MaterialObjectInstance* GetMaterialObjectInstance() override { return GetMaterialInstance(); }
    uint32_t GetNodeType() override { return kKindMesh; }
    bool CastsShadows() override { return m_castRuntimeShadow != 0; }
    // The tint: each colour channel at or above 1 becomes 0.98 in the caller's vector, which then
    // reaches the material as "mml_vTintColor"; false without a material (the clamp still done).
    bool SetTint(Math::VectorUA4f& tint) override;
    Graphics::IBaseObject* GetOwnerObject() override;
    bool SupportsMultiPass() override { return true; }
    // Before the passes: the bone palette, once per frame.
    void BeginPasses() override { UpdateBonePalette(); }
    // One pass of the current technique; neither the owner nor the palette is looked at.
    void RenderPass(Renderer::RenderContext& context, Graphics::MaterialPass* pass, uint32_t passIndex) override;
    bool SetVector4fArrayParameter(const YDBase::YDString& name, YDBase::YDDynArray<Math::VectorUA4f>* values) override;
    bool SetVector4fParameter(const YDBase::YDString& name, Math::VectorUA4f* value) override;
    bool SetFloatParameter(const YDBase::YDString& name, float value) override;
    bool SetTextureParameterByName(const YDBase::YDString& name, const YDBase::YDString& texture) override;
    // Every parameter of the name goes; true with or without a material.
    bool RemoveTextureParameter(const YDBase::YDString& name) override;
    void SetToolsWireframe(bool on) override;
    // Made at the first request: only nodes the light manager lights need one.
    Renderer::NodeLightSet* GetLightSet() override;
    int32_t GetZoneId() override { return ObjectNode::GetZoneId(); }
    // Null until the first transform update gave the node bounds.
    const Math::Sphere* GetBoundingSphere() override { return m_hasBounds ? &GetNodeSphere() : nullptr; }
    void GetPosition(float* position) override { GetWorldPosition3(position); }
    bool HasFixedBounds() override { return ObjectNode::HasFixedBounds(); }
    // The node's bounds once it has them, else the chunk's sphere moved by the world matrix.
    bool GetWorldBoundingSphere(Math::Sphere& sphere) override;
    Graphics::IRenderable* GetOwnerRenderable() override;

    // ---- IObjectNodeMesh
    void* LockVertices(const Graphics::VertexElement** declaration, int32_t& vertexDataBytes) override;
    void* LockIndices(uint32_t& indexFormat, int32_t& indexDataBytes) override;
    void UnlockVertices() override;
    void UnlockIndices() override;
    bool SetVertexPositions(const float* values, uint32_t count) override;
    bool SetColor(const float* rgba) override;
    void LoadSecondaryMesh(const YDBase::YDString& resourceName) override;
    bool SetInstanceData(int32_t count, const void* data, const Graphics::VertexElement* declaration) override;
    const YDBase::YDString& GetMeshName() const override { return m_meshName; }
    bool IsDrawn() const override { return m_drawn; }

    // ---- The material
    // A new instance of the named material object (the old one goes); its classes raise the
    // owner's flags, a "character" material the node's character flag, and a material with a
    // "PSSM" semantic clears the node's unsupported-caster flag. Nothing more when the object
    // cannot be had.
    void SetMaterial(const YDBase::YDString& materialObjectName);
    // The owner's texture variant on the material instance: an empty one gives the material's own
    // textures, any other the variant followed by the blueprint's "ID" (nothing without an ID).
    void ApplyTextureVariant();
    // Copies the skinning rows of the chunk's bones into the palette, once per palette frame.
    void UpdateBonePalette();
    const float* GetPaletteRows() const { return m_bonePalette; }
    uint16_t GetPaletteRowCount() const { return m_bonePaletteRows; }
    uint16_t GetPaletteRowFrame() const { return m_bonePaletteFrame; }
    // Three rows per bone; the blueprint sizes it when its chunk is skinned.
    void AllocateBonePalette(uint32_t bones);
    // The light-sample record the renderer reads for the node; `heldElsewhere` when it belongs to
    // the object (the node then never gives it back).
    void SetObjectRecord(void* record, bool heldElsewhere);
    void* GetObjectRecord() const { return m_objectRecord; }
    Graphics::VertexRenderStream* GetInstanceStream() const { return m_instanceStream; }
    const std::shared_ptr<Mesh>& GetSecondaryMesh() const { return m_secondaryMesh; }
    void SetCastRuntimeShadow(bool casts) { m_castRuntimeShadow = casts ? 1 : 0; }
    const ObjectNodeMeshBlueprint* GetMeshBlueprint() const { return m_meshBlueprint; }
    // The blueprint's chunk; null for a node made without one.
    const MeshChunk* GetChunk() const;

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
    // The box of a node made without a chunk, in its own space.
    void SetLocalBounds(const Math::Vector4f& minimum, const Math::Vector4f& maximum)
    {
        m_boundsMinimum = minimum;
        m_boundsMaximum = maximum;
    }
    // The chunk's box, or the node's own without a chunk.
    void GetLocalBounds(Math::Vector4f& minimum, Math::Vector4f& maximum) const;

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
    void SetCastsShadows(bool casts) { SetCastRuntimeShadow(casts); }

protected:
    // What the effect mesh adds to each draw before it is made.
    virtual void PrepareDraw(Renderer::RenderContext& /*context*/) {}

private:
    void SetRenderFlag(uint32_t flag, bool on);
    // The chunk's sphere centred at the world position (radius unscaled); a zero sphere without one.
    Math::Sphere WorldChunkSphere() const;
    // The mesh the blueprint names among the object blueprint's meshes; null when it names none.
    Mesh* LockedMesh() const;
    // The node's own batch over stream 0 (the blueprint's vertex stream at the chunk's offset) and,
    // when given, a second stream; the declaration is the chunk's merged with the second one's.
    bool RebuildOwnBatch(Graphics::VertexRenderStream* second, uint32_t secondStride,
                         const Graphics::VertexElement* secondDeclaration);
    void ReleaseInstanceStream();
    void ReleaseBonePalette();

    const ObjectNodeMeshBlueprint* m_meshBlueprint = nullptr;
    YDBase::YDString m_meshName;
    Math::Matrix4x4f m_objectTransform;
    // Four floats a row. Commands recorded for the render thread may still read it when the node
    // goes, so it is handed to the front end's deferred blocks.
    float* m_bonePalette = nullptr;
    uint16_t m_bonePaletteRows = 0;
    uint16_t m_bonePaletteFrame = 0;
    Graphics::VertexRenderStream* m_instanceStream = nullptr;
    Graphics::GraphicsDriver* m_instanceDriver = nullptr;
    void* m_objectRecord = nullptr;
    bool m_objectRecordHeldElsewhere = true;
    std::shared_ptr<Mesh> m_secondaryMesh;
    uint8_t m_castRuntimeShadow = 0;
    uint8_t m_cutAway = 0;
    uint8_t m_punchThrough = 0;
    bool m_hasBounds = false;
    // The mesh whose streams are mapped: the lock goes back to the same mesh.
    Mesh* m_lockedVertices = nullptr;
    Mesh* m_lockedIndices = nullptr;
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
    std::unique_ptr<Renderer::NodeLightSet> m_lightSet;
};

// The effect mesh: a colour multiplier, (1, 1, 1, 1) until set, reaches every draw.
class ObjectNodeVFXMesh final : public ObjectNodeMesh
{
public:
    // The property id of the colour multiplier.
    static constexpr int32_t kPropertyMaterialColor = 36;

    ObjectNodeVFXMesh(Object* owner, const ObjectNodeMeshBlueprint* blueprint);

    // Id 36 answers the colour multiplier (not an object property); the rest go to the node.
    void* GetPropertyAddress(int32_t id, bool* isObjectProperty) override;
    void SetExtraVector(const float* rgba) override;
    void GetMemoryFootprint(uint32_t& bytes, uint32_t& secondCount) override;
    const Math::Vector4f& GetMaterialColor() const { return m_materialColor; }
    void SetMaterialColor(const Math::Vector4f& colour) { m_materialColor = colour; }

protected:
    void PrepareDraw(Renderer::RenderContext& context) override;

private:
    Math::Vector4f m_materialColor{1.0f, 1.0f, 1.0f, 1.0f};
};
}
