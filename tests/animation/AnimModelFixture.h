/*
 * Lets a test move a model's loading along one step at a time and look at the result between
 * steps. A background build becomes a BuildTask in the streaming queue of ManualThreads; RunBuild
 * has RecordingModels make the object, and the model takes it up at its next poll.
 * RecordingModels, RecordingRecycler and EmittingAudio take a global place when constructed and
 * give it back to the previous holder when destroyed, so several of one kind must go in reverse
 * order. The lists filled by plain callback functions are static and have to be cleared between
 * uses.
 */
#pragma once
// The animated model tests' world: renderable objects are real scene objects with recorded mesh
// nodes; the graphics-structures manager, the scene, the recycler and the audio director are
// recording doubles; background builds wait in a queue the test runs.

#include "animation/AnimBase.h"
#include "animation/AnimModelSet.h"
#include "base/app/services/AppServices.h"
#include "base/app/services/IGraphicsStructures.h"
#include "base/app/services/ISceneInstance.h"
#include "base/app/services/ISoundObjects.h"
#include "base/app/services/ISystems.h"
#include "base/threads/TaskQueue.h"
#include "base/threads/Thread.h"
#include "base/threads/ThreadManager.h"
#include "client/ILodRecycler.h"
#include "graphics/materials/MaterialObjectInstance.h"
#include "graphics/scene/Object.h"
#include "graphics/scene/ObjectNode.h"
#include "graphics/scene/ObjectServices.h"
#include "world/objects/PreparedModelRegistry.h"

