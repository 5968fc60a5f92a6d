#pragma once
// The graphics-structures manager as the world asks it for models: a renderable object made from a
// model name, or from a construction request. The model assets subsystem installs its manager over
// the defaults, which make nothing (a world without models). The renderable object itself is the
// part of the scene graph's object that placed content needs: owner, flags, opacity and the two
// memory-size values.
//
// Construction tasks build models on the worker threads (kind 5): a room or a chunk tile makes them
// through the manager, queues them, polls their batch's event without waiting and settles them
// before it deletes them. The headless tasks build an empty object for a request that names a model.
//
// Update thread only, except what a construction task does in Run.

#include "base/app/services/InstalledService.h"
#include "base/math/Vector4f.h"
#include "base/text/YDString.h"
#include "base/threads/Event.h"
#include "base/threads/Task.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace Graphics
{
class IBaseObject
{
public:
    // Object flags the world sets: 0x400 a chunk tile's large model, 0x1000 the sky dome,
    // 0x8000 a room's model.
    static constexpr uint32_t FlagLargeModel = 0x400;
    static constexpr uint32_t FlagSkyDome = 0x1000;
    static constexpr uint32_t FlagRoomModel = 0x8000;

    IBaseObject() = default;
    virtual ~IBaseObject() = default;
    IBaseObject(const IBaseObject&) = delete;
    IBaseObject& operator=(const IBaseObject&) = delete;

    void SetOwner(const void* owner) { m_owner = owner; }
    const void* GetOwner() const { return m_owner; }
    void SetObjectFlags(uint32_t flags) { m_flags = flags; }
    uint32_t GetObjectFlags() const { return m_flags; }
    // Set by the scene that holds the object.
    void SetInScene(bool inScene) { m_inScene = inScene; }
    bool IsInScene() const { return m_inScene; }
    virtual void SetOpacity(float opacity) { m_opacity = opacity; }
    float GetOpacity() const { return m_opacity; }
    // A level-of-detail fade of the area streaming: the renderable object fades each mesh node
    // through its material's opacity override (Graphics::ApplyStreamingOpacity); `biased` is set
    // on the model fading out. Without mesh nodes it is the object's opacity.
    virtual void SetStreamingOpacity(float opacity, bool /*biased*/) { SetOpacity(opacity); }
    virtual void SetTranslucent(bool on) { m_translucent = on; }
    bool IsTranslucent() const { return m_translucent; }
    // The object's two memory-size values (geometry and textures), for memory statistics.
    virtual uint32_t GetMemorySize(int32_t which) const { return which == 0 ? m_geometryBytes : m_textureBytes; }

protected:
    uint32_t m_geometryBytes = 0;
    uint32_t m_textureBytes = 0;

private:
    const void* m_owner = nullptr;
    uint32_t m_flags = 0;
    bool m_inScene = false;
    float m_opacity = 1.0f;
    bool m_translucent = false;
};
}

namespace GraphicsStructures
{
// What a model is built from: model name, object name, three integers, two further names and the
// named vector entries of the model's lightmaps and overrides.
struct ObjectConstructionRequest
{
    struct Entry
    {
        YDBase::YDString name;
        Math::Vector4f value{0.0f, 0.0f, 0.0f, 1.0f};
        YDBase::YDString secondName;
    };

    YDBase::YDString modelName;
    YDBase::YDString objectName;
    int32_t requestValue = 0;
    int32_t secondValue = 0;
    int32_t thirdValue = 0;
    YDBase::YDString firstName;
    YDBase::YDString secondName;
    std::vector<Entry> entries;
};

// The signal a group of construction tasks shares. Workers finish in any order, so each task counts
// itself done and the one that brings the count to 0 sets the event.
class ConstructionBatch
{
public:
    explicit ConstructionBatch(int32_t count) : m_remaining(count)
    {
        if (count <= 0)
            m_done.Set();
    }
    void FinishOne()
    {
        if (m_remaining.fetch_sub(1, std::memory_order_acq_rel) == 1)
            m_done.Set();
    }
    // Whether every task is done, without waiting.
    bool IsDone() { return m_done.Wait(0); }
    bool Wait(int timeoutMs) { return m_done.Wait(timeoutMs); }

private:
    std::atomic<int32_t> m_remaining;
    Multithreading::Event m_done{false, true};
};

// One model built on a worker thread from a construction request with the memory pools of a
// detail level. Its owner reads the result once the batch is done, and settles the task before it
// deletes it: a task still waiting in the queue is withdrawn, one a worker took is waited for, one
// never queued (the thread manager was stopping) is simply dropped.
class ConstructionTask : public Multithreading::Task
{
public:
    ConstructionTask(std::shared_ptr<ConstructionBatch> batch, const ObjectConstructionRequest& request,
                     int32_t firstPool, int32_t secondPool);
    ~ConstructionTask() override;

