#pragma once
// The tree kit, headless: what the engine's tree library calls of the real kit (trees with their
// geometry, levels of detail, collision objects, map banks and materials; winds; the allocator it
// allocates through), shaped as the library calls it and no larger.
//
// Left out: real tree generation and the real ".spt" format. A tree here is read from a small
// binary file of our own (below), and Compute makes plain geometry from the counts it names:
// indexed strips for branches and fronds, leaf cards and mesh leaves per leaf level and the
// billboard texture coordinates, all from fixed formulas, so that callers can check what they
// pack by sums. Everything is deterministic; nothing touches a device.
//
// The tree file ("SPTQ", version 1), little-endian, strings as a 16-bit length and that many bytes:
//   char[4] "SPTQ", u32 version (1), u32 flags (bit 0: Compute fails on this tree),
//   f32[6] bounding box (minimum x, y, z, maximum x, y, z),
//   branches: u32 vertex count, u32 level count, u32 strip length per level,
//   fronds: the same,
//   u32 leaf level count, per level: u32 card count, u32 mesh leaf count, u32 vertices per leaf
//     mesh, u32 indices per leaf mesh (a multiple of 3),
//   u32 billboard image count (360-degree images),
//   u32 collision object count, per object: u32 type (0 sphere, 1 capsule, 2 box), f32[3]
//     position, f32[3] dimensions, f32[3] Euler angles in degrees,
//   map bank: u32 count and that many strings for the branch maps, the frond maps and the leaf
//     maps; then the composite map, the self-shadow map, the billboard diffuse and normal maps,
//   f32[13] branch material, f32[13] leaf material, f32[13] frond material (diffuse, ambient,
//     specular, emissive colours and the shininess),
//   f32[8] light shader parameters (SLightShaderParams order), f32 leaf lighting adjustment.
// Counts beyond the limits below, strips without vertices, unknown collision types, more maps than
// kMaxMapsPerLayer, a short file and bytes after the end all fail LoadTree with an error text.
//
// Trees are used by one thread at a time; the class-wide settings (allocator, camera, wind matrix
// count) are the caller's to keep to one thread.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CSpeedTreeAllocator
{
public:
    virtual ~CSpeedTreeAllocator() = default;
    virtual void* Alloc(size_t size) = 0;
    virtual void Free(void* block) = 0;
};

namespace SpeedTreeKit
{
// Every block the kit takes goes through the installed allocator (the C heap without one), and is
// counted for the test control.
void* Allocate(size_t size);
void Release(void* block);

template <class T>
struct KitAllocator
{
    using value_type = T;
    KitAllocator() = default;
    template <class U>
    KitAllocator(const KitAllocator<U>&) noexcept
    {
    }
    T* allocate(size_t count) { return static_cast<T*>(Allocate(count * sizeof(T))); }
    void deallocate(T* block, size_t) noexcept { Release(block); }
    template <class U>
    bool operator==(const KitAllocator<U>&) const noexcept
    {
        return true;
    }
};

template <class T>
using Array = std::vector<T, KitAllocator<T>>;
using Text = std::basic_string<char, std::char_traits<char>, KitAllocator<char>>;

inline constexpr uint32_t kMaxLevels = 8;
inline constexpr uint32_t kMaxVertices = 1u << 20;
inline constexpr uint32_t kMaxStripLength = 1u << 22;
inline constexpr uint32_t kMaxLeavesPerLevel = 4096;
inline constexpr uint32_t kMaxLeafMeshVertices = 64;
inline constexpr uint32_t kMaxLeafMeshIndices = 192;
inline constexpr uint32_t kMaxBillboards = 64;
inline constexpr uint32_t kMaxCollisionObjects = 64;
inline constexpr uint32_t kMaxMapsPerLayer = 4;
inline constexpr uint32_t kMaxNameLength = 260;
inline constexpr uint32_t kFlagFailCompute = 1;
// The kit's leaf-angle scalars, the same for every tree.
inline constexpr float kLeafAngleScalars[2] = {1.0f, 0.5f};

struct LeafLevelCounts
{
    uint32_t cards = 0;
    uint32_t meshLeaves = 0;
    uint32_t meshVertices = 0;
    uint32_t meshIndices = 0;
};

struct CollisionObject
{
    uint32_t type = 0;
    float position[3] = {};
    float dimensions[3] = {};
    float eulerDegrees[3] = {};
};

// What a tree file holds, as LoadTree reads it.
struct TreeDescription
{
    uint32_t flags = 0;
    float boundingBox[6] = {};
    uint32_t branchVertices = 0;
    Array<uint32_t> branchStrips;
    uint32_t frondVertices = 0;
    Array<uint32_t> frondStrips;
    Array<LeafLevelCounts> leafLevels;
    uint32_t billboards = 0;
    Array<CollisionObject> collisionObjects;
    Array<Text> branchMaps;
    Array<Text> frondMaps;
    Array<Text> leafMaps;
    Text compositeMap;
    Text selfShadowMap;
    Text billboardMaps[2];
    float materials[3][13] = {};
    float lightShaderParams[8] = {};
    float leafLightingAdjustment = 0.0f;
};

// False, with the reason in `error`, for anything but one whole tree file.
bool ReadTreeFile(const uint8_t* bytes, size_t size, TreeDescription& tree, std::string& error);
}

