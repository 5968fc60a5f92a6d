#pragma once
// GraphicsStructures::SpeedTreeForest: the renderable node (type 11) that draws the trees of one
// exterior chunk. It groups the placed SpeedTreeInstances by model, chooses each one's level of
// detail from its distance to the tree camera, culls them with its own frustum culler (or the
// shadow pass's), draws the visible ones kind by kind through their models and draws far trees
// as camera-facing billboards from one shared buffer.
//
// Kind 0 holds trees with collision objects, which fade with the occlusion scene: while the
// global tree alpha is below 1 they are not drawn with their forest but collected into the
// process-wide faded-tree list, which the submission program's faded-trees operation draws
// farthest first (DrawFadedTrees). A tree is in the list at most once, and the shadow-map pass
// adds none (its culler passes trees out of view). Kind 1 holds the chunk's other trees (bushes,
// grass).
//
// The forest does not own its instances; their chunk does and must remove them
// (RemoveAllInstances) before deleting them.
//
// Update thread only; drawing records driver calls for the render thread.

#include "base/math/Matrix4x4f.h"
#include "base/math/Sphere.h"
#include "base/math/Vector3f.h"
#include "base/math/VectorUA4f.h"
#include "base/text/YDString.h"
#include "graphics/driver/VertexInput.h"
#include "graphics/renderer/Culler.h"
#include "graphics/scene/IRenderableNode.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Graphics
{
class Batch;
class GraphicsDriver;
class ICamera;
class IndexRenderStream;
class MaterialObjectInstance;
class VertexRenderStream;
}
namespace Renderer
{
class ICameraInternal;
class LightManagerDefault;
}

namespace GraphicsStructures
{
class SpeedTreeInstance;
class SpeedTreeModel;

// The camera the trees are drawn for from now on (the renderer's per-camera set-up). A base
// camera is ignored; a scene camera stands for its inner camera; null forgets the camera.
void SetTreeCamera(Graphics::ICamera* camera);

class SpeedTreeForest final : public Graphics::IRenderableNode, public Renderer::ICulledForest
{
public:
    enum Kind : int32_t
    {
        kWithCollision = 0,
        kWithoutCollision = 1,
    };
    enum Flags : uint32_t
    {
        kCameraMoved = 0x1,
        kNothingToDraw = 0x2,
        kVisible = 0x4,
        kForceCameraMoved = 0x10000,
    };
    static constexpr uint32_t kBillboardVertexSize = 80;
    // Billboard indices are 16-bit: four vertices per tree.
    static constexpr uint32_t kMaxBillboardTrees = 0x10000 / 4;

    struct Group
    {
        SpeedTreeModel* model = nullptr;
        std::vector<SpeedTreeInstance*> instances;
        std::vector<SpeedTreeInstance*> drawList;
        std::vector<SpeedTreeInstance*> billboardList;
        bool visible = false;
    };

    SpeedTreeForest(const YDBase::YDString& chunkName, int32_t kind);
    ~SpeedTreeForest() override;

    void AddInstance(SpeedTreeInstance* instance);
    void RemoveAllInstances();
    void RecomputeBounds();
    // The levels of detail are chosen again at the next culling, as after a camera move.
    void MarkForRefresh() { m_flags |= kForceCameraMoved; }
    // Builds the billboard buffer over every instance placed so far.
    void SetupBillboards(bool billboardOnly);
    // Draws and empties the process-wide faded-tree list, farthest from the tree camera first.
    static void DrawFadedTrees(Renderer::RenderContext& context);

    // 1 up to the near distance to 0 at the far one, from squared distances; 1 and 0 either side
    // of the near distance when far is not beyond it.
    static float LodValue(float distanceSquared, float nearSquared, float farSquared);
    // The per-frame steps of Render, open for the tests and the benchmark.
    void UpdateLevelOfDetail();
    void Cull();

    // ---- Graphics::IRenderableNode
    const Math::Matrix4x4f& GetWorldTransform() override { return m_world; }
    const Math::Matrix4x4f& GetObjectTransform() override { return m_object; }
    const YDBase::YDString& GetName() override { return m_name; }
    void Render(Renderer::RenderContext& context) override;
    Graphics::MaterialObjectInstance* GetMaterialObjectInstance() override;
    uint32_t GetNodeType() override { return kTypeTreeForest; }
    const Math::Sphere* GetBoundingSphere() override { return &m_sphere; }
    bool GetWorldBoundingSphere(Math::Sphere& sphere) override;
    void SetCulledVisible(bool visible) override;

