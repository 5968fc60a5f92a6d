#pragma once
// The Direct3D batches: D3DDriver::D3DBatch (a non-indexed draw) and D3DDriver::D3DBatchIndex
// (an indexed draw), each with its own vertex declaration and its streams (not owned). Created by
// the Direct3D driver's batch creations, destroyed by DestroyBatch. A draw binds the streams
// through the state cache (or only a single-stream override), applies the declaration and draws;
// an indexed draw afterwards puts the stream frequencies back to 1 and binds no index buffer. A
// draw whose streams, index buffer or declaration are missing on the device (released by a reset
// that could not make them again) is skipped, logged once.

#include "graphics/driver/Batch.h"
#include "platform/d3d9/D3D9.h"

#include <memory>
#include <vector>

namespace D3DDriver
{
class D3DIndexStreamDriver;
class D3DVertexDeclaration;
class StateCache;

class D3DBatch : public Graphics::Batch
{
public:
    D3DBatch(int32_t kind, bool indexed, uint32_t primitiveCount, D3DPRIMITIVETYPE type, int32_t startVertex,
             std::unique_ptr<D3DVertexDeclaration> declaration);
    ~D3DBatch() override;

    void SetElementCount(uint32_t count) override;
    uint32_t GetPrimitiveCount() override { return m_primitiveCount; }
    void SetStartVertex(int32_t vertex) override { m_startVertex = vertex; }
    int32_t GetStartVertex() override { return m_startVertex; }
    // With the clear flag every stream is dropped first.
    void AddStream(Graphics::VertexRenderStream* stream, uint32_t streamIndex, uint32_t offset, uint32_t stride,
                   bool clear) override;
    void ReportDeviceMemory(Graphics::DeviceMemoryCollector& collector) override;
    void GetMemoryFootprint(uint32_t& systemBytes, uint32_t& videoBytes) override;

    virtual void Draw(StateCache& cache, uint32_t instanceCount, uint32_t offsetOverride,
                      const Graphics::StreamEntry* singleStream, Graphics::IndexRenderStream* indexOverride);
    virtual D3DPRIMITIVETYPE GetPrimitiveType() { return m_primitiveType; }
    // The device buffer and stride of stream i; null and 0 for an index past the streams.
    virtual IDirect3DVertexBuffer9* GetStreamBuffer(uint32_t index);
    virtual uint32_t GetStride(uint32_t index);

    void DrawPrimitives(StateCache& cache, uint32_t startVertex, uint32_t primitiveCount, uint32_t instanceCount,
                        uint32_t offsetOverride, const Graphics::StreamEntry* singleStream,
                        Graphics::IndexRenderStream* indexOverride);
    void DrawIndexedPrimitives(StateCache& cache, int32_t baseVertex, uint32_t minIndex, uint32_t vertexCount,
                               uint32_t startIndex, uint32_t primitiveCount, uint32_t instanceCount,
                               uint32_t offsetOverride, const Graphics::StreamEntry* singleStream,
                               Graphics::IndexRenderStream* indexOverride);
    // False when a stream to bind has no device buffer.
    bool BindStreams(StateCache& cache, uint32_t instanceCount, uint32_t offsetOverride,
                     const Graphics::StreamEntry* singleStream);
    void UnbindStreams(StateCache& cache, const Graphics::StreamEntry* singleStream);

    size_t GetStreamCount() const { return m_streams.size(); }
    D3DVertexDeclaration* GetVertexDeclaration() const { return m_declaration.get(); }

protected:
    // The index buffer of the override or of the batch; the override is ignored by plain batches.
    virtual D3DIndexStreamDriver* GetIndexStreamFor(Graphics::IndexRenderStream* indexOverride);
    // Binds, applies the declaration and draws; indexed when `indices` is given.
    void DrawWith(StateCache& cache, D3DIndexStreamDriver* indices, int32_t startOrBaseVertex, uint32_t minIndex,
                  uint32_t vertexCount, uint32_t startIndex, uint32_t primitiveCount, uint32_t instanceCount,
                  uint32_t offsetOverride, const Graphics::StreamEntry* singleStream);
    // Logs a skipped draw once until a draw succeeds again.
    void NoteSkippedDraw(const char16_t* why);

    std::unique_ptr<D3DVertexDeclaration> m_declaration;
    std::vector<Graphics::VertexRenderStream*> m_streams;
    std::vector<int32_t> m_streamIndices;
    std::vector<int32_t> m_offsets;
    std::vector<int32_t> m_strides;
    int32_t m_startVertex;
    uint32_t m_primitiveCount;
    D3DPRIMITIVETYPE m_primitiveType;
    bool m_skipLogged = false;
};

class D3DBatchIndex final : public D3DBatch
{
public:
    D3DBatchIndex(int32_t kind, uint32_t primitiveCount, D3DPRIMITIVETYPE type, int32_t baseVertex,
                  uint32_t vertexCount, uint32_t startIndex, uint32_t minIndex,
                  std::unique_ptr<D3DVertexDeclaration> declaration);

    void SetStartIndex(uint32_t index) override { m_startIndex = index; }
    uint32_t GetStartIndex() override { return m_startIndex; }
    void SetVertexCount(uint32_t count) override { m_vertexCount = count; }
    uint32_t GetVertexCount() override { return m_vertexCount; }
    void SetMinIndex(uint32_t index) override { m_minIndex = index; }
    uint32_t GetMinIndex() override { return m_minIndex; }
    void SetIndexStream(Graphics::IndexRenderStream* stream) override;
    void ReportDeviceMemory(Graphics::DeviceMemoryCollector& collector) override;
    void GetMemoryFootprint(uint32_t& systemBytes, uint32_t& videoBytes) override;
    void Draw(StateCache& cache, uint32_t instanceCount, uint32_t offsetOverride,
              const Graphics::StreamEntry* singleStream, Graphics::IndexRenderStream* indexOverride) override;

    D3DIndexStreamDriver* GetIndexStream() const { return m_indexStream; }

protected:
    D3DIndexStreamDriver* GetIndexStreamFor(Graphics::IndexRenderStream* indexOverride) override;

private:
    D3DIndexStreamDriver* m_indexStream = nullptr;
    uint32_t m_minIndex;
    uint32_t m_startIndex;
    uint32_t m_vertexCount;
};
}