class CSpeedTreeRT
{
public:
    // One kind of indexed geometry (branches or fronds): the vertices with their attributes and
    // one triangle strip per level of detail.
    struct SIndexed
    {
        int32_t vertexCount = 0;
        const float* coords = nullptr;     // 3 per vertex
        const float* normals = nullptr;    // 3 per vertex, null without
        const float* binormals = nullptr;  // 3 per vertex, null without
        const float* tangents = nullptr;   // 3 per vertex, null without
        const uint32_t* colors = nullptr;  // packed colours, with the static lighting method only
        // Texture layers 0 diffuse, 1 detail, 2 normal map, 7 self-shadow: 2 floats per vertex,
        // null for a layer the tree lacks.
        const float* texCoords[8] = {};
        const uint8_t* windMatrixIndices[2] = {};
        const float* windWeights[2] = {};
        int32_t lodCount = 0;
        const int32_t* stripLengths = nullptr;  // per level
        const int32_t* const* strips = nullptr; // per level
    };

    // One leaf level: cards first, then mesh leaves.
    struct SLeaf
    {
        int32_t leafCount = 0;
        const float* centres = nullptr;          // 3 per leaf
        const float* dimensions = nullptr;       // width, height per leaf
        const float* pivots = nullptr;           // 2 per leaf, 0 to 1
        const float* angleOffsets = nullptr;     // 2 per leaf, radians
        const float* scalars = nullptr;          // 1 per leaf
        const float* cardCorners = nullptr;      // 4 corners x 3 per leaf
        const float* cardTexCoords = nullptr;    // 4 corners x 2 per leaf
        const uint8_t* windMatrixIndices[2] = {};  // per leaf
        const float* windWeights[2] = {};          // per leaf
        const int32_t* meshVertexCounts = nullptr; // per leaf, 0 for a card
        // The mesh every mesh leaf of the level shares.
        const float* meshCoords = nullptr;     // 3 per mesh vertex
        const float* meshNormals = nullptr;    // 3 per mesh vertex
        const float* meshTexCoords = nullptr;  // 2 per mesh vertex
        int32_t meshIndexCount = 0;
        const int32_t* meshIndices = nullptr;
        const float* basis = nullptr;          // per leaf three vectors of 3
    };

    struct SGeometry
    {
        SIndexed branches;
        SIndexed fronds;
        int32_t leafLodCount = 0;
        const SLeaf* leaves = nullptr;
        float leafAngleScalars[2] = {};
        int32_t billboardCount = 0;
        const float* billboardCoords = nullptr;  // 4 per image: u, v, width, height
    };

