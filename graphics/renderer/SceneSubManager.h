#pragma once
// The per-scene helpers a full scene instance owns: the animation sub-manager (kind 0), the light
// manager (kind 1) and the emitter manager (kind 2). Each sees the objects that join and leave its
// scene and does per-frame work for them; the animation and emitter kinds run their objects'
// update tasks as one task group on the pool threads between StartFrame and FinishFrame, while the
// update thread waits in FinishFrame.
//
// Update thread only; the queued tasks run on the pool threads inside the start/finish window, in
// which the scene's object lists must not change.

#include "base/threads/TaskGroup.h"

#include <cstdint>
#include <vector>

namespace Graphics
{
class IBaseObject;
class ISceneInstance;
}
namespace Renderer
{
class ICameraInternal;
}

namespace Graphics
{
class ISceneSubManager
{
public:
    static constexpr int32_t kAnimation = 0;
    static constexpr int32_t kLight = 1;
    static constexpr int32_t kEmitter = 2;

    ISceneSubManager(int32_t kind, ISceneInstance* scene) : m_kind(kind), m_scene(scene) {}
    virtual ~ISceneSubManager() = default;
    ISceneSubManager(const ISceneSubManager&) = delete;
    ISceneSubManager& operator=(const ISceneSubManager&) = delete;

    // Once per frame from the scene's update.
    virtual void Update() {}
    // After the frame's visibility query.
    virtual void AfterVisibility() {}
    // Starts the frame's work for the camera; FinishFrame waits for it.
    virtual void StartFrame(ISceneInstance* /*scene*/, Renderer::ICameraInternal* /*camera*/) {}
    virtual void FinishFrame() {}
    virtual void ObjectAdded(IBaseObject* object) = 0;
    // Kept in its place among the operations; no kind does anything in it.
    virtual void Reserved() {}
    virtual void ObjectRemoved(IBaseObject* object) = 0;
    // The scene's notification: 1 the object leaves, 2 it comes back; others are ignored.
    virtual void Notify(IBaseObject* object, int32_t event);

    int32_t GetKind() const { return m_kind; }
    ISceneInstance* GetScene() const { return m_scene; }

private:
    int32_t m_kind;
    ISceneInstance* m_scene;
};

// Kinds 0 to 2 for the scene; null for any other kind. The caller owns the result.
ISceneSubManager* CreateSceneSubManager(int32_t kind, ISceneInstance* scene);

// A task group whose sub-tasks are the update tasks of a sub-manager's objects. Add refuses a
// task it holds already, so that no two workers ever update one object; Remove puts the last task
// in the removed one's place.
class SceneTaskBatch
{
public:
    ~SceneTaskBatch();
    bool Add(Multithreading::Task* task);
    bool Remove(Multithreading::Task* task);
    bool Contains(const Multithreading::Task* task) const;
    size_t GetTaskCount() const { return m_group.GetSubTasks().size(); }
    // Arms and queues the group when it has tasks and the thread manager is not stopping; false
    // when nothing was queued.
    bool Start();
    // Waits for what Start queued; returns at once when nothing was.
    void Finish();
    // Whether the last Start queued the group.
    bool WasQueued() const { return m_queued; }

private:
    // Mutable: the group hands out its task list only through a non-const accessor.
    mutable Multithreading::TaskGroup m_group;
    bool m_queued = false;
};
}

namespace Animation
{
// Runs the animation task of every animated, non-static object of its scene once per frame.
class AnimSceneManagerDefault final : public Graphics::ISceneSubManager
{
public:
    explicit AnimSceneManagerDefault(Graphics::ISceneInstance* scene) : ISceneSubManager(kAnimation, scene) {}
    ~AnimSceneManagerDefault() override;

    void StartFrame(Graphics::ISceneInstance* scene, Renderer::ICameraInternal* camera) override;
    void FinishFrame() override;
    void ObjectAdded(Graphics::IBaseObject* object) override;
    void ObjectRemoved(Graphics::IBaseObject* object) override;

    size_t GetTaskCount() const { return m_batch.GetTaskCount(); }
    bool WasQueued() const { return m_batch.WasQueued(); }

private:
    Graphics::SceneTaskBatch m_batch;
};
}

// The scene's light manager, Renderer::LightManagerDefault, is in LightManager.h, and its emitter
// manager, Renderer::EmitterManager, in EmitterManager.h.
