#include "graphics/scene/ObjectNodeEmitterSprite.h"

#include "base/app/services/AppServices.h"
#include "base/math/FastMath.h"
#include "base/math/SharedRandom.h"
#include "graphics/driver/Batch.h"
#include "graphics/driver/GraphicsDriver.h"
#include "graphics/driver/VertexInput.h"
#include "graphics/materials/Material.h"
#include "graphics/materials/MaterialManager.h"
#include "graphics/materials/MaterialObjectInstance.h"
#include "graphics/renderer/GraphicsInternal.h"
#include "graphics/scene/Object.h"
#include "graphics/scene/ObjectBlueprint.h"
#include "graphics/scene/ObjectNodeEmitterBlueprint.h"
#include "graphics/scene/ParticleVertexPool.h"
#include "graphics/scene/ParticleVertexPools.h"
#include "graphics/scene/SpawnVolume.h"
#include "platform/d3d9/D3D9.h"
#include "world/IPhysicsScene.h"
#include "world/PhysicsActor.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <type_traits>

namespace GraphicsStructures
{
namespace
{
constexpr float kSpriteTwoPi = 6.28318530718f;
constexpr uint32_t kSpriteTriangleList = 0;
// The occlusion scene marks the objects the camera saw this frame so.
constexpr uint32_t kSpriteOwnerSeen = 0x20u;
// Clear while the object's emitters are told to stop emitting.
constexpr uint32_t kSpriteOwnerEmits = 0x01u;
const YDBase::YDString kSpriteFallbackMaterial(u"default_alpha.mao");

Math::Vector3f SpriteNormalise(const Math::Vector3f& v)
{
    const float squared = v.LengthSquared();
    if (!(squared > 0.0f) || !std::isfinite(squared))
        return v;
    return v * Math::FastReciprocalSqrt(squared);
}

Math::Vector4f SpriteAxis(const Math::Vector3f& v)
{
    return Math::Vector4f(v, 1.0f);
}

// Rotates the in-plane axes about the normal and normalises them.
template <class Particle>
void SpinSpriteAxes(Particle& particle, float angle)
{
    const Math::Vector3f n = particle.axisN.XYZ();
    particle.axisA = SpriteAxis(SpriteNormalise(RotateAboutAxis(particle.axisA.XYZ(), n, angle)));
    particle.axisB = SpriteAxis(SpriteNormalise(RotateAboutAxis(particle.axisB.XYZ(), n, angle)));
}

uint32_t SpriteColourByte(float value)
{
    const float clamped = std::clamp(std::isnan(value) ? 0.0f : value, 0.0f, 1.0f);
    return static_cast<uint32_t>(clamped * 255.0f);
}
}

uint32_t PackSpriteColour(const Math::Vector4f& colour, float alphaScale)
{
    return SpriteColourByte(colour.w * alphaScale) << 24 | SpriteColourByte(colour.x) << 16 |
           SpriteColourByte(colour.y) << 8 | SpriteColourByte(colour.z);
}

// A particle past its end, or with a life that gives no fraction in [0, 1) (0, negative or not a
// number), counts as at its end.
float ParticleLifeFraction(float age, float inverseLife)
{
    if (inverseLife == -1.0f)
        return 0.0f;
    const float t = age * inverseLife;
    if (age < 0.0f || !(inverseLife >= 0.0f) || !(t < 1.0f))
        return 1.0f;
    return std::max(t, 0.0f);
}

float SpriteLifeFraction(const SpriteParticle& particle)
{
    return ParticleLifeFraction(particle.age, particle.inverseLife);
}

bool SpriteParticleExpired(const SpriteParticle& particle)
{
    if (particle.inverseLife == -1.0f)
        return particle.age < 0.0f;
    return SpriteLifeFraction(particle) >= 1.0f;
}

namespace
{
void PutSpriteVector(float* out, const Math::Vector4f& v)
{
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

void PutSpriteCorner(CompactParticleVertex& vertex, const Math::Vector4f& position, float u, float v, float phase,
                     float w, uint32_t colour)
{
    PutSpriteVector(vertex.position, position);
    vertex.texture[0] = u;
    vertex.texture[1] = v;
    vertex.texture[2] = phase;
    vertex.texture[3] = w;
    vertex.colour = colour;
}

void PutSpriteCorner(TangentParticleVertex& vertex, const Math::Vector4f& position, float u, float v, float phase,
                     float /*w*/, uint32_t colour, const SpriteParticle& particle)
{
    PutSpriteCorner(vertex.compact, position, u, v, phase, 1.0f, colour);
    PutSpriteVector(vertex.normal, particle.axisN);
    PutSpriteVector(vertex.binormal, particle.axisB);
    PutSpriteVector(vertex.tangent, particle.axisA);
}

void PutSpriteCorner(CompactParticleVertex& vertex, const Math::Vector4f& position, float u, float v, float phase,
                     float w, uint32_t colour, const SpriteParticle& /*particle*/)
{
    PutSpriteCorner(vertex, position, u, v, phase, w, colour);
}

// What the fourth texture coordinate of a compact vertex says: a physics particle marks its hit.
float SpriteCompactW(const SpriteParticle& particle)
{
    return static_cast<float>(particle.collided != 0 ? 1 : 0);
}

// Numbers unnamed physics emitters: their materials must not share a name in one scene.
std::atomic<int32_t> g_unnamedSpriteEmitters{0};

// Force mode 5 of the physics engine: an acceleration, integrated over the engine's own step.
constexpr int32_t kSpriteAccelerationMode = 5;
constexpr float kSpriteStaticFriction = 0.5f;
}

PhysicsSpriteParticle::PhysicsSpriteParticle(PhysicsSpriteParticle&& other) noexcept
    : SpriteParticle(other), actor(other.actor), scene(other.scene)
{
    other.actor = nullptr;
    other.scene = nullptr;
}

PhysicsSpriteParticle& PhysicsSpriteParticle::operator=(PhysicsSpriteParticle&& other) noexcept
{
    if (&other == this)
        return *this;
    ReleaseActor();
    static_cast<SpriteParticle&>(*this) = other;
    actor = other.actor;
    scene = other.scene;
    other.actor = nullptr;
    other.scene = nullptr;
    return *this;
}

void PhysicsSpriteParticle::CreateActor(Physics::IPhysicsScene* physicsScene, float gravityMultiplier, void* emitter,
                                        int32_t group, const YDBase::YDString& material)
{
    ReleaseActor();
    scene = physicsScene;
    collided = 0;
    if (!physicsScene)
        return;
    actor = physicsScene->CreateParticleActor(kActorRadius, position.XYZ(), velocity.XYZ(), gravityMultiplier, emitter,
                                              group, material);
}

void PhysicsSpriteParticle::UpdateFromActor(const Math::Vector4f& worldAcceleration)
{
    if (!actor)
        return;
    actor->AddForce(worldAcceleration.XYZ(), kSpriteAccelerationMode);
    Math::Matrix4x4f pose;
    actor->GetPose(pose);
    const float w = pose(3, 3);
    // A pose without a usable w keeps the particle where it was.
    if (!(std::fabs(w) > 1e-12f) || !std::isfinite(w))
        return;
    const float inverse = Math::FastReciprocal(w);
    position = Math::Vector4f(pose(0, 3) * inverse, pose(1, 3) * inverse, pose(2, 3) * inverse, position.w);
}

void PhysicsSpriteParticle::ReportCollision(const Math::Vector3f& point, const Math::Vector3f& normal)
{
    collided = 1;
    const Math::Vector3f f = SpriteNormalise(Math::Vector3f::Cross(axisA.XYZ(), axisB.XYZ()));
    const Math::Vector3f m = SpriteNormalise(-normal);
    // Rounding can put the cosine a hair outside [-1, 1], and opposite vectors give no axis
    // from their cross product: any axis across f turns it onto m then.
    const float cosine = std::clamp(Math::Dot(f, m), -1.0f, 1.0f);
    Math::Vector3f axis = Math::Vector3f::Cross(f, m);
    if (axis.LengthSquared() < 1e-12f)
    {
        axis = Math::Vector3f::Cross(f, Math::Vector3f(1.0f, 0.0f, 0.0f));
        if (axis.LengthSquared() < 1e-6f)
            axis = Math::Vector3f::Cross(f, Math::Vector3f(0.0f, 1.0f, 0.0f));
    }
    axis = SpriteNormalise(axis);
    const float angle = std::acos(cosine);
    if (angle != 0.0f && axis.LengthSquared() > 0.0f)
    {
        axisA = SpriteAxis(RotateAboutAxis(axisA.XYZ(), axis, angle));
        axisB = SpriteAxis(RotateAboutAxis(axisB.XYZ(), axis, angle));
    }
    axisN = SpriteAxis(m);
    position = Math::Vector4f(point + m * kSurfaceOffset, position.w);
    ReleaseActor();
}

void PhysicsSpriteParticle::ReleaseActor()
{
    if (scene && actor)
        scene->ReleaseActor(actor);
    actor = nullptr;
}

void PhysicsSpriteParticle::SetActorRadius(float radius) const
{
    if (actor)
        actor->SetParticleRadius(radius);
}

namespace
{
template <class Particle>
constexpr bool kSpritePhysics = std::is_same_v<Particle, PhysicsSpriteParticle>;
}

RandomGenerator& SpriteSpawnRandom()
{
    static RandomGenerator generator;
    return generator;
}

RandomGenerator& SpriteSpreadRandom()
{
    static RandomGenerator generator;
    return generator;
}

template <class Particle>
ObjectNodeEmitterSprite<Particle>::ObjectNodeEmitterSprite(Object* owner, const ObjectNodeEmitterBlueprint* blueprint)
    : ObjectNodeEmitter(owner, blueprint)
{
    m_particles.reserve(kMaxParticles);
}

template <class Particle>
ObjectNodeEmitterSprite<Particle>::~ObjectNodeEmitterSprite()
{
    ReleaseBatch();
}

template <class Particle>
void ObjectNodeEmitterSprite<Particle>::ReleaseBatch()
{
    SetOwnBatch(nullptr, nullptr);
    m_batchDriver = nullptr;
}

template <class Particle>
uint32_t ObjectNodeEmitterSprite<Particle>::GetKind() const
{
    return std::is_same_v<Particle, PhysicsSpriteParticle> ? kKindPhysicsSpriteEmitter : kKindSpriteEmitter;
}

template <class Particle>
uint32_t ObjectNodeEmitterSprite<Particle>::GetNodeType()
{
    return GetKind();
}

template <class Particle>
void ObjectNodeEmitterSprite<Particle>::GetMemoryFootprint(uint32_t& bytes, uint32_t& secondCount)
{
    bytes += static_cast<uint32_t>(sizeof(*this) - sizeof(ObjectNode) +
                                   m_particles.capacity() * sizeof(Particle));
    ObjectNode::GetMemoryFootprint(bytes, secondCount);
}

template <class Particle>
ParticleVertexPool* ObjectNodeEmitterSprite<Particle>::GetPool() const
{
    return m_vertexLayout == kLayoutTangent ? GetTangentParticlePool() : GetCompactParticlePool();
}

template <class Particle>
bool ObjectNodeEmitterSprite<Particle>::IsRenderingEnabled() const
{
    return Ydrin::GetAppServices().graphics != nullptr;
}

template <class Particle>
void ObjectNodeEmitterSprite<Particle>::PrepareRenderResources()
{
    Graphics::MaterialObjectInstance* instance = GetMaterialInstance();
    if (instance && !instance->GetMaterial())
    {
        SetMaterialInstance(std::unique_ptr<Graphics::MaterialObjectInstance>(
            Graphics::MaterialObjectManager::GetInstance().CreateInstance(kSpriteFallbackMaterial)));
    }
    // A material that reads a tangent frame gets the larger vertices that carry one; any other,
    // and no material at all, the compact ones.
    Graphics::MaterialObjectInstance* chosen = GetMaterialInstance();
    const Graphics::Material* material = chosen ? chosen->GetMaterial() : nullptr;
    SetVertexLayout(material && material->ReadsVertexUsage(D3DDECLUSAGE_TANGENT) ? kLayoutTangent : kLayoutCompact);
    Graphics::VertexElement declaration[7];
    FillParticleVertexDeclaration(declaration, m_vertexLayout == kLayoutTangent);
    CreateRenderBatch(declaration);
}

template <class Particle>
bool ObjectNodeEmitterSprite<Particle>::CreateRenderBatch(const Graphics::VertexElement* declaration)
{
    ReleaseBatch();
    ParticleVertexPool* pool = GetPool();
    Graphics::GraphicsDriver* driver = m_renderDriver;
    if (!driver && Ydrin::GetAppServices().graphics)
        driver = Ydrin::GetGraphics().GetSubmissionDriver();
    if (!pool || !pool->IsValid() || !driver)
        return false;
    // The driver reads streams up to the empty entry that ends them. The batch is drawn from the
    // numbers it holds when the draw is recorded: each frame's range differs.
    const Graphics::StreamEntry streams[2] = {{pool->GetVertexBuffer(), 0, 0, pool->GetVertexSize()},
                                              {nullptr, 0, 0, 0}};
    Graphics::Batch* batch = driver->CreateIndexedBatch(
        pool->GetIndexBuffer(), streams, kMaxParticles * ParticleVertexPool::kIndicesPerQuad, kSpriteTriangleList, 0,
        0, 0, declaration, kMaxParticles * ParticleVertexPool::kVerticesPerQuad, 0, true);
    if (!batch)
        return false;
    SetOwnBatch(batch, driver);
    m_batchDriver = driver;
    return true;
}

template <class Particle>
uint32_t ObjectNodeEmitterSprite<Particle>::PresimulationSteps(float seconds)
{
    if (!(seconds > 0.0f))
        return 1;
    const float steps = seconds / kPresimulationStep;
    if (!(steps < static_cast<float>(kMaxPresimulationSteps)))
        return kMaxPresimulationSteps;
    return std::max(1u, static_cast<uint32_t>(steps));
}

template <class Particle>
void ObjectNodeEmitterSprite<Particle>::Update(bool warmUp, float timeStep)
{
    const EmitterParameters& p = GetParameters();
    Object* owner = GetOwner();
    const uint32_t ownerFlags = owner ? owner->GetFlags() : (kSpriteOwnerSeen | kSpriteOwnerEmits);
    const bool onlyWhenSeen = GetEmitterBlueprint() &&
                              (GetEmitterBlueprint()->flags[1] & ObjectNodeEmitterBlueprint::kUpdateOnlyWhenVisible);
    const bool runs = GetAlpha() > 0.0f && ((ownerFlags & kSpriteOwnerSeen) || !(onlyWhenSeen && IsRenderingEnabled()));
    if (!runs)
    {
        GetParameters().birthAccumulator = 0.0f;
        if (!warmUp)
            WriteVertices();
        return;
    }
    if (TakeResetPending())
        ClearParticles();
    UpdateTransforms(false);

    uint32_t steps = 1;
    float step = timeStep;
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

    const EmitterCameraFrame camera = GetCameraFrame();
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
        if (!(ownerFlags & kSpriteOwnerEmits))
        {
            GetParameters().birthAccumulator = 0.0f;
            return;
        }
        SpawnStep(context, step);
    }
    if (!warmUp)
        WriteVertices();
}

template <class Particle>
void ObjectNodeEmitterSprite<Particle>::SpawnStep(const EmitterStepContext& context, float timeStep)
{
    const Math::Vector4f from = GetPreviousWorldPosition();
    const Math::Vector4f movement = GetEmitterWorldPosition() - from;
    uint32_t count = ComputeSpawnCount(movement, timeStep);
    // However large the rate, no step spawns past the cap.
    const uint32_t room = kMaxParticles - std::min<uint32_t>(kMaxParticles, GetParticleCount());
    count = std::min(count, room);
    if (m_particles.capacity() < kMaxParticles)
        m_particles.reserve(kMaxParticles);
    if (SpawnsFromAttachments())
    {
        SpawnOnShapes(context, count);
        return;
    }
    const EmitterParameters& p = GetParameters();
    const bool evenly = (p.flags[0] & ObjectNodeEmitterBlueprint::kBirthrateInParticlesPerMeter) &&
                        (p.flags[0] & ObjectNodeEmitterBlueprint::kLinkParticlesTogether);
    const Math::Vector4f none(0.0f, 0.0f, 0.0f, 0.0f);
    for (uint32_t i = 1; i <= count; ++i)
    {
        const float along = evenly ? static_cast<float>(i) / static_cast<float>(count) : SpriteSpawnRandom().Unit();
        Math::Vector4f position = from + movement * along;
        position.w = 1.0f;
        SpawnParticle(position, none, context, false);
    }
}

template <class Particle>
void ObjectNodeEmitterSprite<Particle>::SpawnOnShapes(const EmitterStepContext& context, uint32_t count)
{
    SpawnOnAttachmentShapes(context, count);
}

template <class Particle>
void ObjectNodeEmitterSprite<Particle>::SpawnParticle(const Math::Vector4f& position, const Math::Vector4f& direction,
                                                      const EmitterStepContext& context, bool useGivenDirection)
{
    if (m_particles.size() >= kMaxParticles)
        return;
    ParticleBirth birth;
    if (!DrawParticleBirth(SpriteSpawnRandom(), birth))
        return;
    Particle& particle = m_particles.emplace_back();
    particle.inverseLife = birth.inverseLife;
    particle.age = 0.0f;
    particle.rotationSpeed = birth.rotationSpeed;
    particle.sizeScale = birth.sizeScale;
    particle.flipbookPhase = birth.flipbookPhase;
    float state[8];
    ComputeSpawnState(state, position, direction, useGivenDirection);
    particle.position = Math::Vector4f(state[0], state[1], state[2], state[3]);
    particle.velocity = Math::Vector4f(state[4], state[5], state[6], state[7]);
    CreateParticleActor(particle);
    OrientAtBirth(particle, context);
}

template <class Particle>
void ObjectNodeEmitterSprite<Particle>::CreateParticleActor(Particle& particle)
{
    if constexpr (kSpritePhysics<Particle>)
    {
        const ObjectNodeEmitterBlueprint* blueprint = GetEmitterBlueprint();
        const int32_t group = blueprint && blueprint->splat.splatEmitter ? Physics::IPhysicsScene::kSplatParticleGroup
                                                                        : Physics::IPhysicsScene::kParticleGroup;
        particle.CreateActor(m_physicsScene, GetParameters().gravityMultiplier, static_cast<ObjectNodeEmitter*>(this),
                             group, GetName());
    }
}

template <class Particle>
void ObjectNodeEmitterSprite<Particle>::SetWritten(bool ready, uint32_t quads, uint32_t firstVertex)
{
    m_verticesReady = ready;
    m_writtenQuads = quads;
    m_firstVertex = firstVertex;
    if (const ParticleVertexPool* pool = GetPool(); pool && quads > 0)
        m_writtenMapping = pool->GetMappingNumber();
}

template <class Particle>
void ObjectNodeEmitterSprite<Particle>::SetParticleBounds(const Math::Vector4f& minimum, const Math::Vector4f& maximum)
{
    m_boundsMinimum = minimum;
    m_boundsMaximum = maximum;
    m_boundsValid = true;
}

template <class Particle>
void ObjectNodeEmitterSprite<Particle>::OrientAtBirth(Particle& particle, const EmitterStepContext& context)
{
    const ObjectNodeEmitterBlueprint* blueprint = GetEmitterBlueprint();
    const float initial = blueprint ? blueprint->initialRotation : 0.0f;
    const float range = blueprint ? blueprint->initialRotationRange : 0.0f;
    particle.rotationAngle = initial + range * SpriteSpreadRandom().Signed();
    const Math::Vector3f up = context.cameraUp.XYZ();
    const Math::Vector3f right = context.cameraRight.XYZ();
    const Math::Vector3f forward = context.cameraDirection.XYZ();
    switch (GetParameters().orientationBehaviour)
    {
    case 0:
        particle.axisA = SpriteAxis(-up);
        particle.axisB = SpriteAxis(right);
        particle.axisN = SpriteAxis(-forward);
        break;
    case 1:
    {
        const Math::Quaternion& q = GetEmitterWorldOrientation();
        particle.axisA = SpriteAxis(Math::QuaternionRotate(q, Math::Vector3f(1.0f, 0.0f, 0.0f)));
        particle.axisB = SpriteAxis(Math::QuaternionRotate(q, Math::Vector3f(0.0f, 1.0f, 0.0f)));
        particle.axisN = SpriteAxis(Math::QuaternionRotate(q, Math::Vector3f(0.0f, 0.0f, 1.0f)));
        break;
    }
    case 2:
        particle.axisA = SpriteAxis(Math::Vector3f(1.0f, 0.0f, 0.0f));
        particle.axisB = SpriteAxis(Math::Vector3f(0.0f, 1.0f, 0.0f));
        particle.axisN = SpriteAxis(Math::Vector3f(0.0f, 0.0f, 1.0f));
        break;
    case 3:
    case 4:
    {
        const Math::Vector3f along = GetParameters().orientationBehaviour == 3 ? -particle.velocity.XYZ()
                                                                               : Math::Vector3f(0.0f, 0.0f, -1.0f);
        const Math::Vector3f across = GetParameters().orientationBehaviour == 3
                                          ? forward
                                          : particle.position.XYZ() - context.cameraPosition.XYZ();
        const Math::Vector3f a = SpriteNormalise(along);
        const Math::Vector3f b = SpriteNormalise(Math::Vector3f::Cross(along, across));
        particle.axisA = SpriteAxis(a);
        particle.axisB = SpriteAxis(b);
        particle.axisN = SpriteAxis(Math::Vector3f::Cross(a, b));
        break;
    }
    default:
        break;
    }
    if (particle.rotationAngle != 0.0f)
        SpinSpriteAxes(particle, particle.rotationAngle);
}

template <class Particle>
void ObjectNodeEmitterSprite<Particle>::SimulateParticles(const EmitterStepContext& context, float timeStep)
{
    AgeSplats(timeStep);
    const ObjectNodeEmitterBlueprint* blueprint = GetEmitterBlueprint();
    float flipbookStep = 0.0f;
    if (blueprint && blueprint->flipbook.flipbookType != 0)
        flipbookStep = timeStep * blueprint->flipbook.framesPerSecond /
                       static_cast<float>(blueprint->flipbook.FrameCount());
    for (size_t j = 0; j < m_particles.size();)
    {
        Particle& particle = m_particles[j];
        if (particle.age >= 0.0f)
            particle.age += timeStep;
        bool remove = false;
        if (particle.collided == 1)
        {
            SpawnSplat(particle.position);
            remove = true;
        }
        else
            remove = SpriteParticleExpired(particle);
        if (remove)
        {
            // Order does not matter: the last particle takes the slot, which is visited again. A
            // physics record lets its actor go before it takes the last one's.
            particle = std::move(m_particles.back());
            m_particles.pop_back();
            continue;
        }
        if constexpr (kSpritePhysics<Particle>)
            particle.UpdateFromActor(m_worldAcceleration);
        else
            MoveParticle(particle, context, timeStep);
        OrientParticle(particle, context, timeStep);
        particle.flipbookPhase += flipbookStep;
        ++j;
    }
}

template <class Particle>
void ObjectNodeEmitterSprite<Particle>::MoveParticle(Particle& particle, const EmitterStepContext& context, float dt)
{
    const EmitterParameters& p = GetParameters();
    FollowInheritedFrame(context, dt, particle.position, particle.velocity);
    Math::Vector3f v1 = particle.velocity.XYZ();
    Math::Vector3f position = StepKinematics(p, m_worldAcceleration, particle.age, dt, particle.position, v1);

    if (p.flags[1] & ObjectNodeEmitterBlueprint::kHasTargetName)
    {
        const Math::Vector3f d = p.targetPosition.XYZ() - position;
        const float s = d.LengthSquared();
        const Math::Vector3f direction = s < 1e-12f ? SpriteNormalise(v1) : d * Math::FastReciprocalSqrt(s);
        if (p.targetRadius == -1.0f)
            position += direction * (p.targetAttraction * dt);
        else if (s < p.targetRadius * p.targetRadius)
            position += direction * (p.targetAttraction * dt * (1.0f - std::sqrt(s) * Math::FastReciprocal(p.targetRadius)));
        if ((p.killFlag & ObjectNodeEmitterBlueprint::kKillParticleWhenTargetHit) && s < dt * dt * v1.LengthSquared())
            particle.age = -1.0f;
    }
    particle.position = Math::Vector4f(position, particle.position.w);
    particle.velocity = Math::Vector4f(v1, particle.velocity.w);
}

template <class Particle>
void ObjectNodeEmitterSprite<Particle>::OrientParticle(Particle& particle, const EmitterStepContext& context, float dt)
{
    const EmitterParameters& p = GetParameters();
    const int32_t mode = p.orientationBehaviour;
    if (particle.spreadLocked == 0 && (p.movementSpreadX != 0.0f || p.movementSpreadY != 0.0f))
    {
        RandomGenerator& spread = SpriteSpreadRandom();
        if (p.invMovementSpreadUpdateDelay * dt >= spread.Unit())
        {
            const Math::Vector3f first = (mode == 3 || mode == 4) ? particle.axisN.XYZ() : particle.axisA.XYZ();
            Math::Vector3f v = particle.velocity.XYZ();
            if (p.movementSpreadX != 0.0f)
                v = RotateAboutAxis(v, first, spread.Signed() * p.movementSpreadX);
            if (p.movementSpreadY != 0.0f)
                v = RotateAboutAxis(v, particle.axisB.XYZ(), spread.Signed() * p.movementSpreadY);
            particle.velocity = Math::Vector4f(v, particle.velocity.w);
        }
    }
    if (p.rotationalAcceleration != 0.0f)
        particle.rotationSpeed += dt * p.rotationalAcceleration;
    const float delta = dt * particle.rotationSpeed * kSpriteTwoPi;
    particle.rotationAngle += delta;

    const Math::Vector3f forward = context.cameraDirection.XYZ();
    switch (mode)
    {
    case 0:
        particle.axisA = SpriteAxis(-context.cameraUp.XYZ());
        particle.axisB = SpriteAxis(context.cameraRight.XYZ());
        if (particle.rotationAngle != 0.0f)
        {
            particle.axisN = SpriteAxis(-forward);
            SpinSpriteAxes(particle, particle.rotationAngle);
        }
        break;
    case 1:
    case 2:
        if (delta != 0.0f)
            SpinSpriteAxes(particle, delta);
        break;
    case 3:
    case 4:
    {
        const Math::Vector3f axis =
            mode == 3 ? SpriteNormalise(particle.velocity.XYZ()) : Math::Vector3f(0.0f, 0.0f, 1.0f);
        if (delta == 0.0f)
        {
            particle.axisA = SpriteAxis(SpriteNormalise(-axis));
            particle.axisB = SpriteAxis(
                SpriteNormalise(Math::Vector3f::Cross(-axis, particle.position.XYZ() - context.cameraPosition.XYZ())));
            break;
        }
        SpinSpriteAxes(particle, delta);
        const Math::Vector3f normal = Math::Vector3f::Cross(axis, Math::Vector3f::Cross(axis, forward));
        const Math::Quaternion turn = Math::RotationBetween(particle.axisN.XYZ(), normal);
        particle.axisA = SpriteAxis(SpriteNormalise(Math::QuaternionRotate(turn, particle.axisA.XYZ())));
        particle.axisB = SpriteAxis(SpriteNormalise(Math::QuaternionRotate(turn, particle.axisB.XYZ())));
        particle.axisN = SpriteAxis(SpriteNormalise(normal));
        break;
    }
    default:
        break;
    }
}

template <class Particle>
bool ObjectNodeEmitterSprite<Particle>::HasPhysicsParticles() const
{
    const ObjectNodeEmitterBlueprint* blueprint = GetEmitterBlueprint();
    return blueprint && (blueprint->flags[0] & ObjectNodeEmitterBlueprint::kPhysicsEmitter);
}

template <class Particle>
void ObjectNodeEmitterSprite<Particle>::CreatePhysicsMaterial(Physics::IPhysicsScene* scene)
{
    if (!HasPhysicsParticles())
        return;
    if (GetName().empty())
        SetEmitterName(YDBase::YDString::Formatted(u"ObjectNodeEmitterSprite_%d",
                                                   g_unnamedSpriteEmitters.fetch_add(1, std::memory_order_relaxed)));
    // A second entry without a leave first gives the old scene its material back.
    if (m_physicsScene && m_physicsScene != scene)
        ReleasePhysicsMaterial();
    m_physicsScene = scene;
    if (!scene)
        return;
    const EmitterParameters& p = GetParameters();
    scene->CreatePhysicsMaterial(GetName(), p.friction, kSpriteStaticFriction, p.bounciness);
}

template <class Particle>
void ObjectNodeEmitterSprite<Particle>::ReleasePhysicsMaterial()
{
    if (!HasPhysicsParticles())
        return;
    if (m_physicsScene)
        m_physicsScene->ReleasePhysicsMaterial(GetName());
    // The particles stay without actors: they no longer move, and die by age.
    if constexpr (kSpritePhysics<Particle>)
        for (Particle& particle : m_particles)
            particle.ReleaseActor();
    m_physicsScene = nullptr;
}

template <class Particle>
void ObjectNodeEmitterSprite<Particle>::OnParticleContact(Physics::IPhysicsActor* actor, const Math::Vector3f& point,
                                                          const Math::Vector3f& normal)
{
    if constexpr (kSpritePhysics<Particle>)
    {
        // An actor no live particle holds (released since the contact was reported) is skipped.
        if (!actor)
            return;
        for (Particle& particle : m_particles)
            if (particle.actor == actor && particle.age >= 0.0f)
            {
                particle.ReportCollision(point, normal);
                return;
            }
    }
}

template <class Particle>
void ObjectNodeEmitterSprite<Particle>::ClearParticles()
{
    m_particles.clear();
    m_particles.shrink_to_fit();
    if (SplatSystem* splats = GetSplatSystem())
        while (!splats->splats.empty())
            RemoveSplat(static_cast<uint32_t>(splats->splats.size() - 1));
}

template <class Particle>
void ObjectNodeEmitterSprite<Particle>::InitialiseBounds()
{
    // A placed or reset emitter spawns nothing along the jump to its place.
    UpdateTransforms(true);
    ObjectNode::InitialiseBounds();
}

template <class Particle>
void ObjectNodeEmitterSprite<Particle>::WriteVertices()
{
    m_verticesReady = false;
    m_writtenQuads = 0;
    UpdateSplatColours();
    if (!(GetAlpha() > 0.0f))
        return;
    ParticleVertexPool* pool = GetPool();
    if (!pool || m_particles.empty())
        return;
    if (m_vertexLayout == kLayoutTangent)
        WriteQuads<TangentParticleVertex>(*pool);
    else
        WriteQuads<CompactParticleVertex>(*pool);
}

template <class Particle>
template <class Vertex>
void ObjectNodeEmitterSprite<Particle>::WriteQuads(ParticleVertexPool& pool)
{
    uint32_t granted = GetParticleCount();
    uint32_t firstVertex = 0;
    auto* out = static_cast<Vertex*>(pool.Allocate(granted, firstVertex));
    Math::Vector4f minimum(std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
                           std::numeric_limits<float>::infinity(), 1.0f);
    Math::Vector4f maximum(-minimum.x, -minimum.y, -minimum.z, 1.0f);
    float halfSize = 0.05f;
    if (out && granted > 0)
    {
        if (Graphics::Batch* batch = GetBatch())
        {
            batch->SetStartVertex(static_cast<int32_t>(firstVertex));
            batch->SetMinIndex(0);
            batch->SetStartIndex(0);
            batch->SetElementCount(granted * ParticleVertexPool::kIndicesPerQuad);
            batch->SetVertexCount(granted * ParticleVertexPool::kVerticesPerQuad);
        }
        const ObjectNodeEmitterBlueprint* blueprint = GetEmitterBlueprint();
        const EmitterParameters& p = GetParameters();
        const float alphaScale = GetFade() * GetAlpha();
        // The object's uniform scale sizes the quads and their bounds once, in either layout.
        const float scale = GetOwner() ? GetOwner()->GetScale() : 1.0f;
        for (uint32_t i = 0; i < granted; ++i)
        {
            const Particle& particle = m_particles[i];
            const AgeMapSample sample =
                blueprint ? SampleAgeMap(blueprint->ageMap, SpriteLifeFraction(particle), p.ageMapColorMultiplier,
                                         p.ageMapScaleXMultiplier, p.ageMapScaleYMultiplier, particle.sizeScale)
                          : AgeMapSample{};
            const uint32_t colour = PackSpriteColour(sample.color, alphaScale);
            const float hx = sample.xScale * scale;
            const float hy = sample.yScale * scale;
            const Math::Vector4f x = particle.axisA * hx;
            const Math::Vector4f y = particle.axisB * hy;
            const Math::Vector4f& c = particle.position;
            const float w = SpriteCompactW(particle);
            Vertex* quad = out + i * ParticleVertexPool::kVerticesPerQuad;
            PutSpriteCorner(quad[0], c - y - x, 0.0f, 0.0f, particle.flipbookPhase, w, colour, particle);
            PutSpriteCorner(quad[1], c - y + x, 0.0f, 1.0f, particle.flipbookPhase, w, colour, particle);
            PutSpriteCorner(quad[2], c + y + x, 1.0f, 1.0f, particle.flipbookPhase, w, colour, particle);
            PutSpriteCorner(quad[3], c + y - x, 1.0f, 0.0f, particle.flipbookPhase, w, colour, particle);
            minimum = Math::Vector4f(std::min(minimum.x, c.x), std::min(minimum.y, c.y), std::min(minimum.z, c.z), 1.0f);
            maximum = Math::Vector4f(std::max(maximum.x, c.x), std::max(maximum.y, c.y), std::max(maximum.z, c.z), 1.0f);
            halfSize = std::max({halfSize, hx, hy});
            // The collision sphere follows the drawn size.
            if constexpr (kSpritePhysics<Particle>)
                particle.SetActorRadius(std::max(hx, hy));
        }
        m_verticesReady = true;
        m_writtenQuads = granted;
        m_firstVertex = firstVertex;
        m_writtenMapping = pool.GetMappingNumber();
    }
    const Math::Vector4f r(halfSize, halfSize, halfSize, 0.0f);
    m_boundsMinimum = minimum - r;
    m_boundsMaximum = maximum + r;
    m_boundsValid = true;
}

template <class Particle>
bool ObjectNodeEmitterSprite<Particle>::GetParticleBounds(Math::Vector4f& minimum, Math::Vector4f& maximum) const
{
    if (!m_boundsValid)
        return false;
    minimum = m_boundsMinimum;
    maximum = m_boundsMaximum;
    return true;
}

template <class Particle>
void ObjectNodeEmitterSprite<Particle>::Render(Renderer::RenderContext& context)
{
    Object* owner = GetOwner();
    if (owner && !(owner->GetFlags() & kSpriteOwnerSeen))
        return;
    RenderSplats(context);
    Graphics::MaterialObjectInstance* material = GetMaterialInstance();
    if (!(GetAlpha() > 0.0f) || GetParticleCount() == 0 || !m_verticesReady || !material)
        return;
    m_verticesReady = false;
    if (Graphics::Batch* batch = GetBatch())
        material->Render(batch, context, 1);
}

template <class Particle>
void ObjectNodeEmitterSprite<Particle>::RenderPass(Renderer::RenderContext& context, Graphics::MaterialPass* pass,
                                                   uint32_t passIndex)
{
    Object* owner = GetOwner();
    Graphics::MaterialObjectInstance* material = GetMaterialInstance();
    if ((owner && !(owner->GetFlags() & kSpriteOwnerSeen)) || !(GetAlpha() > 0.0f) || GetParticleCount() == 0 ||
        !material)
        return;
    // A pass may draw the quads as often as it likes within their frame, but a range from an
    // earlier mapping holds whatever other emitters wrote there since.
    const ParticleVertexPool* pool = GetPool();
    if (m_writtenQuads == 0 || !pool || pool->GetMappingNumber() != m_writtenMapping)
        return;
    if (Graphics::Batch* batch = GetBatch())
        material->RenderPass(batch, context, 1, pass, passIndex);
}

template class ObjectNodeEmitterSprite<SpriteParticle>;
template class ObjectNodeEmitterSprite<PhysicsSpriteParticle>;
}
