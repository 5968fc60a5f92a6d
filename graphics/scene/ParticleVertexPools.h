#pragma once
// The two process-wide vertex pools into which every sprite emitter writes its particles each
// frame, so that the renderer draws them from two shared dynamic vertex buffers. The front end
// creates them with the device and destroys them before it, clears them once per frame; the
// emitter manager keeps them locked while its emitter tasks write.
//
// Update thread only. Every operation skips a pool that was not made (creation may fail).

namespace GraphicsStructures
{
class ParticleVertexPool;

// The compact pool: 32-byte vertices, for the sprite emitters and the linked sprite emitters.
ParticleVertexPool* GetCompactParticlePool();
// The tangent-frame pool: 68-byte vertices, for the sprite emitters.
ParticleVertexPool* GetTangentParticlePool();

void CreateParticleVertexPools();
void DestroyParticleVertexPools();
void LockParticleVertexPools();
void UnlockParticleVertexPools();
void ClearParticleVertexPools();
}
