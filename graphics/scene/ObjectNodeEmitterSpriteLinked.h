#pragma once
// GraphicsStructures::ObjectNodeEmitterSpriteLinked: the sprite emitter that joins its particles
// into one ribbon. The particles stay in birth order in a ring, each drawing one quad to the next
// younger one and the youngest to the emitter, so a trail stays attached to a moving emitter
// between spawns. Records never move: spawns write at the tail, deaths advance the head, and a
// particle that dies takes every older one with it.
//
// The ribbon always writes the compact layout, whatever its material asks for: its writer makes
// nothing else, and a batch of the tangent stride would read past what was written.

#include "graphics/scene/ObjectNodeEmitterSprite.h"

#include <cstdint>

namespace GraphicsStructures
{
class RandomGenerator;

// The ribbons' strip phase and birth values.
RandomGenerator& RibbonRandom();

template <class Particle>
class ObjectNodeEmitterSpriteLinked : public ObjectNodeEmitterSprite<Particle>
{
    using Base = ObjectNodeEmitterSprite<Particle>;

public:
    // The ring's indices; one slot stays free, so that a full ring differs from an empty one.
    static constexpr uint32_t kRingSize = 256;
    static constexpr uint32_t kRecords = kRingSize + 1;

    ObjectNodeEmitterSpriteLinked(Object* owner, const ObjectNodeEmitterBlueprint* blueprint);

    void PrepareRenderResources() override;
    void SpawnParticle(const Math::Vector4f& position, const Math::Vector4f& direction,
                       const EmitterStepContext& context, bool useGivenDirection) override;
    uint32_t GetParticleCount() const override { return (m_tail - m_head) & (kRingSize - 1); }
    void SimulateParticles(const EmitterStepContext& context, float timeStep) override;
    void ClearParticles() override;
    // The ribbon: one quad per particle, the last ending at the emitter.
    void WriteVertices() override;
    // Drops the particle at the ring index (the oldest); the new head.
    uint32_t PopOldestParticle(uint32_t index);

    uint32_t GetHead() const { return m_head; }
    uint32_t GetTail() const { return m_tail; }
    uint32_t GetUVCounter() const { return m_uvCounter; }
    float GetStripPhase() const { return m_stripPhase; }
    // The particle so many places younger than the oldest.
    const Particle& GetRibbonParticle(uint32_t fromOldest) const
    {
        return Base::GetParticles()[(m_head + fromOldest) & (kRingSize - 1)];
    }
    Particle& GetRibbonParticle(uint32_t fromOldest)
    {
        return Base::GetParticles()[(m_head + fromOldest) & (kRingSize - 1)];
    }

private:
    static uint32_t Next(uint32_t index) { return (index + 1) & (kRingSize - 1); }

    uint32_t m_head = 0;
    uint32_t m_tail = 0;
    uint32_t m_uvCounter = ~0u;
    float m_stripPhase = 0.0f;
    float m_lastStep = 0.0f;
};

using ObjectNodeEmitterRibbon = ObjectNodeEmitterSpriteLinked<SpriteParticle>;
using ObjectNodeEmitterPhysicsRibbon = ObjectNodeEmitterSpriteLinked<PhysicsSpriteParticle>;

extern template class ObjectNodeEmitterSpriteLinked<SpriteParticle>;
extern template class ObjectNodeEmitterSpriteLinked<PhysicsSpriteParticle>;
}
