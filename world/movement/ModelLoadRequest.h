#pragma once
// ModelLoadRequest: one background build of an animated model's renderable object. It first has
// every resource the model's hierarchy names loading (one ModelDependencyLoader per model), then,
// polled once per frame, queues the construction task on the worker threads once none is still
// loading, and hands the built object over once the task is done. One model, or several merged
// into one object (with their morphs when given).
//
// Update thread only; the construction task runs on a worker thread and shares only its batch.

#include "base/app/services/IGraphicsStructures.h"
#include "world/movement/ModelDependencyLoader.h"

#include <memory>
#include <vector>

class ModelLoadRequest
{
public:
    // For InitMerged.
    ModelLoadRequest() = default;
    // One model built from its name and blueprint name with the owner's value.
    ModelLoadRequest(const YDBase::YDString& modelName, int32_t value, const YDBase::YDString& blueprintName);
    // One model built from a whole construction request (its name and all three values).
    explicit ModelLoadRequest(const GraphicsStructures::ObjectConstructionRequest& request);
    // Withdraws a task still queued; waits for one a worker runs and deletes what it built.
    ~ModelLoadRequest();
    ModelLoadRequest(const ModelLoadRequest&) = delete;
    ModelLoadRequest& operator=(const ModelLoadRequest&) = delete;

    // Several models merged into one object: one loader per name (an empty name for a missing
    // entry); with a morph the object is built wearing it. Only on a request made empty.
    void InitMerged(const std::vector<YDBase::YDString>& names, std::shared_ptr<const GraphicsStructures::MergeMorph> morph,
                    const GraphicsStructures::ObjectConstructionRequest& values);

    // The frame's poll: true once the task is done. The object built is handed out once, on the
    // first poll that sees the task done (null when nothing could be built), null afterwards.
    bool Poll(std::unique_ptr<Graphics::IBaseObject>& out);

    // What the model wants the result for.
    int32_t GetPurpose() const { return m_purpose; }
    void SetPurpose(int32_t bits) { m_purpose = bits; }
    bool IsQueued() const { return m_queued; }
    bool IsFinished() const { return m_finished; }
    // Waits until the task is done (for tools and tests; the frame only polls).
    bool WaitForConstruction(int timeoutMs) { return !m_done || m_done->Wait(timeoutMs); }

private:
    std::vector<std::unique_ptr<ModelDependencyLoader>> m_loaders;
    std::unique_ptr<GraphicsStructures::ConstructionTask> m_task;
    std::shared_ptr<GraphicsStructures::ConstructionBatch> m_done;
    int32_t m_purpose = 0;
    bool m_queued = false;
    bool m_finished = false;
};
