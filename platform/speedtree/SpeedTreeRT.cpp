#include "platform/speedtree/SpeedTreeRT.h"

#include "platform/speedtree/StandIn.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>

namespace SpeedTreeKit
{
namespace
{
// Null means malloc and free. The pointer is only borrowed, so the allocator must outlive its use
// here.
CSpeedTreeAllocator* g_allocator = nullptr;
}

// Returns a block or throws, never null. A block is counted only once it exists, so a failed
// request leaves the outstanding count as it was.
void* Allocate(size_t size)
{
    // malloc(0) may return null, which would look like a failure, so a zero size asks for one
    // byte. An installed allocator gets the size unchanged, and a null from it throws even for
    // zero.
    void* block = g_allocator ? g_allocator->Alloc(size) : std::malloc(size ? size : 1);
    if (!block)
        throw std::bad_alloc();
    SpeedTreeStandIn::Control::CountAllocation(1);
    return block;
}

void Release(void* block)
{
    // Null was never counted by Allocate, so returning before the count drops keeps the two in
    // balance.
    if (!block)
        return;
    SpeedTreeStandIn::Control::CountAllocation(-1);
    if (g_allocator)
        g_allocator->Free(block);
    else
        std::free(block);
}

namespace
{
// Number of live trees, which InstallAllocator checks. It is atomic, while the settings below it
// are plain values without a lock.
std::atomic<int32_t> g_trees{0};
bool g_textureFlip = false;
bool g_dropToBillboard = false;
// Kept within 1 to 255 by its setter. Each tree copies it in LoadTree and again in Compute, so a
// change reaches an existing tree at its next Compute.
int32_t g_windMatrices = 1;
float g_cameraPosition[3] = {0.0f, 0.0f, 0.0f};
float g_cameraDirection[3] = {0.0f, 1.0f, 0.0f};
std::string g_error;

constexpr float kRadiansToDegrees = 57.29577951f;

bool InstallAllocator(CSpeedTreeAllocator* allocator)
{
    // A block must be freed by the allocator that made it, so the switch is refused while a tree
    // lives or a block is outstanding. A refusal keeps the present allocator and sets no error
    // text.
    if (g_trees != 0 || SpeedTreeStandIn::Control::OutstandingAllocations() != 0)
        return false;
    g_allocator = allocator;
    return true;
}

void SetError(const char* text) { g_error = text; }
}
}

using namespace SpeedTreeKit;

CSpeedTreeRT::CSpeedTreeRT() { ++g_trees; }

CSpeedTreeRT::~CSpeedTreeRT()
{
    // The members give their blocks back before the count drops (they are destroyed after this
    // body), so the count only guards SetAllocator from callers, which cannot run in between.
    --g_trees;
}

bool CSpeedTreeRT::SetAllocator(CSpeedTreeAllocator* allocator)
{
    SpeedTreeStandIn::Control::Record("SetAllocator");
    return InstallAllocator(allocator);
}

void CSpeedTreeRT::SetTextureFlip(bool flip)
{
    SpeedTreeStandIn::Control::Record("SetTextureFlip", {double(flip)});
    g_textureFlip = flip;
}

bool CSpeedTreeRT::GetTextureFlip() { return g_textureFlip; }

void CSpeedTreeRT::SetNumWindMatrices(int32_t count)
{
    SpeedTreeStandIn::Control::Record("SetNumWindMatrices", {double(count)});
    // The lower bound keeps the modulo by this count from dividing by zero, and the upper one lets
    // every matrix index, at most 254, fit in a uint8_t.
    g_windMatrices = std::clamp(count, 1, 255);
}

void CSpeedTreeRT::SetDropToBillboard(bool drop)
{
    SpeedTreeStandIn::Control::Record("SetDropToBillboard", {double(drop)});
    g_dropToBillboard = drop;
}

void CSpeedTreeRT::SetCamera(const float* position, const float* direction)
{
    SpeedTreeStandIn::Control::Record("SetCamera", {position[0], position[1], position[2], direction[0],
                                                    direction[1], direction[2]});
    std::copy(position, position + 3, g_cameraPosition);
    std::copy(direction, direction + 3, g_cameraDirection);
}

