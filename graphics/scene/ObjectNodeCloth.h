#pragma once
// GraphicsStructures::ObjectNodeCloth: the node that shows a simulated cloth (a cape, a banner), and
// its blueprint. The node builds receive buffers in its own vertex layout (the chunk's layout with
// positions and normals widened to three floats), fills the texture coordinates the simulation
// never writes from the chunk's main-memory copy, and hands the buffers to the physics cloth its
// object's physics makes. After every step the physics side calls the node: it takes its bounds
// from the cloth, holds distant or hidden cloth static, pushes the cloth with its wind and marks an
// upload pending. The next draw copies what the step wrote, as two block copies.
//
// The per-step update runs on the thread that fetches the physics results, the upload on the
// drawing thread; "upload pending" is the only hand-off between them. The node takes no lock.
// It draws one indexed triangle list over two dynamic streams through its material instance, and
// only once a step has been uploaded.

#include "base/math/Vector3f.h"
#include "base/math/Vector4f.h"
#include "graphics/scene/ClothMeshBuffers.h"
#include "graphics/scene/ClothWindSettings.h"
#include "graphics/scene/ObjectNode.h"
#include "graphics/scene/PhysicsPrototypes.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace Graphics
{
class GraphicsDriver;
class IndexRenderStream;
class VertexRenderStream;
}

namespace GraphicsStructures
{
class MeshChunk;

// The wind settings of a cloth's description. No model file carries them, so every cloth keeps
// these values and, with `takeWorldWindSettings`, takes its gusts from its world's wind.
struct ClothWindDescription
{
    Math::Vector4f baseDirection{1.0f, 0.0f, 0.0f, 0.0f};
    bool baseDirectionSet = false;
    ClothWindSettings gusts;
    // Seconds between two queries of the world's wind.
    float worldQueryInterval = 10000.0f;
    bool scaleByWorldStrength = true;
    bool followWorldDirection = true;
    bool takeWorldWindSettings = true;
};

// The gusting wind one cloth feels (ClothWind, installed by the program); a cloth made while no
// factory is installed has no wind and keeps the wind acceleration it has.
class IClothWind
{
public:
    virtual ~IClothWind() = default;
    virtual void Advance(float seconds, const Math::Vector4f& position) = 0;
    virtual Math::Vector3f GetWindVector() const = 0;
};
using ClothWindFactory = std::unique_ptr<IClothWind> (*)(const ClothWindDescription& description);
// Null (the default): cloths get no wind.
void SetClothWindFactory(ClothWindFactory factory);

class ObjectNodeClothBlueprint final : public ObjectNodeBlueprint
{
public:
    // The cloth description's flag the node reads.
    static constexpr uint32_t kFlagTearable = 0x1000;

    using ObjectNodeBlueprint::ObjectNodeBlueprint;

    // Null without a cloth mesh chunk.
    std::unique_ptr<ObjectNode> CreateNode(int32_t& counter, Object* object, Object* sourceObject,
                                           const ObjectBlueprint* objectBlueprint,
                                           Graphics::GraphicsDriver* driver) const override;
    uint32_t GetNodeSize() const override;
    bool IsCloth() const override { return true; }
    const ObjectNodeClothBlueprint* AsClothBlueprint() const override { return this; }
    const Physics::ClothPrototype* GetClothPrototype() const override { return &description; }

    void SetMeshChunk(std::unique_ptr<MeshChunk> chunk);
    const MeshChunk* GetMeshChunk() const { return m_chunk.get(); }

