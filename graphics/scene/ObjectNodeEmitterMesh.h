#pragma once
// GraphicsStructures::ObjectNodeEmitterMesh: the emitter that draws one small model per particle
// instead of quads. It spawns and moves its particles much as the sprite emitter does and writes
// no vertices: at draw time it poses the blueprint's one shared model object at each particle in
// turn (position, orientation, uniform scale) and runs its render program over that model once.
//
// The model object is shared by every mesh emitter of the blueprint and moves for each particle,
// so drawing stays on the one submission thread. Update runs as the emitter manager's task.

#include "graphics/scene/ObjectNodeEmitter.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Renderer
{
class SubmissionQueueProgram;
}

namespace GraphicsStructures
{
class RandomGenerator;

// Mesh particles' spawn values, and their movement spread and roll.
RandomGenerator& MeshSpawnRandom();
RandomGenerator& MeshSpreadRandom();

struct MeshParticle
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
    float flipbookPhase = 0.0f;
    Math::Vector4f rollAxis{0.0f, 0.0f, 0.0f, 0.0f};
    float rollAngle = 0.0f;
    uint8_t spreadLocked = 0;
};

class ObjectNodeEmitterMesh : public ObjectNodeEmitter
{
public:
    static constexpr uint32_t kMaxParticles = 256;
    static constexpr float kPresimulationStep = 0.0666f;
    static constexpr uint32_t kMaxPresimulationSteps = 900;

    ObjectNodeEmitterMesh(Object* owner, const ObjectNodeEmitterBlueprint* blueprint);
    ~ObjectNodeEmitterMesh() override;

    // ---- ObjectNodeEmitter
    // The render program over the blueprint's model.
    void PrepareRenderResources() override;
    // The program each particle draws its model with.
    const Renderer::SubmissionQueueProgram& GetProgram() const { return *m_program; }
    void Update(bool warmUp, float timeStep) override;
    void RegisterPhysicsParticles(Physics::IPhysicsScene* /*scene*/) override {}
    void UnregisterPhysicsParticles() override {}
    void SpawnParticle(const Math::Vector4f& position, const Math::Vector4f& direction,
                       const EmitterStepContext& context, bool useGivenDirection) override;
    Graphics::MaterialObjectInstance* GetEmitterMaterial() override { return GetMaterialInstance(); }
    uint32_t GetParticleCapacity() const override { return kMaxParticles; }

    // ---- ObjectNode and IRenderableNode
    uint32_t GetKind() const override { return kKindMeshEmitter; }
    uint32_t GetNodeType() override { return kKindMeshEmitter; }
    void GetMemoryFootprint(uint32_t& bytes, uint32_t& secondCount) override;
    // Every particle: the model posed at it and drawn once.
    void Render(Renderer::RenderContext& context) override;
    void RenderPass(Renderer::RenderContext& context, Graphics::MaterialPass* pass, uint32_t passIndex) override;

    // ---- The particles
    void SimulateParticles(const EmitterStepContext& context, float timeStep);
    void ClearParticles();
    uint32_t GetParticleCount() const { return static_cast<uint32_t>(m_particles.size()); }
    std::vector<MeshParticle>& GetParticles() { return m_particles; }
    uint32_t GetSpawnCount() const { return m_spawnCount; }
    // How many steps a warm-up of that many seconds runs: none for less than one step.
    static uint32_t PresimulationSteps(float seconds);
    // The model's orientation at the particle: its up axis along the velocity (from +z onto
    // the up axis at rest), then rolled.
    Math::Quaternion ParticleOrientation(const MeshParticle& particle) const;

protected:
    // Runs the render program once over the posed model; the tests watch it.
    virtual void RunProgram(Renderer::RenderContext& context);

private:
    void MoveParticle(MeshParticle& particle, const EmitterStepContext& context, float dt);
    void OrientParticle(MeshParticle& particle, const EmitterStepContext& context, float dt);
    void DrawParticles(Renderer::RenderContext& context);

    std::vector<MeshParticle> m_particles;
    std::unique_ptr<Renderer::SubmissionQueueProgram> m_program;
    Math::Vector4f m_worldAcceleration{0.0f, 0.0f, 0.0f, 0.0f};
    uint32_t m_spawnCount = 0;
    bool m_seeded = false;
};
}
