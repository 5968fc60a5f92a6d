#pragma once
// GraphicsStructures::DebugLineBatch: coloured line segments collected during a frame (the physics
// debug view) and drawn in one line-list draw through a material instance. One per process, made
// on first use with the driver of the calling thread; it lives until the process ends.
//
// Each line is two points (the first three floats of two consecutive four-float points) with one
// packed colour for both ends. The CPU copy and the vertex buffer start at 5000 vertices and grow
// by about 1.41 whenever a frame's lines reach the capacity; a count so large that its bytes cannot
// be stored is refused and the batch stays as it was. Update thread only.

#include "base/math/Vector4f.h"

#include <cstdint>
#include <memory>

namespace Renderer
{
class RenderContext;
}

namespace Graphics
{
class Batch;
class GraphicsDriver;
class MaterialObjectInstance;
class VertexRenderStream;
}

namespace GraphicsStructures
{
class DebugLineBatch
{
public:
    static constexpr uint32_t kVertexStride = 16;
    static constexpr uint32_t kInitialVertices = 5000;

    explicit DebugLineBatch(Graphics::GraphicsDriver* driver);
    ~DebugLineBatch();
    DebugLineBatch(const DebugLineBatch&) = delete;
    DebugLineBatch& operator=(const DebugLineBatch&) = delete;

    // False, with nothing added, for lines without points or a count whose bytes cannot be stored.
    bool AddLines(uint32_t count, const Math::Vector4f* points, const uint32_t* colours);
    void Clear() { m_lineCount = 0; }
    // Nothing without lines; otherwise what the instance's draw answered.
    bool Draw(Graphics::MaterialObjectInstance* instance, Renderer::RenderContext& context);

    uint32_t GetLineCount() const { return m_lineCount; }
    uint32_t GetCapacityBytes() const { return m_capacityBytes; }
    uint32_t GetGrowCount() const { return m_growCount; }
    const uint8_t* GetVertices() const { return m_vertices.get(); }
    Graphics::Batch* GetBatch() const { return m_batch; }

private:
    bool Grow(uint64_t lines);
    void MakeBuffers(uint32_t vertexCapacity);
    void ReleaseBuffers();

    uint32_t m_stride = kVertexStride;
    uint32_t m_capacityBytes = 0;
    std::unique_ptr<uint8_t[]> m_vertices;
    Graphics::VertexRenderStream* m_vertexBuffer = nullptr;
    Graphics::Batch* m_batch = nullptr;
    Graphics::GraphicsDriver* m_driver;
    uint32_t m_lineCount = 0;
    uint32_t m_growCount = 0;
};

// The process's batch, made with the calling thread's driver on first use.
DebugLineBatch& GetDebugLineBatch();
}