    struct SLodValues
    {
        int32_t branchLevel = -1;
        float branchAlphaTest = 0.0f;
        int32_t frondLevel = -1;
        float frondAlphaTest = 0.0f;
        int32_t leafLevels[2] = {-1, -1};
        float leafAlphaTests[2] = {0.0f, 0.0f};
        float billboardFade = 0.0f;
    };

    struct SLightShaderParams
    {
        float globalLightScalar = 1.0f;
        float branchLightScalar = 1.0f;
        float frondLightScalar = 1.0f;
        float leafLightScalar = 1.0f;
        float ambientScalar = 1.0f;
        float billboardDarkSideScalar = 1.0f;
        float billboardAmbientScalar = 1.0f;
        float billboardBrightSideScalar = 1.0f;
    };

    struct SMapBank
    {
        const char* const* branchMaps = nullptr;
        int32_t branchMapCount = 0;
        const char* const* frondMaps = nullptr;
        int32_t frondMapCount = 0;
        const char* const* leafMaps = nullptr;
        int32_t leafMapCount = 0;
        const char* compositeMap = "";
        const char* selfShadowMap = "";
        const char* billboardMaps[2] = {"", ""};
    };

    // Three sets of four lighting vectors (normals, binormals, tangents) of the 360-degree billboard.
    struct SBillboardLighting
    {
        float normals[4][4] = {};
        float binormals[4][4] = {};
        float tangents[4][4] = {};
    };

    enum GeometryKind : uint32_t
    {
        kBranchGeometry = 1,
        kFrondGeometry = 2,
        kLeafGeometry = 4,
        kBillboardGeometry = 8,
    };

    CSpeedTreeRT();
    virtual ~CSpeedTreeRT();
    CSpeedTreeRT(const CSpeedTreeRT&) = delete;
    CSpeedTreeRT& operator=(const CSpeedTreeRT&) = delete;

    // ---- Class-wide
    // Refused (false) while a tree exists.
    static bool SetAllocator(CSpeedTreeAllocator* allocator);
    static void SetTextureFlip(bool flip);
    static bool GetTextureFlip();
    static void SetNumWindMatrices(int32_t count);
    static void SetDropToBillboard(bool drop);
    static void SetCamera(const float* position, const float* direction);
    static void GetCamera(float* position, float* direction);
    // Degrees from the camera direction: azimuth atan2(y, x) (may be negative), pitch asin(z).
    static void GetCameraAngles(float& azimuth, float& pitch);
    // Fixed vectors: normals along -x, binormals along z, tangents along y (w = 0).
    static void UpdateBillboardLighting(SBillboardLighting& lighting);
    static const char* GetCurrentError();

