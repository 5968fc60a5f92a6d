#pragma once
// Renderer::EmitterManager: the scene's sub-manager of kind 2. It registers the particle emitter
// nodes of the objects that join its scene and runs their update tasks once per frame as one task
// group on the pool threads. At the start of that work it hands the physics scene's particle
// contacts to the emitters that own the particles and opens the shared particle vertex pools and
// the splat pools for writing; at the end it waits for the tasks and closes the pools again. The
// camera the frame was started with is kept for the tasks, whose particles face it.
//
// Update thread only; the update tasks run on the pool threads between StartFrame and
// FinishFrame, while the update thread waits in FinishFrame.

#include "base/math/Vector4f.h"
#include "graphics/renderer/SceneSubManager.h"
#include "world/IPhysicsScene.h"

#include <unordered_set>
#include <vector>

namespace GraphicsStructures
{
class ObjectNodeEmitter;
struct EmitterCameraFrame;
}

namespace Renderer
{
class EmitterManager final : public Graphics::ISceneSubManager
{
public:
    explicit EmitterManager(Graphics::ISceneInstance* scene);
    ~EmitterManager() override;

    // Process-wide: while it is off no emitter manager reads contacts, locks pools or queues
    // tasks, but objects still register and leave. On at start.
    static void SetEmittersEnabled(bool enabled);
    static bool AreEmittersEnabled();

    void StartFrame(Graphics::ISceneInstance* scene, Renderer::ICameraInternal* camera) override;
    void FinishFrame() override;
    void ObjectAdded(Graphics::IBaseObject* object) override;
    void ObjectRemoved(Graphics::IBaseObject* object) override;

    // An emitter that goes away while registered (its node deleted with its object) leaves here.
    void ForgetEmitter(GraphicsStructures::ObjectNodeEmitter* emitter);

    bool IsEnabled() const { return m_enabled; }
    bool IsRegistered(GraphicsStructures::ObjectNodeEmitter* emitter) const;
    size_t GetEmitterCount() const { return m_emitters.size(); }
    size_t GetTaskCount() const { return m_batch.GetTaskCount(); }
    const std::vector<GraphicsStructures::ObjectNodeEmitter*>& GetSplatEmitters() const { return m_splatEmitters; }
    // Whether the last StartFrame queued the group.
    bool WasQueued() const { return m_batch.WasQueued(); }
    // The camera of the last StartFrame; `frame` is left as it is when that frame had none. Read
    // by the tasks while the update thread waits, so it never changes under them.
    void GetCameraFrame(GraphicsStructures::EmitterCameraFrame& frame) const;

private:
    void Register(GraphicsStructures::ObjectNodeEmitter& emitter);
    void Unregister(GraphicsStructures::ObjectNodeEmitter& emitter);
    void DeliverContacts(Graphics::ISceneInstance* scene);

    Graphics::SceneTaskBatch m_batch;
    // The frame's contact reports, kept to reuse their storage.
    std::vector<Physics::ParticleContactReport> m_contacts;
    std::vector<GraphicsStructures::ObjectNodeEmitter*> m_splatEmitters;
    // Every emitter registered here: a contact names its emitter by an untyped pointer, and only
    // one found here is still alive and this scene's.
    std::unordered_set<GraphicsStructures::ObjectNodeEmitter*> m_emitters;
    bool m_enabled = true;
    // What StartFrame opened, so that FinishFrame closes exactly that.
    bool m_poolsLocked = false;
    bool m_hasCamera = false;
    Math::Vector4f m_cameraPosition;
    Math::Vector4f m_cameraForward;
    Math::Vector4f m_cameraUp;
    Math::Vector4f m_cameraRight;
};
}
