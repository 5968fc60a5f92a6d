#pragma once
// GraphicsStructures::VertexPool: what the particle pool and the splat pools share. Each owns one
// dynamic vertex buffer and one index buffer made through a graphics driver, maps the whole vertex
// buffer once per frame with discard (BeginFrame) and unmaps it when the frame's writers are done
// (EndFrame); the buffers go with the pool.
//
// BeginFrame, EndFrame and the destructor run on the update thread outside the emitters' task
// window.

#include <cstdint>

namespace Graphics
{
struct VertexElement;
class GraphicsDriver;
class IndexRenderStream;
class VertexRenderStream;
}

namespace GraphicsStructures
{
// The particles' vertex layouts: position, texture coordinate (u, v, flipbook phase and a fourth
// value) and a packed colour in 32 bytes, and with `tangent` a normal, binormal and tangent after
// them (68 bytes). Fills at most seven elements, the last the end marker. Splats draw the first.
void FillParticleVertexDeclaration(Graphics::VertexElement* out, bool tangent);

class VertexPool
{
public:
    VertexPool(const VertexPool&) = delete;
    VertexPool& operator=(const VertexPool&) = delete;

    bool IsValid() const { return m_vertexBuffer && m_indexBuffer; }
    bool IsMapped() const { return m_mapped != nullptr; }
    uint32_t GetVertexSize() const { return m_vertexSize; }
    Graphics::VertexRenderStream* GetVertexBuffer() const { return m_vertexBuffer; }
    Graphics::IndexRenderStream* GetIndexBuffer() const { return m_indexBuffer; }

protected:
    // `driver` null: the front end's submission driver.
    VertexPool(uint32_t vertexSize, Graphics::GraphicsDriver* driver);
    ~VertexPool();

    // Makes the buffers through `driver` (null: the pool's own): the indices (16-bit) and
    // `vertexBytes` of dynamic, write-only vertices, filled from `initialVertices` when given.
    // False, with no buffers kept, when the driver refuses either or there is no driver.
    bool CreateBuffers(Graphics::GraphicsDriver* driver, const uint16_t* indices, uint32_t indexCount,
                       uint32_t vertexBytes, const void* initialVertices);
    void ReleaseBuffers();
    // Maps the whole vertex buffer, discarding what it held; the start of the mapping, or null.
    uint8_t* MapVertices();
    // False when it was not mapped. `writtenBytes`: how much of the mapping, from its start, the
    // frame wrote; only that much is uploaded where the driver uploads on unmapping.
    bool UnmapVertices(uint32_t writtenBytes = UINT32_MAX);
    uint8_t* GetMapped() const { return m_mapped; }
    Graphics::GraphicsDriver* GetDriver() const { return m_driver; }

private:
    Graphics::GraphicsDriver* m_driver = nullptr;
    // The driver the current mapping was made through; its unlock must go to the same one.
    Graphics::GraphicsDriver* m_mappedThrough = nullptr;
    Graphics::VertexRenderStream* m_vertexBuffer = nullptr;
    Graphics::IndexRenderStream* m_indexBuffer = nullptr;
    uint32_t m_vertexSize = 0;
    uint8_t* m_mapped = nullptr;
};
}
