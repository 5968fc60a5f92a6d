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

#include "base/app/services/IBaseObject.h"
#include "base/app/services/InstalledService.h"
#include "base/threads/Mutex.h"
#include "base/math/Vector4f.h"
#include "base/text/YDString.h"
#include "base/threads/Event.h"
#include "base/threads/Task.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace GraphicsStructures
{
class Mesh;
struct MorphDescription;

// What a model is built from: model name, object name, three integers, two further names and the
// named vector entries of the model's lightmaps and overrides.
struct ObjectConstructionRequest
{
    using Entry = LightmapEntry;

    YDBase::YDString modelName;
    YDBase::YDString objectName;
    int32_t requestValue = 0;
    int32_t secondValue = 0;
    int32_t thirdValue = 0;
    YDBase::YDString firstName;
    YDBase::YDString secondName;
    std::vector<Entry> entries;
};

// The morph a merged object is built to wear: given to the object on the thread that builds it
// (Object::ApplyMorph with the morph and the value).
struct MergeMorph
{
    MorphReference morph;
    float value = 0.0f;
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

// What a model, blueprint or object request answers: 0 when nothing was loaded.
using RequestResult = uintptr_t;
// Told the request's result; `owner` is the requester's own value.
using RequestCallback = void (*)(void* owner, RequestResult result);

// A model by name, for an owner.
struct ModelRequest
{
    YDBase::YDString name;
    void* owner = nullptr;
    int32_t firstValue = 0;
    int32_t secondValue = 0;
    RequestCallback loaded = nullptr;
    RequestCallback failed = nullptr;
};

// A blueprint made from a description under a name.
struct BlueprintRequest
{
    YDBase::YDString description;
    YDBase::YDString name;
    uint32_t flags = 0;
    RequestCallback loaded = nullptr;
    RequestCallback failed = nullptr;
};

// An object made from the blueprint of that name; the two optional names may stay empty.
struct BlueprintObjectRequest
{
    YDBase::YDString name;
    void* owner = nullptr;
    RequestCallback created = nullptr;
    RequestCallback loaded = nullptr;
    RequestCallback failed = nullptr;
    YDBase::YDString firstName;
    YDBase::YDString secondName;
};

}

namespace Graphics
{
class IGraphicsStructuresManager : public InstalledService<IGraphicsStructuresManager>
{
public:
    using ObjectConstructionRequest = GraphicsStructures::ObjectConstructionRequest;
    using ConstructionBatch = GraphicsStructures::ConstructionBatch;
    using ConstructionTask = GraphicsStructures::ConstructionTask;
    using RequestResult = GraphicsStructures::RequestResult;
    using ModelRequest = GraphicsStructures::ModelRequest;
    using BlueprintRequest = GraphicsStructures::BlueprintRequest;
    using BlueprintObjectRequest = GraphicsStructures::BlueprintObjectRequest;
    using MorphReference = GraphicsStructures::MorphReference;
    using MergeMorph = GraphicsStructures::MergeMorph;
    using ObjectList = std::vector<Graphics::IBaseObject*>;

    virtual ~IGraphicsStructuresManager() = default;
    // ---- Requests. Each has a direct form, which does the work on the calling thread (the
    // streaming thread) with the caller's memory pool and deadline, and a queued form for every
    // other thread, which hands the direct form to the streaming thread as a task and waits for
    // it. Without the model assets nothing loads.
    virtual RequestResult LoadModel(const ModelRequest& /*request*/, int32_t /*poolId*/, int32_t /*deadline*/)
    {
        return 0;
    }
    virtual RequestResult RequestBlueprint(const BlueprintRequest& /*request*/, int32_t /*poolId*/,
                                           int32_t /*deadline*/)
    {
        return 0;
    }
    virtual RequestResult CreateObjectFromBlueprint(const BlueprintObjectRequest& /*request*/, int32_t /*poolId*/,
                                                    int32_t /*deadline*/)
    {
        return 0;
    }
    RequestResult QueueLoadModel(const ModelRequest& request);
    RequestResult QueueRequestBlueprint(const BlueprintRequest& request);
    RequestResult QueueCreateObjectFromBlueprint(const BlueprintObjectRequest& request);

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
    // A task that builds one object from several models (a missing entry is an empty name); with
    // a morph, the object it builds wears it before the task ends. `values` carries the rest of
    // the construction values.
    virtual std::unique_ptr<ConstructionTask> CreateMergeObjectTask(std::shared_ptr<ConstructionBatch> batch,
                                                                    const std::vector<YDBase::YDString>& names,
                                                                    std::shared_ptr<const MergeMorph> morph,
                                                                    const ObjectConstructionRequest& values);

    // ---- The registry of renderable objects
    // Every object made for the game registers its view at construction and leaves at destruction.
    virtual void RegisterObject(Graphics::IBaseObject* object);
    // A view that is not registered is ignored.
    virtual void UnregisterObject(Graphics::IBaseObject* object);
    // The first registered view whose name equals the name ignoring case (A to Z); null for none.
    virtual Graphics::IBaseObject* FindObject(const YDBase::YDString& name);
    size_t GetObjectCount();
    // The morph of that name; null while no model library is installed.
    virtual MorphReference GetMorph(const YDBase::YDString& /*name*/) { return nullptr; }
    // Fills the object's morph from the description under the name and applies it (the
    // character creator composes heads so, also on a worker); false without a model library, for a
    // null object or description.
    virtual bool ApplyMorph(Graphics::IBaseObject* /*object*/, const YDBase::YDString& /*name*/,
                            const GraphicsStructures::MorphDescription* /*description*/)
    {
        return false;
    }
    // A light-sample record for an object that asks for one (object flag 0x100); null when none
    // can be had. The object gives it back with ReleaseLightSample, which nulls the holder.
    virtual void* GetLightSample() { return nullptr; }
    virtual void ReleaseLightSample(void*& holder) { holder = nullptr; }
    // The mesh in the resource of exactly that name, read now and not cached (a name ending in
    // "xml", any case, by the mesh-XML reader, any other by the mesh file reader); null when it
    // cannot be had.
    virtual std::shared_ptr<GraphicsStructures::Mesh> ReadMeshFile(const YDBase::YDString& /*resourceName*/)
    {
        return nullptr;
    }

    // ---- Building at once (the update or the streaming thread) and from anywhere. The request's
    // values are the object's: requestValue, secondValue and thirdValue its user value, simulation
    // user value and simulation flags; firstName the mesh that replaces the single mesh of the
    // model, secondName its lightmap name and the entries its per-mesh lightmaps.
    virtual std::unique_ptr<Graphics::IBaseObject> CreateObjectNow(const ObjectConstructionRequest& /*request*/,
                                                                   int32_t /*poolId*/)
    {
        return nullptr;
    }
    // An object of several models merged into the first one found; a name that yields nothing is
    // left out, and with none there is no object. The request gives the object's name and values.
    virtual std::unique_ptr<Graphics::IBaseObject> CreateMergedObject(const std::vector<YDBase::YDString>& /*parts*/,
                                                                      const ObjectConstructionRequest& /*values*/)
    {
        return nullptr;
    }
    virtual std::unique_ptr<Graphics::IBaseObject> CreateMergedObjectNow(const std::vector<YDBase::YDString>& /*parts*/,
                                                                         const ObjectConstructionRequest& /*values*/,
                                                                         int32_t /*poolId*/)
    {
        return nullptr;
    }
    // The crust object of the model over an object that has crust nodes; null for any other.
    virtual std::unique_ptr<Graphics::IBaseObject> CreateCrustObject(const ObjectConstructionRequest& /*request*/,
                                                                     Graphics::IBaseObject* /*source*/)
    {
        return nullptr;
    }
    virtual std::unique_ptr<Graphics::IBaseObject> CreateCrustObjectNow(const ObjectConstructionRequest& /*request*/,
                                                                        Graphics::IBaseObject* /*source*/,
                                                                        int32_t /*poolId*/)
    {
        return nullptr;
    }
    // The merged object of a morph's parts with the morph applied.
    virtual std::unique_ptr<Graphics::IBaseObject> CreateMorphedObject(const YDBase::YDString& /*morphName*/,
                                                                       const ObjectConstructionRequest& /*values*/)
    {
        return nullptr;
    }
    // Gives the object the request's lightmaps: its per-mesh list when it has one, else its name.
    virtual void ApplyLightmaps(Graphics::IBaseObject& /*object*/, const ObjectConstructionRequest& /*request*/,
                                int32_t /*poolId*/)
    {
    }
    // Takes an object apart before its owner deletes it (out of its scene, its nodes gone); true
    // also for an object taken apart before. Null gives false.
    virtual bool DestroyObject(Graphics::IBaseObject* /*object*/, Graphics::ISceneInstance* /*scene*/) { return false; }
    // Drops the cache entries of models, meshes and morphs nothing uses any more.
    virtual void PurgeCaches() {}
    // Lets go of the device objects the manager made.
    virtual void ReleaseDeviceResources() {}
    // A flat object filling the closed outline (x, y, z of each point; triangulated in the XY
    // plane) in the first colour, its outline drawn in the second; null for fewer than 3 points,
    // points that are not finite, or nothing to build with.
    virtual Graphics::IBaseObject* CreatePolygonObject(const Math::Vector4f* /*points*/, uint32_t /*count*/,
                                                       const Math::Vector4f& /*fillColour*/,
                                                       const Math::Vector4f& /*lineColour*/)
    {
        return nullptr;
    }
    // The files a model needs loaded before it is built, by the model's file name with ".mmh"
    // (exact case); null for a model the table does not list.
    virtual const std::vector<YDBase::YDString>* GetDependencyList(const YDBase::YDString& /*modelFileName*/)
    {
        return nullptr;
    }
    // A process-wide switch kept for the material side.
    void SetSharedFlag(bool on) { s_sharedFlag.store(on, std::memory_order_relaxed); }
    bool GetSharedFlag() const { return s_sharedFlag.load(std::memory_order_relaxed); }

    // The registered objects whose model name equals the name ignoring case (A to Z), in the
    // order they registered; false (the list emptied) when there is none.
    bool FindObjectsByModel(const YDBase::YDString& modelName, ObjectList& out);
    Graphics::IRenderable* FindRenderable(const YDBase::YDString& name);
    Graphics::IAnimatable* FindAnimatable(const YDBase::YDString& name);

private:
    // Runs the work on the streaming thread and waits for its result; 0 when the threads are
    // stopping before it ran.
    RequestResult RunOnStreamingThread(std::function<RequestResult(int32_t poolId, int32_t deadline)> work);

    Multithreading::Mutex m_objectsLock{true};
    std::vector<Graphics::IBaseObject*> m_objects;
    static inline std::atomic<bool> s_sharedFlag{false};
};
}

namespace GraphicsStructures
{

inline Graphics::IGraphicsStructuresManager& GetGraphicsStructuresManager()
{
    return Graphics::IGraphicsStructuresManager::Get();
}
}
