#pragma once
// GraphicsStructures::SpeedTreeLibrary: the tree library of one exterior area. It loads the area's
// tree models, has the tree kit compute them, packs the geometry of every model into four shared
// vertex buffers (branches, fronds, leaf cards, leaf meshes; one stream each, named
// "SpeedTreeMesh") with per-model, per-level index buffers, refreshes the models' lighting once per
// frame and holds the winds that sway the trees (five winds and a sixth with fixed gusts, loaded
// from the built-in wind text).
//
// YDSpeedTreeAllocator routes the kit's allocations to the engine's allocator; the library
// installs its one instance before the first tree exists.
//
// Update thread only.

#include "base/app/services/IVegetation.h"
#include "base/math/Matrix4x4f.h"
#include "base/math/VectorUA4f.h"
#include "graphics/scene/SpeedTreeModel.h"
#include "platform/speedtree/SpeedWind.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Graphics
{
class GraphicsDriver;
class VertexRenderStream;
}

class YDSpeedTreeAllocator final : public CSpeedTreeAllocator
{
public:
    void* Alloc(size_t size) override;
    void Free(void* block) override;
    // Hands the one instance to the kit (once, before the first tree).
    static void Install();
};

namespace GraphicsStructures
{
// One of the four shared vertex buffers.
struct SpeedTreeSharedMesh
{
    YDBase::YDString name;
    Graphics::VertexRenderStream* stream = nullptr;
    uint64_t bytes = 0;
    uint32_t vertexCount = 0;
    uint32_t stride = 0;
};

class SpeedTreeLibrary final : public ITreeLibrary
{
public:
    static constexpr int kWindCount = 5;
    static constexpr int kWindMatrixRows = 28;
    static constexpr int kLeafAngles = 20;
    static constexpr int kWindMatrices = kWindMatrixRows / 4;
    static constexpr float kWindTimeStep = 0.2f;
    // The largest buffer the driver's 32-bit sizes take.
    static constexpr uint64_t kDriverBufferLimit = 0xFFFFFFFFull;

    // The wind settings of an area.
    struct WindSettings
    {
        Math::Vector3f direction{1.0f, 0.0f, 0.0f};
        float unused = 0.0f;
        float strength = 0.0f;
        float gustStrengthMinimum = 0.0f;
        float gustStrengthMaximum = 0.0f;
        float gustDurationMinimum = 0.0f;
        float gustDurationMaximum = 0.0f;
        float gustFrequency = 0.0f;
    };

    // The driver is the one the library's buffers are made with; null takes the graphics front
    // end's driver of the calling thread (none in a program without graphics: models still load
    // and compute, nothing is drawn).
    explicit SpeedTreeLibrary(Graphics::GraphicsDriver* driver = nullptr);
    ~SpeedTreeLibrary() override;
    SpeedTreeLibrary(const SpeedTreeLibrary&) = delete;
    SpeedTreeLibrary& operator=(const SpeedTreeLibrary&) = delete;

    // The library made last that still lives (an area has one): the forests the vegetation
    // service makes plant the trees of its models.
    static SpeedTreeLibrary* GetCurrent();

    // The built-in wind text every library wind reads.
    static const std::string& DefaultWindText();
    void LoadDefaultWind(const WindSettings& settings);
    // Moves the winds on by the step (seconds) and copies their matrices and leaf angles into the
    // arrays the tree shaders read; wind i runs 0.2 i seconds ahead. Nothing while wind is off.
    void AdvanceWind(float seconds);
    // The process-wide wind switch (on at start).
    static void SetWindEnabled(bool on);
    static bool IsWindEnabled();
    // What a drawn tree's shaders read: 28 rows of wind matrices (its own wind's when it has one,
    // else the library wind of its wind index) and 20 leaf-angle entries (always the library
    // wind's). Null when the tree has no model or library.
    static const Math::VectorUA4f* GetWindMatrices(const SpeedTreeInstanceState& tree);
    static const Math::VectorUA4f* GetWindLeafAngles(const SpeedTreeInstanceState& tree);
    const Math::VectorUA4f* GetWindMatrixRows(int index) const { return m_windArrays[size_t(index)].matrices.data(); }
    const Math::VectorUA4f* GetLeafAngleTable(int index) const { return m_windArrays[size_t(index)].leafAngles.data(); }
    const float* GetRockAngles(int index) const { return m_windArrays[size_t(index)].rockAngles.data(); }
    const float* GetRustleAngles(int index) const { return m_windArrays[size_t(index)].rustleAngles.data(); }

