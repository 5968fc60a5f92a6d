#include "base/app/services/IGraphicsStructures.h"

#include "base/threads/ThreadManager.h"
#include "base/threads/ScopedLock.h"

#include <algorithm>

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
        if (GetRequest().modelName.IsEmpty())
            return nullptr;
        return std::make_unique<Graphics::IBaseObject>();
    }
};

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
    m_result = Build();
    // The owner may delete the task as soon as either signal is set: only the local copies are
    // touched from here on.
    const std::shared_ptr<ConstructionBatch> ran = m_ran;
    const std::shared_ptr<ConstructionBatch> batch = m_batch;
    ran->FinishOne();
    if (batch)
        batch->FinishOne();
    return Multithreading::TaskResultSucceeded;
}

bool ConstructionTask::Start()
{
    Multithreading::ThreadManager* manager = Multithreading::GetThreadManager();
    if (!manager)
    {
        m_started = true;
        RunNow();
        return true;
    }
    if (manager->IsStopping())
        return false;
    m_started = manager->QueueTask(this);
    return m_started;
}

void ConstructionTask::Withdraw()
{
    if (!m_started || m_ran->IsDone())
        return;
    Multithreading::ThreadManager* manager = Multithreading::GetThreadManager();
    if (manager && manager->RemoveTask(this))
        m_started = false;
}

bool ConstructionTask::Settle()
{
    Withdraw();
    if (!m_started)
        return false;
    m_ran->Wait(-1);
    return true;
}

std::unique_ptr<ConstructionTask> GraphicsStructuresManager::CreateConstructObjectTask(
    std::shared_ptr<ConstructionBatch> batch, const ObjectConstructionRequest& request, int32_t firstPool,
    int32_t secondPool)
{
    return std::make_unique<HeadlessConstructTask>(std::move(batch), request, firstPool, secondPool);
}

std::unique_ptr<ConstructionTask> GraphicsStructuresManager::CreateMergeObjectTask(
    std::shared_ptr<ConstructionBatch> batch, const std::vector<YDBase::YDString>& names, std::shared_ptr<const void>,
    const ObjectConstructionRequest& values)
{
    const bool anyModel =
        std::any_of(names.begin(), names.end(), [](const YDBase::YDString& name) { return !name.IsEmpty(); });
    return std::make_unique<HeadlessMergeTask>(std::move(batch), values, anyModel);
}

std::unique_ptr<ConstructionTask> GraphicsStructuresManager::CreateLightmapTask(
    std::shared_ptr<ConstructionBatch> batch, Graphics::IBaseObject&, const ObjectConstructionRequest& request,
    int32_t firstPool, int32_t secondPool)
{
    return std::make_unique<HeadlessLightmapTask>(std::move(batch), request, firstPool, secondPool);
}
}

namespace GraphicsStructures
{
void GraphicsStructuresManager::RegisterObject(Graphics::IBaseObject* object)
{
    if (!object)
        return;
    Multithreading::ScopedLock lock(m_objectsLock);
    m_objects.push_back(object);
}

void GraphicsStructuresManager::UnregisterObject(Graphics::IBaseObject* object)
{
    Multithreading::ScopedLock lock(m_objectsLock);
    const auto found = std::find(m_objects.begin(), m_objects.end(), object);
    if (found != m_objects.end())
        m_objects.erase(found);
}

Graphics::IBaseObject* GraphicsStructuresManager::FindObject(const YDBase::YDString& name)
{
    Multithreading::ScopedLock lock(m_objectsLock);
    for (Graphics::IBaseObject* object : m_objects)
        if (object->GetName().EqualsNoCase(name))
            return object;
    return nullptr;
}

size_t GraphicsStructuresManager::GetObjectCount()
{
    Multithreading::ScopedLock lock(m_objectsLock);
    return m_objects.size();
}
}
