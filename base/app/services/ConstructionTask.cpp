/*
 * Runs the building of graphics objects as streaming tasks, and keeps the list of registered
 * objects. A caller makes a task with a Create function and calls Start; Run stores the result,
 * then signals the task's own batch and the shared one. Settle must come before the task is
 * dropped, as it either takes the task back or waits for it. The Queue functions instead block
 * their caller while the streaming thread runs the request. One lock guards the object list.
 */
#include "base/app/services/IGraphicsStructures.h"

#include "base/threads/ThreadManager.h"
#include "base/threads/ScopedLock.h"

#include <algorithm>
#include <utility>

namespace GraphicsStructures
{
namespace
{
// Without the model assets there is nothing to draw: an object that stands for the model, so that
// what is built and installed can still be counted and placed.
class HeadlessConstructTask final : public ConstructionTask
{
public:
    using ConstructionTask::ConstructionTask;

protected:
    std::unique_ptr<Graphics::IBaseObject> Build() override
    {
        // An empty model name leaves the result null, yet Run still signals, so waiters are
        // released.
        if (GetRequest().modelName.IsEmpty())
            return nullptr;
        return std::make_unique<Graphics::IBaseObject>();
    }
};

// Keeps just the answer to whether a model was named, worked out when the task is made, so the
// names need not outlive that call.
class HeadlessMergeTask final : public ConstructionTask
{
public:
    HeadlessMergeTask(std::shared_ptr<ConstructionBatch> batch, const ObjectConstructionRequest& values, bool anyModel)
        : ConstructionTask(std::move(batch), values, -1, -1), m_anyModel(anyModel)
    {
    }

protected:
    std::unique_ptr<Graphics::IBaseObject> Build() override
    {
        return m_anyModel ? std::make_unique<Graphics::IBaseObject>() : nullptr;
    }

private:
    bool m_anyModel;
};

// A request's direct form, run by the streaming thread for a caller that waits for its result.
class StreamingRequestTask final : public Multithreading::Task
{
public:
    // Shared by the task and its caller, so that the signal still exists while FinishOne returns,
    // even if the caller has already woken and left.
    struct Outcome
    {
        // Counts one piece of work, which the single FinishOne in Run completes.
        ConstructionBatch ran{1};
        RequestResult result = 0;
    };

    StreamingRequestTask(std::function<RequestResult(int32_t, int32_t)> work, std::shared_ptr<Outcome> outcome)
        : Task(Multithreading::TaskKindStreaming), m_work(std::move(work)), m_outcome(std::move(outcome))
    {
    }