void CSpeedTreeRT::GetCamera(float* position, float* direction)
{
    std::copy(g_cameraPosition, g_cameraPosition + 3, position);
    std::copy(g_cameraDirection, g_cameraDirection + 3, direction);
}

// Angles are in degrees. The starting direction (0, 1, 0) gives azimuth 90 and pitch 0. The
// azimuth needs no unit vector because atan2 uses only the ratio and the signs.
void CSpeedTreeRT::GetCameraAngles(float& azimuth, float& pitch)
{
    const float* d = g_cameraDirection;
    const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    azimuth = std::atan2(d[1], d[0]) * kRadiansToDegrees;
    // Rounding can push the quotient just past 1, where asin gives NaN, hence the clamp. A zero
    // direction gives pitch 0 instead of a division by zero.
    pitch = length > 0.0f ? std::asin(std::clamp(d[2] / length, -1.0f, 1.0f)) * kRadiansToDegrees : 0.0f;
}

// Writes the same fixed frame into all four entries: normal along -x, binormal along +z, tangent
// along +y. Neither the camera nor any tree affects it.
void CSpeedTreeRT::UpdateBillboardLighting(SBillboardLighting& lighting)
{
    SpeedTreeStandIn::Control::Record("UpdateBillboardLighting");
    for (int i = 0; i < 4; ++i)
    {
        const float n[4] = {-1.0f, 0.0f, 0.0f, 0.0f};
        const float b[4] = {0.0f, 0.0f, 1.0f, 0.0f};
        const float t[4] = {0.0f, 1.0f, 0.0f, 0.0f};
        std::copy(n, n + 4, lighting.normals[i]);
        std::copy(b, b + 4, lighting.binormals[i]);
        std::copy(t, t + 4, lighting.tangents[i]);
    }
}

// The text stays until the next failure replaces it, since success does not clear it. Go by a
// call's return value, and copy the text if it must outlast a later error.
const char* CSpeedTreeRT::GetCurrentError() { return g_error.c_str(); }

bool CSpeedTreeRT::LoadTree(const uint8_t* bytes, uint32_t size)
{
    SpeedTreeStandIn::Control::Record("LoadTree", {double(size)});
    // A tree object takes one description for its lifetime. A second load fails and leaves the
    // first in place, while a load that failed to read may be tried again.
    if (m_loaded)
    {
        SetError("the tree is loaded already");
        return false;
    }
    // Reading goes into a local description, so a bad file leaves m_tree untouched.
    TreeDescription tree;
    std::string error;
    if (!ReadTreeFile(bytes, size, tree, error))
    {
        SetError(error.c_str());
        return false;
    }
    m_tree = std::move(tree);
    m_windMatrices = g_windMatrices;
    m_loaded = true;
    return true;
}

void CSpeedTreeRT::SetBranchLightingMethod(int32_t method)
{
    SpeedTreeStandIn::Control::Record("SetBranchLightingMethod", {double(method)});
    // Slot 0 is for branches, 1 for leaves and 2 for fronds; the wind methods below use the same
    // order.
    m_lightingMethods[0] = method;
}
void CSpeedTreeRT::SetLeafLightingMethod(int32_t method)
{
    SpeedTreeStandIn::Control::Record("SetLeafLightingMethod", {double(method)});
    m_lightingMethods[1] = method;
}
void CSpeedTreeRT::SetFrondLightingMethod(int32_t method)
{
    SpeedTreeStandIn::Control::Record("SetFrondLightingMethod", {double(method)});
    m_lightingMethods[2] = method;
}
void CSpeedTreeRT::SetBranchWindMethod(int32_t method)
{
    SpeedTreeStandIn::Control::Record("SetBranchWindMethod", {double(method)});
    m_windMethods[0] = method;
}
void CSpeedTreeRT::SetLeafWindMethod(int32_t method)
{
    SpeedTreeStandIn::Control::Record("SetLeafWindMethod", {double(method)});
    m_windMethods[1] = method;
}
void CSpeedTreeRT::SetFrondWindMethod(int32_t method)
{
    SpeedTreeStandIn::Control::Record("SetFrondWindMethod", {double(method)});
    m_windMethods[2] = method;
}

