#pragma once
// Graphics::Batch: the numbers of one draw call with the vertex streams, the optional index
// stream and the vertex declaration it draws from. A batch does not own its streams, which must
// outlive it. Bit 0x10 of the kind makes the driver draw the batch from its draw numbers
// (DrawBatchPrimitives / DrawBatchIndexedPrimitives); other batches draw themselves.

#include "graphics/driver/MemoryFootprint.h"
#include "graphics/driver/Token.h"
#include "graphics/driver/VertexInput.h"

#include <cstdint>

namespace Graphics
{
class DeviceMemoryCollector;
class IndexRenderStream;
class VertexRenderStream;

// One vertex stream of a batch, and the single-stream override of a draw.
struct StreamEntry
{
    VertexRenderStream* stream;
    uint32_t streamIndex;
    uint32_t offset;
    uint32_t stride;
};

class Batch : public General::Token, public IMemoryFootprint
{
public:
    static constexpr int32_t kIndexedKind = 2;
    static constexpr int32_t kPlainKind = 4;
    static constexpr int32_t kDriverDrawnKind = 22;
    static constexpr int32_t kDriverDrawnIndexedKind = 23;
    static constexpr int32_t kDriverDrawnBit = 0x10;

    virtual int32_t GetKind() { return m_kind; }
    virtual void SetElementCount(uint32_t /*count*/) {}
    virtual uint32_t GetPrimitiveCount() { return 0; }
    virtual void SetStartVertex(int32_t /*vertex*/) {}
    virtual int32_t GetStartVertex() { return 0; }
    virtual void SetStartIndex(uint32_t /*index*/) {}
    virtual uint32_t GetStartIndex() { return 0; }
    virtual void SetVertexCount(uint32_t /*count*/) {}
    virtual uint32_t GetVertexCount() { return 0; }
    virtual void SetMinIndex(uint32_t /*index*/) {}
    virtual uint32_t GetMinIndex() { return 0; }
    virtual void AddStream(VertexRenderStream* /*stream*/, uint32_t /*streamIndex*/, uint32_t /*offset*/,
                           uint32_t /*stride*/, bool /*clear*/)
    {
    }
    virtual void SetIndexStream(IndexRenderStream* /*stream*/) {}
    virtual void ReportDeviceMemory(DeviceMemoryCollector& collector) = 0;

    bool IsIndexed() const { return m_indexed; }
    const VertexInputMask& GetInputMask() const { return m_inputMask; }
    void SetInputMask(const VertexInputMask& mask) { m_inputMask = mask; }

protected:
    Batch(int32_t kind, bool indexed) : m_kind(kind), m_indexed(indexed) {}

    const int32_t m_kind;
    VertexInputMask m_inputMask;
    const bool m_indexed;
};
}
