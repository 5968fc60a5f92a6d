#include "graphics/scene/ParticleVertexPools.h"

#include "graphics/scene/ParticleVertexPool.h"

#include <cstdint>
#include <new>

namespace GraphicsStructures
{
namespace
{
constexpr uint32_t kQuadsPerRequest = 256;

ParticleVertexPool* g_compactPool = nullptr;
ParticleVertexPool* g_tangentPool = nullptr;

// A pool whose buffers the driver refused is not kept: the emitters see no pool rather than one
// that never maps.
ParticleVertexPool* MakePool(uint32_t vertexSize, uint32_t capacity)
{
    auto* pool = new (std::nothrow) ParticleVertexPool(vertexSize, capacity, kQuadsPerRequest);
    if (pool && !pool->IsValid())
    {
        delete pool;
        return nullptr;
    }
    return pool;
}

template <typename Visit>
void ForEachPool(Visit visit)
{
    for (ParticleVertexPool* pool : {g_compactPool, g_tangentPool})
        if (pool)
            visit(*pool);
}
}

ParticleVertexPool* GetCompactParticlePool()
{
    return g_compactPool;
}

ParticleVertexPool* GetTangentParticlePool()
{
    return g_tangentPool;
}

void CreateParticleVertexPools()
{
    // A second start-up without a shutdown between keeps the pools it has.
    if (!g_compactPool)
        g_compactPool = MakePool(32, 0x3FFF);
    if (!g_tangentPool)
        g_tangentPool = MakePool(68, 5000);
}

void DestroyParticleVertexPools()
{
    delete g_compactPool;
    g_compactPool = nullptr;
    delete g_tangentPool;
    g_tangentPool = nullptr;
}

void LockParticleVertexPools()
{
    ForEachPool([](ParticleVertexPool& pool) { pool.BeginFrame(); });
}

void UnlockParticleVertexPools()
{
    ForEachPool([](ParticleVertexPool& pool) { pool.EndFrame(); });
}

void ClearParticleVertexPools()
{
    ForEachPool([](ParticleVertexPool& pool) { pool.Reset(); });
}
}