    // ---- Per tree
    bool LoadTree(const uint8_t* bytes, uint32_t size);
    void SetBranchLightingMethod(int32_t method);
    void SetLeafLightingMethod(int32_t method);
    void SetFrondLightingMethod(int32_t method);
    void SetBranchWindMethod(int32_t method);
    void SetLeafWindMethod(int32_t method);
    void SetFrondWindMethod(int32_t method);
    int32_t GetBranchLightingMethod() const { return m_lightingMethods[0]; }
    int32_t GetBranchWindMethod() const { return m_windMethods[0]; }
    // A negative size keeps the file's height.
    void SetTreeSize(float size, float variance);
    // Makes the geometry; false (with an error text) before a load or for a tree marked to fail.
    bool Compute(const float* transform, uint32_t seed, bool compositeStrips);
    const float* GetBranchMaterial() const { return m_tree.materials[0]; }
    const float* GetLeafMaterial() const { return m_tree.materials[1]; }
    const float* GetFrondMaterial() const { return m_tree.materials[2]; }
    void GetLightShaderParams(SLightShaderParams& params) const;
    void SetLeafRockingState(bool on);
    // The geometry of the kinds in the mask; kinds deleted or never computed come back empty.
    void GetGeometry(SGeometry& geometry, uint32_t kinds);
    int32_t GetNumBranchLodLevels() const;
    int32_t GetNumFrondLodLevels() const;
    int32_t GetNumLeafLodLevels() const;
    // value 1 is nearest, 0 farthest. With t = 1 - value clamped to 0..1 and n levels of a kind:
    // level = min(n - 1, floor(t x n)) (-1 without levels), alpha test = (84 + 171 x t) / 255; the
    // second leaf level is the next one while t x n has a fraction (alpha test 1 - the first's + 84 /
    // 255), else none; billboard fade =
    // clamp(1 - 4 x value, 0, 1).
    void GetLodValues(SLodValues& values, float value) const;
    void GetBoundingBox(float* box) const;
    int32_t GetNumCollisionObjects() const;
    // False for an index out of range.
    bool GetCollisionObject(int32_t index, uint32_t& type, float* position, float* dimensions,
                            float* eulerDegrees) const;
    void GetMapBank(SMapBank& bank) const;
    float GetLeafLightingAdjustment() const { return m_tree.leafLightingAdjustment; }
    void DeleteBranchGeometry();
    void DeleteFrondGeometry();
    void DeleteLeafGeometry();
    // The leaf and billboard data kept after the build.
    void DeleteTransientData();

    bool IsLoaded() const { return m_loaded; }

private:
    struct IndexedData
    {
        SpeedTreeKit::Array<float> coords, normals, binormals, tangents;
        SpeedTreeKit::Array<float> texCoords[8];
        SpeedTreeKit::Array<uint8_t> windIndices[2];
        SpeedTreeKit::Array<float> windWeights[2];
        SpeedTreeKit::Array<int32_t> stripLengths;
        SpeedTreeKit::Array<SpeedTreeKit::Array<int32_t>> strips;
        SpeedTreeKit::Array<const int32_t*> stripPointers;
    };
    struct LeafData
    {
        SpeedTreeKit::Array<float> centres, dimensions, pivots, angleOffsets, scalars, cardCorners, cardTexCoords;
        SpeedTreeKit::Array<uint8_t> windIndices[2];
        SpeedTreeKit::Array<float> windWeights[2];
        SpeedTreeKit::Array<int32_t> meshVertexCounts;
        SpeedTreeKit::Array<float> meshCoords, meshNormals, meshTexCoords, basis;
        SpeedTreeKit::Array<int32_t> meshIndices;
    };

    // The shape indexed geometry takes: two rings of vertices, the first at height z0 with radius
    // r0, the second at z1 with r1, joined by a strip around them.
    struct RingShape
    {
        uint32_t ringSize;
        float z0, r0, z1, r1;
    };
    void MakeIndexed(IndexedData& data, uint32_t vertices, const SpeedTreeKit::Array<uint32_t>& strips,
                     bool detailLayer, bool normalLayer, float scale, const RingShape& shape);
    void MakeLeaves(float scale);
    static void FillIndexed(const IndexedData& data, int32_t vertexCount, SIndexed& out);

    SpeedTreeKit::TreeDescription m_tree;
    bool m_loaded = false;
    bool m_computed = false;
    bool m_leafRocking = false;
    int32_t m_lightingMethods[3] = {};
    int32_t m_windMethods[3] = {};
    float m_size = -1.0f;
    float m_sizeVariance = -1.0f;
    int32_t m_windMatrices = 1;
    IndexedData m_branches;
    IndexedData m_fronds;
    SpeedTreeKit::Array<LeafData> m_leaves;
    SpeedTreeKit::Array<SLeaf> m_leafViews;
    SpeedTreeKit::Array<float> m_billboardCoords;
    mutable SpeedTreeKit::Array<const char*> m_mapPointers;
};
