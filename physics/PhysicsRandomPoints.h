#pragma once
// Random points in and on the SDK shapes of physics actors, for particle emitters that emit from
// a shape's volume or surface and for the actors' own random points. Two sequences of the
// runtime's generator drive them, one for actors and these functions, one for particle actors,
// each stepped atomically (emitter tasks draw from worker threads); the directions come from the
// physics manager's direction table and the other [0, 1] values from the engine's shared
// sequence. Nothing is allocated once the direction table exists.

#include "base/math/Vector3f.h"

#include <cstdint>

class NxShape;

namespace Physics
{
// A point inside a box, capsule or sphere; (0, 0, 0) for any other shape and for null. A box's
// point is taken along the world axes: its rotation is not applied.
Math::Vector3f RandomPointInShape(const NxShape* shape);
// A point on the surface with the outward normal; any other shape and null give (0, 0, 0) with
// the normal (0, 0, 1).
void RandomPointOnShape(const NxShape* shape, Math::Vector3f& point, Math::Vector3f& normal);
// A particle actor's point: inside its box or sphere from the particle sequence; (0, 0, 0) else.
Math::Vector3f RandomPointInParticleShape(const NxShape* shape);

// One draw (0 to 32767) of each sequence.
int32_t DrawActorRandom();
int32_t DrawParticleRandom();
// Puts both sequences back to a known state (0 when the program starts).
void ResetPhysicsRandomSequences(uint32_t actorState = 0, uint32_t particleState = 0);
}