// Takes effect at the next Compute, which treats the size as the wanted height. Zero or less keeps
// the size given in the file.
void CSpeedTreeRT::SetTreeSize(float size, float variance)
{
    SpeedTreeStandIn::Control::Record("SetTreeSize", {size, variance});
    m_size = size;
    m_sizeVariance = variance;
}

// Makes vertices on rings about the z axis, then index strips for each detail level. The shape
// gives radius and height of the first two rings, before scaling. The texture flip and
// m_windMatrices are read here, so later changes do not alter arrays already made.
void CSpeedTreeRT::MakeIndexed(IndexedData& data, uint32_t vertices, const Array<uint32_t>& strips,
                               bool detailLayer, bool normalLayer, float scale, const RingShape& shape)
{
    data = IndexedData();
    const size_t n = vertices;
    data.coords.resize(n * 3);
    data.normals.resize(n * 3);
    data.binormals.resize(n * 3);
    data.tangents.resize(n * 3);
    // Texture layers in use out of the eight slots. Layers 0 and 7 are always made; 1 and 2 depend
    // on the detail and normal flags, and unused slots stay empty so that FillIndexed reports them
    // as null.
    const int layers[4] = {0, 1, 2, 7};
    const bool present[4] = {true, detailLayer, normalLayer, true};
    for (int l = 0; l < 4; ++l)
        if (present[l])
            data.texCoords[layers[l]].resize(n * 2);
    for (int w = 0; w < 2; ++w)
    {
        data.windIndices[w].resize(n);
        data.windWeights[w].resize(n);
    }
    // Vertices go round the rings, the first ring first; what lies past the second ring repeats
    // the shape one ring higher.
    const size_t ring = std::max<size_t>(1, std::min<size_t>(shape.ringSize, n));
    const float slope = shape.r0 - shape.r1;
    const float rise = shape.z1 - shape.z0;
    const float side = std::sqrt(slope * slope + rise * rise);
    for (size_t i = 0; i < n; ++i)
    {
        const size_t level = i / ring;
        const float angle = 6.2831853f * float(i % ring) / float(ring);
        const float t = float(level);
        // The radius stops at r1 from the second ring on, while the height goes on rising. For the
        // trunk (ring 6, z1 3.4), vertex 7 is on level 1, 60 degrees round, with radius 0.12 and
        // height 3.4; level 2 would be at height 6.8, all before scaling.
        const float radius = shape.r0 + (shape.r1 - shape.r0) * std::min(t, 1.0f);
        const float height = shape.z0 + (shape.z1 - shape.z0) * t;
        const float c = std::cos(angle);
        const float s = std::sin(angle);
        const float coords[3] = {radius * c * scale, radius * s * scale, height * scale};
        // Outwards from the sloping side.
        const float out = side > 0.0f ? rise / side : 1.0f, up = side > 0.0f ? slope / side : 0.0f;
        // At right angles to the side: the side runs along (-slope, rise) in radius and height,
        // the normal along (rise, slope). For the trunk, slope 0.18 and rise 3.4 give about 0.999
        // outwards and 0.053 up. Scaling is uniform, so it does not change the direction.
        const float normal[3] = {c * out, s * out, up};
        const float binormal[3] = {0.0f, 0.0f, 1.0f};
        const float tangent[3] = {-s, c, 0.0f};
        std::copy(coords, coords + 3, &data.coords[i * 3]);
        std::copy(normal, normal + 3, &data.normals[i * 3]);
        std::copy(binormal, binormal + 3, &data.binormals[i * 3]);
        std::copy(tangent, tangent + 3, &data.tangents[i * 3]);
        const float u = 2.0f * float(i % ring) / float(ring);
        float v = t;
        // The flip comes before the layers' factors, so layer 1 doubles and layer 7 halves the
        // flipped value.
        if (g_textureFlip)
            v = 1.0f - v;
        const float uv[4][2] = {{u, v}, {2.0f * u, 2.0f * v}, {u, v}, {0.5f * u, 0.5f * v}};
        for (int l = 0; l < 4; ++l)
            if (present[l])
            {
                data.texCoords[layers[l]][i * 2] = uv[l][0];
                data.texCoords[layers[l]][i * 2 + 1] = uv[l][1];
            }
        // Two neighbouring matrices per vertex, wrapping at the count, with weights that add up to
        // 1. With one matrix both indices are 0.
        data.windIndices[0][i] = static_cast<uint8_t>(i % size_t(m_windMatrices));
        data.windIndices[1][i] = static_cast<uint8_t>((i + 1) % size_t(m_windMatrices));
        data.windWeights[0][i] = 0.75f;
        data.windWeights[1][i] = 0.25f;
    }
    data.stripLengths.resize(strips.size());
    // The outer array gets its full size before any pointer into its strips is taken, so it need
    // not grow and move them.
    data.strips.resize(strips.size());
    data.stripPointers.resize(strips.size());
    for (size_t level = 0; level < strips.size(); ++level)
    {
        data.stripLengths[level] = static_cast<int32_t>(strips[level]);
        Array<int32_t>& strip = data.strips[level];
        strip.resize(strips[level]);
        // Round the side between the first two rings, a vertex of each in turn; a coarser level
        // takes every second step round.
        const size_t step = level + 1;
        for (size_t k = 0; k < strip.size(); ++k)
        {
            // With ring 6 and 12 vertices, level 0 gives 0, 6, 1, 7, 2, 8 and level 1 gives 0, 6,
            // 2, 8, 4, 10. Level 2 steps by three. Without a full second ring, the odd entries
            // stay on the first one too.
            const size_t around = (k / 2 * step) % ring;
            strip[k] = static_cast<int32_t>(((k % 2 == 1 && n >= 2 * ring ? ring : 0) + around) % n);
        }
        // Taken after the resize, which may move the data. The pointer holds only while this strip
        // is neither resized nor replaced.
        data.stripPointers[level] = strip.data();
    }
}

