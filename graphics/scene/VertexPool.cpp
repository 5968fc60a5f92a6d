/*
 * Makes, maps and destroys the one vertex buffer and one index buffer behind a pool, and describes
 * the particle vertex layout. A mapping lasts from MapVertices to UnmapVertices, and m_mapped
 * being set marks it as open. Mapping and releasing ask for the submission driver anew on each
 * call and fall back on the pool's own driver, so the driver in use may differ from the one that
 * made the buffers.
 */
#include "graphics/scene/VertexPool.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/IGraphicsInternal.h"
#include "graphics/driver/GraphicsDriver.h"
#include "graphics/driver/RenderStream.h"
#include "graphics/driver/VertexInput.h"
#include "platform/d3d9/D3D9.h"

namespace GraphicsStructures
{
namespace
{
constexpr uint32_t kPoolDynamicWriteOnly = 3;
constexpr uint32_t kPoolWriteOnly = 2;
constexpr uint32_t kPoolIndex16 = 0;

Graphics::GraphicsDriver* PoolSubmissionDriver()
{
    return Ydrin::GetGraphics().GetSubmissionDriver();
}
}

void FillParticleVertexDeclaration(Graphics::VertexElement* out, bool tangent)
{
    uint32_t n = 0;
    int32_t offset = 0;
    // Elements pack without gaps: position at 0, texture coordinate at 12, colour at 28, then
    // normal at 32, binormal at 44 and tangent at 56.
    const auto add = [&](int32_t type, int32_t usage, int32_t size) {
        out[n++] = {0, offset, type, usage, 0, 0};
        offset += size;
    };
    add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 12);
    add(D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_TEXCOORD, 16);
    add(D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 4);
    if (tangent)
    {
        add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_NORMAL, 12);
        add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_BINORMAL, 12);
        add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_TANGENT, 12);
    }
    out[n] = {Graphics::kVertexElementEnd, 0, D3DDECLTYPE_UNUSED, 0, 0, 0};
}

VertexPool::VertexPool(uint32_t vertexSize, Graphics::GraphicsDriver* driver)
    : m_driver(driver ? driver : PoolSubmissionDriver()), m_vertexSize(vertexSize)
{
}

VertexPool::~VertexPool()
{
    UnmapVertices();
    ReleaseBuffers();
}

bool VertexPool::CreateBuffers(Graphics::GraphicsDriver* driver, const uint16_t* indices, uint32_t indexCount,
                               uint32_t vertexBytes, const void* initialVertices)
{
    ReleaseBuffers();
    if (driver)
        m_driver = driver;
    // The last test keeps the byte size, indexCount * 2, from wrapping round in 32 bits.
    if (!m_driver || indexCount == 0 || vertexBytes == 0 || indexCount > UINT32_MAX / 2)
        return false;
    m_indexBuffer = m_driver->CreateIndexStream(indices, indexCount * 2, kPoolWriteOnly, kPoolIndex16);
    m_vertexBuffer = m_driver->CreateVertexStream(initialVertices, vertexBytes, kPoolDynamicWriteOnly, 1, false, true);
    if (IsValid())
        return true;
    // One of the two may have been made; it must not outlive the failure.
    ReleaseBuffers();
    return false;
}

void VertexPool::ReleaseBuffers()
{
    // Through the driver that submits now: while frames are recorded the buffers go in order with
    // the draws that may still read them; without a render thread they go at once.
    Graphics::GraphicsDriver* driver = PoolSubmissionDriver();
    if (!driver)
        driver = m_driver;
    if (driver)
    {
        if (m_vertexBuffer)
            driver->DestroyStream(m_vertexBuffer);
        if (m_indexBuffer)
            driver->DestroyStream(m_indexBuffer);
    }
    // Cleared so that a second release, such as the destructor's, destroys nothing twice.
    m_vertexBuffer = nullptr;
    m_indexBuffer = nullptr;
}

uint8_t* VertexPool::MapVertices()
{
    // A second call hands back the open mapping, since another discard would drop what was already
    // written.
    if (m_mapped || !m_vertexBuffer)
        return m_mapped;
    // Recorded frames write through the recording driver, which serves the lock from the stream's
    // copy and uploads it on the render thread in order with the draws.
    Graphics::GraphicsDriver* driver = PoolSubmissionDriver();
    if (!driver)
        driver = m_driver;
    m_mapped = static_cast<uint8_t*>(driver->LockStream(m_vertexBuffer, 0, 0, Graphics::LockDiscard));
    // Kept only for a lock that succeeded, so a failed one needs no unlock.
    m_mappedThrough = m_mapped ? driver : nullptr;
    return m_mapped;
}

bool VertexPool::UnmapVertices(uint32_t writtenBytes)
{
    if (!m_mapped)
        return false;
    m_mappedThrough->UnlockStreamWritten(m_vertexBuffer, writtenBytes);
    m_mapped = nullptr;
    m_mappedThrough = nullptr;
    return true;
}
}