    // False for an empty name, a name already held, a model that does not load, and after the
    // build.
    bool AddModel(const YDBase::YDString& name, float size, float sizeVariance);
    SpeedTreeModel* GetModel(int32_t index) const;
    int32_t GetModelCount() const { return static_cast<int32_t>(m_models.size()); }
    // Computes every model and builds the shared buffers, once; true.
    bool BuildGeometry();
    void UpdateLighting();

    void SetLight(const Math::Vector4f& direction, const Math::Vector4f& colour);
    // The global diffuse colour (its alpha scales it) that every model's diffuse scales start from.
    void SetGlobalDiffuse(const Math::Vector4f& colour) { m_globalDiffuse = colour; }
    // The three irradiance matrices of the light probe touching the trees (identity without one).
    void SetIrradiance(const Math::Matrix4x4f (&matrices)[3]);
    // For a build refused before it reaches the driver: the largest buffer the library asks for.
    void SetBufferByteLimit(uint64_t bytes) { m_bufferLimit = bytes; }

    bool IsBuildPending() const { return m_buildPending; }
    // True when the build was refused (a buffer beyond the limit): no tree is drawn.
    bool IsBuildRefused() const { return m_buildRefused; }
    const SpeedTreeSharedMesh& GetSharedMesh(int kindSlot) const { return m_meshes[size_t(kindSlot)]; }
    const std::vector<Math::VectorUA4f>& GetBillboardCoordinates() const { return m_billboardCoordinates; }
    // The same coordinates as the billboard material reads them by reference.
    Graphics::Vector4fArray& GetBillboardCoordinateArray() { return m_billboardCoordinateArray; }
    const CSpeedWind& GetWind(int index) const { return m_winds[size_t(index)]; }
    const CSpeedWind& GetFixedGustWind() const { return m_fixedGustWind; }
    double GetWindTime() const { return m_windTime; }
    Graphics::GraphicsDriver* GetDriver() const { return m_driver; }

    // ---- The layout's face
    bool AcceptsTrees() const override { return true; }
    void Advance(float frameSeconds) override;
    void SetWindTime(double seconds) override { m_windTime = seconds; }
    void SetDefaultWind(const Math::Vector3f& direction, float strength) override;
    void AddTreeModel(const YDBase::YDString& name, float size, float sizeVariance) override;
    void Finish() override { BuildGeometry(); }
    const TreeModelInfo* GetTreeModel(int32_t index) const override;
    void SetLight(const Math::Vector3f& direction, float weight, const Math::Vector4f& colour) override;

private:
    void ReleaseMeshes();

    std::array<CSpeedWind, kWindCount> m_winds;
    CSpeedWind m_fixedGustWind;
    double m_windTime = 0.0;
    struct WindArrays
    {
        std::array<Math::VectorUA4f, kWindMatrixRows> matrices;
        std::array<float, kLeafAngles> rockAngles{};
        std::array<float, kLeafAngles> rustleAngles{};
        std::array<Math::VectorUA4f, kLeafAngles> leafAngles;
    };
    std::array<WindArrays, kWindCount> m_windArrays;
    float m_windTimeOffsets[kWindCount] = {};
    std::array<SpeedTreeSharedMesh, 4> m_meshes;
    std::vector<std::unique_ptr<SpeedTreeModel>> m_models;
    std::vector<Math::VectorUA4f> m_billboardCoordinates;
    Graphics::Vector4fArray m_billboardCoordinateArray;
    bool m_buildPending = true;
    bool m_buildRefused = false;
    uint32_t m_nextSerial = 0;
    uint64_t m_bufferLimit = kDriverBufferLimit;
    Graphics::GraphicsDriver* m_driver = nullptr;
    Math::VectorUA4f m_lightDirection{0.5773502f, 0.5773502f, 0.5773502f, 1.0f};
    Math::VectorUA4f m_lightColour{1.0f, 1.0f, 1.0f, 1.0f};
    Math::Vector4f m_globalDiffuse{1.0f, 1.0f, 1.0f, 1.0f};
    Math::Matrix4x4f m_irradiance[3];
};
}
