#include "graphics/scene/ParticleVertexPools.h"

// No emitter writes sprites yet, so there are no pools to keep.
namespace GraphicsStructures
{
void CreateParticleVertexPools() {}
void DestroyParticleVertexPools() {}
void LockParticleVertexPools() {}
void UnlockParticleVertexPools() {}
void ClearParticleVertexPools() {}
}
