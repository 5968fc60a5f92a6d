#pragma once
// GraphicsStructures::ObjectNodeEmitterSprite: the emitter node that spawns, moves and draws one
// textured quad per particle. Its particles move by the emitter's own kinematics (speed, braking,
// gravity, target attraction, random turns); the physics-particle kind shares the body and lets the
// physics scene move its particles instead. Each frame's quads go into the shared particle vertex
// pool of the emitter's layout, and the node draws them with one batch over that pool.
//
// Update runs on a worker thread as the emitter manager's task, beside other emitters; it touches
// only this node, its blueprint (read-only), the pools (under their locks) and the generators,
// which are atomic. Render runs after the manager's frame ended.

#include "graphics/scene/ObjectNodeEmitter.h"

#include <cstdint>
#include <vector>

namespace Graphics
{
class GraphicsDriver;
struct VertexElement;
}

namespace GraphicsStructures
{
class RandomGenerator;
class ParticleVertexPool;

// Spawn positions and a particle's birth values.
RandomGenerator& SpriteSpawnRandom();
// Movement spread and birth orientation.
RandomGenerator& SpriteSpreadRandom();

struct SpriteParticle
{
    Math::Vector4f position{0.0f, 0.0f, 0.0f, 0.0f};
    Math::Vector4f velocity{0.0f, 0.0f, 0.0f, 0.0f};
    // Negative: dead.
    float age = 0.0f;
    // -1: never ages out.
    float inverseLife = 0.0f;
    float sizeScale = 0.0f;
    // Turns per second.
    float rotationSpeed = 0.0f;
    // Grows by 1 per pass through all frames; not wrapped.
    float flipbookPhase = 0.0f;
    Math::Vector4f axisA{0.0f, 0.0f, 0.0f, 0.0f};
    Math::Vector4f axisB{0.0f, 0.0f, 0.0f, 0.0f};
    Math::Vector4f axisN{0.0f, 0.0f, 0.0f, 0.0f};
    float rotationAngle = 0.0f;
    uint8_t spreadLocked = 0;
    uint8_t collided = 0;
};

// The physics kind's particle: a sphere actor of the physics scene moves it. A record owns its
// actor, so records only move (a removal moves the last particle into the freed slot) and the
// actor goes back to its scene when the record that holds it dies. The actor's user data is the
// emitter, which finds the particle of a contact by its actor: no record address is ever handed
// to the physics side.
struct PhysicsSpriteParticle : SpriteParticle
{
    // The sphere's radius at birth; the drawn size sets it from the first written frame on.
    static constexpr float kActorRadius = 0.1f;
    // A laid particle floats this far off the surface it hit.
    static constexpr float kSurfaceOffset = 0.01f;

    PhysicsSpriteParticle() = default;
    PhysicsSpriteParticle(PhysicsSpriteParticle&& other) noexcept;
    PhysicsSpriteParticle& operator=(PhysicsSpriteParticle&& other) noexcept;
    PhysicsSpriteParticle(const PhysicsSpriteParticle&) = delete;
    PhysicsSpriteParticle& operator=(const PhysicsSpriteParticle&) = delete;
    ~PhysicsSpriteParticle() { ReleaseActor(); }

    // The particle's actor at its position and velocity; without a scene, or when the scene
    // makes none, the particle goes on without one (it stays where it is).
    void CreateActor(Physics::IPhysicsScene* physicsScene, float gravityMultiplier, void* emitter, int32_t group,
                     const YDBase::YDString& material);
    // Pushes the step's acceleration and reads the position back.
    void UpdateFromActor(const Math::Vector4f& worldAcceleration);
    // Lays the quad flat on the surface hit and lets the actor go.
    void ReportCollision(const Math::Vector3f& point, const Math::Vector3f& normal);
    void ReleaseActor();
    void SetActorRadius(float radius) const;

