#include "graphics/scene/ParticleVertexPool.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/IGraphicsInternal.h"
#include "base/log/Log.h"
#include "base/threads/ScopedLock.h"
#include "graphics/driver/GraphicsDriver.h"
#include "graphics/driver/RenderStream.h"

#include <algorithm>
#include <vector>

namespace GraphicsStructures
{
namespace
{
constexpr uint32_t kParticleDynamicWriteOnly = 3;
constexpr uint32_t kWriteOnly = 2;
constexpr uint32_t kIndex16 = 0;
// Quad k uses vertices 4k to 4k + 3: past this many quads they no longer fit 16-bit indices.
constexpr uint32_t kMaxIndexedQuads = 0x4000;

Graphics::GraphicsDriver* SubmissionDriver()
{
    return Ydrin::GetGraphics().GetSubmissionDriver();
}
}

ParticleVertexPool::ParticleVertexPool(uint32_t vertexSize, uint32_t capacity, uint32_t maxPerRequest,
                                       Graphics::GraphicsDriver* driver)
    : m_driver(driver ? driver : SubmissionDriver()),
      m_vertexSize(vertexSize),
      m_capacity(capacity),
      m_maxPerRequest(maxPerRequest)
{
    const uint64_t vertexBytes = uint64_t(capacity) * kVerticesPerQuad * vertexSize;
    if (!m_driver || vertexBytes == 0 || vertexBytes > UINT32_MAX || maxPerRequest == 0 ||
        maxPerRequest > kMaxIndexedQuads)
    {
        QM_LOG(Graphics, u"Particle vertex pool of %u quads of %u-byte vertices (%u per request) not made", capacity,
               vertexSize, maxPerRequest);
        return;
    }
    std::vector<uint16_t> indices(size_t(maxPerRequest) * kIndicesPerQuad);
    for (uint32_t quad = 0; quad < maxPerRequest; ++quad)
    {
        const auto first = static_cast<uint16_t>(quad * kVerticesPerQuad);
        uint16_t* out = &indices[size_t(quad) * kIndicesPerQuad];
        out[0] = first;
        out[1] = static_cast<uint16_t>(first + 1);
        out[2] = static_cast<uint16_t>(first + 2);
        out[3] = static_cast<uint16_t>(first + 2);
        out[4] = static_cast<uint16_t>(first + 3);
        out[5] = first;
    }
    m_indexBuffer = m_driver->CreateIndexStream(indices.data(), static_cast<uint32_t>(indices.size() * 2), kWriteOnly,
                                                kIndex16);
    m_vertexBuffer = m_driver->CreateVertexStream(nullptr, static_cast<uint32_t>(vertexBytes), kParticleDynamicWriteOnly, 1,
                                                  false, true);
}

ParticleVertexPool::~ParticleVertexPool()
{
    EndFrame();
    TallyFrame();
    // What the pool held over its life tells whether its size suits the scenes drawn.
    if (m_framesWritten > 0)
        QM_LOG(Graphics, u"Particle vertex pool of %u-byte vertices held %llu quads in %u frames, at most %u asked for "
                         u"in one frame of %u",
               m_vertexSize, static_cast<unsigned long long>(m_quadsWritten), m_framesWritten, m_mostRequested,
               m_capacity);
    // Through the driver that submits now: while frames are recorded the buffers go in order with
    // the draws that may still read them; without a render thread they go at once.
    Graphics::GraphicsDriver* driver = SubmissionDriver();
    if (!driver)
        driver = m_driver;
    if (!driver)
        return;
    if (m_vertexBuffer)
        driver->DestroyStream(m_vertexBuffer);
    if (m_indexBuffer)
        driver->DestroyStream(m_indexBuffer);
    m_vertexBuffer = nullptr;
    m_indexBuffer = nullptr;
}

void* ParticleVertexPool::BeginFrame()
{
    if (m_mapped || !m_vertexBuffer)
        return m_mapped;
    // Recorded frames write through the recording driver, which serves the lock from the stream's
    // copy and uploads it on the render thread in order with the draws.
    Graphics::GraphicsDriver* driver = SubmissionDriver();
    if (!driver)
        driver = m_driver;
    m_mapped = static_cast<uint8_t*>(driver->LockStream(m_vertexBuffer, 0, 0, Graphics::LockDiscard));
    m_mappedThrough = m_mapped ? driver : nullptr;
    if (m_mapped)
        m_mappings.fetch_add(1, std::memory_order_release);
    return m_mapped;
}

bool ParticleVertexPool::EndFrame()
{
    if (!m_mapped)
        return false;
    m_mappedThrough->UnlockStream(m_vertexBuffer);
    m_mapped = nullptr;
    m_mappedThrough = nullptr;
    m_sharePercent = m_requested > m_capacity ? static_cast<uint32_t>(uint64_t(m_capacity) * 100 / m_requested) : 100;
    return true;
}

void ParticleVertexPool::TallyFrame()
{
    if (m_used > 0)
    {
        ++m_framesWritten;
        m_quadsWritten += m_used;
    }
    m_mostRequested = std::max(m_mostRequested, m_requested);
}

void ParticleVertexPool::Reset()
{
    Multithreading::ScopedLock hold(m_lock);
    // Every scene's emitters write between two resets: one frame of the pool.
    TallyFrame();
    m_used = 0;
    m_requested = 0;
}

void* ParticleVertexPool::Allocate(uint32_t& quads, uint32_t& firstVertex)
{
    if (quads > m_maxPerRequest)
        return nullptr;
    Multithreading::ScopedLock hold(m_lock);
    m_requested += quads;
    const uint32_t granted = std::max<uint32_t>(m_sharePercent * quads / 100, 1);
    quads = granted;
    if (!m_mapped || uint64_t(m_used) + granted > m_capacity)
        return nullptr;
    const uint32_t start = m_used;
    firstVertex = start * kVerticesPerQuad;
    m_used += granted;
    return m_mapped + size_t(start) * kVerticesPerQuad * m_vertexSize;
}
}