// Fills one LeafData per leaf level. Card leaves come first and mesh leaves after them, and all
// the per-leaf arrays share that index.
void CSpeedTreeRT::MakeLeaves(float scale)
{
    m_leaves.clear();
    m_leaves.resize(m_tree.leafLevels.size());
    for (size_t level = 0; level < m_tree.leafLevels.size(); ++level)
    {
        const LeafLevelCounts& counts = m_tree.leafLevels[level];
        LeafData& data = m_leaves[level];
        const size_t leaves = size_t(counts.cards) + counts.meshLeaves;
        data.centres.resize(leaves * 3);
        data.dimensions.resize(leaves * 2);
        data.pivots.resize(leaves * 2);
        data.angleOffsets.resize(leaves * 2);
        data.scalars.resize(leaves);
        data.cardCorners.resize(leaves * 12);
        data.cardTexCoords.resize(leaves * 8);
        data.meshVertexCounts.resize(leaves);
        data.basis.resize(leaves * 9);
        for (int w = 0; w < 2; ++w)
        {
            data.windIndices[w].resize(leaves);
            data.windWeights[w].resize(leaves);
        }
        for (size_t j = 0; j < leaves; ++j)
        {
            // The leaves spread evenly over the crown, a squashed ball about the trunk's top
            // (each level a little smaller than the one before).
            const float z = 1.0f - 2.0f * (float(j) + 0.5f) / float(leaves);
            const float around = 2.3999632f * float(j) + 0.5f * float(level);
            // Radius of the ball's slice at z, stretched to 1.5 at level 0 and 1.3 at level 1.
            // Only this sideways spread shrinks with the level; the height range stays the same.
            const float spread = std::sqrt(std::max(0.0f, 1.0f - z * z)) * (1.5f - 0.2f * float(level));
            const float centre[3] = {spread * std::cos(around) * scale, spread * std::sin(around) * scale,
                                     (3.3f + 0.9f * z) * scale};
            std::copy(centre, centre + 3, &data.centres[j * 3]);
            const float width = 1.1f * scale;
            const float height = 0.9f * scale;
            data.dimensions[j * 2] = width;
            data.dimensions[j * 2 + 1] = height;
            data.pivots[j * 2] = 0.5f;
            data.pivots[j * 2 + 1] = 0.5f;
            data.angleOffsets[j * 2] = 0.1f * float(j % 10);
            data.angleOffsets[j * 2 + 1] = 0.2f;
            data.scalars[j] = 1.0f + 0.01f * float(j % 100);
            // Corners are relative to the leaf's centre and start at +x, +y. The texture
            // coordinates below follow the same corner order.
            const float corners[12] = {width / 2,  height / 2,  0.0f, -width / 2, height / 2,  0.0f,
                                       -width / 2, -height / 2, 0.0f, width / 2,  -height / 2, 0.0f};
            std::copy(corners, corners + 12, &data.cardCorners[j * 12]);
            const float uv[8] = {1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f};
            std::copy(uv, uv + 8, &data.cardTexCoords[j * 8]);
            // Zero marks a card. With 3 cards and 2 mesh leaves, entries 3 and 4 carry the mesh's
            // vertex count.
            data.meshVertexCounts[j] = j < counts.cards ? 0 : static_cast<int32_t>(counts.meshVertices);
            const float angle = 0.3f * float(j);
            // A turn about the z axis by 0.3 radians per leaf, stored as three rows of three.
            const float basis[9] = {std::cos(angle), std::sin(angle), 0.0f, -std::sin(angle), std::cos(angle), 0.0f,
                                    0.0f, 0.0f, 1.0f};
            std::copy(basis, basis + 9, &data.basis[j * 9]);
            data.windIndices[0][j] = static_cast<uint8_t>(j % size_t(m_windMatrices));
            data.windIndices[1][j] = static_cast<uint8_t>((j + 2) % size_t(m_windMatrices));
            data.windWeights[0][j] = 0.6f;
            data.windWeights[1][j] = 0.4f;
        }
        // One flat disc of radius 0.2, before scaling, serves all mesh leaves of the level. A
        // level without them leaves these arrays empty, which GetGeometry passes on as null.
        if (counts.meshLeaves > 0)
        {
            const size_t m = counts.meshVertices;
            data.meshCoords.resize(m * 3);
            data.meshNormals.resize(m * 3);
            data.meshTexCoords.resize(m * 2);
            for (size_t k = 0; k < m; ++k)
            {
                const float a = 6.2831853f * float(k) / float(m);
                data.meshCoords[k * 3] = 0.2f * std::cos(a) * scale;
                data.meshCoords[k * 3 + 1] = 0.2f * std::sin(a) * scale;
                data.meshCoords[k * 3 + 2] = 0.0f;
                data.meshNormals[k * 3 + 2] = 1.0f;
                data.meshTexCoords[k * 2] = 0.5f + 0.5f * std::cos(a);
                data.meshTexCoords[k * 2 + 1] = 0.5f + 0.5f * std::sin(a);
            }
            data.meshIndices.resize(counts.meshIndices);
            // A fan of triangles about vertex 0: the indices run 0, 1, 2, then 0, 2, 3, and so on.
            // The modulo wraps longer lists back into the vertices.
            for (size_t t = 0; t < data.meshIndices.size(); ++t)
                data.meshIndices[t] = static_cast<int32_t>((t % 3 == 0 ? 0 : (t / 3 + t % 3)) % m);
        }
    }
}

