/*
 * Builds one fixed index pattern for quads, then shares a mapped vertex buffer out among callers
 * by moving a single counter forward under a lock. Requests pile up until Reset, so EndFrame has
 * to run before Reset to turn them into the share that later Allocate calls are scaled by. Reset
 * folds the counters into the lifetime totals that the destructor logs.
 */
#include "graphics/scene/ParticleVertexPool.h"

#include "base/log/Log.h"
#include "base/threads/ScopedLock.h"

#include <algorithm>
#include <vector>

namespace GraphicsStructures
{
namespace
{
// Quad k uses vertices 4k to 4k + 3: past this many quads they no longer fit 16-bit indices.
constexpr uint32_t kMaxIndexedQuads = 0x4000;
}

ParticleVertexPool::ParticleVertexPool(uint32_t vertexSize, uint32_t capacity, uint32_t maxPerRequest,
                                       Graphics::GraphicsDriver* driver)
    : VertexPool(vertexSize, driver), m_capacity(capacity), m_maxPerRequest(maxPerRequest)
{
    const uint64_t vertexBytes = uint64_t(capacity) * kVerticesPerQuad * vertexSize;
    std::vector<uint16_t> indices;
    // Sizes that fail here leave the indices empty, which the test below takes as not made. At the
    // limit of 0x4000 quads the last index is 65535, the highest 16 bits hold.
    if (vertexBytes > 0 && vertexBytes <= UINT32_MAX && maxPerRequest > 0 && maxPerRequest <= kMaxIndexedQuads)
    {
        indices.resize(size_t(maxPerRequest) * kIndicesPerQuad);
        for (uint32_t quad = 0; quad < maxPerRequest; ++quad)
        {
            const auto first = static_cast<uint16_t>(quad * kVerticesPerQuad);
            uint16_t* out = &indices[size_t(quad) * kIndicesPerQuad];
            // Two triangles share the diagonal from first to first + 2: quad 2 gives 8, 9, 10 and
            // 10, 11, 8.
            out[0] = first;
            out[1] = static_cast<uint16_t>(first + 1);
            out[2] = static_cast<uint16_t>(first + 2);
            out[3] = static_cast<uint16_t>(first + 2);
            out[4] = static_cast<uint16_t>(first + 3);
            out[5] = first;
        }
    }
    if (indices.empty() || !CreateBuffers(nullptr, indices.data(), static_cast<uint32_t>(indices.size()),
                                          static_cast<uint32_t>(vertexBytes), nullptr))
        QM_LOG(Graphics, u"Particle vertex pool of %u quads of %u-byte vertices (%u per request) not made", capacity,
               vertexSize, maxPerRequest);
}

ParticleVertexPool::~ParticleVertexPool()
{
    // Closes a mapping still open, then counts the frame that no Reset has tallied.
    EndFrame();
    TallyFrame();
    // What the pool held over its life tells whether its size suits the scenes drawn.
    if (m_framesWritten > 0)
        QM_LOG(Graphics, u"Particle vertex pool of %u-byte vertices held %llu quads in %u frames, at most %u asked for "
                         u"in one frame of %u",
               GetVertexSize(), static_cast<unsigned long long>(m_quadsWritten), m_framesWritten, m_mostRequested,
               m_capacity);
}

void* ParticleVertexPool::BeginFrame()
{
    // A repeated call within one mapping keeps its number, so quads already written still count as
    // current.
    const bool wasMapped = IsMapped();
    uint8_t* mapped = MapVertices();
    if (mapped && !wasMapped)
        m_mappings.fetch_add(1, std::memory_order_release);
    return mapped;
}

bool ParticleVertexPool::EndFrame()
{
    uint32_t used = 0;
    {
        Multithreading::ScopedLock hold(m_lock);
        used = m_used;
    }
    // The frame's quads were handed out from the start of the mapping.
    if (!UnmapVertices(static_cast<uint32_t>(uint64_t(used) * kVerticesPerQuad * GetVertexSize())))
        return false;
    // With 1000 quads of capacity and 2500 requested the share is 40, and a later request for 50
    // is granted 20.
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
    // Rounds down but grants at least one quad: 40 percent of 2 would otherwise be 0.
    const uint32_t granted = std::max<uint32_t>(m_sharePercent * quads / 100, 1);
    quads = granted;
    uint8_t* mapped = GetMapped();
    // A refusal leaves m_used alone, so a smaller request may still fit, but quads already holds
    // the scaled count.
    if (!mapped || uint64_t(m_used) + granted > m_capacity)
        return nullptr;
    const uint32_t start = m_used;
    firstVertex = start * kVerticesPerQuad;
    m_used += granted;
    return mapped + size_t(start) * kVerticesPerQuad * GetVertexSize();
}
}
