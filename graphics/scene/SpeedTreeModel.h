#pragma once
// GraphicsStructures::SpeedTreeModel: one tree model of an area's tree library, a tree of the tree
// kit read from its ".spt" resource. It binds the four materials that draw its geometry kinds
// (branches, fronds, leaf cards, leaf meshes) with the shader values they read by reference, has
// the kit compute its geometry, writes its vertices into the library's shared buffers with its own
// index buffers and draw objects per level of detail, and draws one placed tree at a time.
//
// Update thread only; drawing records driver calls for the render thread.

#include "base/app/services/IVegetation.h"
#include "base/math/Matrix4x4f.h"
#include "base/math/VectorUA4f.h"
#include "base/text/YDString.h"
#include "graphics/driver/VertexInput.h"
#include "graphics/materials/MaterialObjectInstance.h"
#include "platform/speedtree/SpeedTreeRT.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class CSpeedWind;

namespace Graphics
{
class Batch;
class GraphicsDriver;
class IndexRenderStream;
class VertexRenderStream;
class MaterialSemantic;
struct DeviceStateEntry;
}
namespace Renderer
{
class RenderContext;
}

namespace GraphicsStructures
{
class SpeedTreeInstance;
class SpeedTreeLibrary;
class SpeedTreeModel;

// What drawing a placed tree reads of it: the forests' instances keep these values.
struct SpeedTreeInstanceState
{
    // The tree's model, and its own wind when it was given one (else the library wind of
    // windIndex sways it).
    const SpeedTreeModel* model = nullptr;
    const CSpeedWind* ownWind = nullptr;
    Math::VectorUA4f position{0.0f, 0.0f, 0.0f, 1.0f};
    // Radians about the vertical axis, with its (sin, cos, -sin, 0).
    float rotation = 0.0f;
    Math::VectorUA4f rotationValues{0.0f, 1.0f, 0.0f, 0.0f};
    float scale = 1.0f;
    float windOffset = 0.0f;
    int32_t windIndex = 0;
    // Branch, frond and leaf colours.
    Math::VectorUA4f colours[3] = {{1.0f, 1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}};
    // Levels of detail (-1: none) and their alpha test values (0 to 1) from the kit.
    int32_t branchLevel = 0;
    int32_t frondLevel = 0;
    int32_t leafLevels[2] = {0, -1};
    float branchAlphaTest = 0.0f;
    float frondAlphaTest = 0.0f;
    float leafAlphaTests[2] = {0.0f, 0.0f};
};

// How a tree is drawn this time: the render context, whether the occlusion scene's depth-only pass
// is running and the global tree alpha. FromRenderer reads the last two from the occlusion scene.
struct SpeedTreeDrawContext
{
    Renderer::RenderContext* render = nullptr;
    bool depthOnly = false;
    float treeAlpha = 1.0f;

    static SpeedTreeDrawContext FromRenderer(Renderer::RenderContext& context);
};

class SpeedTreeModel : public CSpeedTreeRT
{
public:
    enum GeometryKind : uint32_t
    {
        kBranches = 1,
        kFronds = 2,
        kLeafCards = 4,
        kLeafMeshes = 8,
        kBillboards = 256,
    };
    // The four drawn kinds in the order of their records and materials.
    static constexpr uint32_t kDrawnKinds[4] = {kBranches, kFronds, kLeafCards, kLeafMeshes};
    static constexpr uint32_t kLeafCardVertexSize = 48;
    static constexpr uint32_t kLeafMeshVertexSize = 64;
    static constexpr int kIrradianceRows = 12;

    SpeedTreeModel(SpeedTreeLibrary* library, uint32_t serial);
    ~SpeedTreeModel() override;