    // ---- Queries and settings
    int32_t GetKind() const { return m_kind; }
    uint32_t GetFlags() const { return m_flags; }
    bool IsBillboardOnly() const { return m_billboardOnly; }
    bool HasInstances() const;
    size_t GetInstanceCount() const;
    const std::vector<Group>& GetGroups() const { return m_groups; }
    const Math::Vector3f& GetBoxMinimum() const { return m_boxMinimum; }
    const Math::Vector3f& GetBoxMaximum() const { return m_boxMaximum; }
    const Math::Vector3f& GetVisibilityBoxMinimum() const { return m_visibilityMinimum; }
    const Math::Vector3f& GetVisibilityBoxMaximum() const { return m_visibilityMaximum; }
    uint32_t GetBillboardCount() const { return m_billboardCount; }
    // Indices written by the last billboard draw or refill.
    uint32_t GetBillboardIndexCount() const { return static_cast<uint32_t>(m_billboardIndices.size()); }
    // The light manager whose probes light the trees; without one the graphics front end's current
    // scene's.
    void SetLightManager(Renderer::LightManagerDefault* manager) { m_lightManager = manager; }

    // ---- Process-wide
    static Graphics::ICamera* GetTreeCamera();
    static const Math::Vector3f& GetTreeCameraPosition();
    static float GetLodScaleSquared();
    // Fixed distances (near 20 m, far 60 m) for every tree; off at start.
    static void SetFixedTreeDistances(bool on);
    // The depth-only pass draws forests that are not billboard-only; off at start.
    static void SetTreeDepthEnabled(bool on);
    // The culler the shadow-map pass culls trees with: the one set, else a shadow-caster culler
    // of the forests' own. Null goes back to that one.
    static void SetShadowPassCuller(Renderer::ICuller* culler);
    static Renderer::ICuller* ShadowPassCuller();
    static const std::vector<SpeedTreeInstance*>& GetFadedTrees();
    // A tree that goes away leaves the list.
    static void ForgetFadedTree(SpeedTreeInstance* instance);
    // The three irradiance matrices the trees are lit with (identity without a light probe).
    static const Math::Matrix4x4f* GetIrradiance();

private:
    Group& FindGroup(SpeedTreeModel* model);
    void GrowBounds(const SpeedTreeInstance& instance);
    void RefreshIrradiance();
    void DrawTrees(Renderer::RenderContext& context);
    // The billboards of this frame's billboard lists.
    void DrawBillboardLists(Renderer::RenderContext& context);
    // Every billboard, as the index buffer was last written.
    void DrawAllBillboards(Renderer::RenderContext& context);
    void WriteBillboardIndices(bool all);
    void FlushBillboards(Renderer::RenderContext& context);
    void ReleaseBillboards();
    bool CameraOutsideVisibilityBox() const;

    int32_t m_kind;
    bool m_billboardOnly = false;
    bool m_billboardsValid = false;
    bool m_cameraOutside = false;
    YDBase::YDString m_name;
    uint32_t m_flags = 0;
    Math::Vector3f m_lastCamera{0.0f, 0.0f, 0.0f};
    std::vector<Group> m_groups;
    size_t m_lastGroup = 0;
    std::unique_ptr<Renderer::ICuller> m_culler;
    Math::Sphere m_sphere;
    Math::Vector3f m_boxMinimum{1000000.0f, 1000000.0f, 1000000.0f};
    Math::Vector3f m_boxMaximum{-1000000.0f, -1000000.0f, -1000000.0f};
    Math::Vector3f m_visibilityMinimum{1000000.0f, 1000000.0f, 1000000.0f};
    Math::Vector3f m_visibilityMaximum{-1000000.0f, -1000000.0f, -1000000.0f};
    int32_t m_lightStamp = 0;
    Renderer::LightManagerDefault* m_lightManager = nullptr;
    Math::Matrix4x4f m_world = Math::Matrix4x4f::Identity();
    Math::Matrix4x4f m_object = Math::Matrix4x4f::Identity();

    // Billboards
    Graphics::GraphicsDriver* m_driver = nullptr;
    Graphics::VertexRenderStream* m_billboardVertexBuffer = nullptr;
    Graphics::IndexRenderStream* m_billboardIndexBuffer = nullptr;
    Graphics::Batch* m_billboardBatch = nullptr;
    std::vector<Graphics::VertexElement> m_billboardDeclaration;
    std::unique_ptr<Graphics::MaterialObjectInstance> m_billboardMaterial;
    std::vector<float> m_billboardVertices;
    std::vector<uint16_t> m_billboardIndices;
    std::vector<SpeedTreeInstance*> m_billboardTrees;
    uint32_t m_billboardCount = 0;
};
}