    Multithreading::TaskResult Run(float) override
    {
        // The waiting caller deletes the task once the signal is set: only the local copy is
        // touched afterwards.
        const std::shared_ptr<Outcome> outcome = m_outcome;
        // Stored before the signal, so a caller that wakes reads the finished result.
        outcome->result = m_work(GetPoolId(), GetDeadline());
        outcome->ran.FinishOne();
        return Multithreading::TaskResultSucceeded;
    }

private:
    std::function<RequestResult(int32_t, int32_t)> m_work;
    std::shared_ptr<Outcome> m_outcome;
};

// An empty object has no meshes to light, so the result is null; the batch is still counted down.
class HeadlessLightmapTask final : public ConstructionTask
{
public:
    using ConstructionTask::ConstructionTask;

protected:
    std::unique_ptr<Graphics::IBaseObject> Build() override { return nullptr; }
};
}

ConstructionTask::ConstructionTask(std::shared_ptr<ConstructionBatch> batch, const ObjectConstructionRequest& request,
                                   int32_t firstPool, int32_t secondPool)
    : Task(Multithreading::TaskKindStreaming), m_batch(std::move(batch)), m_request(request),
      m_pools{firstPool, secondPool}
{
}

ConstructionTask::~ConstructionTask() = default;

Multithreading::TaskResult ConstructionTask::Run(float)
{
    // Set before both signals, so whoever waits on either finds the result in place.
    m_result = Build();
    // The owner may delete the task as soon as either signal is set: only the local copies are
    // touched from here on.
    const std::shared_ptr<ConstructionBatch> ran = m_ran;
    const std::shared_ptr<ConstructionBatch> batch = m_batch;
    // The task's own signal goes first: once the shared batch is complete, each task counted in it
    // is already done and Settle on it does not block.
    ran->FinishOne();
    if (batch)
        batch->FinishOne();
    return Multithreading::TaskResultSucceeded;
}

// Returns false when the task was not queued; it will then not run, and its share of the batch is
// not counted down.
bool ConstructionTask::Start()
{
    Multithreading::ThreadManager* manager = Multithreading::GetThreadManager();
    if (!manager)
    {
        // Without a thread manager the work is done before Start returns. The mark makes Settle
        // report a task that ran.
        m_started = true;
        RunNow();
        return true;
    }
    if (manager->IsStopping())
        return false;
    m_started = manager->QueueTask(this);
    return m_started;
}

// Takes back a task that still waits in the queue. If the streaming thread already has it, removal
// fails and m_started stays set, which tells Settle to wait.
void ConstructionTask::Withdraw()
{
    if (!m_started || m_ran->IsDone())
        return;
    Multithreading::ThreadManager* manager = Multithreading::GetThreadManager();
    if (manager && manager->RemoveTask(this))
        m_started = false;
}

// True means the task ran and its result can be read, though that may be null; false means it
// never ran.
bool ConstructionTask::Settle()
{
    Withdraw();
    if (!m_started)
        return false;
    m_ran->Wait(-1);
    return true;
}

}