// May be called again, for instance after a new size or a Delete call, and rebuilds all the arrays
// from the description. Either failure returns before anything is changed, so earlier results
// remain available. Success invalidates pointers lent by GetGeometry.
bool CSpeedTreeRT::Compute(const float* transform, uint32_t seed, bool compositeStrips)
{
    SpeedTreeStandIn::Control::Record("Compute", {double(transform != nullptr), double(seed), double(compositeStrips)});
    if (!m_loaded)
    {
        SetError("no tree is loaded");
        return false;
    }
    if (m_tree.flags & kFlagFailCompute)
    {
        SetError("the tree cannot be computed");
        return false;
    }
    const float fileHeight = m_tree.boundingBox[5] - m_tree.boundingBox[2];
    // Wanted height over the file's height: size 20 for a box 10 high gives 2. An unset size or a
    // flat box gives 1, which also avoids dividing by zero.
    const float scale = m_size > 0.0f && fileHeight > 0.0f ? m_size / fileHeight : 1.0f;
    // Branch map 1 is the detail map and map 2 the normal map. A missing or empty name means that
    // layer gets no texture coordinates.
    const bool detail = m_tree.branchMaps.size() > 1 && !m_tree.branchMaps[1].empty();
    const bool normal = m_tree.branchMaps.size() > 2 && !m_tree.branchMaps[2].empty();
    // Must come before the arrays are made, since their matrix indices wrap at this count.
    m_windMatrices = g_windMatrices;
    // The trunk rises through the crown from its foot; the fronds make a cone over the crown.
    MakeIndexed(m_branches, m_tree.branchVertices, m_tree.branchStrips, detail, normal, scale,
                {6, 0.0f, 0.3f, 3.4f, 0.12f});
    // Half the vertices go on each ring, at least 3: 16 vertices make two rings of 8. MakeIndexed
    // lowers the ring size if there are fewer vertices than that.
    MakeIndexed(m_fronds, m_tree.frondVertices, m_tree.frondStrips, false, false, scale,
                {std::max<uint32_t>(3, m_tree.frondVertices / 2), 2.2f, 1.7f, 4.4f, 0.25f});
    MakeLeaves(scale);
    // Four floats per billboard: left, top or bottom edge 0, width and height. They split the unit
    // square into equal columns, so with four the second is 0.25, 0, 0.25, 1.
    m_billboardCoords.assign(size_t(m_tree.billboards) * 4, 0.0f);
    for (uint32_t k = 0; k < m_tree.billboards; ++k)
    {
        const float width = 1.0f / float(m_tree.billboards);
        m_billboardCoords[k * 4] = float(k) * width;
        m_billboardCoords[k * 4 + 1] = 0.0f;
        m_billboardCoords[k * 4 + 2] = width;
        m_billboardCoords[k * 4 + 3] = 1.0f;
    }
    m_computed = true;
    return true;
}