    Physics::IPhysicsActor* actor = nullptr;
    Physics::IPhysicsScene* scene = nullptr;
};

// The life fraction that samples the age map (1 for a particle past its end, or whose life gives
// no fraction), and whether the particle is dead.
float SpriteLifeFraction(const SpriteParticle& particle);
// The same from a particle's age and inverse life, for the kinds with other records.
float ParticleLifeFraction(float age, float inverseLife);
bool SpriteParticleExpired(const SpriteParticle& particle);
// An age-map colour as the vertices carry it (A R G B bytes), its alpha scaled first.
uint32_t PackSpriteColour(const Math::Vector4f& colour, float alphaScale);

// Written for each particle vertex: the compact layout, then the tangent frame's three axes.
struct CompactParticleVertex
{
    float position[3];
    float texture[4];
    uint32_t colour;
};
static_assert(sizeof(CompactParticleVertex) == 32);
struct TangentParticleVertex
{
    CompactParticleVertex compact;
    float normal[3];
    float binormal[3];
    float tangent[3];
};
static_assert(sizeof(TangentParticleVertex) == 68);

template <class Particle>
class ObjectNodeEmitterSprite : public ObjectNodeEmitter
{
public:
    static constexpr uint32_t kMaxParticles = 256;
    // Warm-up steps last this long, and no warm-up runs more of them.
    static constexpr float kPresimulationStep = 0.0666f;
    static constexpr uint32_t kMaxPresimulationSteps = 900;
    static constexpr float kGravity = kParticleGravity;

    enum VertexLayout : uint32_t
    {
        kLayoutCompact = 0,
        kLayoutTangent = 1,
    };

    ObjectNodeEmitterSprite(Object* owner, const ObjectNodeEmitterBlueprint* blueprint);
    ~ObjectNodeEmitterSprite() override;

    // ---- ObjectNodeEmitter
    // Falls back to the plain alpha material when the instance has none, chooses the layout and
    // makes the batch over the layout's pool.
    void PrepareRenderResources() override;
    void Update(bool warmUp, float timeStep) override;
    // Entering a physics scene makes the physics material; leaving releases it and every actor.
    // Both do nothing unless the blueprint makes a physics emitter.
    void RegisterPhysicsParticles(Physics::IPhysicsScene* scene) override { CreatePhysicsMaterial(scene); }
    void UnregisterPhysicsParticles() override { ReleasePhysicsMaterial(); }
    bool HasPhysicsParticles() const override;
    void OnParticleContact(Physics::IPhysicsActor* actor, const Math::Vector3f& point,
                           const Math::Vector3f& normal) override;
    void SpawnParticle(const Math::Vector4f& position, const Math::Vector4f& direction,
                       const EmitterStepContext& context, bool useGivenDirection) override;
    Graphics::MaterialObjectInstance* GetEmitterMaterial() override { return GetMaterialInstance(); }
    uint32_t GetParticleCapacity() const override { return kMaxParticles; }

    // ---- ObjectNode and IRenderableNode
    uint32_t GetKind() const override;
    uint32_t GetNodeType() override;
    void InitialiseBounds() override;
    void GetMemoryFootprint(uint32_t& bytes, uint32_t& secondCount) override;
    // The splats, then this frame's quads once.
    void Render(Renderer::RenderContext& context) override;
    // This frame's quads in one pass of a list of nodes; every pass may draw them again.
    void RenderPass(Renderer::RenderContext& context, Graphics::MaterialPass* pass, uint32_t passIndex) override;

    // ---- Physics
    void CreatePhysicsMaterial(Physics::IPhysicsScene* scene);
    void ReleasePhysicsMaterial();
    // The scene the particles' actors are made in; null outside a physics scene.
    Physics::IPhysicsScene* GetPhysicsScene() const { return m_physicsScene; }