    // Reads the ".spt" resource of the name (the extension added unless the name holds it) and
    // binds the materials; false, with nothing logged but a debug line, when any of it fails.
    bool LoadModel(const YDBase::YDString& name, const CSpeedWind* wind, float size, float variance);
    // Has the kit compute the geometry and counts it; a failure disables the model.
    bool ComputeGeometry();
    // False for a kind the model lacks or whose draw objects are all empty.
    bool SelectGeometry(uint32_t kind);
    // Copies the instance's values into the shader values the selected kind's material reads.
    void ApplyInstance(const SpeedTreeInstanceState& instance);
    // Draws the selected kind of one placed tree.
    void DrawInstance(const SpeedTreeInstanceState& instance, SpeedTreeDrawContext& context);
    // Once per frame from the library: light, irradiance, material colours, the alpha multiplier.
    void UpdateLighting(const Math::VectorUA4f& lightDirection, const Math::VectorUA4f& lightColour,
                        const Math::Vector4f& globalDiffuse, const Math::Matrix4x4f (&irradiance)[3], float treeAlpha);

    // The camera angles the leaf cards face, from the kit's camera.
    void UpdateCameraAngles();
    // Binds the billboard material's values of this model (lighting, camera, irradiance, billboard
    // maps) by reference, with the library's billboard coordinates.
    void BindBillboardParameters(Graphics::MaterialObjectInstance& material, Graphics::Vector4fArray& coordinates);

    // ---- The geometry build (SpeedTreeLibrary::BuildGeometry)
    uint32_t GetVertexCount(uint32_t kind) const;
    uint32_t GetVertexSize(uint32_t kind) const;
    // Writes the kind's vertices from `offset` on, `stride` bytes apart; the model's draw objects
    // take their base vertex from it.
    void WriteVertices(uint32_t kind, uint8_t* buffer, uint32_t offset, uint32_t stride);
    // Creates the kind's index buffers and draw objects over the shared stream, then releases the
    // kit's geometry of the kind.
    void CreateDrawObjects(uint32_t kind, Graphics::GraphicsDriver* driver, Graphics::VertexRenderStream* stream,
                           uint32_t stride);
    // The kit's 360-degree billboard coordinates (four floats per image); none for a bush.
    // Remembers where its own start in the library's list.
    void AppendBillboardCoordinates(std::vector<Math::VectorUA4f>& out);
    // The model's first entry in the library's billboard coordinates (-1 before the build or for
    // a bush) and its number of 360-degree images.
    int32_t GetFirstBillboardCoordinate() const { return m_firstBillboardCoordinate; }
    int32_t GetBillboardImageCount() const { return static_cast<int32_t>(m_billboardCoordinates.size()); }
    void ReleaseDriverObjects();

    // A new placed tree of this model; its id is the model's running count of instances.
    std::unique_ptr<SpeedTreeInstance> CreateInstance();

    // ---- Queries
    SpeedTreeLibrary* GetLibrary() const { return m_library; }
    uint32_t GetInstanceCount() const { return m_instanceCount; }
    const TreeModelInfo& GetInfo() const { return m_info; }
    const YDBase::YDString& GetName() const { return m_info.name; }
    uint32_t GetSerial() const { return m_serial; }
    uint32_t GetGeometryKinds() const { return m_kinds; }
    bool IsLoaded() const { return m_loaded; }
    bool IsComputed() const { return m_computed; }
    bool IsDisabled() const { return m_disabled; }
    bool IsBush() const { return m_bush; }
    bool HasCollisionObjects() const { return m_info.hasCollisionObjects; }
    Graphics::MaterialObjectInstance* GetMaterialInstance(uint32_t kind) const;
    // Null for a level without one.
    Graphics::Batch* GetDrawObject(uint32_t kind, int32_t level) const;
    int32_t GetLevelCount(uint32_t kind) const;
    uint32_t GetBaseVertex(uint32_t kind) const;
    const std::vector<Graphics::VertexElement>& GetDeclaration(uint32_t kind) const;
    // The texture resource name bound to a sampler of a kind's material (empty when none).
    const YDBase::YDString& GetTextureName(uint32_t kind, const YDBase::YDString& sampler) const;
    float GetAlphaMultiplier() const { return m_values.alphaMultiplier; }
    const Graphics::Vector4fArray& GetIrradiance() const { return m_values.irradiance; }
    const Math::Matrix4x4f* GetBillboardLighting() const { return m_billboardLighting; }
    void SetFixedTechnique(bool fixed) { m_fixedTechnique = fixed; }

private:
    struct GeometryRecord
    {
        std::vector<Graphics::VertexElement> declaration;
        uint32_t vertexSize = 0;
        uint32_t vertexCount = 0;
        uint32_t baseVertex = 0;
        std::vector<Graphics::Batch*> drawObjects;
        std::vector<Graphics::IndexRenderStream*> indexBuffers;
        // Texture layer to texture-coordinate set, -1 for a layer not in the vertices.
        int8_t texCoordSets[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    };