void CSpeedTreeRT::GetLightShaderParams(SLightShaderParams& params) const
{
    const float* p = m_tree.lightShaderParams;
    params = {p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7]};
}

void CSpeedTreeRT::SetLeafRockingState(bool on)
{
    SpeedTreeStandIn::Control::Record("SetLeafRockingState", {double(on)});
    m_leafRocking = on;
}

// Lends pointers into data without copying, so the view lasts only until the next Compute or
// Delete call for that data. With no vertices the view stays in its default state.
void CSpeedTreeRT::FillIndexed(const IndexedData& data, int32_t vertexCount, SIndexed& out)
{
    out = SIndexed();
    if (vertexCount == 0)
        return;
    out.vertexCount = vertexCount;
    out.coords = data.coords.data();
    out.normals = data.normals.data();
    out.binormals = data.binormals.data();
    out.tangents = data.tangents.data();
    for (int l = 0; l < 8; ++l)
        out.texCoords[l] = data.texCoords[l].empty() ? nullptr : data.texCoords[l].data();
    for (int w = 0; w < 2; ++w)
    {
        out.windMatrixIndices[w] = data.windIndices[w].data();
        out.windWeights[w] = data.windWeights[w].data();
    }
    out.lodCount = static_cast<int32_t>(data.stripLengths.size());
    out.stripLengths = data.stripLengths.data();
    out.strips = data.stripPointers.data();
}

