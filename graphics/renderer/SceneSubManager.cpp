#include "graphics/renderer/SceneSubManager.h"

#include "graphics/renderer/EmitterManager.h"
#include "graphics/renderer/LightManager.h"

#include "base/app/services/IBaseObject.h"
#include "base/threads/ThreadManager.h"
#include "graphics/scene/ObjectServices.h"
#include "graphics/scene/ObjectViews.h"

#include <algorithm>

namespace Graphics
{
void ISceneSubManager::Notify(IBaseObject* object, int32_t event)
{
    if (event == 1)
        ObjectRemoved(object);
    else if (event == 2)
        ObjectAdded(object);
}

ISceneSubManager* CreateSceneSubManager(int32_t kind, ISceneInstance* scene)
{
    switch (kind)
    {
    case ISceneSubManager::kAnimation:
        return new Animation::AnimSceneManagerDefault(scene);
    case ISceneSubManager::kLight:
        return new Renderer::LightManagerDefault(scene);
    case ISceneSubManager::kEmitter:
        return new Renderer::EmitterManager(scene);
    default:
        return nullptr;
    }
}

SceneTaskBatch::~SceneTaskBatch()
{
    // A frame started and never finished must not leave workers inside tasks freed after this.
    Finish();
}

bool SceneTaskBatch::Add(Multithreading::Task* task)
{
    if (!task || Contains(task))
        return false;
    m_group.GetSubTasks().push_back(task);
    return true;
}

bool SceneTaskBatch::Remove(Multithreading::Task* task)
{
    std::vector<Multithreading::Task*>& tasks = m_group.GetSubTasks();
    auto it = std::find(tasks.begin(), tasks.end(), task);
    if (it == tasks.end())
        return false;
    *it = tasks.back();
    tasks.pop_back();
    return true;
}

bool SceneTaskBatch::Contains(const Multithreading::Task* task) const
{
    const std::vector<Multithreading::Task*>& tasks = m_group.GetSubTasks();
    return std::find(tasks.begin(), tasks.end(), task) != tasks.end();
}

bool SceneTaskBatch::Start()
{
    Finish();
    if (m_group.GetSubTasks().empty())
        return false;
    Multithreading::ThreadManager* manager = Multithreading::GetThreadManager();
    // A stopping manager arms nothing, so a group queued now would be handed out with the counts
    // of an earlier frame: nothing is queued, and Finish has nothing to wait for.
    if (manager && manager->IsStopping())
        return false;
    m_group.Start();
    if (manager)
        m_queued = m_group.Queue(*manager);
    else
    {
        // Without a thread manager there is only this thread to run them on.
        m_group.RunNow();
        m_queued = true;
    }
    return m_queued;
}

void SceneTaskBatch::Finish()
{
    if (!m_queued)
        return;
    m_group.Wait();
    m_queued = false;
}
}

namespace Animation
{
namespace
{
Multithreading::Task* UpdateTaskOf(Graphics::IBaseObject* object)
{
    Graphics::IAnimatable* animatable = object ? object->GetAnimatable() : nullptr;
    GraphicsStructures::ObjectAnimationTask* task = animatable ? animatable->GetAnimationTask() : nullptr;
    return task ? task->GetUpdateTask() : nullptr;
}

constexpr uint32_t kStaticFlag = 0x40;
}

AnimSceneManagerDefault::~AnimSceneManagerDefault() = default;

void AnimSceneManagerDefault::StartFrame(Graphics::ISceneInstance*, Renderer::ICameraInternal*)
{
    m_batch.Start();
}

void AnimSceneManagerDefault::FinishFrame()
{
    m_batch.Finish();
}

void AnimSceneManagerDefault::ObjectAdded(Graphics::IBaseObject* object)
{
    // Static objects never animate: their bounds are frozen when they are placed.
    if (!object || (object->GetFlags() & kStaticFlag) != 0)
        return;
    m_batch.Add(UpdateTaskOf(object));
}

void AnimSceneManagerDefault::ObjectRemoved(Graphics::IBaseObject* object)
{
    if (Multithreading::Task* task = UpdateTaskOf(object))
        m_batch.Remove(task);
}
}