#include "base/containers/YDDynArray.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace
{
using GraphicsStructures::Object;
using GraphicsStructures::ObjectNode;
using GraphicsStructures::ObjectNodeMesh;

// Gives GoogleTest a type it can compare and print. The characters are copied before the temporary
// narrow string ends.
std::string Narrow(const YDBase::YDString& text)
{
    return std::string(text.ToNarrow().c_str());
}

// A mesh node with its own material instance that records the parameters set on it.
class RecordedMesh : public ObjectNodeMesh
{
public:
    RecordedMesh(Object* owner, const char16_t* name, bool withMaterial) : ObjectNodeMesh(owner, nullptr, name)
    {
        SetName(name);
        // The instance wraps an empty material pointer: the node counts as having a material
        // instance without any resource being loaded.
        if (withMaterial)
            SetMaterialInstance(std::make_unique<Graphics::MaterialObjectInstance>(Graphics::MaterialObjectPointer()));
    }
    // This and the two overrides below accept every name and do not call the base class, so a
    // caller sees success even for a parameter no real material would have.
    bool SetTextureParameterByName(const YDBase::YDString& name, const YDBase::YDString& texture) override
    {
        textures.emplace_back(Narrow(name), Narrow(texture));
        return true;
    }
    bool SetFloatParameter(const YDBase::YDString& name, float value) override
    {
        floats.emplace_back(Narrow(name), value);
        return true;
    }
    bool SetVector4fArrayParameter(const YDBase::YDString& name, YDBase::YDDynArray<Math::VectorUA4f>* values) override
    {
        std::vector<Math::Vector4f> copy;
        // A null array is recorded as an empty entry, so the call itself can still be seen.
        for (int32_t i = 0; values && i < values->Size(); ++i)
            copy.push_back(Math::Vector4f((*values)[i].x, (*values)[i].y, (*values)[i].z, (*values)[i].w));
        // The values are stored as a copy, so later changes to the caller's array do not alter the
        // record.
        arrays.emplace_back(Narrow(name), std::move(copy));
        return true;
    }
    std::vector<std::pair<std::string, std::string>> textures;
    std::vector<std::pair<std::string, float>> floats;
    std::vector<std::pair<std::string, std::vector<Math::Vector4f>>> arrays;
};

// A scene object that counts how many are alive, with two mesh nodes (the second without a
// material) under a plain root.
class ModelObject final : public Object
{
public:
    ModelObject(std::atomic<int32_t>& live, const GraphicsStructures::ObjectConstructionRequest& request)
        : Object(request.objectName, request.requestValue, request.secondValue, request.thirdValue, true),
          m_live(live), modelName(Narrow(request.modelName))
    {
        ++m_live;
        // The root has to be in place before the loop below hangs the meshes on it.
        SetRootNode(std::make_unique<ObjectNode>(this, nullptr));
        for (const auto& [name, material] : {std::pair{u"body", true}, std::pair{u"glow", false}})
        {
            auto mesh = std::make_unique<RecordedMesh>(this, name, material);
            // The raw pointer is recorded and registered first, because after the move into the
            // tree `mesh` is null.
            meshes.push_back(mesh.get());
            AddRenderableNode(mesh.get());
            GetRootNode()->AddChild(std::move(mesh));
        }
    }
    ~ModelObject() override { --m_live; }
    // A plain node below the root, as a bone to hang things on.
    ObjectNode* AddBone(const char16_t* name)
    {
        auto bone = std::make_unique<ObjectNode>(this, nullptr);
        bone->SetName(name);
        // Taken before the move gives the node to the root. A bone goes into neither `meshes` nor
        // the renderable nodes.
        ObjectNode* raw = bone.get();
        GetRootNode()->AddChild(std::move(bone));
        return raw;
    }
    // Node may be a class derived from RecordedMesh that takes the same three constructor
    // arguments. Unlike "glow", a mesh added here has a material instance.
    template <class Node = RecordedMesh>
    Node* AddMesh(const char16_t* name)
    {
        auto mesh = std::make_unique<Node>(this, name, true);
        Node* raw = mesh.get();
        meshes.push_back(raw);
        AddRenderableNode(raw);
        GetRootNode()->AddChild(std::move(mesh));
        return raw;
    }

    std::atomic<int32_t>& m_live;
    std::string modelName;
    // Not owning: the root node owns the meshes, and they go with the object.
    std::vector<RecordedMesh*> meshes;
};

// The models the tests build: at once, or through a construction task that waits in the streaming
// queue until the test runs it. "missing" builds nothing.
class RecordingModels final : public Graphics::IGraphicsStructuresManager
{
public:
    // Does the work of a background build only when its queue is run. It refers back to the
    // manager, which must still exist at that moment.
    class BuildTask final : public GraphicsStructures::ConstructionTask
    {
    public:
        BuildTask(RecordingModels& owner, std::shared_ptr<GraphicsStructures::ConstructionBatch> batch,
                  const GraphicsStructures::ObjectConstructionRequest& request)
            : ConstructionTask(std::move(batch), request, -1, -1), m_owner(owner)
        {
        }

    protected:
        std::unique_ptr<Graphics::IBaseObject> Build() override { return m_owner.Make(GetRequest()); }

    private:
        RecordingModels& m_owner;
    };

    // Takes the place of the installed manager, so code that looks the manager up reaches this
    // one.
    RecordingModels() { m_previous = Install(this); }
    ~RecordingModels() override { Install(m_previous); }

    std::unique_ptr<Graphics::IBaseObject> Make(const GraphicsStructures::ObjectConstructionRequest& request)
    {
        // Recorded before the "missing" check, so failed builds are listed too. Builds at once and
        // in the background both pass here.
        built.push_back(Narrow(request.modelName));
        if (request.modelName == YDBase::YDString(u"missing"))
            return nullptr;
        return std::make_unique<ModelObject>(live, request);
    }
    std::unique_ptr<Graphics::IBaseObject> CreateObjectFromRequest(
        const GraphicsStructures::ObjectConstructionRequest& request) override
    {
        return Make(request);
    }
    static GraphicsStructures::ObjectConstructionRequest MergedRequest(
        const std::vector<YDBase::YDString>& parts, const GraphicsStructures::ObjectConstructionRequest& values)
    {
        GraphicsStructures::ObjectConstructionRequest request = values;
        // Joins the parts with plus signs: "hero_0" and "hair_0" become "hero_0+hair_0". A name
        // already present in `values` stays as the first part.
        for (const YDBase::YDString& part : parts)
            request.modelName += (request.modelName.IsEmpty() ? YDBase::YDString() : YDBase::YDString(u"+")) + part;
        return request;
    }
    std::unique_ptr<Graphics::IBaseObject> CreateMergedObject(const std::vector<YDBase::YDString>& parts,
                                                              const GraphicsStructures::ObjectConstructionRequest& values) override
    {
        return Make(MergedRequest(parts, values));
    }
    // A merged build in the background waits in the streaming queue like a single one.
    std::unique_ptr<GraphicsStructures::ConstructionTask> CreateMergeObjectTask(
        std::shared_ptr<GraphicsStructures::ConstructionBatch> batch, const std::vector<YDBase::YDString>& names,
        std::shared_ptr<const GraphicsStructures::MergeMorph> morph,
        const GraphicsStructures::ObjectConstructionRequest& values) override
    {
        // Recorded when the task is made, not when it runs. A merge without a morph adds a null
        // entry, so the list has one entry for each background merge.
        mergeMorphs.push_back(morph ? morph->morph : nullptr);
        return std::make_unique<BuildTask>(*this, std::move(batch), MergedRequest(names, values));
    }
    std::unique_ptr<GraphicsStructures::ConstructionTask> CreateConstructObjectTask(
        std::shared_ptr<GraphicsStructures::ConstructionBatch> batch,
        const GraphicsStructures::ObjectConstructionRequest& request, int32_t, int32_t) override
    {
        // The two numbers of the request are dropped; BuildTask passes fixed values to its base
        // instead.
        return std::make_unique<BuildTask>(*this, std::move(batch), request);
    }

    std::atomic<int32_t> live{0};
    std::vector<std::string> built;
    // The morph each background merge was asked to build its object with.
    std::vector<GraphicsStructures::MorphReference> mergeMorphs;

private:
    Graphics::IGraphicsStructuresManager* m_previous = nullptr;
};

// The update queue and the streaming queue, both served only when the test runs them, on the
// test's thread, which is the update thread.
class ManualThreads final : public Multithreading::ThreadManager
{
public:
    ManualThreads()
    {
        SetQueue(ModelDeleteTask::Kind, &m_update);
        SetQueue(Multithreading::TaskKindStreaming, &m_streaming);
        // Declares the test's own thread to be the update thread, so work that belongs there can
        // be run directly from the test.
        SetUpdateThreadId(Multithreading::GetCurrentThreadId());
        Multithreading::SetThreadManager(this);
    }
    ~ManualThreads() override
    {
        // Runs the update tasks that are still waiting, while this manager is still the registered
        // one. The loop ends at an empty queue or at a task that asks to be run again.
        while (RunNext(m_update))
        {
        }
        Multithreading::SetThreadManager(nullptr);
    }
    // Starts nothing, so no worker can empty a queue behind the test's back.
    void StartThreads(bool) override {}
    // True only if a build was waiting and finished; tests use this to show that a build had been
    // queued.
    bool RunBuild() { return RunNext(m_streaming); }
    bool RunUpdate() { return RunNext(m_update); }
    uint32_t UpdateQueued() { return Count(m_update); }
    uint32_t BuildsQueued() { return Count(m_streaming); }

private:
    static uint32_t Count(Multithreading::TaskQueue& queue)
    {
        // The count is read under the queue's lock and copied, so it is the length at that moment
        // only.
        queue.GetLock().Lock(-1);
        const uint32_t count = queue.GetCount();
        queue.GetLock().Unlock();
        return count;
    }
    static bool RunNext(Multithreading::TaskQueue& queue)
    {
        queue.GetLock().Lock(-1);
        Multithreading::Task* task = queue.PopFront();
        // Unlocked before the task runs, so a task may put further work into the same queue.
        queue.GetLock().Unlock();
        // An empty queue and a task that asks to run again both give false. Such a task is not put
        // back into the queue here.
        return task && task->RunNow() != Multithreading::TaskResultRunAgain;
    }

    Multithreading::TaskQueue m_update;
    Multithreading::TaskQueue m_streaming;
};

class RecordingScene final : public Graphics::ISceneInstance
{
public:
    void AddObject(Graphics::IBaseObject* object, bool) override
    {
        added.push_back(object);
        // A real scene object also learns which scene it is in; anything else is only recorded.
        if (auto* sceneObject = dynamic_cast<Object*>(object))
            sceneObject->SetScene(this);
    }
    void RemoveObject(Graphics::IBaseObject* object, bool) override
    {
        removed.push_back(object);
        // Clears the object's link to the scene, the counterpart of AddObject.
        if (auto* sceneObject = dynamic_cast<Object*>(object))
            sceneObject->SetScene(nullptr);
    }
    std::vector<Graphics::IBaseObject*> added;
    std::vector<Graphics::IBaseObject*> removed;
};

class RecordingRecycler final : public ILodRecycler
{
public:
    RecordingRecycler() { m_previous = Install(this); }
    ~RecordingRecycler() override { Install(m_previous); }
    bool Register(int32_t level, ObjectId object) override
    {
        // An offer is recorded whether or not it is accepted. A test sets `accept` to false to
        // play a recycler that refuses.
        offered.emplace_back(level, object);
        return accept;
    }
    void Release(int32_t level, ObjectId object) override { forgotten.emplace_back(level, object); }

    bool accept = true;
    std::vector<std::pair<int32_t, ObjectId>> offered;
    std::vector<std::pair<int32_t, ObjectId>> forgotten;

private:
    ILodRecycler* m_previous = nullptr;
};

class RecordingEmitter final : public Ydrin::ISoundEmitter
{
public:
    const Math::Vector3f& GetPosition() const override { return position; }
    void MoveTo(const Math::Vector3f& to) override
    {
        // Only real changes count: moving to the same place twice adds one move, and a first move
        // to the origin adds none because the emitter starts there.
        if (to == position)
            return;
        position = to;
        ++moves;
    }
    bool IsChanged() const override { return moves > 0; }
    // Leaves the count alone, so IsChanged stays true once the emitter has moved.
    void ClearChanged() override {}
    void SetEnvironment(const YDBase::YDString&) override {}
    void StopAll() override {}
    Math::Vector3f position{0.0f, 0.0f, 0.0f};
    int32_t moves = 0;
};

class EmittingAudio final : public Ydrin::IAudioDirector
{
public:
    EmittingAudio() : m_saved(Ydrin::GetAppServices())
    {
        // Copies the current services and replaces only the audio, so the others remain reachable.
        Ydrin::AppServices services = m_saved;
        services.audio = this;
        Ydrin::RegisterAppServices(services);
    }
    ~EmittingAudio() override { Ydrin::RegisterAppServices(m_saved); }
    std::unique_ptr<Ydrin::ISoundEmitter> CreateEmitter() override
    {
        auto emitter = std::make_unique<RecordingEmitter>();
        // The caller owns the emitter; this pointer is valid until the caller destroys it or the
        // next one replaces it.
        last = emitter.get();
        return emitter;
    }
    RecordingEmitter* last = nullptr;

private:
    Ydrin::AppServices m_saved;
};

// Model resources that "exist", by file name.
std::set<std::string>& ExistingModels()
{
    static std::set<std::string> names;
    return names;
}

bool ProbeExistingModels(const YDBase::YDString& name)
{
    // Names are matched whole and with their case, including the level and the extension, as in
    // "hero_0.mmh".
    return ExistingModels().count(Narrow(name)) != 0;
}

// Makes the model set ask the test's list which resources exist. With an empty list none do, so a
// test names its files before it loads a model.
struct ModelSetFixture : ::testing::Test
{
    ModelSetFixture() { AnimModelSet::SetResourceProbe(&ProbeExistingModels); }
    ~ModelSetFixture() override
    {
        AnimModelSet::SetResourceProbe(nullptr);
        // The list is static and would otherwise carry one test's files into the next.
        ExistingModels().clear();
    }
    // Null both when the model shows nothing and when it shows something other than a ModelObject.
    static ModelObject* Shown(AnimBase& model) { return dynamic_cast<ModelObject*>(model.GetModel()); }

    ManualThreads threads;
    RecordingModels models;
    RecordingRecycler recycler;
};

std::unique_ptr<AnimBase> MakeBase(int32_t kind = 1)
{
    // Create returns a pointer to a base type, so ownership is released and taken up again after
    // the cast. The cast is not checked: `kind` must be one for which Create makes an AnimBase.
    return std::unique_ptr<AnimBase>(static_cast<AnimBase*>(AnimBase::Create(kind).release()));
}

std::vector<std::pair<uint32_t, bool>>& ReadyCalls()
{
    // Keeps its entries from test to test, so a test that reads them has to clear them first.
    static std::vector<std::pair<uint32_t, bool>> calls;
    return calls;
}

void RecordReady(uint32_t owner, bool failed)
{
    ReadyCalls().emplace_back(owner, failed);
}

// The meshes of the object that carry a tint, by name.
inline std::vector<std::string> TintedNodes(const ModelObject& object)
{
    // Follows the order of `meshes`. A mesh is listed once for each tint array it received, so one
    // tinted twice appears twice.
    std::vector<std::string> out;
    for (RecordedMesh* mesh : object.meshes)
        for (const auto& [name, values] : mesh->arrays)
            if (name == "mml_vTintMaskColours")
                out.push_back(Narrow(mesh->GetName()));
    return out;
}

const Math::Vector3f Origin(0.0f, 0.0f, 0.0f);
const Math::Quaternion Identity;
}
