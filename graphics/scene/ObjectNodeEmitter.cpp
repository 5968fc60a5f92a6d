#include "graphics/scene/ObjectNodeEmitter.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/ISceneInstance.h"
#include "base/log/Log.h"
#include "base/math/FastMath.h"
#include "base/math/Matrix4x4f.h"
#include "base/math/SharedRandom.h"
#include "graphics/driver/Batch.h"
#include "graphics/driver/GraphicsDriver.h"
#include "graphics/driver/VertexInput.h"
#include "graphics/materials/Material.h"
#include "graphics/materials/MaterialObjectInstance.h"
#include "graphics/renderer/EmitterManager.h"
#include "graphics/renderer/GraphicsInternal.h"
#include "graphics/scene/Object.h"
#include "graphics/scene/ObjectNodeEmitterBlueprint.h"
#include "graphics/scene/ObjectServices.h"
#include "graphics/scene/SpawnVolume.h"
#include "platform/win32/Trace.h"
#include "world/IPhysicsScene.h"
#include "world/PhysicsActor.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <unordered_set>

namespace GraphicsStructures
{
namespace
{
const Math::Vector4f kOrigin{0.0f, 0.0f, 0.0f, 1.0f};

// A particle count from a drawn value: nothing for negative or NaN values (a range wider than
// the rate), at most the emitter's capacity however long the step was.
uint32_t ToCount(float value, uint32_t capacity)
{
    if (!(value >= 1.0f))
        return 0;
    if (value >= static_cast<float>(capacity))
        return capacity;
    return static_cast<uint32_t>(value);
}

// The movement's length by the refined reciprocal square root, as per-metre birth has always
// measured it.
float FastLength(const Math::Vector4f& v)
{
    const float x = v.x * v.x + v.y * v.y + v.z * v.z;
    if (!(x > 0.0f))
        return 0.0f;
    return x * Math::FastReciprocalSqrt(x);
}

// The first attachment of the object that has been resolved to a node.
ObjectNode* FirstAttachmentNode(const Object* object)
{
    if (!object)
        return nullptr;
    for (const Dependency* dependency : object->GetChildAttachments())
        if (ObjectNode* node = dependency ? dependency->GetParentNode() : nullptr)
            return node;
    return nullptr;
}

uint32_t PackColour(const Math::Vector4f& colour)
{
    const auto channel = [](float value) {
        const float clamped = std::clamp(std::isnan(value) ? 0.0f : value, 0.0f, 1.0f);
        return static_cast<uint32_t>(clamped * 255.0f);
    };
    return channel(colour.w) << 24 | channel(colour.x) << 16 | channel(colour.y) << 8 | channel(colour.z);
}

constexpr uint32_t kSplatTriangleList = 0;

// The normalised age of a splat: 0 for one that never ages out (inverse lifespan -1), 1 for one
// already past its end.
float SplatProgress(const SplatInstance& splat)
{
    if (splat.inverseLifespan == -1.0f)
        return 0.0f;
    if (splat.age < 0.0f)
        return 1.0f;
    return std::min(splat.age * splat.inverseLifespan, 1.0f);
}
}

SplatSystem::SplatSystem(int32_t samplesW, int32_t samplesH) : pool(samplesW, samplesH, kMaxSplats)
{
}

SplatSystem::~SplatSystem()
{
    if (geometry && geometryDriver)
        geometryDriver->DestroyBatch(geometry);
}

bool SplatSystem::CreateGeometry(Graphics::GraphicsDriver* driver)
{
    if (geometry)
        return true;
    if (!driver && Ydrin::GetAppServices().graphics)
        driver = Ydrin::GetGraphics().GetSubmissionDriver();
    if (!driver || !pool.CreateBuffers(driver))
        return false;
    Graphics::VertexElement declaration[7];
    FillParticleVertexDeclaration(declaration, false);
    // The driver reads streams up to the empty entry that ends them.
    const Graphics::StreamEntry streams[2] = {{pool.GetVertexBuffer(), 0, 0, pool.GetVertexSize()},
                                              {nullptr, 0, 0, 0}};
    const auto blocks = static_cast<uint32_t>(pool.GetBlockCount());
    geometry = driver->CreateIndexedBatch(pool.GetIndexBuffer(), streams,
                                          blocks * static_cast<uint32_t>(pool.GetIndicesPerSplat()), kSplatTriangleList,
                                          0, 0, 0, declaration,
                                          blocks * static_cast<uint32_t>(pool.GetVerticesPerBlock()), 0, true);
    geometryDriver = geometry ? driver : nullptr;
    return geometry != nullptr;
}

void SplatSystem::SetDrawRange()
{
    if (!geometry)
        return;
    // The indices name absolute vertices, so the base vertex stays 0.
    const SplatObjectVertexPool::DrawRange range = pool.GetDrawRange();
    geometry->SetStartVertex(0);
    geometry->SetMinIndex(range.firstVertex);
    geometry->SetVertexCount(range.vertexCount);
    geometry->SetStartIndex(range.startIndex);
    geometry->SetElementCount(range.indexCount);
}

// ---- Update task

EmitterUpdateTask::EmitterUpdateTask(ObjectNodeEmitter* emitter)
    : Multithreading::Task(Multithreading::TaskKindUpdate), m_emitter(emitter)
{
}

Multithreading::TaskResult EmitterUpdateTask::Run(float /*budgetSeconds*/)
{
    if (m_emitter)
        m_emitter->Update(false, -1.0f);
    return Multithreading::TaskResultSucceeded;
}

// ---- Emitter

ObjectNodeEmitter::ObjectNodeEmitter(Object* owner, const ObjectNodeEmitterBlueprint* blueprint)
    : ObjectNode(owner, blueprint),
      m_splatMaximum(-std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                     -std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()),
      m_splatMinimum(std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
                     std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity()),
      m_emitterBlueprint(blueprint), m_updateTask(std::make_unique<EmitterUpdateTask>(this))
{
    if (!blueprint)
        return;
    m_name = blueprint->GetName();
    ResetParameters();
    m_emitterType = blueprint->emitterType;
    m_levelOfDetail = std::clamp(blueprint->lod, 0, 2);
    CreateSplatSystem();
}

ObjectNodeEmitter::~ObjectNodeEmitter()
{
    // An emitter deleted while its object is still registered must not leave its task, or its
    // address, with the manager.
    if (auto* manager = dynamic_cast<Renderer::EmitterManager*>(m_manager))
        manager->ForgetEmitter(this);
}

void ObjectNodeEmitter::CreateSplatSystem()
{
    const SplatDescription& splat = m_emitterBlueprint->splat;
    if (!(splat.width > 0.0f))
        return;
    // The cell size divides by the samples on a side less one.
    if (splat.numSamplesW < 2 || splat.numSamplesH < 2 || splat.numSamplesW > kMaxSplatSamples ||
        splat.numSamplesH > kMaxSplatSamples)
    {
        QM_LOG(Graphics, u"Emitter %ls: a splat grid of %d by %d samples cannot be laid", m_name.c_str(),
               splat.numSamplesW, splat.numSamplesH);
        return;
    }
    m_splatSystem = std::make_unique<SplatSystem>(splat.numSamplesW, splat.numSamplesH);
    m_splatSystem->colourMultiplier = splat.ageMapColorMultiplier;
}

void ObjectNodeEmitter::ResetParameters()
{
    m_parameters = EmitterParameters{};
    const ObjectNodeEmitterBlueprint* b = m_emitterBlueprint;
    if (!b)
        return;
    EmitterParameters& p = m_parameters;
    p.flags[0] = b->flags[0];
    p.flags[1] = b->flags[1];
    p.killFlag = b->flags[2];
    p.orientationBehaviour = b->orientationBehaviour;
    p.particleInheritance = b->particleInheritance;
    p.birthrate = b->birthrate;
    p.birthrateRange = b->birthrateRange;
    p.life = b->life;
    p.lifeRange = b->lifeRange;
    p.initialSpeed = b->initialSpeed;
    p.initialSpeedRange = b->initialSpeedRange;
    p.acceleration = b->acceleration;
    p.gravityMultiplier = b->gravityMultiplier;
    p.initialRotationSpeed = b->initialRotationSpeed;
    p.initialRotationSpeedRange = b->initialRotationSpeedRange;
    p.rotationalAcceleration = b->rotationalAcceleration;
    p.scaleRange = b->scaleRange;
    p.spawnSpreadX = b->spawnSpreadX;
    p.spawnSpreadY = b->spawnSpreadY;
    p.movementSpreadX = b->movementSpreadX;
    p.movementSpreadY = b->movementSpreadY;
    p.invMovementSpreadUpdateDelay = b->invMovementSpreadUpdateDelay;
    p.targetAttraction = b->targetAttraction;
    p.targetRadius = b->targetRadius;
    p.ageMapColorMultiplier = b->ageMapColorMultiplier;
    p.ageMapScaleXMultiplier = b->ageMapScaleXMultiplier;
    p.ageMapScaleYMultiplier = b->ageMapScaleYMultiplier;
    p.worldAxisAcceleration = b->worldAxisAcceleration;
    p.meshRollAxis = b->meshParticleRollAxis;
    p.meshUpAxis = b->meshParticleUpAxis;
    if (b->flags[0] & ObjectNodeEmitterBlueprint::kPhysicsEmitter)
    {
        // The physics scene moves these particles: they neither turn at random nor brake, and
        // their spin keeps its birth speed.
        p.movementSpreadX = 0.0f;
        p.movementSpreadY = 0.0f;
        p.acceleration = 0.0f;
        p.rotationalAcceleration = 0.0f;
        p.bounciness = b->bounciness;
        p.friction = b->friction;
    }
}

void ObjectNodeEmitter::FollowInheritedFrame(const EmitterStepContext& context, float dt, Math::Vector4f& position,
                                             Math::Vector4f& velocity)
{
    if (!context.inherits || !(dt > 1e-6f))
        return;
    Math::Vector3f r = position.XYZ() - context.previousInheritancePosition.XYZ();
    r = Math::QuaternionRotate(context.inheritanceOrientation,
                               Math::QuaternionRotate(context.previousInheritanceOrientationInverted, r));
    const Math::Vector3f v = Math::QuaternionRotate(
        context.inheritanceOrientation,
        Math::QuaternionRotate(context.previousInheritanceOrientationInverted, velocity.XYZ()));
    position = Math::Vector4f(context.inheritancePosition.XYZ() + r, position.w);
    velocity = Math::Vector4f(v, velocity.w);
}

Math::Vector3f ObjectNodeEmitter::StepKinematics(const EmitterParameters& p, const Math::Vector4f& worldAcceleration,
                                                 float age, float dt, const Math::Vector4f& position,
                                                 Math::Vector3f& velocity)
{
    const float k = p.acceleration * dt;
    const Math::Vector3f a = worldAcceleration.XYZ();
    const Math::Vector3f v0 = velocity;
    const Math::Vector3f v1 = v0 + v0 * k + a * dt;
    Math::Vector3f moved = position.XYZ() + (v1 + (v0 * (0.5f * k) + a * (0.5f * dt)) * dt) * dt;
    const float before = age - dt;
    moved.z += -0.5f * kParticleGravity * p.gravityMultiplier * (age * age - before * before);
    velocity = v1;
    return moved;
}

bool ObjectNodeEmitter::DrawParticleBirth(RandomGenerator& random, ParticleBirth& birth) const
{
    const EmitterParameters& p = m_parameters;
    float life = p.life + p.lifeRange * random.Signed();
    if (!(life > 0.0f))
        life = p.life;
    if (std::isnan(life))
        return false;
    birth.inverseLife = 1.0f / life;
    birth.rotationSpeed = p.initialRotationSpeed + p.initialRotationSpeedRange * random.Signed();
    birth.sizeScale = 1.0f + p.scaleRange * random.Signed();
    birth.flipbookPhase =
        (m_emitterBlueprint && m_emitterBlueprint->flipbook.randomStartFrame) ? random.Unit() : 0.0f;
    return true;
}

bool ObjectNodeEmitter::TakeResetPending()
{
    const bool pending = m_resetPending;
    m_resetPending = false;
    return pending;
}

void* ObjectNodeEmitter::GetPropertyAddress(int32_t id, bool* isObjectProperty)
{
    if (isObjectProperty)
        *isObjectProperty = false;
    EmitterParameters& p = m_parameters;
    switch (id)
    {
    case 6: return &p.life;
    case 7: return &p.lifeRange;
    case 8: return &p.birthrate;
    case 9: return &p.birthrateRange;
    case 10: return &p.initialSpeed;
    case 11: return &p.initialSpeedRange;
    case 12: return &p.acceleration;
    case 13: return &p.gravityMultiplier;
    case 14: return &p.initialRotationSpeed;
    case 15: return &p.initialRotationSpeedRange;
    case 16: return &p.spawnSpreadX;
    case 17: return &p.spawnSpreadY;
    case 18: return &p.movementSpreadX;
    case 19: return &p.movementSpreadY;
    case 20: return &p.invMovementSpreadUpdateDelay;
    case 21: return &p.scaleRange;
    case 22: return &p.targetAttraction;
    case 23: return &p.targetRadius;
    case 28: return &p.ageMapColorMultiplier;
    case 29: return &p.ageMapScaleXMultiplier;
    case 30: return &p.ageMapScaleYMultiplier;
    case 31: return &p.rotationalAcceleration;
    case 32: return &p.worldAxisAcceleration;
    case 37: return m_splatSystem ? &m_splatSystem->colourMultiplier : nullptr;
    default: return ObjectNode::GetPropertyAddress(id, isObjectProperty);
    }
}

void ObjectNodeEmitter::VisitResources(ResourceVisitor& visitor)
{
    const int32_t category = visitor.category;
    visitor.category = 4;
    ObjectNode::VisitResources(visitor);
    if (m_emitterBlueprint)
        m_emitterBlueprint->VisitResources(visitor);
    visitor.category = category;
}

const YDBase::YDString& ObjectNodeEmitter::GetUserParameterName()
{
    if (m_emitterBlueprint)
        return m_emitterBlueprint->userParamName;
    return IRenderableNode::GetUserParameterName();
}

Graphics::IBaseObject* ObjectNodeEmitter::GetOwnerObject()
{
    return m_owner;
}

Graphics::IRenderable* ObjectNodeEmitter::GetOwnerRenderable()
{
    return m_owner;
}

// ---- Spawning

uint32_t ObjectNodeEmitter::ComputeSpawnCount(const Math::Vector4f& movement, float timeStep)
{
    EmitterParameters& p = m_parameters;
    const uint32_t capacity = GetParticleCapacity();
    if (m_emitterType == 1)
    {
        if (!m_burstPending)
            return 0;
        m_burstPending = false;
        return ToCount(p.birthrate + RandomSigned() * p.birthrateRange, capacity);
    }
    if (m_emitterType != 0)
        return 0;

    if (!(p.birthrate > 0.0f))
    {
        p.birthAccumulator = 0.0f;
        return 0;
    }
    if (p.flags[0] & ObjectNodeEmitterBlueprint::kBirthrateInParticlesPerMeter)
    {
        p.birthAccumulator += FastLength(movement);
        const float rate = p.birthrate + RandomSigned() * p.birthrateRange;
        if (!(rate > 0.0f))
            return 0;
        const float wanted = p.birthAccumulator * rate;
        const uint32_t count = ToCount(wanted, capacity);
        // A capped step (a teleport) drops what it could not spawn instead of carrying it on
        // into the steps after.
        if (count == capacity && wanted > static_cast<float>(capacity))
            p.birthAccumulator = 0.0f;
        else
            p.birthAccumulator -= static_cast<float>(count) / rate;
        return count;
    }
    if (p.birthrateRange == 0.0f)
    {
        p.birthAccumulator += std::max(timeStep, 0.0f);
        const uint32_t count = ToCount(p.birthAccumulator * p.birthrate, capacity);
        if (count != 0)
            p.birthAccumulator = 0.0f;
        return count;
    }
    const float expected = (p.birthrate + RandomSigned() * p.birthrateRange) * timeStep;
    if (expected >= 1.0f)
        return ToCount(expected, capacity);
    return (RandomUnit() <= expected && capacity > 0) ? 1u : 0u;
}

void ObjectNodeEmitter::MakeStepContext(EmitterStepContext& context, const Math::Vector4f& cameraPosition,
                                        const Math::Vector4f& cameraDirection, const Math::Vector4f& cameraUp,
                                        const Math::Vector4f& cameraRight) const
{
    context.cameraPosition = cameraPosition;
    context.cameraDirection = cameraDirection;
    context.cameraUp = cameraUp;
    context.cameraRight = cameraRight;
    const int32_t mode = m_parameters.particleInheritance;
    context.inherits = mode > kInheritNone && mode <= kInheritFromObjectBaseToolsetHack &&
                       !(m_parameters.flags[1] & ObjectNodeEmitterBlueprint::kInheritVelocityInsteadOfPosition);
    if (!context.inherits)
        return;
    context.inheritancePosition = m_inheritancePosition;
    context.previousInheritancePosition = m_previousInheritancePosition;
    context.inheritanceOrientation = m_inheritanceOrientation;
    context.previousInheritanceOrientationInverted = m_previousInheritanceOrientationInverted;
}

void ObjectNodeEmitter::ComputeSpawnState(float* out, const Math::Vector4f& emitterPosition,
                                          const Math::Vector4f& givenDirection, bool useGivenDirection)
{
    const EmitterParameters& p = m_parameters;
    Math::Vector4f position = emitterPosition;
    Math::Vector3f direction;
    Math::Vector4f sample;
    Math::Vector4f normal;
    if (m_emitterBlueprint && m_emitterBlueprint->SampleSpawnVolume(sample, normal))
    {
        sample.w = 1.0f;
        position = Math::Matrix4x4f::Transform(GetWorldMatrix(), sample);
        position.DivideByW();
        direction = Math::QuaternionRotate(m_worldOrientation, normal.XYZ());
    }
    else if (useGivenDirection)
        direction = givenDirection.XYZ();
    else
        direction = Math::Matrix4x4f::Transform(GetWorldMatrix(), Math::Vector4f(0.0f, 0.0f, 1.0f, 0.0f)).XYZ();

    if (p.flags[1] & ObjectNodeEmitterBlueprint::kSpawnDirectionTracksTarget)
        direction = Math::Vector3f::Normalize(p.targetPosition.XYZ() - position.XYZ());
    if (p.spawnSpreadX != 0.0f)
    {
        const Math::Vector3f axis = Math::QuaternionRotate(m_worldOrientation, Math::Vector3f(1.0f, 0.0f, 0.0f));
        direction = RotateAboutAxis(direction, axis, RandomSigned() * p.spawnSpreadX);
    }
    if (p.spawnSpreadY != 0.0f)
    {
        const Math::Vector3f axis = Math::QuaternionRotate(m_worldOrientation, Math::Vector3f(0.0f, 1.0f, 0.0f));
        direction = RotateAboutAxis(direction, axis, RandomSigned() * p.spawnSpreadY);
    }
    const float speed = RandomSigned() * p.initialSpeedRange + p.initialSpeed;
    Math::Vector3f velocity = direction * speed;
    if (p.flags[1] & ObjectNodeEmitterBlueprint::kInheritVelocityInsteadOfPosition)
    {
        // While the game is paused the frame step is 0: the frame did not move.
        const float frameStep = GetFrameStep();
        if (frameStep > 0.0f)
            velocity += (m_inheritancePosition.XYZ() - m_previousInheritancePosition.XYZ()) / frameStep;
    }
    out[0] = position.x;
    out[1] = position.y;
    out[2] = position.z;
    out[3] = position.w;
    out[4] = velocity.x;
    out[5] = velocity.y;
    out[6] = velocity.z;
    out[7] = 0.0f;
}

float ObjectNodeEmitter::GetFrameStep() const
{
    return ObjectServices::Get().GetElapsedTime(m_owner ? m_owner->GetTimerChannel() : 0);
}

float ObjectNodeEmitter::GetUpdateStep() const
{
    const float step = GetFrameStep();
    return m_owner ? step * static_cast<float>(m_owner->GetAnimationSpeed()) : step;
}

EmitterCameraFrame ObjectNodeEmitter::GetCameraFrame() const
{
    EmitterCameraFrame frame;
    if (const auto* manager = dynamic_cast<const Renderer::EmitterManager*>(m_manager))
        manager->GetCameraFrame(frame);
    return frame;
}

void ObjectNodeEmitter::TakeNodeFrame(const ObjectNode* node, Math::Vector4f& position, Math::Quaternion& orientation)
{
    if (!node)
    {
        position = kOrigin;
        orientation = Math::Quaternion();
        return;
    }
    node->GetWorldPosition(position);
    node->GetWorldRotation(orientation);
}

void ObjectNodeEmitter::InheritFromAttachments(bool followWholeChain)
{
    const ObjectNode* frame = nullptr;
    if (!followWholeChain)
    {
        // The node the owner hangs on, then the node that node's object hangs on.
        if (const ObjectNode* first = FirstAttachmentNode(m_owner))
            frame = FirstAttachmentNode(first->GetOwner());
    }
    else
    {
        // Attachments can loop back to an object met before: the walk ends there.
        std::unordered_set<const Object*> seen;
        const Object* object = m_owner;
        while (object && seen.insert(object).second)
        {
            const ObjectNode* node = FirstAttachmentNode(object);
            if (!node)
                break;
            frame = node;
            object = node->GetOwner();
        }
    }
    TakeNodeFrame(frame, m_inheritancePosition, m_inheritanceOrientation);
}

void ObjectNodeEmitter::UpdateTransforms(bool settle)
{
    const auto keepPrevious = [this] {
        m_previousWorldPosition = m_worldPosition;
        m_previousInheritancePosition = m_inheritancePosition;
        m_previousInheritanceOrientationInverted = m_inheritanceOrientation.Conjugate();
    };
    keepPrevious();

    if (m_emitterBlueprint && !m_emitterBlueprint->targetName.IsEmpty())
    {
        if (!m_targetNode && m_owner && m_owner->GetRootNode())
            m_targetNode = m_owner->GetRootNode()->FindNode(m_emitterBlueprint->targetName);
        if (m_targetNode)
            m_targetNode->GetWorldPosition(m_parameters.targetPosition);
    }

    GetWorldPosition(m_worldPosition);
    GetWorldRotation(m_worldOrientation);

    switch (m_parameters.particleInheritance)
    {
    case kInheritFromEmitter:
        m_inheritancePosition = m_worldPosition;
        m_inheritanceOrientation = m_worldOrientation;
        break;
    case kInheritFromParent:
        TakeNodeFrame(GetParent() ? GetParent() : this, m_inheritancePosition, m_inheritanceOrientation);
        break;
    case kInheritFromObjectBase:
    {
        const ObjectNode* top = this;
        while (top->GetParent())
            top = top->GetParent();
        TakeNodeFrame(top, m_inheritancePosition, m_inheritanceOrientation);
        break;
    }
    case kInheritFromParentToolsetHack:
        InheritFromAttachments(false);
        break;
    case kInheritFromObjectBaseToolsetHack:
        InheritFromAttachments(true);
        break;
    default:
        // None, and modes the data should not hold, keep the frame as it is.
        break;
    }

    if (settle)
        keepPrevious();
}

void ObjectNodeEmitter::ClearAttachmentShapes()
{
    m_attachments.clear();
    m_attachmentWeight = 0.0f;
    m_spawnsFromAttachments = false;
}

bool ObjectNodeEmitter::AddAttachmentShapes(const Physics::IPhysicsActor& actor, bool spawnOnSurface,
                                            bool useNormalForVelocity)
{
    bool added = false;
    for (uint32_t i = 0; i < actor.GetShapeCount(); ++i)
    {
        const Physics::ShapeSpawnData* data = actor.GetShapeSpawnData(i);
        if (data && !data->allowsSpawning)
            continue;
        const float weight = data ? data->weight : 10.0f;
        m_attachments.push_back({actor.GetShape(i), 0.0f, spawnOnSurface, useNormalForVelocity, &actor, i, weight});
        m_attachmentWeight += weight;
        m_spawnsFromAttachments = true;
        added = true;
    }
    return added;
}

void ObjectNodeEmitter::SpawnOnAttachmentShapes(const EmitterStepContext& context, uint32_t count)
{
    // Weights that sum to nothing (or to no number) share nothing out.
    if (count == 0 || !(m_attachmentWeight > 0.0f) || !std::isfinite(m_attachmentWeight))
        return;
    // A shape sampled only inside gives no normal: it goes on with the last one this step gave.
    Math::Vector4f direction(0.0f, 0.0f, 0.0f, 0.0f);
    const uint32_t capacity = GetParticleCapacity();
    for (EmitterAttachmentShape& attachment : m_attachments)
    {
        if (!attachment.actor)
            continue;
        attachment.accumulator += attachment.weight / m_attachmentWeight * static_cast<float>(count);
        if (!(attachment.accumulator > 1.0f))
        {
            // A negative weight must not hold the shape back for ever.
            if (!(attachment.accumulator >= 0.0f))
                attachment.accumulator = 0.0f;
            continue;
        }
        const float whole = std::floor(attachment.accumulator);
        attachment.accumulator -= whole;
        // No step spawns more than the emitter holds, whatever the weights say.
        const uint32_t births = static_cast<uint32_t>(std::min(whole, static_cast<float>(capacity)));
        for (uint32_t i = 0; i < births; ++i)
        {
            Math::Vector3f point;
            if (attachment.spawnOnSurface)
            {
                Math::Vector3f normal;
                attachment.actor->GetRandomPointOnShape(attachment.shapeIndex, point, normal);
                direction = Math::Vector4f(normal, 0.0f);
            }
            else
                point = attachment.actor->GetRandomPointInShape(attachment.shapeIndex);
            SpawnParticle(Math::Vector4f(point, 1.0f), direction, context, attachment.useNormalForVelocity);
        }
    }
}

// ---- Splats

void ObjectNodeEmitter::SpawnSplat(const Math::Vector4f& position)
{
    if (!m_splatSystem || !m_emitterBlueprint)
        return;
    const SplatDescription& splat = m_emitterBlueprint->splat;
    const float angle = RandomSigned() * splat.orientationRangeRadians;
    const Math::Vector3f u(std::cos(angle), -std::sin(angle), 0.0f);
    const Math::Vector3f v(-std::sin(angle), -std::cos(angle), 0.0f);

    // Nothing to lay it in: no ground queries either.
    SplatObjectVertexPool& pool = m_splatSystem->pool;
    const int32_t block = pool.AcquireBlock();
    if (block < 0)
        return;

    const int32_t columns = splat.numSamplesW;
    const int32_t rows = splat.numSamplesH;
    const float cellWidth = splat.width / static_cast<float>(columns - 1);
    const float cellHeight = splat.height / static_cast<float>(rows - 1);
    const float missing = std::numeric_limits<float>::infinity();

    Physics::IPhysicsScene* physics = nullptr;
    if (m_owner && m_owner->GetScene())
        physics = m_owner->GetScene()->GetPhysicsScene();

    std::vector<Math::Vector3f> points(static_cast<size_t>(rows * columns));
    for (int32_t i = 0; i < rows; ++i)
        for (int32_t k = 0; k < columns; ++k)
        {
            Math::Vector3f point = position.XYZ() + u * (static_cast<float>(k) * cellWidth - splat.width * 0.5f) +
                                   v * (static_cast<float>(i) * cellHeight - splat.height * 0.5f);
            Math::CollisionOutputParameter hit;
            bool found = false;
            if (physics)
            {
                found = physics->SegmentClosest(Math::Vector3f(point.x, point.y, point.z + 2.0f),
                                                Math::Vector3f(point.x, point.y, point.z - 1.75f), kSplatGroundMask, hit);
                if (!found)
                    found = physics->RayClosest(Math::Vector3f(point.x, point.y, point.z + 3.0f),
                                                Math::Vector3f(0.0f, 0.0f, -1.0f), kSplatGroundMask, hit);
            }
            point.z = found ? hit.point.z + 0.05f : missing;
            if (found)
            {
                point.x = hit.point.x;
                point.y = hit.point.y;
            }
            points[static_cast<size_t>(i * columns + k)] = point;
        }

    const float threshold = 0.75f * std::max(cellWidth, cellHeight);
    SplatVertex* vertices = pool.GetBlockVertices(block);
    for (int32_t i = 0; i < rows; ++i)
        for (int32_t k = 0; k < columns; ++k)
        {
            const Math::Vector3f& point = points[static_cast<size_t>(i * columns + k)];
            float largest = 0.0f;
            for (int32_t di = -1; di <= 1; ++di)
                for (int32_t dk = -1; dk <= 1; ++dk)
                {
                    const int32_t ni = i + di;
                    const int32_t nk = k + dk;
                    if ((di == 0 && dk == 0) || ni < 0 || ni >= rows || nk < 0 || nk >= columns)
                        continue;
                    const float difference = std::fabs(points[static_cast<size_t>(ni * columns + nk)].z - point.z);
                    // A missing neighbour (infinitely far) counts as a step as well.
                    if (!(difference <= largest))
                        largest = std::isnan(difference) ? missing : difference;
                }
            const bool isMissing = point.z == missing;
            SplatVertex& vertex = vertices[i * columns + k];
            vertex.position[0] = point.x;
            vertex.position[1] = point.y;
            vertex.position[2] = isMissing ? position.z : point.z;
            vertex.texture[0] = static_cast<float>(k) / static_cast<float>(columns - 1);
            vertex.texture[1] = static_cast<float>(i) / static_cast<float>(rows - 1);
            vertex.texture[2] = 0.0f;
            vertex.texture[3] = (isMissing || largest > threshold) ? 0.0f : 1.0f;
            vertex.colour = 0xFFFFFFFFu;
            m_splatMaximum.x = std::max(m_splatMaximum.x, vertex.position[0]);
            m_splatMaximum.y = std::max(m_splatMaximum.y, vertex.position[1]);
            m_splatMaximum.z = std::max(m_splatMaximum.z, vertex.position[2]);
            m_splatMinimum.x = std::min(m_splatMinimum.x, vertex.position[0]);
            m_splatMinimum.y = std::min(m_splatMinimum.y, vertex.position[1]);
            m_splatMinimum.z = std::min(m_splatMinimum.z, vertex.position[2]);
        }
    m_hasBounds = true;

    SplatInstance instance;
    instance.centre = position;
    instance.inverseLifespan = 1.0f / splat.lifespan;
    instance.phase = splat.flipbook.randomStartFrame ? RandomUnit() : 0.0f;
    instance.block = block;
    m_splatSystem->splats.push_back(instance);
}

void ObjectNodeEmitter::SetSplatMaterial(std::unique_ptr<Graphics::MaterialObjectInstance> material)
{
    if (m_splatSystem)
        m_splatSystem->material = std::move(material);
}

void ObjectNodeEmitter::ReleaseSplatSystem()
{
    m_splatSystem.reset();
}

void ObjectNodeEmitter::AgeSplats(float timeStep)
{
    if (!m_splatSystem || !m_emitterBlueprint)
        return;
    const SplatDescription& splat = m_emitterBlueprint->splat;
    float phaseStep = 0.0f;
    float hold = 0.0f;
    bool holds = false;
    if (splat.flipbook.flipbookType != 0)
    {
        const float frames = static_cast<float>(splat.flipbook.FrameCount());
        phaseStep = splat.flipbook.framesPerSecond * timeStep / frames;
        hold = frames / (frames + 1.0f);
        holds = splat.flipbook.holdLastFrame != 0;
    }
    std::vector<SplatInstance>& splats = m_splatSystem->splats;
    for (uint32_t i = 0; i < splats.size();)
    {
        SplatInstance& s = splats[i];
        if (s.age >= 0.0f)
            s.age += timeStep;
        // A lifespan of 0 has no finite inverse: such a splat ends at once instead of never.
        const float progress = s.age * s.inverseLifespan;
        if (s.age < 0.0f || !std::isfinite(s.inverseLifespan) || progress >= 1.0f)
        {
            RemoveSplat(i);
            continue;
        }
        s.phase += phaseStep;
        if (holds && s.phase >= 1.0f)
            s.phase = hold;
        ++i;
    }
}

void ObjectNodeEmitter::RemoveSplat(uint32_t index)
{
    if (!m_splatSystem || index >= m_splatSystem->splats.size())
        return;
    std::vector<SplatInstance>& splats = m_splatSystem->splats;
    m_splatSystem->pool.ReleaseBlock(splats[index].block);
    splats.erase(splats.begin() + index);
}

void ObjectNodeEmitter::UpdateSplatColours()
{
    if (!m_splatSystem || !m_emitterBlueprint || m_splatSystem->splats.empty())
        return;
    m_splatSystem->SetDrawRange();
    // The mapping was discarded: every live splat is written again, with or without an age map.
    // Splats without an age map show their material untinted (an empty map's sample is no colour).
    const AgeMap& ageMap = m_emitterBlueprint->splat.ageMap;
    for (const SplatInstance& splat : m_splatSystem->splats)
    {
        const uint32_t colour =
            ageMap.empty() ? 0xFFFFFFFFu
                           : PackColour(SampleAgeMap(ageMap, SplatProgress(splat), m_splatSystem->colourMultiplier));
        m_splatSystem->pool.UpdateSplat(splat.block, colour, splat.phase);
    }
}

void ObjectNodeEmitter::CreateSplatGeometry(Graphics::GraphicsDriver* driver)
{
    if (m_splatSystem && !m_splatSystem->CreateGeometry(driver))
        QM_LOG(Graphics, u"Emitter %ls: its splats have no geometry to draw with", m_name.c_str());
}

void ObjectNodeEmitter::RenderSplats(Renderer::RenderContext& context)
{
    if (!m_splatSystem || m_splatSystem->splats.empty() || !m_splatSystem->material || !m_splatSystem->geometry ||
        m_splatSystem->geometry->GetVertexCount() == 0)
        return;
    m_splatSystem->material->Render(m_splatSystem->geometry, context, 1);
    // Only each emitter's first draw: a test of the program sees which emitters draw splats
    // without a line per frame.
    if (!m_splatSystem->drawn)
    {
        m_splatSystem->drawn = true;
        const YDBase::YDStringNarrow name = m_name.ToNarrow();
        Win32::TraceEvent("graphics", std::string("splats drawn: ") + name.c_str() + ", " +
                                          std::to_string(m_splatSystem->geometry->GetVertexCount()) + " vertices");
    }
}

void ObjectNodeEmitter::LockSplatPool()
{
    if (m_splatSystem)
        m_splatSystem->pool.BeginFrame();
}

void ObjectNodeEmitter::UnlockSplatPool()
{
    if (m_splatSystem)
        m_splatSystem->pool.EndFrame();
}

bool ObjectNodeEmitter::GetSplatBounds(Math::Vector4f& minimum, Math::Vector4f& maximum) const
{
    if (!m_hasBounds)
        return false;
    minimum = m_splatMinimum;
    maximum = m_splatMaximum;
    return true;
}

// ---- Fade

void ObjectNodeEmitter::StartFadeOut()
{
    if (m_fade > 0.0f)
        m_fadeDirection = -1.0f;
}

void ObjectNodeEmitter::StartFadeIn()
{
    if (m_fade < 1.0f)
        m_fadeDirection = 1.0f;
}

void ObjectNodeEmitter::UpdateFade(float timeStep)
{
    const uint32_t oldFlags = GetRenderFlags();
    if (m_fadeDirection > 0.0f)
    {
        // Shown at once; the fade only brings the alpha up.
        if (oldFlags & kFlagHidden)
        {
            SetRenderFlags(oldFlags & ~kFlagHidden);
            UpdateOcclusionFlags(static_cast<int32_t>(oldFlags));
        }
        if (m_fade < 1.0f)
            m_fade += timeStep;
        if (m_fade >= 1.0f)
        {
            m_fade = 1.0f;
            m_fadeDirection = 0.0f;
        }
    }
    else if (m_fadeDirection < 0.0f)
    {
        if (m_fade > 0.0f)
            m_fade -= timeStep;
        if (m_fade <= 0.0f)
        {
            m_fade = 0.0f;
            m_fadeDirection = 0.0f;
            if (!(oldFlags & kFlagHidden))
            {
                SetRenderFlags(oldFlags | kFlagHidden);
                UpdateOcclusionFlags(static_cast<int32_t>(oldFlags));
            }
        }
    }
}

// ---- Group

ObjectNodeEmitterGroup::ObjectNodeEmitterGroup(Object* owner, const ObjectNodeBlueprint* blueprint)
    : ObjectNode(owner, blueprint)
{
}

void ObjectNodeEmitterGroup::GetMemoryFootprint(uint32_t& bytes, uint32_t& secondCount)
{
    bytes += 592;
    ObjectNode::GetMemoryFootprint(bytes, secondCount);
}

void ObjectNodeEmitterGroup::AddEmitter(ObjectNodeEmitter* emitter)
{
    if (emitter && std::find(m_members.begin(), m_members.end(), emitter) == m_members.end())
        m_members.push_back(emitter);
}

void ObjectNodeEmitterGroup::SetAlpha(float alpha)
{
    for (ObjectNodeEmitter* member : m_members)
        member->SetAlpha(alpha);
}

bool ObjectNodeEmitterGroup::IsOwnerSeen(const ObjectNodeEmitter& member)
{
    // The occlusion scene marks the objects the camera saw this frame with flag 0x20.
    Object* owner = member.GetOwner();
    return owner && (owner->GetFlags() & 0x20u) != 0;
}

void ObjectNodeEmitterGroup::Render(Renderer::RenderContext& context)
{
    for (ObjectNodeEmitter* member : m_members)
        member->Render(context);
}

void ObjectNodeEmitterGroup::BeginPasses()
{
    for (ObjectNodeEmitter* member : m_members)
        if (IsOwnerSeen(*member))
            member->BeginPasses();
}

void ObjectNodeEmitterGroup::RenderPass(Renderer::RenderContext& context, Graphics::MaterialPass* pass,
                                        uint32_t passIndex)
{
    for (ObjectNodeEmitter* member : m_members)
    {
        if (!IsOwnerSeen(*member))
            continue;
        // Only members whose material has a technique to draw this pass with.
        Graphics::MaterialObjectInstance* instance = member->GetMaterialObjectInstance();
        Graphics::MaterialSemantic* semantic =
            instance && instance->GetMaterial() ? instance->GetCurrentSemantic() : nullptr;
        if (semantic && semantic->GetActiveTechnique())
            member->RenderPass(context, pass, passIndex);
    }
}
}
