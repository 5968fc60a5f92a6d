#pragma once
// Streaming doubles: construction tasks held at gates the test opens (each task its own gate), a
// thread manager with one real worker thread (kind 5) and an update queue only the test drains,
// and objects that count how many are alive from any thread.

#include "base/app/services/IGraphicsStructures.h"
#include "base/threads/Event.h"
#include "base/threads/TaskQueue.h"
#include "base/threads/Thread.h"
#include "base/threads/ThreadManager.h"
#include "tests/support/IdleGameModeController.h"

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>

namespace LayoutStreamingTest
{
// A game layer whose controller answers the mode the test sets.
struct ModeController final : QmTest::IdleGameModeController
{
    int32_t GetCurrentGameMode() const override { return mode; }
    int32_t mode = 0;
};

struct LiveObject final : Graphics::IBaseObject
{
    LiveObject(std::atomic<int32_t>* live, uint32_t flags) : liveCount(live)
    {
        ++*liveCount;
        SetObjectFlags(flags);
    }
    ~LiveObject() override { --*liveCount; }
    std::atomic<int32_t>* liveCount;
};

// A gate per task, in the order the tasks were made; a task builds once its gate is open and says
// when it began.
struct Gate
{
    Multithreading::Event open{false, true};
    Multithreading::Event entered{false, true};
};

class GatedModels final : public Graphics::IGraphicsStructuresManager
{
public:
    class GatedTask final : public GraphicsStructures::ConstructionTask
    {
    public:
        GatedTask(GatedModels& owner, std::shared_ptr<Gate> gate, std::shared_ptr<GraphicsStructures::ConstructionBatch> batch,
                  const GraphicsStructures::ObjectConstructionRequest& request, bool reapply)
            : ConstructionTask(std::move(batch), request, -1, -1), m_owner(owner), m_gate(std::move(gate)),
              m_reapply(reapply)
        {
        }

    protected:
        std::unique_ptr<Graphics::IBaseObject> Build() override
        {
            m_gate->entered.Set();
            m_gate->open.Wait(-1);
            ++m_owner.built;
            if (m_reapply || GetRequest().modelName.IsEmpty() || GetRequest().modelName == YDBase::YDString(u"broken"))
                return nullptr;
            return std::make_unique<LiveObject>(&m_owner.live, m_owner.FlagsFor(GetRequest()));
        }

    private:
        GatedModels& m_owner;
        std::shared_ptr<Gate> m_gate;
        bool m_reapply;
    };

    std::unique_ptr<Graphics::IBaseObject> CreateObjectFromRequest(
        const GraphicsStructures::ObjectConstructionRequest& request) override
    {
        ++builtNow;
        if (request.modelName.IsEmpty() || request.modelName == YDBase::YDString(u"broken"))
            return nullptr;
        return std::make_unique<LiveObject>(&live, FlagsFor(request));
    }
    void ReapplyRequest(Graphics::IBaseObject&, const GraphicsStructures::ObjectConstructionRequest&) override
    {
        ++reapplied;
    }
    std::unique_ptr<GraphicsStructures::ConstructionTask> CreateConstructObjectTask(
        std::shared_ptr<GraphicsStructures::ConstructionBatch> batch,
        const GraphicsStructures::ObjectConstructionRequest& request, int32_t, int32_t) override
    {
        return std::make_unique<GatedTask>(*this, NextGate(), std::move(batch), request, false);
    }
    std::unique_ptr<GraphicsStructures::ConstructionTask> CreateLightmapTask(
        std::shared_ptr<GraphicsStructures::ConstructionBatch> batch, Graphics::IBaseObject&,
        const GraphicsStructures::ObjectConstructionRequest& request, int32_t, int32_t) override
    {
        ++lightmapTasks;
        return std::make_unique<GatedTask>(*this, NextGate(), std::move(batch), request, true);
    }

    // The gate of the i-th task made.
    Gate& GetGate(size_t i)
    {
        std::lock_guard<std::mutex> guard(lock);
        while (gates.size() <= i)
            gates.push_back(std::make_shared<Gate>());
        return *gates[i];
    }
    // Every gate, made or still to be made, opens.
    void OpenAll()
    {
        std::lock_guard<std::mutex> guard(lock);
        openByDefault = true;
        for (const std::shared_ptr<Gate>& gate : gates)
            gate->open.Set();
    }
    size_t TasksMade()
    {
        std::lock_guard<std::mutex> guard(lock);
        return made;
    }

    // A model named "large..." carries the large-model flag.
    static uint32_t FlagsFor(const GraphicsStructures::ObjectConstructionRequest& request)
    {
        return request.modelName.Find(u"large") == 0 ? Graphics::IBaseObject::FlagLargeModel : 0u;
    }

    std::atomic<int32_t> live{0};
    std::atomic<int32_t> built{0};
    int32_t builtNow = 0;
    int32_t reapplied = 0;
    int32_t lightmapTasks = 0;

private:
    std::shared_ptr<Gate> NextGate()
    {
        std::lock_guard<std::mutex> guard(lock);
        while (gates.size() <= made)
            gates.push_back(std::make_shared<Gate>());
        std::shared_ptr<Gate> gate = gates[made++];
        if (openByDefault)
            gate->open.Set();
        return gate;
    }

    std::mutex lock;
    std::deque<std::shared_ptr<Gate>> gates;
    size_t made = 0;
    bool openByDefault = false;
};

// One real worker thread for kind 5 and an update queue (kind 1) that only the test drains; the
// test's thread is the update thread.
class StreamingThreads final : public Multithreading::ThreadManager
{
public:
    StreamingThreads()
    {
        SetQueue(Multithreading::TaskKindUpdate, &m_update);
        AddThread(u"Test::Streaming", false, Multithreading::TaskKindStreaming, false);
        GetThread(0)->Resume();
        SetUpdateThreadId(Multithreading::GetCurrentThreadId());
        Multithreading::SetThreadManager(this);
    }
    ~StreamingThreads() override
    {
        Multithreading::SetThreadManager(nullptr);
        StopAll();
        Shutdown();
    }
    void StartThreads(bool) override {}

    // Tasks waiting for the worker.
    uint32_t QueuedConstruction()
    {
        Multithreading::TaskQueue* queue = GetQueue(Multithreading::TaskKindStreaming);
        queue->GetLock().Lock(-1);
        const uint32_t count = queue->GetCount();
        queue->GetLock().Unlock();
        return count;
    }

    // Runs what waits in the update queue; how many ran.
    int RunUpdateTasks()
    {
        int ran = 0;
        for (;;)
        {
            m_update.GetLock().Lock(-1);
            Multithreading::Task* task = m_update.GetCount() ? m_update.PopFront() : nullptr;
            m_update.GetLock().Unlock();
            if (!task)
                return ran;
            task->RunNow();
            ++ran;
        }
    }

private:
    Multithreading::TaskQueue m_update;
};
}