    struct ShaderValues
    {
        float windMatrixOffset = 0.0f;
        Math::VectorUA4f lightDirection{0.0f, 0.0f, 1.0f, 1.0f};
        Math::VectorUA4f lightDiffuse{1.0f, 1.0f, 1.0f, 0.5f};
        float treeScale = 1.0f;
        Math::VectorUA4f treePosition{0.0f, 0.0f, 0.0f, 0.0f};
        float alphaMultiplier = 1.0f;
        Math::VectorUA4f rotationValues{0.0f, 1.0f, 0.0f, 0.0f};
        Math::VectorUA4f colourMultiplier[4];
        Graphics::Vector4fArray irradiance;
        Math::VectorUA4f leafAngleScalars;
        Math::VectorUA4f cameraAngles;
        Math::VectorUA4f materialAmbient[4];
        Math::VectorUA4f materialDiffuse[4];
        Math::VectorUA4f diffuseScale[4];
        float leafLightingAdjust = 0.0f;
    };

    static int KindSlot(uint32_t kind);
    bool BindMaterials();
    void BindTextures();
    void BindShaderValues();
    void BuildIndexedRecord(GeometryRecord& record, const CSpeedTreeRT::SIndexed& geometry, bool withLayers);
    void CountLeaves(const CSpeedTreeRT::SGeometry& geometry);
    void WriteIndexed(const CSpeedTreeRT::SIndexed& geometry, const GeometryRecord& record, uint8_t* out,
                      uint32_t stride);
    void WriteLeafCards(const CSpeedTreeRT::SGeometry& geometry, uint8_t* out, uint32_t stride);
    void WriteLeafMeshes(const CSpeedTreeRT::SGeometry& geometry, uint8_t* out, uint32_t stride);
    void DrawLevel(uint32_t kind, int32_t level, Renderer::RenderContext& context);
    void SetAlphaReference(float alphaTest, Graphics::DeviceStateEntry* state);

    SpeedTreeLibrary* m_library;
    uint32_t m_serial;
    uint32_t m_instanceCount = 0;
    int32_t m_firstBillboardCoordinate = -1;
    TreeModelInfo m_info;
    float m_treeSize = -1.0f;
    float m_sizeVariance = -1.0f;
    bool m_loaded = false;
    bool m_computed = false;
    bool m_disabled = false;
    bool m_leafCountsDone = false;
    bool m_bush = false;
    bool m_fixedTechnique = false;
    uint32_t m_kinds = 0;
    uint32_t m_selectedKind = 0;
    int32_t m_leafAngleMatrices = 1;
    std::array<GeometryRecord, 4> m_geometry;
    // Leaf cards: triangles per leaf level. Leaf meshes: index start per leaf level (one more entry
    // than levels) and the model's leaf-mesh indices.
    std::vector<uint32_t> m_leafCardTriangles;
    std::vector<uint32_t> m_leafMeshIndexStart;
    std::vector<uint32_t> m_leafMeshIndices;
    std::vector<Math::VectorUA4f> m_billboardCoordinates;
    std::array<std::unique_ptr<Graphics::MaterialObjectInstance>, 4> m_materials;
    Graphics::MaterialSemantic* m_pssm[4] = {};
    Graphics::MaterialSemantic* m_depthWrite[4] = {};
    // The alpha-reference entries of the fronds' and leaf cards' default technique.
    Graphics::DeviceStateEntry* m_alphaReference[2] = {};
    std::array<std::vector<std::pair<YDBase::YDString, YDBase::YDString>>, 4> m_textureNames;
    ShaderValues m_values;
    float m_kitMaterials[3][13] = {};
    CSpeedTreeRT::SLightShaderParams m_lightParams;
    Math::Matrix4x4f m_billboardLighting[3];
    bool m_inTransparentClass = false;
    Graphics::GraphicsDriver* m_driver = nullptr;
};
}