    // ---- The particles
    virtual void SimulateParticles(const EmitterStepContext& context, float timeStep);
    virtual void ClearParticles();
    virtual uint32_t GetParticleCount() const { return static_cast<uint32_t>(m_particles.size()); }
    const std::vector<Particle>& GetParticles() const { return m_particles; }
    std::vector<Particle>& GetParticles() { return m_particles; }
    // The driver the node's batch is made through (null: the front end's submission driver); the
    // one the object is built with.
    void SetRenderDriver(Graphics::GraphicsDriver* driver) { m_renderDriver = driver; }
    // Makes the node's batch over the layout's pool; false when the pool or the driver has none.
    bool CreateRenderBatch(const Graphics::VertexElement* declaration);
    // This frame's quads into the layout's pool.
    virtual void WriteVertices();
    uint32_t GetVertexLayout() const { return m_vertexLayout; }
    void SetVertexLayout(uint32_t layout)
    {
        m_vertexLayout = layout == kLayoutTangent && !m_compactOnly ? kLayoutTangent : kLayoutCompact;
    }
    bool AreVerticesReady() const { return m_verticesReady; }
    // The quads written this frame and the pool's first vertex of them.
    uint32_t GetWrittenQuads() const { return m_writtenQuads; }
    uint32_t GetFirstVertex() const { return m_firstVertex; }
    // The box of the particles with the largest half-size around it; false before any was written.
    bool GetParticleBounds(Math::Vector4f& minimum, Math::Vector4f& maximum) const;
    // How many steps a warm-up of that many seconds runs.
    static uint32_t PresimulationSteps(float seconds);
    // The acceleration the last step applied.
    const Math::Vector4f& GetWorldAcceleration() const { return m_worldAcceleration; }

protected:
    // Whether frames are drawn at all: an emitter that updates only when seen updates always
    // while nothing draws.
    virtual bool IsRenderingEnabled() const;
    // What the kinds that store their particles otherwise (the ribbon) share with this one.
    void MoveParticle(Particle& particle, const EmitterStepContext& context, float timeStep);
    void OrientParticle(Particle& particle, const EmitterStepContext& context, float timeStep);
    void OrientAtBirth(Particle& particle, const EmitterStepContext& context);
    // The physics particle's actor, in the emitter's scene, group and material.
    void CreateParticleActor(Particle& particle);
    ParticleVertexPool* GetPool() const;
    void SetWritten(bool ready, uint32_t quads, uint32_t firstVertex);
    void SetParticleBounds(const Math::Vector4f& minimum, const Math::Vector4f& maximum);
    // Keeps the emitter on the compact layout whatever its material asks for.
    void KeepCompactLayout()
    {
        m_compactOnly = true;
        m_vertexLayout = kLayoutCompact;
    }

private:
    void SpawnStep(const EmitterStepContext& context, float timeStep);
    void SpawnOnShapes(const EmitterStepContext& context, uint32_t count);
    template <class Vertex>
    void WriteQuads(ParticleVertexPool& pool);
    void ReleaseBatch();

    std::vector<Particle> m_particles;
    Physics::IPhysicsScene* m_physicsScene = nullptr;
    Math::Vector4f m_worldAcceleration{0.0f, 0.0f, 0.0f, 0.0f};
    Math::Vector4f m_boundsMinimum{0.0f, 0.0f, 0.0f, 1.0f};
    Math::Vector4f m_boundsMaximum{0.0f, 0.0f, 0.0f, 1.0f};
    Graphics::GraphicsDriver* m_batchDriver = nullptr;
    Graphics::GraphicsDriver* m_renderDriver = nullptr;
    uint32_t m_vertexLayout = kLayoutCompact;
    uint32_t m_writtenQuads = 0;
    uint32_t m_firstVertex = 0;
    // The pool's mapping the written quads belong to.
    uint32_t m_writtenMapping = 0;
    bool m_verticesReady = false;
    bool m_boundsValid = false;
    bool m_compactOnly = false;
};

using ObjectNodeEmitterSprites = ObjectNodeEmitterSprite<SpriteParticle>;
using ObjectNodeEmitterPhysicsSprites = ObjectNodeEmitterSprite<PhysicsSpriteParticle>;

extern template class ObjectNodeEmitterSprite<SpriteParticle>;
extern template class ObjectNodeEmitterSprite<PhysicsSpriteParticle>;
}