// Kinds not asked for, not computed or since deleted stay at their defaults. The leaf angle
// scalars are filled in even before Compute.
void CSpeedTreeRT::GetGeometry(SGeometry& geometry, uint32_t kinds)
{
    SpeedTreeStandIn::Control::Record("GetGeometry", {double(kinds)});
    geometry = SGeometry();
    geometry.leafAngleScalars[0] = kLeafAngleScalars[0];
    geometry.leafAngleScalars[1] = kLeafAngleScalars[1];
    if (!m_computed)
        return;
    if (kinds & kBranchGeometry)
        FillIndexed(m_branches, static_cast<int32_t>(m_branches.coords.size() / 3), geometry.branches);
    if (kinds & kFrondGeometry)
        FillIndexed(m_fronds, static_cast<int32_t>(m_fronds.coords.size() / 3), geometry.fronds);
    if ((kinds & kLeafGeometry) && !m_leaves.empty())
    {
        // The views are rebuilt on each call that asks for leaves, so do not hold a leaves pointer
        // from an earlier call.
        m_leafViews.clear();
        m_leafViews.resize(m_leaves.size());
        for (size_t level = 0; level < m_leaves.size(); ++level)
        {
            const LeafData& data = m_leaves[level];
            SLeaf& view = m_leafViews[level];
            // scalars has one entry per leaf, so its size is the leaf count.
            view.leafCount = static_cast<int32_t>(data.scalars.size());
            view.centres = data.centres.data();
            view.dimensions = data.dimensions.data();
            view.pivots = data.pivots.data();
            view.angleOffsets = data.angleOffsets.data();
            view.scalars = data.scalars.data();
            view.cardCorners = data.cardCorners.data();
            view.cardTexCoords = data.cardTexCoords.data();
            for (int w = 0; w < 2; ++w)
            {
                view.windMatrixIndices[w] = data.windIndices[w].data();
                view.windWeights[w] = data.windWeights[w].data();
            }
            view.meshVertexCounts = data.meshVertexCounts.data();
            view.meshCoords = data.meshCoords.empty() ? nullptr : data.meshCoords.data();
            view.meshNormals = data.meshNormals.empty() ? nullptr : data.meshNormals.data();
            view.meshTexCoords = data.meshTexCoords.empty() ? nullptr : data.meshTexCoords.data();
            view.meshIndexCount = static_cast<int32_t>(data.meshIndices.size());
            view.meshIndices = data.meshIndices.empty() ? nullptr : data.meshIndices.data();
            view.basis = data.basis.data();
        }
        geometry.leafLodCount = static_cast<int32_t>(m_leafViews.size());
        geometry.leaves = m_leafViews.data();
    }
    if ((kinds & kBillboardGeometry) && !m_billboardCoords.empty())
    {
        geometry.billboardCount = static_cast<int32_t>(m_billboardCoords.size() / 4);
        geometry.billboardCoords = m_billboardCoords.data();
    }
}

int32_t CSpeedTreeRT::GetNumBranchLodLevels() const { return static_cast<int32_t>(m_tree.branchStrips.size()); }
int32_t CSpeedTreeRT::GetNumFrondLodLevels() const { return static_cast<int32_t>(m_tree.frondStrips.size()); }
int32_t CSpeedTreeRT::GetNumLeafLodLevels() const { return static_cast<int32_t>(m_tree.leafLevels.size()); }

// Turns a detail value, 1 for finest and 0 for coarsest, into levels and alpha thresholds. Values
// outside that range are clamped, and NaN counts as coarsest.
void CSpeedTreeRT::GetLodValues(SLodValues& values, float value) const
{
    const float t = std::isnan(value) ? 1.0f : std::clamp(1.0f - value, 0.0f, 1.0f);
    // With three levels, value 0.5 gives floor(1.5), level 1. Value 0 would give 3, so it is
    // capped at the last level, 2. A kind without levels gives -1.
    auto level = [t](int32_t count) -> int32_t
    { return count <= 0 ? -1 : std::min(count - 1, static_cast<int32_t>(std::floor(t * float(count)))); };
    const float alpha = (84.0f + 171.0f * t) / 255.0f;
    values = SLodValues();
    values.branchLevel = level(GetNumBranchLodLevels());
    values.branchAlphaTest = alpha;
    values.frondLevel = level(GetNumFrondLodLevels());
    values.frondAlphaTest = alpha;
    const int32_t leafCount = GetNumLeafLodLevels();
    values.leafLevels[0] = level(leafCount);
    values.leafAlphaTests[0] = alpha;
    const float scaled = t * float(leafCount);
    // Between two leaf levels the next coarser one is given as well. Exactly on a step, or at the
    // last level, there is only one.
    if (values.leafLevels[0] >= 0 && values.leafLevels[0] + 1 < leafCount && scaled != std::floor(scaled))
    {
        values.leafLevels[1] = values.leafLevels[0] + 1;
        // Falls from 1 to 84/255 while the first threshold rises from 84/255 to 1; both are about
        // 0.665 at value 0.5.
        values.leafAlphaTests[1] = 1.0f - alpha + 84.0f / 255.0f;
    }
    // Stays 0 until t passes 0.75, then rises to 1: value 0.25 gives 0, value 0.125 gives 0.5 and
    // value 0 gives 1.
    values.billboardFade = std::clamp(1.0f - 4.0f * (1.0f - t), 0.0f, 1.0f);
}

