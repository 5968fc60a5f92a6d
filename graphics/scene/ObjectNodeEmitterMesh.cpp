#include "graphics/scene/ObjectNodeEmitterMesh.h"

#include "base/app/services/IBaseObject.h"
#include "base/math/SharedRandom.h"
#include "graphics/renderer/RenderContext.h"
#include "graphics/renderer/SubmissionOperations.h"
#include "graphics/renderer/SubmissionQueue.h"
#include "graphics/scene/Object.h"
#include "graphics/scene/ObjectNodeEmitterBlueprint.h"
#include "graphics/scene/ObjectNodeEmitterSprite.h"
#include "graphics/scene/ObjectViews.h"
#include "graphics/scene/SpawnVolume.h"

#include <algorithm>
#include <cmath>

namespace GraphicsStructures
{
namespace
{
constexpr float kMeshTwoPi = 6.28318530718f;
// The submission operation that draws a node with another material object.
constexpr int32_t kMeshEmitterMaterialOverride = 4;

Math::Vector3f MeshNormalise(const Math::Vector3f& v)
{
    const float length = v.Length();
    return length > 0.0f && std::isfinite(length) ? v * (1.0f / length) : v;
}
}

RandomGenerator& MeshSpawnRandom()
{
    static RandomGenerator generator;
    return generator;
}

RandomGenerator& MeshSpreadRandom()
{
    static RandomGenerator generator;
    return generator;
}

ObjectNodeEmitterMesh::ObjectNodeEmitterMesh(Object* owner, const ObjectNodeEmitterBlueprint* blueprint)
    : ObjectNodeEmitter(owner, blueprint), m_program(std::make_unique<Renderer::SubmissionQueueProgram>())
{
    m_particles.reserve(kMaxParticles);
}

ObjectNodeEmitterMesh::~ObjectNodeEmitterMesh() = default;

void ObjectNodeEmitterMesh::GetMemoryFootprint(uint32_t& bytes, uint32_t& secondCount)
{
    bytes += static_cast<uint32_t>(sizeof(*this) - sizeof(ObjectNode) + m_particles.capacity() * sizeof(MeshParticle));
    ObjectNode::GetMemoryFootprint(bytes, secondCount);
}

void ObjectNodeEmitterMesh::PrepareRenderResources()
{
    m_program->Reset();
    m_program->BuildDefaultProgram();
    // Every node of the particle model draws with the emitter's own material.
    const ObjectNodeEmitterBlueprint* blueprint = GetEmitterBlueprint();
    if (!blueprint || blueprint->materialObject.IsEmpty() || m_program->GetGroups().empty())
        return;
    const std::vector<std::unique_ptr<Renderer::SQInstruction>>& instructions =
        m_program->GetGroups().front()->GetInstructions();
    if (instructions.empty())
        return;
    Renderer::SubmissionOperationArguments arguments;
    arguments.first = blueprint->materialObject;
    arguments.second = blueprint->materialLibrary;
    instructions.front()->AddOperation(
        Renderer::CreateSubmissionOperation(kMeshEmitterMaterialOverride, arguments));
}

uint32_t ObjectNodeEmitterMesh::PresimulationSteps(float seconds)
{
    if (!(seconds > 0.0f))
        return 0;
    const float steps = seconds / kPresimulationStep;
    if (!(steps < static_cast<float>(kMaxPresimulationSteps)))
        return kMaxPresimulationSteps;
    return static_cast<uint32_t>(steps);
}

void ObjectNodeEmitterMesh::Update(bool warmUp, float timeStep)
{
    const ObjectNodeEmitterBlueprint* blueprint = GetEmitterBlueprint();
    // A model that failed to load draws nothing, so nothing is simulated for it either.
    if (!blueprint || !blueprint->GetMeshParticleModel())
        return;
    if (TakeResetPending())
        ClearParticles();
    // The first update starts from where the emitter is, not from the origin.
    UpdateTransforms(!m_seeded);
    m_seeded = true;

    uint32_t steps = 1;
    float step = timeStep;
    Object* owner = GetOwner();
    if (warmUp)
    {
        float seconds = timeStep;
        if (seconds < 0.0f && owner && owner->GetAnimatableData() && *owner->GetAnimatableData())
            seconds = (*owner->GetAnimatableData())->GetWarmUp();
        steps = PresimulationSteps(seconds);
        step = kPresimulationStep;
    }
    else if (step < 0.0f)
        step = GetUpdateStep();
    if (!std::isfinite(step) || step < 0.0f)
        step = 0.0f;

    const EmitterParameters& p = GetParameters();
    const EmitterCameraFrame camera = GetCameraFrame();
    const Math::Vector4f none(0.0f, 0.0f, 0.0f, 0.0f);
    for (uint32_t i = 0; i < steps; ++i)
    {
        EmitterStepContext context;
        MakeStepContext(context, camera);
        m_worldAcceleration = p.worldAxisAcceleration;
        if ((p.flags[1] & ObjectNodeEmitterBlueprint::kObjectSpaceAcceleration) && owner)
        {
            Math::Quaternion orientation;
            owner->GetOrientation(orientation);
            m_worldAcceleration = Math::Vector4f(Math::QuaternionRotate(orientation, m_worldAcceleration.XYZ()), 0.0f);
        }
        SimulateParticles(context, step);
        const Math::Vector4f from = GetPreviousWorldPosition();
        const Math::Vector4f movement = GetEmitterWorldPosition() - from;
        uint32_t count = ComputeSpawnCount(movement, step);
        count = std::min(count, kMaxParticles - std::min<uint32_t>(kMaxParticles, GetParticleCount()));
        if (SpawnsFromAttachments())
        {
            SpawnOnAttachmentShapes(context, count);
            continue;
        }
        for (uint32_t k = 0; k < count; ++k)
        {
            Math::Vector4f position = from + movement * MeshSpawnRandom().Unit();
            position.w = 1.0f;
            SpawnParticle(position, none, context, false);
        }
    }
}

void ObjectNodeEmitterMesh::SpawnParticle(const Math::Vector4f& position, const Math::Vector4f& direction,
                                          const EmitterStepContext& /*context*/, bool useGivenDirection)
{
    if (m_particles.size() >= kMaxParticles - 1)
        return;
    const EmitterParameters& p = GetParameters();
    const ObjectNodeEmitterBlueprint* blueprint = GetEmitterBlueprint();
    ParticleBirth birth;
    if (!DrawParticleBirth(MeshSpawnRandom(), birth))
        return;
    MeshParticle& particle = m_particles.emplace_back();
    particle.inverseLife = birth.inverseLife;
    particle.age = 0.0f;
    particle.rotationSpeed = birth.rotationSpeed;
    particle.sizeScale = birth.sizeScale;
    particle.flipbookPhase = birth.flipbookPhase;
    float state[8];
    ComputeSpawnState(state, position, direction, useGivenDirection);
    particle.position = Math::Vector4f(state[0], state[1], state[2], state[3]);
    particle.velocity = Math::Vector4f(state[4], state[5], state[6], state[7]);
    particle.rollAxis =
        Math::Vector4f(Math::QuaternionRotate(GetEmitterWorldOrientation(), p.meshRollAxis.XYZ()), 0.0f);
    const float initial = blueprint ? blueprint->initialRotation : 0.0f;
    const float range = blueprint ? blueprint->initialRotationRange : 0.0f;
    particle.rollAngle = initial + range * MeshSpawnRandom().Signed();
    ++m_spawnCount;
}

void ObjectNodeEmitterMesh::SimulateParticles(const EmitterStepContext& context, float timeStep)
{
    AgeSplats(timeStep);
    const ObjectNodeEmitterBlueprint* blueprint = GetEmitterBlueprint();
    float flipbookStep = 0.0f;
    if (blueprint && blueprint->flipbook.flipbookType != 0)
        flipbookStep = timeStep * blueprint->flipbook.framesPerSecond /
                       static_cast<float>(blueprint->flipbook.FrameCount());
    for (size_t j = 0; j < m_particles.size();)
    {
        MeshParticle& particle = m_particles[j];
        if (particle.age >= 0.0f)
            particle.age += timeStep;
        const bool lives = particle.inverseLife == -1.0f
                               ? particle.age >= 0.0f
                               : particle.age >= 0.0f && particle.age * particle.inverseLife < 1.0f;
        if (!lives)
        {
            particle = m_particles.back();
            m_particles.pop_back();
            continue;
        }
        MoveParticle(particle, context, timeStep);
        OrientParticle(particle, context, timeStep);
        particle.flipbookPhase += flipbookStep;
        ++j;
    }
}

void ObjectNodeEmitterMesh::MoveParticle(MeshParticle& particle, const EmitterStepContext& context, float dt)
{
    const EmitterParameters& p = GetParameters();
    FollowInheritedFrame(context, dt, particle.position, particle.velocity);
    Math::Vector3f v1 = particle.velocity.XYZ();
    Math::Vector3f position = StepKinematics(p, m_worldAcceleration, particle.age, dt, particle.position, v1);
    if (p.flags[1] & ObjectNodeEmitterBlueprint::kHasTargetName)
    {
        const Math::Vector3f d = p.targetPosition.XYZ() - position;
        const float distance = d.Length();
        const Math::Vector3f direction = distance < 1e-6f ? MeshNormalise(v1) : d * (1.0f / distance);
        if (p.targetRadius == -1.0f)
            position += direction * (p.targetAttraction * dt);
        else if (distance < p.targetRadius)
            position += direction * (dt * p.targetAttraction * (1.0f - distance / p.targetRadius));
        if ((p.killFlag & ObjectNodeEmitterBlueprint::kKillParticleWhenTargetHit) && dt * v1.Length() > distance)
            particle.age = -1.0f;
    }
    particle.position = Math::Vector4f(position, particle.position.w);
    particle.velocity = Math::Vector4f(v1, particle.velocity.w);
}

void ObjectNodeEmitterMesh::OrientParticle(MeshParticle& particle, const EmitterStepContext& context, float dt)
{
    const EmitterParameters& p = GetParameters();
    if (particle.spreadLocked == 0 && (p.movementSpreadX != 0.0f || p.movementSpreadY != 0.0f))
    {
        RandomGenerator& spread = MeshSpreadRandom();
        if (p.invMovementSpreadUpdateDelay * dt >= spread.Unit())
        {
            Math::Vector3f v = particle.velocity.XYZ();
            const Math::Vector3f a = Math::Vector3f::Cross(context.cameraDirection.XYZ(), v);
            const Math::Vector3f b = Math::Vector3f::Cross(v, a);
            if (p.movementSpreadX != 0.0f)
                v = RotateAboutAxis(v, a, spread.Signed() * p.movementSpreadX);
            if (p.movementSpreadY != 0.0f)
                v = RotateAboutAxis(v, b, spread.Signed() * p.movementSpreadY);
            particle.velocity = Math::Vector4f(v, particle.velocity.w);
        }
    }
    if (p.rotationalAcceleration != 0.0f)
        particle.rotationSpeed += dt * p.rotationalAcceleration;
    particle.rollAngle += dt * particle.rotationSpeed * kMeshTwoPi;
}

void ObjectNodeEmitterMesh::ClearParticles()
{
    m_particles.clear();
    m_particles.shrink_to_fit();
    if (SplatSystem* splats = GetSplatSystem())
        while (!splats->splats.empty())
            RemoveSplat(static_cast<uint32_t>(splats->splats.size() - 1));
}

Math::Quaternion ObjectNodeEmitterMesh::ParticleOrientation(const MeshParticle& particle) const
{
    const Math::Vector3f up = MeshNormalise(GetParameters().meshUpAxis.XYZ());
    const Math::Vector3f velocity = particle.velocity.XYZ();
    const Math::Quaternion align = velocity.LengthSquared() > 0.0f
                                       ? Math::RotationBetween(up, MeshNormalise(velocity))
                                       : Math::RotationBetween(Math::Vector3f(0.0f, 0.0f, 1.0f), up);
    const Math::Vector3f axis = MeshNormalise(particle.rollAxis.XYZ());
    const Math::Quaternion roll = axis.LengthSquared() > 0.0f ? Math::Quaternion::FromAxisAngle(axis, particle.rollAngle)
                                                              : Math::Quaternion();
    return Math::QuaternionMultiply(align, roll);
}

void ObjectNodeEmitterMesh::RunProgram(Renderer::RenderContext& context)
{
    m_program->Execute(context);
}

void ObjectNodeEmitterMesh::DrawParticles(Renderer::RenderContext& context)
{
    const ObjectNodeEmitterBlueprint* blueprint = GetEmitterBlueprint();
    Graphics::IBaseObject* model = blueprint ? blueprint->GetMeshParticleModel() : nullptr;
    if (!model || !(GetAlpha() > 0.0f) || m_particles.empty())
        return;
    const EmitterParameters& p = GetParameters();
    Graphics::IRenderable* renderable = model->GetRenderable();
    const Math::Vector4f savedColour = context.externalColour;
    const float savedFlipbook = context.flipbookCoordinate;
    // The owning object's variation tint, for emitters whose model asks for it.
    const Math::Vector4f* tint = blueprint->UsesVariationTint() && GetOwner() ? &GetOwner()->GetTint() : nullptr;
    for (const MeshParticle& particle : m_particles)
    {
        const AgeMapSample sample =
            SampleAgeMap(blueprint->ageMap, ParticleLifeFraction(particle.age, particle.inverseLife),
                         p.ageMapColorMultiplier, p.ageMapScaleXMultiplier, p.ageMapScaleYMultiplier,
                         particle.sizeScale);
        Math::Vector4f colour = sample.color;
        colour.w *= GetAlpha();
        if (tint)
            colour = Math::Vector4f(colour.x * tint->x, colour.y * tint->y, colour.z * tint->z, colour.w * tint->w);
        context.externalColour = colour;
        if (blueprint->flipbook.flipbookType != 0)
            context.flipbookCoordinate = particle.flipbookPhase;
        model->SetPositionImmediate(particle.position);
        model->SetOrientation(ParticleOrientation(particle));
        model->SetScale(sample.xScale);
        m_program->Reset();
        if (renderable)
        {
            Graphics::IRenderable::RenderableArray* list = nullptr;
            renderable->UpdateTransform(&list);
            if (Graphics::IRenderable::RenderableArray* nodes = renderable->GetRenderList())
                for (Graphics::IRenderableNode* node : *nodes)
                    m_program->SubmitNode(node);
        }
        RunProgram(context);
    }
    m_program->Reset();
    context.externalColour = savedColour;
    context.flipbookCoordinate = savedFlipbook;
}

void ObjectNodeEmitterMesh::Render(Renderer::RenderContext& context)
{
    DrawParticles(context);
}

void ObjectNodeEmitterMesh::RenderPass(Renderer::RenderContext& context, Graphics::MaterialPass* /*pass*/,
                                       uint32_t /*passIndex*/)
{
    DrawParticles(context);
}
}
