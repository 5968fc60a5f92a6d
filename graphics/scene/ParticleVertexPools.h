#pragma once
// The two process-wide vertex pools into which every sprite emitter writes its particles each
// frame, so that the renderer draws them from two shared dynamic vertex buffers. The front end
// creates them with the device and destroys them before it, clears them once per frame; the
// emitter manager keeps them locked while its emitter tasks write.

namespace GraphicsStructures
{
void CreateParticleVertexPools();
void DestroyParticleVertexPools();
void LockParticleVertexPools();
void UnlockParticleVertexPools();
void ClearParticleVertexPools();
}