void CSpeedTreeRT::GetBoundingBox(float* box) const { std::copy(m_tree.boundingBox, m_tree.boundingBox + 6, box); }

int32_t CSpeedTreeRT::GetNumCollisionObjects() const { return static_cast<int32_t>(m_tree.collisionObjects.size()); }

bool CSpeedTreeRT::GetCollisionObject(int32_t index, uint32_t& type, float* position, float* dimensions,
                                      float* eulerDegrees) const
{
    // Checked while still signed, before the cast to size_t. On false the outputs are left
    // untouched.
    if (index < 0 || index >= GetNumCollisionObjects())
        return false;
    const CollisionObject& object = m_tree.collisionObjects[size_t(index)];
    type = object.type;
    std::copy(object.position, object.position + 3, position);
    std::copy(object.dimensions, object.dimensions + 3, dimensions);
    std::copy(object.eulerDegrees, object.eulerDegrees + 3, eulerDegrees);
    return true;
}

// Lends pointers to the description's own strings. The pointer list is one member array rebuilt on
// each call, so the lists of an earlier bank must not be used afterwards.
void CSpeedTreeRT::GetMapBank(SMapBank& bank) const
{
    Array<const char*>& pointers = m_mapPointers;
    pointers.clear();
    for (const Text& map : m_tree.branchMaps)
        pointers.push_back(map.c_str());
    for (const Text& map : m_tree.frondMaps)
        pointers.push_back(map.c_str());
    for (const Text& map : m_tree.leafMaps)
        pointers.push_back(map.c_str());
    bank = SMapBank();
    bank.branchMapCount = static_cast<int32_t>(m_tree.branchMaps.size());
    bank.frondMapCount = static_cast<int32_t>(m_tree.frondMaps.size());
    bank.leafMapCount = static_cast<int32_t>(m_tree.leafMaps.size());
    // Taken only after the last push_back, since growth can move the array. The three kinds lie
    // end to end: with 3 branch maps and 1 frond map, fronds start at entry 3 and leaves at 4.
    bank.branchMaps = pointers.data();
    bank.frondMaps = pointers.data() + bank.branchMapCount;
    bank.leafMaps = pointers.data() + bank.branchMapCount + bank.frondMapCount;
    bank.compositeMap = m_tree.compositeMap.c_str();
    bank.selfShadowMap = m_tree.selfShadowMap.c_str();
    bank.billboardMaps[0] = m_tree.billboardMaps[0].c_str();
    bank.billboardMaps[1] = m_tree.billboardMaps[1].c_str();
}

void CSpeedTreeRT::DeleteBranchGeometry()
{
    SpeedTreeStandIn::Control::Record("DeleteBranchGeometry");
    // Replaces the arrays along with the pointers into them. m_computed stays set, and GetGeometry
    // then sees zero vertices and returns an empty view.
    m_branches = IndexedData();
}

void CSpeedTreeRT::DeleteFrondGeometry()
{
    SpeedTreeStandIn::Control::Record("DeleteFrondGeometry");
    m_fronds = IndexedData();
}

void CSpeedTreeRT::DeleteLeafGeometry()
{
    SpeedTreeStandIn::Control::Record("DeleteLeafGeometry");
    m_leaves = Array<LeafData>();
    // The views point into m_leaves, so both go together.
    m_leafViews = Array<SLeaf>();
}

// Drops leaves and billboards but keeps branches, fronds and the description, so GetGeometry still
// serves the first two and Compute can rebuild the rest.
void CSpeedTreeRT::DeleteTransientData()
{
    SpeedTreeStandIn::Control::Record("DeleteTransientData");
    m_leaves = Array<LeafData>();
    m_leafViews = Array<SLeaf>();
    m_billboardCoords = Array<float>();
}
