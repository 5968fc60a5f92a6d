/*
 * Keeps a fixed grid of vertices for each splat in memory and copies the blocks in use into a
 * dynamic vertex buffer once a frame. m_used says which blocks are handed out; the lookup, the
 * draw range and the copies all go by it. A frame runs BeginFrame, UpdateSplat for the live
 * blocks, then EndFrame, and UpdateSplat writes nothing without a mapping. The index buffer covers
 * every block from the start, so laying or freeing splats only changes the range to draw.
 */
#include "graphics/scene/SplatObjectVertexPool.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace GraphicsStructures
{
SplatObjectVertexPool::SplatObjectVertexPool(int32_t samplesW, int32_t samplesH, int32_t splats)
    : VertexPool(sizeof(SplatVertex), nullptr)
{
    // A rejected size leaves both vectors empty, so CreateBuffers fails, AcquireBlock gives -1 and
    // the draw range stays empty.
    if (samplesW < 2 || samplesH < 2 || splats <= 0)
        return;
    // The splats draw with 16-bit indices: every vertex of every block must be reachable.
    if (int64_t(samplesW) * samplesH * splats > kMaxVertices)
        return;
    m_samplesW = samplesW;
    m_samplesH = samplesH;
    m_verticesPerBlock = samplesW * samplesH;
    m_vertices.resize(static_cast<size_t>(m_verticesPerBlock) * static_cast<size_t>(splats), SplatVertex{});
    m_used.assign(static_cast<size_t>(splats), false);
}

SplatObjectVertexPool::~SplatObjectVertexPool()
{
    // Closed here while m_used still exists, because the written size comes from the draw range;
    // the base destructor then finds nothing mapped.
    EndFrame();
}

bool SplatObjectVertexPool::CreateBuffers(Graphics::GraphicsDriver* driver)
{
    if (m_vertices.empty())
        return false;
    const std::vector<uint16_t> indices = BuildIndices();
    return VertexPool::CreateBuffers(driver, indices.data(), static_cast<uint32_t>(indices.size()),
                                     static_cast<uint32_t>(m_vertices.size() * sizeof(SplatVertex)),
                                     m_vertices.data());
}

void SplatObjectVertexPool::BeginFrame()
{
    m_open = true;
    auto* mapped = reinterpret_cast<SplatVertex*>(MapVertices());
    const DrawRange range = GetDrawRange();
    // The discarded buffer holds nothing: the blocks drawn, freed ones among them, come back now.
    if (mapped && range.vertexCount > 0)
        std::memcpy(mapped + range.firstVertex, m_vertices.data() + range.firstVertex,
                    size_t(range.vertexCount) * sizeof(SplatVertex));
}

bool SplatObjectVertexPool::EndFrame()
{
    if (!m_open)
        return false;
    m_open = false;
    // Only the blocks up to the end of the drawn range were put back or updated.
    const DrawRange range = GetDrawRange();
    // The count runs from the start of the mapping, not from firstVertex: with 16-vertex blocks
    // and only block 2 live it is (32 + 16) x 32 = 1536 bytes.
    UnmapVertices(static_cast<uint32_t>((uint64_t(range.firstVertex) + range.vertexCount) * sizeof(SplatVertex)));
    return true;
}

void SplatObjectVertexPool::UpdateSplat(int32_t block, uint32_t colour, float phase)
{
    const SplatVertex* from = GetBlockVertices(block);
    auto* mapped = reinterpret_cast<SplatVertex*>(GetMapped());
    if (!from || !mapped)
        return;
    SplatVertex* to = mapped + static_cast<size_t>(block) * static_cast<size_t>(m_verticesPerBlock);
    const float alpha = static_cast<float>(colour >> 24);
    for (int32_t i = 0; i < m_verticesPerBlock; ++i)
    {
        // Copied afresh from memory each time, so the alpha scaling never builds up from frame to
        // frame.
        to[i] = from[i];
        to[i].texture[2] = phase;
        // Vertices over a step in the ground fade out with their weight.
        const float weight = std::clamp(std::isnan(from[i].texture[3]) ? 0.0f : from[i].texture[3], 0.0f, 1.0f);
        // The weight is 0 to 1 here, NaN counting as 0, so the new alpha fits its byte: 0x80 at
        // weight 0.5 gives 128 x 0.5 = 64, or 0x40.
        to[i].colour = static_cast<uint32_t>(alpha * weight) << 24 | (colour & 0x00FFFFFFu);
    }
}

int32_t SplatObjectVertexPool::AcquireBlock()
{
    for (size_t i = 0; i < m_used.size(); ++i)
        if (!m_used[i])
        {
            m_used[i] = true;
            return static_cast<int32_t>(i);
        }
    return -1;
}

bool SplatObjectVertexPool::IsHandedOut(int32_t block) const
{
    return block >= 0 && static_cast<size_t>(block) < m_used.size() && m_used[static_cast<size_t>(block)];
}

void SplatObjectVertexPool::ReleaseBlock(int32_t block)
{
    if (!IsHandedOut(block))
        return;
    // A freed block may lie inside the drawn range: its triangles collapse to a point and draw
    // nothing until the block is laid again.
    SplatVertex* vertices = GetBlockVertices(block);
    std::fill(vertices, vertices + m_verticesPerBlock, SplatVertex{});
    // Last, since GetBlockVertices gives null for a block that is no longer marked.
    m_used[static_cast<size_t>(block)] = false;
}

int32_t SplatObjectVertexPool::GetIndicesPerSplat() const
{
    // Without the test an empty pool would give (0 - 1) x (0 - 1) x 6 = 6 instead of 0.
    return m_verticesPerBlock == 0 ? 0 : (m_samplesW - 1) * (m_samplesH - 1) * 6;
}

std::vector<uint16_t> SplatObjectVertexPool::BuildIndices() const
{
    std::vector<uint16_t> indices;
    indices.reserve(m_used.size() * static_cast<size_t>(GetIndicesPerSplat()));
    const int32_t w = m_samplesW;
    for (size_t slot = 0; slot < m_used.size(); ++slot)
    {
        const int32_t base = static_cast<int32_t>(slot) * m_verticesPerBlock;
        for (int32_t r = 0; r + 1 < m_samplesH; ++r)
            for (int32_t c = 0; c + 1 < w; ++c)
            {
                const int32_t p = base + r * w + c;
                // The diagonals alternate like a chequerboard, so the grid bends evenly either way.
                const int32_t odd[6] = {p, p + w + 1, p + 1, p, p + w, p + w + 1};
                // All four triangles wind the same way, so culling treats both patterns alike.
                // With w = 4 and base 0, the first cell gives 0 4 1, 1 4 5 and its neighbour at p
                // = 1 gives 1 6 2, 1 5 6.
                const int32_t even[6] = {p, p + w, p + 1, p + 1, p + w, p + w + 1};
                for (const int32_t index : ((r ^ c) & 1) ? odd : even)
                    indices.push_back(static_cast<uint16_t>(index));
            }
    }
    return indices;
}

SplatObjectVertexPool::DrawRange SplatObjectVertexPool::GetDrawRange() const
{
    DrawRange range;
    int32_t first = -1;
    int32_t last = -1;
    for (size_t i = 0; i < m_used.size(); ++i)
        if (m_used[i])
        {
            if (first < 0)
                first = static_cast<int32_t>(i);
            last = static_cast<int32_t>(i);
        }
    if (first < 0)
        return range;
    // Free blocks in between count too: 4 x 4 blocks with 1 and 3 live give firstVertex 16,
    // vertexCount 48, startIndex 54 and indexCount 162.
    const int32_t blocks = last - first + 1;
    range.firstVertex = static_cast<uint32_t>(first * m_verticesPerBlock);
    range.vertexCount = static_cast<uint32_t>(blocks * m_verticesPerBlock);
    range.startIndex = static_cast<uint32_t>(first * GetIndicesPerSplat());
    range.indexCount = static_cast<uint32_t>(blocks * GetIndicesPerSplat());
    return range;
}

SplatVertex* SplatObjectVertexPool::GetBlockVertices(int32_t block)
{
    if (!IsHandedOut(block))
        return nullptr;
    return m_vertices.data() + static_cast<size_t>(block) * static_cast<size_t>(m_verticesPerBlock);
}

const SplatVertex* SplatObjectVertexPool::GetBlockVertices(int32_t block) const
{
    return const_cast<SplatObjectVertexPool*>(this)->GetBlockVertices(block);
}
}
