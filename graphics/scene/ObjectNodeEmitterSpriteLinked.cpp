/*
 * Keeps a trail of particles in a fixed ring of slots and turns it into a strip of joined quads.
 * SpawnParticle fills the slot at m_tail, SimulateParticles ages, moves and orients what lies
 * between m_head and m_tail and drops the expired end, and WriteVertices walks the same range from
 * oldest to youngest into the vertex pool. Two values pass from the earlier steps to drawing:
 * m_uvCounter, advanced by spawns, places the texture, and m_lastStep, stored by the simulation,
 * advances the flipbook phase.
 */
#include "graphics/scene/ObjectNodeEmitterSpriteLinked.h"

#include "base/math/FastMath.h"
#include "base/math/SharedRandom.h"
#include "graphics/driver/Batch.h"
#include "graphics/scene/Object.h"
#include "graphics/scene/ObjectNodeEmitterBlueprint.h"
#include "graphics/scene/ParticleVertexPool.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

namespace GraphicsStructures
{
namespace
{
// The occlusion scene marks the objects the camera saw this frame so.
constexpr uint32_t kRibbonOwnerSeen = 0x20u;

// Picks the physics branches at compile time through if constexpr, so the actor calls are
// instantiated only for the particle type that has actors.
template <class Particle>
constexpr bool kRibbonPhysics = std::is_same_v<Particle, PhysicsSpriteParticle>;

void PutRibbonCorner(CompactParticleVertex& vertex, const Math::Vector3f& position, float u, float v, float phase,
                     uint32_t colour)
{
    vertex.position[0] = position.x;
    vertex.position[1] = position.y;
    vertex.position[2] = position.z;
    vertex.texture[0] = u;
    vertex.texture[1] = v;
    vertex.texture[2] = phase;
    vertex.texture[3] = 1.0f;
    vertex.colour = colour;
}

// The negated test also catches a NaN length. A zero vector comes back unchanged: the side axes
// (1,0,0) and (-1,0,0) average to zero, and the ribbon narrows to a point there instead of getting
// NaN corners.
Math::Vector3f RibbonNormalise(const Math::Vector3f& v)
{
    const float squared = v.LengthSquared();
    if (!(squared > 0.0f) || !std::isfinite(squared))
        return v;
    return v * Math::FastReciprocalSqrt(squared);
}
}

// One generator, made on first use, serves the ribbons of both particle types, so each draw shifts
// the values that later spawns and constructors get.
RandomGenerator& RibbonRandom()
{
    static RandomGenerator generator;
    return generator;
}

template <class Particle>
ObjectNodeEmitterSpriteLinked<Particle>::ObjectNodeEmitterSpriteLinked(Object* owner,
                                                                       const ObjectNodeEmitterBlueprint* blueprint)
    : Base(owner, blueprint)
{
    // A random phase at construction keeps ribbons of one blueprint from playing their flipbooks
    // in step.
    if (blueprint && blueprint->flipbook.randomStartFrame)
        m_stripPhase = RibbonRandom().Unit();
    // The records are allocated once here. Masked indices run from 0 to 255, so spawning and
    // dropping only move m_head and m_tail and the storage does not grow.
    Base::GetParticles().resize(kRecords);
    Base::KeepCompactLayout();
}

template <class Particle>
void ObjectNodeEmitterSpriteLinked<Particle>::PrepareRenderResources()
{
    // Must come before the base call, which prepares the resources with the layout chosen here.
    Base::KeepCompactLayout();
    Base::PrepareRenderResources();
}

template <class Particle>
void ObjectNodeEmitterSpriteLinked<Particle>::SpawnParticle(const Math::Vector4f& position,
                                                            const Math::Vector4f& direction,
                                                            const EmitterStepContext& context, bool /*useGivenDirection*/)
{
    const uint32_t next = Next(m_tail);
    const ObjectNodeEmitterBlueprint* blueprint = this->GetEmitterBlueprint();
    const uint32_t uvSize = blueprint ? blueprint->uvDistributionSize : 0;
    // Dropped spawns still count, so the texture keeps its spacing along the ribbon.
    if (uvSize != 0)
        m_uvCounter = (m_uvCounter + 1) % uvSize;
    // The ring is full at 255 particles: taking the last free slot would make m_tail equal m_head,
    // which reads as empty. The new particle is dropped, not the oldest.
    if (next == m_head)
        return;
    const EmitterParameters& p = this->GetParameters();
    // A life that is not a number would never end by age: such data gives no particles.
    if (std::isnan(p.life))
        return;
    RandomGenerator& random = RibbonRandom();
    Particle& particle = Base::GetParticles()[m_tail];
    particle.inverseLife = 1.0f / p.life;
    particle.age = 0.0f;
    particle.collided = 0;
    particle.spreadLocked = 0;
    particle.rotationSpeed = p.initialRotationSpeed + p.initialRotationSpeedRange * random.Signed();
    particle.sizeScale = 1.0f + p.scaleRange * random.Signed();
    float state[8];
    // The caller's wish to use the given direction is ignored: the ribbon passes false every time.
    this->ComputeSpawnState(state, position, direction, false);
    particle.position = Math::Vector4f(state[0], state[1], state[2], state[3]);
    particle.velocity = Math::Vector4f(state[4], state[5], state[6], state[7]);
    // Position and velocity are already stored when the actor is made from the record.
    this->CreateParticleActor(particle);
    this->OrientAtBirth(particle, context);
    // The tail moves last, so the record joins the ribbon only once it is completely filled.
    m_tail = next;
}

// The index only finds the actor to release, while the head advances by one whatever was passed.
// It must therefore equal m_head, and the ring must not be empty, or the head would pass the tail
// and the count would wrap to 255.
template <class Particle>
uint32_t ObjectNodeEmitterSpriteLinked<Particle>::PopOldestParticle(uint32_t index)
{
    if constexpr (kRibbonPhysics<Particle>)
        Base::GetParticles()[index & (kRingSize - 1)].ReleaseActor();
    m_head = Next(m_head);
    return m_head;
}

template <class Particle>
void ObjectNodeEmitterSpriteLinked<Particle>::SimulateParticles(const EmitterStepContext& context, float timeStep)
{
    m_lastStep = timeStep;
    std::vector<Particle>& ring = Base::GetParticles();
    for (uint32_t a = m_head; a != m_tail; a = Next(a))
    {
        Particle& particle = ring[a];
        // A negative age is left as it is, so such a particle does not grow older here.
        if (particle.age >= 0.0f)
            particle.age += timeStep;
        if (SpriteParticleExpired(particle))
        {
            // Every older particle is at least as old: all of them go, oldest first.
            for (uint32_t dropped = m_head; dropped != Next(a); dropped = Next(dropped))
                PopOldestParticle(dropped);
            continue;
        }
        if constexpr (kRibbonPhysics<Particle>)
            particle.UpdateFromActor(Base::GetWorldAcceleration());
        else
            this->MoveParticle(particle, context, timeStep);
    }
    // A second pass, so that orientation starts only when every surviving particle has its new
    // position and the dropped ones are out of the range.
    for (uint32_t a = m_head; a != m_tail; a = Next(a))
        this->OrientParticle(ring[a], context, timeStep);
}

template <class Particle>
void ObjectNodeEmitterSpriteLinked<Particle>::ClearParticles()
{
    // Actors are released while m_head and m_tail still tell which slots are in use. The texture
    // counter and the strip phase are kept.
    if constexpr (kRibbonPhysics<Particle>)
        for (uint32_t a = m_head; a != m_tail; a = Next(a))
            Base::GetParticles()[a].ReleaseActor();
    m_head = 0;
    m_tail = 0;
}

template <class Particle>
void ObjectNodeEmitterSpriteLinked<Particle>::WriteVertices()
{
    // Cleared first, so that each early return below leaves nothing marked for drawing.
    Base::SetWritten(false, 0, 0);
    Object* owner = this->GetOwner();
    const uint32_t n = GetParticleCount();
    if (!(this->GetAlpha() > 0.0f) || (owner && !(owner->GetFlags() & kRibbonOwnerSeen)) || n == 0)
        return;
    const ObjectNodeEmitterBlueprint* blueprint = this->GetEmitterBlueprint();
    const EmitterParameters& p = this->GetParameters();

    // With a distribution size the texture repeats every so many particles and stays on them as
    // the ribbon grows; without, it stretches once over the whole ribbon.
    const uint32_t uvSize = blueprint ? blueprint->uvDistributionSize : 0;
    const uint32_t period = uvSize != 0 ? uvSize : n;
    // m_uvCounter belongs to the youngest particle, so this steps back to the oldest. With a size
    // of 4 and six spawns, all alive, m_uvCounter is 1 and the oldest gets (1 + 4 - 2 + 1) % 4 =
    // 0. Adding uvSize before subtracting keeps the unsigned sum from wrapping.
    uint32_t counter = uvSize != 0 ? (m_uvCounter + uvSize - n % uvSize + 1) % uvSize : 0;
    if (blueprint && blueprint->flipbook.flipbookType != 0)
        m_stripPhase += m_lastStep * blueprint->flipbook.framesPerSecond /
                        static_cast<float>(blueprint->flipbook.FrameCount());

    ParticleVertexPool* pool = Base::GetPool();
    uint32_t granted = n;
    uint32_t firstVertex = 0;
    auto* out = pool ? static_cast<CompactParticleVertex*>(pool->Allocate(granted, firstVertex)) : nullptr;
    // The pool may grant fewer quads than asked for, so everything written from here on counts by
    // granted, not by n.
    if (!out || granted == 0)
        return;
    if (Graphics::Batch* batch = this->GetBatch())
    {
        batch->SetStartVertex(static_cast<int32_t>(firstVertex));
        batch->SetMinIndex(0);
        batch->SetStartIndex(0);
        batch->SetElementCount(granted * ParticleVertexPool::kIndicesPerQuad);
        batch->SetVertexCount(granted * ParticleVertexPool::kVerticesPerQuad);
    }

    const float alphaScale = this->GetFade() * this->GetAlpha();
    const auto sample = [&](const Particle& particle) {
        return blueprint ? SampleAgeMap(blueprint->ageMap, SpriteLifeFraction(particle), p.ageMapColorMultiplier,
                                        p.ageMapScaleXMultiplier, p.ageMapScaleYMultiplier, particle.sizeScale)
                         : AgeMapSample{};
    };
    float emitter[3];
    this->GetWorldPosition3(emitter);
    const Math::Vector3f emitterPosition(emitter[0], emitter[1], emitter[2]);

    const Particle& oldest = GetRibbonParticle(0);
    AgeMapSample current = sample(oldest);
    uint32_t colour = PackSpriteColour(current.color, alphaScale);
    Math::Vector3f width = oldest.axisB.XYZ() * current.yScale;
    Math::Vector3f start = oldest.position.XYZ();
    Math::Vector4f minimum(std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
                           std::numeric_limits<float>::infinity(), 1.0f);
    Math::Vector4f maximum(-minimum.x, -minimum.y, -minimum.z, 1.0f);
    float halfSize = 0.05f;
    float vEnd = 0.0f;
    const float inversePeriod = 1.0f / static_cast<float>(period);
    for (uint32_t k = 0; k < granted; ++k)
    {
        const Particle& particle = GetRibbonParticle(k);
        // With a size of 4, the quad at counter 3 runs from 0.75 to 1.0 and the next starts again
        // at 0. Without a size, four particles give 0, 0.25, 0.5, 0.75 and 1. The end uses counter
        // + 1 without wrapping, so the texture does not run backwards inside a quad.
        const float vStart = uvSize != 0 ? static_cast<float>(counter) * inversePeriod : vEnd;
        vEnd = static_cast<float>(counter + 1) * inversePeriod;
        CompactParticleVertex* quad = out + k * ParticleVertexPool::kVerticesPerQuad;
        PutRibbonCorner(quad[0], start + width, 1.0f, vStart, m_stripPhase, colour);
        PutRibbonCorner(quad[1], start - width, 0.0f, vStart, m_stripPhase, colour);
        const float hy = current.yScale;
        Math::Vector3f end;
        // Compared with n, not granted: when the pool cut the ribbon short, the last quad written
        // still ends at the next particle, and only the youngest particle's quad reaches the
        // emitter.
        if (k + 1 == n)
        {
            width = particle.axisB.XYZ() * hy;
            end = emitterPosition;
        }
        else
        {
            const Particle& younger = GetRibbonParticle(k + 1);
            // Both particles' side axes are averaged at the joint. Width, end point and colour
            // carry over to the next quad's first two corners, so neighbouring quads meet without
            // a gap.
            width = RibbonNormalise((particle.axisB.XYZ() + younger.axisB.XYZ()) * 0.5f) * hy;
            end = younger.position.XYZ();
            current = sample(younger);
            colour = PackSpriteColour(current.color, alphaScale);
        }
        PutRibbonCorner(quad[2], end - width, 0.0f, vEnd, m_stripPhase, colour);
        PutRibbonCorner(quad[3], end + width, 1.0f, vEnd, m_stripPhase, colour);
        for (const Math::Vector3f& point : {start, end})
        {
            minimum = Math::Vector4f(std::min(minimum.x, point.x), std::min(minimum.y, point.y),
                                     std::min(minimum.z, point.z), 1.0f);
            maximum = Math::Vector4f(std::max(maximum.x, point.x), std::max(maximum.y, point.y),
                                     std::max(maximum.z, point.z), 1.0f);
        }
        halfSize = std::max(halfSize, hy);
        start = end;
        counter = (counter + 1) % period;
    }
    // The box so far holds only the centre line, so it is widened by the largest half width, at
    // least 0.05. The zero w leaves the corners' w at 1.
    const Math::Vector4f r(halfSize, halfSize, halfSize, 0.0f);
    Base::SetParticleBounds(minimum - r, maximum + r);
    Base::SetWritten(true, granted, firstVertex);
}

// The member definitions live in this source file and the header declares these instances extern,
// so another particle type needs a line in both places to link.
template class ObjectNodeEmitterSpriteLinked<SpriteParticle>;
template class ObjectNodeEmitterSpriteLinked<PhysicsSpriteParticle>;
}
