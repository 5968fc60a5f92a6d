/*
 * Pairs dependency loaders with one construction task and walks them through loading, queued and
 * finished as Poll is called. The task is created up front but started only when the loaders are
 * ready; its batch of one tells when it is done. Poll gives the result away and drops the task,
 * leaving m_finished to answer later calls.
 */
#include "world/movement/ModelLoadRequest.h"

#include <algorithm>

namespace
{
GraphicsStructures::ObjectConstructionRequest SingleModelRequest(const YDBase::YDString& modelName, int32_t value,
                                                                 const YDBase::YDString& blueprintName)
{
    GraphicsStructures::ObjectConstructionRequest request;
    request.modelName = modelName;
    request.objectName = blueprintName;
    request.requestValue = value;
    return request;
}
}

ModelLoadRequest::ModelLoadRequest(const YDBase::YDString& modelName, int32_t value,
                                   const YDBase::YDString& blueprintName)
    : ModelLoadRequest(SingleModelRequest(modelName, value, blueprintName))
{
}

ModelLoadRequest::ModelLoadRequest(const GraphicsStructures::ObjectConstructionRequest& request)
{
    m_loaders.push_back(std::make_unique<ModelDependencyLoader>(request.modelName));
    m_done = std::make_shared<GraphicsStructures::ConstructionBatch>(1);
    m_task = GraphicsStructures::GetGraphicsStructuresManager().CreateConstructObjectTask(m_done, request, -1, -1);
}

void ModelLoadRequest::InitMerged(const std::vector<YDBase::YDString>& names,
                                  std::shared_ptr<const GraphicsStructures::MergeMorph> morph,
                                  const GraphicsStructures::ObjectConstructionRequest& values)
{
    // A request that already has a task is left as it is, so its loaders and task stay matched.
    if (m_task)
        return;
    for (const YDBase::YDString& name : names)
        m_loaders.push_back(std::make_unique<ModelDependencyLoader>(name));
    m_done = std::make_shared<GraphicsStructures::ConstructionBatch>(1);
    m_task = GraphicsStructures::GetGraphicsStructuresManager().CreateMergeObjectTask(m_done, names, std::move(morph),
                                                                                     values);
}

ModelLoadRequest::~ModelLoadRequest()
{
    // A task still queued is withdrawn and never runs; one a worker took is waited for, and what it
    // built goes with it.
    if (m_task && m_queued && !m_finished)
        m_task->Settle();
    // The task goes first, so the resource handles in the loaders outlive it.
    m_task.reset();
    m_loaders.clear();
}

bool ModelLoadRequest::Poll(std::unique_ptr<Graphics::IBaseObject>& out)
{
    out.reset();
    // A request made empty and not yet initialised has nothing to do and reports false.
    if (!m_task && !m_finished)
        return false;
    if (!m_queued)
    {
        // The check stops at the first loader that is not ready; the ones after it are asked on a
        // later poll.
        const bool ready = std::all_of(m_loaders.begin(), m_loaders.end(),
                                       [](const std::unique_ptr<ModelDependencyLoader>& loader) {
                                           return loader->IsReady();
                                       });
        // A manager that stops takes nothing: asked again on the next poll.
        if (ready && m_task->Start())
            m_queued = true;
    }
    if (m_queued && !m_finished)
        m_finished = m_done->IsDone();
    // Dropping the task makes this branch run once; later polls return true with out left null.
    if (m_finished && m_task)
    {
        out = m_task->TakeResult();
        m_task.reset();
        return true;
    }
    return m_finished;
}