    Multithreading::TaskResult Run(float budgetSeconds) final;
    // Queues the task on the worker threads; runs it here when there is no thread manager. False
    // when it was neither queued nor run (the manager is stopping).
    bool Start();
    // Takes the task back out of the queue while no worker has taken it.
    void Withdraw();
    // Withdraws the task or waits for the worker that took it; after it the task may be deleted.
    // True when the task ran (its result is there to take). Owners of several tasks withdraw them
    // all first, so that a worker freed by one does not take the next.
    bool Settle();
    // The object built; null before the task ran or when nothing could be built.
    std::unique_ptr<Graphics::IBaseObject> TakeResult() { return std::move(m_result); }
    const ObjectConstructionRequest& GetRequest() const { return m_request; }
    int32_t GetPoolId(int32_t which) const { return m_pools[which]; }

protected:
    // On a worker thread: touches only the request, the pools and what it builds.
    virtual std::unique_ptr<Graphics::IBaseObject> Build() = 0;

private:
    std::shared_ptr<ConstructionBatch> m_batch;
    // This task's own end, so that one task can be waited for apart from its batch.
    std::shared_ptr<ConstructionBatch> m_ran = std::make_shared<ConstructionBatch>(1);
    ObjectConstructionRequest m_request;
    int32_t m_pools[2];
    std::unique_ptr<Graphics::IBaseObject> m_result;
    bool m_started = false;
};

class GraphicsStructuresManager : public InstalledService<GraphicsStructuresManager>
{
public:
    virtual ~GraphicsStructuresManager() = default;

    // An object of the model under the object name; null when the model cannot be made.
    virtual std::unique_ptr<Graphics::IBaseObject> CreateObject(const YDBase::YDString& /*modelName*/,
                                                                const YDBase::YDString& /*objectName*/)
    {
        return nullptr;
    }
    // An object built from the request; null when nothing can be built.
    virtual std::unique_ptr<Graphics::IBaseObject> CreateObjectFromRequest(const ObjectConstructionRequest& /*request*/)
    {
        return nullptr;
    }
    // Lets go of cached models that no object uses any more (between the phases of a load).
    virtual void FlushUnused() {}
    // Applies the request again to an object already built.
    virtual void ReapplyRequest(Graphics::IBaseObject& /*object*/, const ObjectConstructionRequest& /*request*/) {}
    // A task that builds an object from the request.
    virtual std::unique_ptr<ConstructionTask> CreateConstructObjectTask(std::shared_ptr<ConstructionBatch> batch,
                                                                        const ObjectConstructionRequest& request,
                                                                        int32_t firstPool, int32_t secondPool);
    // A task that gives an object already built the new request (its lightmaps); it builds nothing
    // new, so its result is null and the object stays its owner's.
    virtual std::unique_ptr<ConstructionTask> CreateLightmapTask(std::shared_ptr<ConstructionBatch> batch,
                                                                 Graphics::IBaseObject& object,
                                                                 const ObjectConstructionRequest& request,
                                                                 int32_t firstPool, int32_t secondPool);
    // A task that builds one object from several models (a missing entry is an empty name), with
    // their morphs when morph data is given; `values` carries the rest of the construction values.
    virtual std::unique_ptr<ConstructionTask> CreateMergeObjectTask(std::shared_ptr<ConstructionBatch> batch,
                                                                    const std::vector<YDBase::YDString>& names,
                                                                    std::shared_ptr<const void> morphData,
                                                                    const ObjectConstructionRequest& values);
};

inline GraphicsStructuresManager& GetGraphicsStructuresManager()
{
    return GraphicsStructuresManager::Get();
}
}