    YDBase::YDString id;
    YDBase::YDString materialObject;
    YDBase::YDString materialLibrary;
    uint8_t castRuntimeShadow = 0;
    Physics::ClothPrototype description;
    // The node drives the cloth's wind acceleration.
    bool windEnabled = true;
    // 1: the wind turns with the owning object.
    uint32_t windInObjectSpace = 0;
    ClothWindDescription wind;

private:
    std::unique_ptr<MeshChunk> m_chunk;
};

// What one physics step's update needs from the frame around it.
struct ClothStepContext
{
    bool hasCamera = false;
    Math::Vector3f cameraPosition{0.0f, 0.0f, 0.0f};
    float frameSeconds = 0.0f;
    bool movieCapture = false;
};

class ObjectNodeCloth final : public ObjectNode, public Graphics::IRenderableNode
{
public:
    // Squared camera distances beyond which a cloth holds still.
    static constexpr float kFarDistanceSquared = 10000.0f;
    static constexpr float kFarDistanceSquaredMovie = 2147483648.0f;
    // The owner was found visible this frame.
    static constexpr uint32_t kOwnerVisibleFlag = 0x20;
    // What the wind wakes the cloth for.
    static constexpr float kWindWakeCounter = 0.4f;
    // The variable-set selectors of the wind acceleration.
    static constexpr int32_t kWindSelectorX = 12;

    ObjectNodeCloth(Object* owner, const ObjectNodeClothBlueprint* blueprint);
    ~ObjectNodeCloth() override;

    // ---- ObjectNode
    uint32_t GetKind() const override { return kKindCloth; }
    Graphics::IRenderableNode* AsRenderableNode() override { return this; }
    void UpdateWorldTransform(const Math::Matrix4x4f& parent, const Math::Matrix4x4f& objectTransform,
                              const Math::Matrix4x4f& objectInverse) override;
    // The receive buffers first, so that the cloth physics makes for the node writes into them.
    void CreatePhysicsActors(SimulationObject& simulation) override;
    void SetClothSimulating(bool on) override { on ? ResumeSimulation() : HoldSimulation(); }
    void TakePhysicsCloth(Physics::IPhysicsCloth* cloth) override;
    std::unique_ptr<Physics::ClothMeshBuffers> TakeClothReceiveBuffers() override;
    void GetMemoryFootprint(uint32_t& bytes, uint32_t& secondCount) override;
    // The two dynamic streams, under the cloth category.
    void TallyMemory(Graphics::DeviceMemoryCollector& collector) override;

    // ---- Graphics::IRenderableNode
    const Math::Matrix4x4f& GetWorldTransform() override { return GetWorldMatrix(); }
    // The simulation writes world positions: the node draws in world space.
    const Math::Matrix4x4f& GetObjectTransform() override { return GetWorldMatrix(); }
    const YDBase::YDString& GetName() override { return ObjectNode::GetName(); }
    // Uploads what the last step wrote, then draws once anything was uploaded.
    void Render(Renderer::RenderContext& context) override;
    Graphics::MaterialObjectInstance* GetMaterialObjectInstance() override { return GetMaterialInstance(); }
    uint32_t GetNodeType() override { return kKindCloth; }
    bool CastsShadows() override { return m_castShadow != 0; }
    Graphics::IBaseObject* GetOwnerObject() override;
    Graphics::IRenderable* GetOwnerRenderable() override;
    bool SupportsMultiPass() override { return true; }
    void BeginPasses() override { UpdateBonePalette(); }
    void RenderPass(Renderer::RenderContext& context, Graphics::MaterialPass* pass, uint32_t passIndex) override;
    int32_t GetZoneId() override { return ObjectNode::GetZoneId(); }
    // The sphere the last step gave (zero before one).
    const Math::Sphere* GetBoundingSphere() override { return &GetNodeSphere(); }
    void GetPosition(float* position) override { GetWorldPosition3(position); }
    bool HasFixedBounds() override { return ObjectNode::HasFixedBounds(); }

    // ---- Physics::ISimulatableNode
    // The step's update with the frame's camera and time.
    bool OnSimulatedPoseChanged() override;
    void OnClothRemoved() override;

    // ---- The cloth
    bool SetMeshChunk(const MeshChunk* chunk, bool tearable);
    void SetWindEnabled(bool enabled);
    void SetWindSpace(uint32_t space) { m_windSpace = space; }
    void SetWind(std::unique_ptr<IClothWind> wind) { m_wind = std::move(wind); }
    // Null for a cloth made while no wind factory was installed.
    IClothWind* GetWind() const { return m_wind.get(); }
    void ResumeSimulation();
    void HoldSimulation();
    // A new instance of the named material object (the old one goes); false when none was made.
    bool SetMaterialObject(const YDBase::YDString& materialObjectName);
    // The batch draws as many indices as the cloth's last step reported (no bones: the name is
    // the drawing interface's).
    void UpdateBonePalette();
    // The widened layout and receive buffers of the chunk; false (and nothing kept) without a
    // chunk, with a layout the cloth cannot take, or a main-memory copy shorter than the chunk's
    // vertices.
    bool BuildReceiveBuffers();
    // The per-step update.
    void OnSimulationResults(const ClothStepContext& context);
    // From the drawing thread: copies what the last step wrote when an upload is pending; true
    // once anything was uploaded (drawing waits until then).
    bool PrepareDraw();
    void UploadVertices();

