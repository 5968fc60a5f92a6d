#pragma once
// The vertices of a splat emitter's ground decals: one block of samplesW x samplesH vertices per
// splat, handed out and taken back as splats are laid and die. The blocks live in memory; the
// driver's vertex buffer that the splat geometry draws from is discarded every frame and refilled
// from them: the emitter manager opens the pool around each frame's emitter updates (BeginFrame
// copies the drawn blocks in), and the emitter's refresh writes each live splat's colour and
// flipbook phase into its block of the mapping (UpdateSplat).
//
// A freed block is laid again in place, so the live splats always lie within the five blocks and
// a freed block inside the drawn range draws nothing (its vertices are cleared).
//
// Only its own emitter's update and draw use a pool.

#include "graphics/scene/VertexPool.h"

#include <cstdint>
#include <vector>

namespace GraphicsStructures
{
// One splat vertex, 32 bytes: position, texture coordinate (u, v, flipbook phase, visibility
// weight) and a packed A, R, G, B colour.
struct SplatVertex
{
    float position[3];
    float texture[4];
    uint32_t colour;
};
static_assert(sizeof(SplatVertex) == 32);

class SplatObjectVertexPool final : public VertexPool
{
public:
    // What 16-bit indices reach.
    static constexpr int64_t kMaxVertices = 65536;

    // The vertices and indices the live splats draw: from the first live block to the last.
    struct DrawRange
    {
        uint32_t firstVertex = 0;
        uint32_t vertexCount = 0;
        uint32_t startIndex = 0;
        uint32_t indexCount = 0;
    };

    // Sizes that do not give a grid of at least two by two, or more vertices in all than 16-bit
    // indices reach, make a pool without blocks.
    SplatObjectVertexPool(int32_t samplesW, int32_t samplesH, int32_t splats);
    ~SplatObjectVertexPool();

    // Makes the driver's index buffer (every block's triangles) and dynamic vertex buffer through
    // the driver (null: the front end's submission driver). False when the pool has no blocks or
    // the driver refuses; the pool then still lays splats, but nothing draws them.
    bool CreateBuffers(Graphics::GraphicsDriver* driver);

    // A free block, or -1 when every block is taken.
    int32_t AcquireBlock();
    void ReleaseBlock(int32_t block);
    // The block's vertices, row by row; null for a block that is not handed out.
    SplatVertex* GetBlockVertices(int32_t block);
    const SplatVertex* GetBlockVertices(int32_t block) const;

    // Opens the frame: maps the vertex buffer (when the pool has one) and copies the drawn range of
    // blocks into it. EndFrame closes it; false when it was not open.
    void BeginFrame();
    bool EndFrame();
    bool IsLocked() const { return m_open; }
    // While mapped: the block's vertices into the mapping with the flipbook phase and the colour
    // (A, R, G, B), whose alpha each vertex scales by its visibility weight. Nothing for a block
    // that is not handed out.
    void UpdateSplat(int32_t block, uint32_t colour, float phase);

    int32_t GetVerticesPerBlock() const { return m_verticesPerBlock; }
    // Two triangles per grid cell.
    int32_t GetIndicesPerSplat() const;
    // Every block's triangles, two per cell with the diagonals alternating cell by cell; the
    // indices are absolute vertex numbers.
    std::vector<uint16_t> BuildIndices() const;
    // Empty while no splat lives.
    DrawRange GetDrawRange() const;
    int32_t GetBlockCount() const { return static_cast<int32_t>(m_used.size()); }

private:
    bool IsHandedOut(int32_t block) const;

    int32_t m_samplesW = 0;
    int32_t m_samplesH = 0;
    int32_t m_verticesPerBlock = 0;
    std::vector<SplatVertex> m_vertices;
    std::vector<bool> m_used;
    bool m_open = false;
};
}
