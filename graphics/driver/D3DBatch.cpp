/*
 * Turns the numbers stored in a batch, or given by the caller, into state-cache calls. Draw,
 * DrawPrimitives and DrawIndexedPrimitives meet in DrawWith, which checks the declaration, the
 * index buffer and the streams before it issues the draw. The indexed class supplies its index
 * stream through the virtual GetIndexStreamFor. Streams are described by four vectors that share
 * one index. The viewport code at the end is separate and talks to the device directly, not
 * through the cache.
 */
#include "graphics/driver/D3DBatch.h"

#include "base/log/Log.h"
#include "graphics/driver/D3DGraphicsDriver.h"
#include "graphics/driver/D3DStreams.h"
#include "graphics/driver/D3DVertexDeclaration.h"
#include "graphics/driver/D3DViewport.h"
#include "graphics/driver/StateCache.h"

namespace D3DDriver
{
namespace
{
// The cast is unchecked, so streams given to a batch must really be Direct3D vertex streams. Null
// stays null.
D3DVertexStreamDriver* D3DBatchVertexStream(Graphics::VertexRenderStream* stream)
{
    return static_cast<D3DVertexStreamDriver*>(stream);
}
}

D3DBatch::D3DBatch(int32_t kind, bool indexed, uint32_t primitiveCount, D3DPRIMITIVETYPE type, int32_t startVertex,
                   std::unique_ptr<D3DVertexDeclaration> declaration)
    : Graphics::Batch(kind, indexed), m_declaration(std::move(declaration)), m_startVertex(startVertex),
      m_primitiveCount(primitiveCount), m_primitiveType(type)
{
}

// Defined here, where the declaration's type is complete; the header only forward-declares it, and
// unique_ptr needs the full type to delete it.
D3DBatch::~D3DBatch() = default;

void D3DBatch::SetElementCount(uint32_t count)
{
    // Takes a number of elements, not primitives, and converts it by the batch's primitive type.
    // GetPrimitiveCount then returns the converted number.
    m_primitiveCount = Graphics::PrimitiveCount(count, m_primitiveType);
}

void D3DBatch::AddStream(Graphics::VertexRenderStream* stream, uint32_t streamIndex, uint32_t offset, uint32_t stride,
                         bool clear)
{
    if (clear)
    {
        m_streams.clear();
        m_streamIndices.clear();
        m_offsets.clear();
        m_strides.clear();
    }
    // The four vectors must grow together, as entry i of each describes the same stream. The
    // position i is not the device slot: that is m_streamIndices[i]. A null stream is stored too,
    // and makes draws without an override skip.
    m_streams.push_back(stream);
    m_streamIndices.push_back(static_cast<int32_t>(streamIndex));
    m_offsets.push_back(static_cast<int32_t>(offset));
    m_strides.push_back(static_cast<int32_t>(stride));
}

IDirect3DVertexBuffer9* D3DBatch::GetStreamBuffer(uint32_t index)
{
    if (index >= m_streams.size() || !m_streams[index])
        return nullptr;
    return D3DBatchVertexStream(m_streams[index])->GetBuffer();
}

uint32_t D3DBatch::GetStride(uint32_t index)
{
    return index < m_strides.size() ? static_cast<uint32_t>(m_strides[index]) : 0;
}

void D3DBatch::ReportDeviceMemory(Graphics::DeviceMemoryCollector& collector)
{
    for (Graphics::VertexRenderStream* stream : m_streams)
        if (stream)
            stream->ReportDeviceMemory(collector);
}

void D3DBatch::GetMemoryFootprint(uint32_t& systemBytes, uint32_t& videoBytes)
{
    uint32_t declarationVideo = 0;
    systemBytes = 0;
    if (m_declaration)
        m_declaration->GetMemoryFootprint(systemBytes, declarationVideo);
    // Counts four bytes for each vector entry: two streams add 4 * (2 + 2 + 2 + 2) = 32 bytes to
    // the declaration's size. The vertex buffers are left to ReportDeviceMemory.
    systemBytes += static_cast<uint32_t>(4 * (m_streams.size() + m_streamIndices.size() + m_offsets.size() +
                                              m_strides.size()));
    videoBytes = 0;
}

bool D3DBatch::BindStreams(StateCache& cache, uint32_t instanceCount, uint32_t offsetOverride,
                           const Graphics::StreamEntry* singleStream)
{
    const bool instanced = instanceCount > 1;
    if (singleStream)
    {
        D3DVertexStreamDriver* stream = D3DBatchVertexStream(singleStream->stream);
        if (!stream || !stream->GetBuffer())
            return false;
        // UINT32_MAX means that no override is given, which leaves 0 usable as a real offset.
        const uint32_t offset = offsetOverride == UINT32_MAX ? singleStream->offset : offsetOverride;
        stream->Bind(cache, singleStream->streamIndex, offset, singleStream->stride, instanceCount, instanced);
        return true;
    }
    // Checks all streams before binding the first, so a false result leaves the cache untouched.
    // If the second of two streams lacks a buffer, neither is bound. A batch with no streams
    // passes.
    for (Graphics::VertexRenderStream* stream : m_streams)
        if (!stream || !D3DBatchVertexStream(stream)->GetBuffer())
            return false;
    for (size_t i = 0; i < m_streams.size(); ++i)
    {
        // An override replaces the offset of every stream of the batch, not just the first.
        const uint32_t offset = offsetOverride == UINT32_MAX ? static_cast<uint32_t>(m_offsets[i]) : offsetOverride;
        D3DBatchVertexStream(m_streams[i])
            ->Bind(cache, static_cast<uint32_t>(m_streamIndices[i]), offset, static_cast<uint32_t>(m_strides[i]),
                   instanceCount, instanced);
    }
    return true;
}

void D3DBatch::UnbindStreams(StateCache& cache, const Graphics::StreamEntry* singleStream)
{
    // Takes the same branch as BindStreams, so it must get the same singleStream; otherwise other
    // slots are unbound than were bound.
    if (singleStream)
    {
        D3DVertexStreamDriver::Unbind(cache, singleStream->streamIndex);
        return;
    }
    for (int32_t index : m_streamIndices)
        D3DVertexStreamDriver::Unbind(cache, static_cast<uint32_t>(index));
}

void D3DBatch::NoteSkippedDraw(const char16_t* why)
{
    // A batch is usually drawn every frame, so a lasting failure would otherwise flood the log.
    if (m_skipLogged)
        return;
    m_skipLogged = true;
    QM_LOG(Graphics, u"A batch draw is skipped: %ls", why);
}

D3DIndexStreamDriver* D3DBatch::GetIndexStreamFor(Graphics::IndexRenderStream*)
{
    return nullptr;
}

void D3DBatch::DrawWith(StateCache& cache, D3DIndexStreamDriver* indices, int32_t startOrBaseVertex,
                        uint32_t minIndex, uint32_t vertexCount, uint32_t startIndex, uint32_t primitiveCount,
                        uint32_t instanceCount, uint32_t offsetOverride, const Graphics::StreamEntry* singleStream)
{
    // The three checks come before the declaration, the indices or the draw reach the cache, so a
    // skipped draw changes no state there.
    if (!m_declaration || !m_declaration->GetDeclaration())
        return NoteSkippedDraw(u"its vertex declaration is not on the device");
    if (m_indexed && (!indices || !indices->GetBuffer()))
        return NoteSkippedDraw(u"its index stream has no device buffer");
    if (!BindStreams(cache, instanceCount, offsetOverride, singleStream))
        return NoteSkippedDraw(u"a vertex stream has no device buffer");
    // Set back once all checks have passed, so that a later failure of this batch is logged again.
    m_skipLogged = false;
    if (!m_indexed)
    {
        m_declaration->Apply(cache);
        // The plain path returns with its streams still bound; the unbinding below belongs to the
        // indexed path.
        cache.DrawPrimitive(m_primitiveType, static_cast<UINT>(startOrBaseVertex), primitiveCount);
        return;
    }
    cache.SetIndices(indices->GetBuffer());
    m_declaration->Apply(cache);
    // The base vertex is added to each index read: with base 100, index 3 fetches vertex 103. The
    // minimum index and vertex count describe the range before that addition.
    cache.DrawIndexedPrimitive(m_primitiveType, startOrBaseVertex, minIndex, vertexCount, startIndex, primitiveCount);
    UnbindStreams(cache, singleStream);
    cache.SetIndices(nullptr);
}

void D3DBatch::Draw(StateCache& cache, uint32_t instanceCount, uint32_t offsetOverride,
                    const Graphics::StreamEntry* singleStream, Graphics::IndexRenderStream*)
{
    // The zeros fill the parameters that matter to indexed draws alone.
    DrawWith(cache, nullptr, m_startVertex, 0, 0, 0, m_primitiveCount, instanceCount, offsetOverride, singleStream);
}

void D3DBatch::DrawPrimitives(StateCache& cache, uint32_t startVertex, uint32_t primitiveCount, uint32_t instanceCount,
                              uint32_t offsetOverride, const Graphics::StreamEntry* singleStream,
                              Graphics::IndexRenderStream*)
{
    if (m_indexed)
        return NoteSkippedDraw(u"an indexed batch is drawn without indices");
    DrawWith(cache, nullptr, static_cast<int32_t>(startVertex), 0, 0, 0, primitiveCount, instanceCount,
             offsetOverride, singleStream);
}

void D3DBatch::DrawIndexedPrimitives(StateCache& cache, int32_t baseVertex, uint32_t minIndex, uint32_t vertexCount,
                                     uint32_t startIndex, uint32_t primitiveCount, uint32_t instanceCount,
                                     uint32_t offsetOverride, const Graphics::StreamEntry* singleStream,
                                     Graphics::IndexRenderStream* indexOverride)
{
    // Without this test GetIndexStreamFor would return null, and DrawWith would take the plain
    // path with the base vertex as its start vertex.
    if (!m_indexed)
        return NoteSkippedDraw(u"a batch without indices is drawn as indexed");
    DrawWith(cache, GetIndexStreamFor(indexOverride), baseVertex, minIndex, vertexCount, startIndex, primitiveCount,
             instanceCount, offsetOverride, singleStream);
}

// ---- Indexed batches

D3DBatchIndex::D3DBatchIndex(int32_t kind, uint32_t primitiveCount, D3DPRIMITIVETYPE type, int32_t baseVertex,
                             uint32_t vertexCount, uint32_t startIndex, uint32_t minIndex,
                             std::unique_ptr<D3DVertexDeclaration> declaration)
    : D3DBatch(kind, true, primitiveCount, type, baseVertex, std::move(declaration)), m_minIndex(minIndex),
      m_startIndex(startIndex), m_vertexCount(vertexCount)
{
}

void D3DBatchIndex::SetIndexStream(Graphics::IndexRenderStream* stream)
{
    m_indexStream = static_cast<D3DIndexStreamDriver*>(stream);
}

D3DIndexStreamDriver* D3DBatchIndex::GetIndexStreamFor(Graphics::IndexRenderStream* indexOverride)
{
    // The override holds for this one draw and leaves the batch's own stream in place.
    return indexOverride ? static_cast<D3DIndexStreamDriver*>(indexOverride) : m_indexStream;
}

void D3DBatchIndex::ReportDeviceMemory(Graphics::DeviceMemoryCollector& collector)
{
    D3DBatch::ReportDeviceMemory(collector);
    if (m_indexStream)
        m_indexStream->ReportDeviceMemory(collector);
}

void D3DBatchIndex::GetMemoryFootprint(uint32_t& systemBytes, uint32_t& videoBytes)
{
    D3DBatch::GetMemoryFootprint(systemBytes, videoBytes);
    systemBytes += 16;
}

void D3DBatchIndex::Draw(StateCache& cache, uint32_t instanceCount, uint32_t offsetOverride,
                         const Graphics::StreamEntry* singleStream, Graphics::IndexRenderStream* indexOverride)
{
    // For an indexed batch m_startVertex holds the base vertex, which the constructor passes on to
    // the base class.
    DrawWith(cache, GetIndexStreamFor(indexOverride), m_startVertex, m_minIndex, m_vertexCount, m_startIndex,
             m_primitiveCount, instanceCount, offsetOverride, singleStream);
}

// ---- Viewports

void D3DViewport::Set(uint32_t x, uint32_t y, uint32_t width, uint32_t height, float minZ, float maxZ)
{
    m_x = x;
    m_y = y;
    m_width = width;
    m_height = height;
    m_minZ = minZ;
    m_maxZ = maxZ;
}

void D3DViewport::Apply()
{
    // Set only stores the values. Without a device they stay stored, and a later Apply can still
    // send them.
    IDirect3DDevice9* device = m_driver.GetDevice();
    if (!device)
        return;
    const D3DVIEWPORT9 viewport{m_x, m_y, m_width, m_height, m_minZ, m_maxZ};
    device->SetViewport(&viewport);
}
}