    Physics::IPhysicsCloth* GetPhysicsCloth() const { return m_cloth; }
    const Physics::ClothVertexLayout& GetLayout() const { return m_layout; }
    // The buffers the node built, whoever owns them now; null before or without a cloth.
    Physics::ClothMeshBuffers* GetReceiveBuffers() const { return m_buffers; }
    const std::vector<uint8_t>& GetVertexStreamCopy() const { return m_vertexStream; }
    const std::vector<uint8_t>& GetIndexStreamCopy() const { return m_indexStream; }
    Graphics::VertexRenderStream* GetVertexStream() const { return m_gpuVertices; }
    Graphics::IndexRenderStream* GetIndexStream() const { return m_gpuIndices; }
    uint32_t GetUploadedVertexBytes() const { return m_uploadedVertexBytes; }
    uint32_t GetUploadedIndexBytes() const { return m_uploadedIndexBytes; }
    uint32_t GetInitialisedVertexCount() const { return m_initialisedVertices; }
    bool IsUploadPending() const { return m_uploadPending.load(std::memory_order_acquire); }
    bool IsUploadedOnce() const { return m_uploadedOnce; }
    bool IsTooFar() const { return m_tooFar; }
    bool IsSimulateWanted() const { return m_simulateWanted; }
    bool IsTearable() const { return m_tearable; }
    bool IsWindEnabled() const { return m_windEnabled; }
    uint8_t CastsRuntimeShadow() const { return m_castShadow; }
    void SetCastsRuntimeShadow(uint8_t cast) { m_castShadow = cast; }

private:
    const ObjectNodeClothBlueprint* ClothBlueprint() const;
    float WakeUpCounter() const;
    // The dynamic streams and the batch over them, through the calling thread's driver; false
    // (and none kept) when the driver cannot make them.
    bool CreateStreams();
    void ReleaseStreams();
    Graphics::GraphicsDriver* StreamDriver() const;
    void DrawUploaded(Renderer::RenderContext& context, Graphics::MaterialPass* pass, uint32_t passIndex);

    Physics::IPhysicsCloth* m_cloth = nullptr;
    const MeshChunk* m_chunk = nullptr;
    bool m_tearable = false;
    Physics::ClothVertexLayout m_layout;
    // Built for the cloth and handed to physics with it; the node keeps a view.
    std::unique_ptr<Physics::ClothMeshBuffers> m_ownedBuffers;
    Physics::ClothMeshBuffers* m_buffers = nullptr;
    Math::Matrix4x4f m_lastWorld = Math::Matrix4x4f::Identity();
    std::atomic<bool> m_uploadPending{false};
    bool m_uploadedOnce = false;
    bool m_simulateWanted = true;
    bool m_moved = false;
    uint32_t m_initialisedVertices = 0;
    // The dynamic streams' own copies of what was uploaded (what a device reset restores from).
    std::vector<uint8_t> m_vertexStream;
    std::vector<uint8_t> m_indexStream;
    Graphics::VertexRenderStream* m_gpuVertices = nullptr;
    Graphics::IndexRenderStream* m_gpuIndices = nullptr;
    Graphics::GraphicsDriver* m_streamDriver = nullptr;
    uint32_t m_uploadedVertexBytes = 0;
    uint32_t m_uploadedIndexBytes = 0;
    bool m_windEnabled = false;
    uint32_t m_windSpace = 1;
    std::unique_ptr<IClothWind> m_wind;
    bool m_tooFar = false;
    float m_frameStep = 0.0f;
    uint8_t m_castShadow = 0;
};
}