namespace Graphics
{

std::unique_ptr<GraphicsStructures::ConstructionTask> IGraphicsStructuresManager::CreateConstructObjectTask(
    std::shared_ptr<ConstructionBatch> batch, const ObjectConstructionRequest& request, int32_t firstPool,
    int32_t secondPool)
{
    return std::make_unique<GraphicsStructures::HeadlessConstructTask>(std::move(batch), request, firstPool, secondPool);
}

// One non-empty name is enough: a list of an empty name and "torso" gives one object, while an
// empty list or one of empty names gives none. The morph is not used.
std::unique_ptr<GraphicsStructures::ConstructionTask> IGraphicsStructuresManager::CreateMergeObjectTask(
    std::shared_ptr<ConstructionBatch> batch, const std::vector<YDBase::YDString>& names,
    std::shared_ptr<const MergeMorph>, const ObjectConstructionRequest& values)
{
    const bool anyModel =
        std::any_of(names.begin(), names.end(), [](const YDBase::YDString& name) { return !name.IsEmpty(); });
    return std::make_unique<GraphicsStructures::HeadlessMergeTask>(std::move(batch), values, anyModel);
}

std::unique_ptr<GraphicsStructures::ConstructionTask> IGraphicsStructuresManager::CreateLightmapTask(
    std::shared_ptr<ConstructionBatch> batch, Graphics::IBaseObject&, const ObjectConstructionRequest& request,
    int32_t firstPool, int32_t secondPool)
{
    return std::make_unique<GraphicsStructures::HeadlessLightmapTask>(std::move(batch), request, firstPool, secondPool);
}

// The list does not own its objects. Each must be unregistered before it is deleted, since the
// searches call into every entry they pass.
void IGraphicsStructuresManager::RegisterObject(Graphics::IBaseObject* object)
{
    if (!object)
        return;
    Multithreading::ScopedLock lock(m_objectsLock);
    m_objects.push_back(object);
}

// Removes one entry, so an object registered twice needs two calls. An object that is not listed
// is ignored.
void IGraphicsStructuresManager::UnregisterObject(Graphics::IBaseObject* object)
{
    Multithreading::ScopedLock lock(m_objectsLock);
    const auto found = std::find(m_objects.begin(), m_objects.end(), object);
    if (found != m_objects.end())
        m_objects.erase(found);
}

// The first match in registration order wins. The lock covers the search, not the later use of the
// object.
Graphics::IBaseObject* IGraphicsStructuresManager::FindObject(const YDBase::YDString& name)
{
    Multithreading::ScopedLock lock(m_objectsLock);
    for (Graphics::IBaseObject* object : m_objects)
        if (object->GetName().EqualsNoCase(name))
            return object;
    return nullptr;
}

// The list passed in is emptied first, so its old contents are gone even when nothing matches.
bool IGraphicsStructuresManager::FindObjectsByModel(const YDBase::YDString& modelName, ObjectList& out)
{
    out.clear();
    Multithreading::ScopedLock lock(m_objectsLock);
    for (Graphics::IBaseObject* object : m_objects)
        if (object->GetBlueprintName().EqualsNoCase(modelName))
            out.push_back(object);
    return !out.empty();
}

// Null either when no object has the name or when the one found has no renderable view.
Graphics::IRenderable* IGraphicsStructuresManager::FindRenderable(const YDBase::YDString& name)
{
    Graphics::IBaseObject* object = FindObject(name);
    return object ? object->GetRenderable() : nullptr;
}

Graphics::IAnimatable* IGraphicsStructuresManager::FindAnimatable(const YDBase::YDString& name)
{
    Graphics::IBaseObject* object = FindObject(name);
    return object ? object->GetAnimatable() : nullptr;
}

size_t IGraphicsStructuresManager::GetObjectCount()
{
    Multithreading::ScopedLock lock(m_objectsLock);
    return m_objects.size();
}

GraphicsStructures::RequestResult IGraphicsStructuresManager::RunOnStreamingThread(
    std::function<RequestResult(int32_t poolId, int32_t deadline)> work)
{
    // The task lives on this stack, so the function may return only when the task was never
    // queued, was removed or has signalled.
    auto outcome = std::make_shared<GraphicsStructures::StreamingRequestTask::Outcome>();
    // Made on the calling thread: the task carries its memory pool and deadline to the work.
    GraphicsStructures::StreamingRequestTask task(std::move(work), outcome);
    Multithreading::ThreadManager* manager = Multithreading::GetThreadManager();
    if (!manager)
    {
        task.RunNow();
        return outcome->result;
    }
    if (manager->IsStopping() || !manager->QueueTask(&task))
        return 0;
    // A task still waiting when the threads stop is taken back; one the streaming thread took
    // is waited for.
    while (!outcome->ran.Wait(5))
    {
        // Removal fails once the thread has taken the task; the loop then goes on waiting even
        // during a stop.
        if (manager->IsStopping() && manager->RemoveTask(&task))
            return 0;
    }
    return outcome->result;
}

// The request is captured by reference, which holds because the call does not return while the
// work can still run.
GraphicsStructures::RequestResult IGraphicsStructuresManager::QueueLoadModel(const ModelRequest& request)
{
    return RunOnStreamingThread([this, &request](int32_t pool, int32_t deadline)
                                { return LoadModel(request, pool, deadline); });
}

GraphicsStructures::RequestResult IGraphicsStructuresManager::QueueRequestBlueprint(const BlueprintRequest& request)
{
    return RunOnStreamingThread([this, &request](int32_t pool, int32_t deadline)
                                { return RequestBlueprint(request, pool, deadline); });
}

// Blocks like the other two, so a blueprint requested just before by the same caller has been
// answered by the time this is queued.
GraphicsStructures::RequestResult IGraphicsStructuresManager::QueueCreateObjectFromBlueprint(const BlueprintObjectRequest& request)
{
    return RunOnStreamingThread([this, &request](int32_t pool, int32_t deadline)
                                { return CreateObjectFromBlueprint(request, pool, deadline); });
}
}
