#pragma once
// GraphicsStructures::ParticleVertexPool: one shared dynamic vertex buffer into which the sprite
// emitters of every scene write their quads each frame, with one index buffer of the quad pattern
// they all draw with. The buffer is mapped once per frame (BeginFrame), emitters take ranges of
// quads from it while mapped (Allocate, from worker threads), and EndFrame closes it and works out
// which share of each request the next frame can grant when this frame asked for more quads than
// the pool holds.
//
// BeginFrame, EndFrame and Reset run on the update thread outside the emitters' task window;
// Allocate may run on any worker inside it.

#include "base/threads/Mutex.h"
#include "graphics/scene/VertexPool.h"

#include <atomic>
#include <cstdint>

namespace GraphicsStructures
{
class ParticleVertexPool final : public VertexPool
{
public:
    static constexpr uint32_t kVerticesPerQuad = 4;
    static constexpr uint32_t kIndicesPerQuad = 6;

    // Makes the buffers through the driver (null: the front end's submission driver): `capacity`
    // quads of four vertices of `vertexSize` bytes, and the indices of `maxPerRequest` quads. A
    // buffer the driver refuses stays null and the pool never maps (IsValid is false).
    ParticleVertexPool(uint32_t vertexSize, uint32_t capacity, uint32_t maxPerRequest,
                       Graphics::GraphicsDriver* driver = nullptr);
    ~ParticleVertexPool();

    // Maps the whole vertex buffer, discarding what it held; the start of the mapping, or null.
    void* BeginFrame();
    // False when it was not mapped. Otherwise unmaps and sets the share: 100 when the frame asked
    // for no more than the capacity, else capacity x 100 / requested.
    bool EndFrame();
    // Forgets the frame's requests and grants. When the pool goes it logs how many quads it held
    // over how many frames and the most asked of it in one frame.
    void Reset();
    // Grants up to `quads` quads (written back with the granted count) and the first vertex of
    // the range; the address to write them at, or null when the pool is not mapped, the request
    // is larger than one request may be, or the pool is full. Every request within the size limit
    // counts towards the share, granted or not.
    void* Allocate(uint32_t& quads, uint32_t& firstVertex);

    // Counts the mappings: quads written under one number are only there until the next.
    uint32_t GetMappingNumber() const { return m_mappings.load(std::memory_order_acquire); }
    uint32_t GetCapacity() const { return m_capacity; }
    uint32_t GetMaxPerRequest() const { return m_maxPerRequest; }
    uint32_t GetRequested() const { return m_requested; }
    uint32_t GetUsed() const { return m_used; }
    // The percentage of each request granted this frame (the fill percentage).
    uint32_t GetSharePercent() const { return m_sharePercent; }

private:
    void TallyFrame();

    Multithreading::Mutex m_lock;
    std::atomic<uint32_t> m_mappings{0};
    uint32_t m_requested = 0;
    uint32_t m_sharePercent = 100;
    uint32_t m_capacity = 0;
    uint32_t m_maxPerRequest = 0;
    uint32_t m_used = 0;
    // Over the pool's life, for the log line it leaves.
    uint64_t m_quadsWritten = 0;
    uint32_t m_framesWritten = 0;
    uint32_t m_mostRequested = 0;
};
}
