/*
 * Keeps the registered emitters in a set, the splat emitters among them in a list and their update
 * tasks in a batch; Register and Unregister keep the three in step. StartFrame delivers contacts,
 * opens the pools and starts the batch, in that order. FinishFrame waits for the batch before it
 * closes the pools. Both StartFrame and the destructor call FinishFrame first, so a frame left
 * open is closed before anything else changes.
 */
#include "graphics/renderer/EmitterManager.h"

#include "base/app/services/IBaseObject.h"
#include "base/app/services/ISceneInstance.h"
#include "graphics/renderer/Camera.h"
#include "graphics/scene/Object.h"
#include "graphics/scene/ObjectNodeEmitter.h"
#include "graphics/scene/ObjectNodeEmitterBlueprint.h"
#include "graphics/scene/ParticleVertexPools.h"
#include "world/PhysicsActor.h"

#include <algorithm>
#include <atomic>

namespace Renderer
{
namespace
{
// Relaxed order is enough because the flag stands alone: no other data is published through it.
std::atomic<bool> g_emittersEnabled{true};

// A null object, or one of another class, fails the cast and is passed over; so are nodes that are
// not emitters.
template <typename Visit>
void ForEachEmitterOf(Graphics::IBaseObject* object, Visit visit)
{
    auto* own = dynamic_cast<GraphicsStructures::Object*>(object);
    if (!own)
        return;
    for (GraphicsStructures::ObjectNode* node : own->GetEmitterNodes())
        if (auto* emitter = dynamic_cast<GraphicsStructures::ObjectNodeEmitter*>(node))
            visit(*emitter);
}

bool IsSplatEmitter(const GraphicsStructures::ObjectNodeEmitter& emitter)
{
    // An emitter without a blueprint counts as an ordinary one.
    const GraphicsStructures::ObjectNodeEmitterBlueprint* blueprint = emitter.GetEmitterBlueprint();
    return blueprint && blueprint->IsSplatEmitter();
}

Physics::IPhysicsActor* ParticleActorOf(const Physics::ParticleContactReport& report)
{
    // The first particle actor found stands for the report, even if the other one is a particle as
    // well.
    for (Physics::IPhysicsActor* actor : report.actors)
        if (actor && actor->GetType() == Physics::IPhysicsActor::kTypeParticle)
            return actor;
    return nullptr;
}
}

EmitterManager::EmitterManager(Graphics::ISceneInstance* scene) : ISceneSubManager(kEmitter, scene) {}

EmitterManager::~EmitterManager()
{
    // The tasks must have ended before the emitters are detached, since they may still be updating
    // them.
    FinishFrame();
    // The emitters outlive their manager when the scene goes before its objects.
    for (GraphicsStructures::ObjectNodeEmitter* emitter : m_emitters)
        if (emitter->GetManager() == this)
            emitter->SetManager(nullptr);
}

void EmitterManager::SetEmittersEnabled(bool enabled)
{
    g_emittersEnabled.store(enabled, std::memory_order_relaxed);
}

bool EmitterManager::AreEmittersEnabled()
{
    return g_emittersEnabled.load(std::memory_order_relaxed);
}

bool EmitterManager::IsRegistered(GraphicsStructures::ObjectNodeEmitter* emitter) const
{
    return m_emitters.count(emitter) != 0;
}

void EmitterManager::Register(GraphicsStructures::ObjectNodeEmitter& emitter)
{
    // An emitter belongs to one manager at a time, so that its deletion reaches the one that
    // holds it.
    auto* previous = dynamic_cast<EmitterManager*>(emitter.GetManager());
    // Registering again with the same manager must not detach the emitter, hence the second
    // condition.
    if (previous && previous != this)
        previous->Unregister(emitter);
    emitter.SetManager(this);
    if (IsSplatEmitter(emitter) &&
        std::find(m_splatEmitters.begin(), m_splatEmitters.end(), &emitter) == m_splatEmitters.end())
        m_splatEmitters.push_back(&emitter);
    // An object registered twice keeps one task per emitter: two workers must never update one.
    m_batch.Add(emitter.GetUpdateTask());
    m_emitters.insert(&emitter);
}

void EmitterManager::Unregister(GraphicsStructures::ObjectNodeEmitter& emitter)
{
    // Only a registered emitter goes further, so a second removal, such as ForgetEmitter after
    // ObjectRemoved, does nothing.
    if (m_emitters.erase(&emitter) == 0)
        return;
    if (emitter.GetManager() == this)
        emitter.SetManager(nullptr);
    // The list itself is searched instead of asking the blueprint again, so removal does not
    // depend on what the blueprint says now. The last entry fills the gap, which changes the order
    // of the list.
    auto splat = std::find(m_splatEmitters.begin(), m_splatEmitters.end(), &emitter);
    if (splat != m_splatEmitters.end())
    {
        *splat = m_splatEmitters.back();
        m_splatEmitters.pop_back();
    }
    m_batch.Remove(emitter.GetUpdateTask());
}

void EmitterManager::ObjectAdded(Graphics::IBaseObject* object)
{
    ForEachEmitterOf(object, [this](GraphicsStructures::ObjectNodeEmitter& emitter) { Register(emitter); });
}

void EmitterManager::ObjectRemoved(Graphics::IBaseObject* object)
{
    ForEachEmitterOf(object, [this](GraphicsStructures::ObjectNodeEmitter& emitter) { Unregister(emitter); });
}

void EmitterManager::ForgetEmitter(GraphicsStructures::ObjectNodeEmitter* emitter)
{
    if (emitter)
        Unregister(*emitter);
}

void EmitterManager::DeliverContacts(Graphics::ISceneInstance* scene)
{
    // Cleared before the early return, so reports of an earlier frame do not stay behind when
    // there is no physics scene.
    m_contacts.clear();
    Physics::IPhysicsScene* physics = scene ? scene->GetPhysicsScene() : nullptr;
    if (!physics)
        return;
    physics->FetchParticleContacts(m_contacts);
    for (const Physics::ParticleContactReport& report : m_contacts)
    {
        Physics::IPhysicsActor* actor = ParticleActorOf(report);
        if (!actor)
            continue;
        // The actor's emitter may have left the scene, or been deleted, since the contact was
        // reported: only an emitter registered here is looked at.
        auto* emitter = static_cast<GraphicsStructures::ObjectNodeEmitter*>(actor->GetUserData());
        // The lookup compares the address without reading through it, which matters because the
        // emitter may already be gone.
        if (!emitter || m_emitters.count(emitter) == 0)
            continue;
        emitter->OnParticleContact(actor, report.point, report.normal);
    }
}

void EmitterManager::StartFrame(Graphics::ISceneInstance* scene, Renderer::ICameraInternal* camera)
{
    // A frame started twice is finished first: its tasks must be done before the pools are opened
    // again.
    FinishFrame();
    // Checked only after FinishFrame, so switching emitters off between frames still closes the
    // frame that was open.
    if (!AreEmittersEnabled())
        return;
    m_hasCamera = camera != nullptr;
    if (camera)
    {
        // A fourth component of 1 marks a point and 0 a direction, so a matrix would translate the
        // position but not the axes.
        m_cameraPosition = Math::Vector4f(camera->GetPosition(), 1.0f);
        m_cameraForward = Math::Vector4f(camera->GetDirection(), 0.0f);
        m_cameraUp = Math::Vector4f(camera->GetUp(), 0.0f);
        m_cameraRight = Math::Vector4f(camera->GetRight(), 0.0f);
    }
    // Contacts go out before the batch starts, so no pool thread is updating an emitter while
    // OnParticleContact changes it.
    DeliverContacts(scene ? scene : GetScene());
    if (m_enabled)
    {
        GraphicsStructures::LockParticleVertexPools();
        for (GraphicsStructures::ObjectNodeEmitter* emitter : m_splatEmitters)
            emitter->LockSplatPool();
        m_poolsLocked = true;
    }
    // Started last, because the tasks write into the pools opened above and read the camera stored
    // above.
    m_batch.Start();
}

void EmitterManager::FinishFrame()
{
    // The wait comes first: closing a pool while a task still writes to it would pull the memory
    // from under that task.
    m_batch.Finish();
    if (!m_poolsLocked)
        return;
    // Cleared so that a further call, from the next StartFrame or the destructor, does not close
    // the pools twice.
    m_poolsLocked = false;
    GraphicsStructures::UnlockParticleVertexPools();
    for (GraphicsStructures::ObjectNodeEmitter* emitter : m_splatEmitters)
        emitter->UnlockSplatPool();
}

void EmitterManager::GetCameraFrame(GraphicsStructures::EmitterCameraFrame& frame) const
{
    if (!m_hasCamera)
        return;
    frame.position = m_cameraPosition;
    frame.forward = m_cameraForward;
    frame.up = m_cameraUp;
    frame.right = m_cameraRight;
}
}
