#pragma once
// The game's thread manager: decides which threads exist. At start-up it counts the processor cores
// the process may use, chooses the single- or multi-threaded renderer, creates one dedicated thread
// for each of six task kinds and one pool worker per further core, and wires the task kinds to
// their queues.

#include "base/threads/ThreadManager.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace Ydrin
{
class QMThreadManager : public Multithreading::ThreadManager
{
public:
    // Access to the processors the process may run on; the system's by default, a fixed set in
    // tests.
    struct Affinity
    {
        // Fills the allowed processors in ascending order; false when they cannot be read.
        std::function<bool(std::vector<int32_t>& processors)> read;
        // Keeps the whole process on one processor.
        std::function<bool(int32_t processor)> restrictTo;
    };
    static Affinity SystemAffinity();

    explicit QMThreadManager(Affinity affinity = SystemAffinity());
    ~QMThreadManager() override;

    // Creates the manager and makes it the process-wide one; null (and no process-wide manager)
    // when that fails.
    static QMThreadManager* Create(Affinity affinity = SystemAffinity());

    // Called once, on the process's first thread, before any task is queued. singleCore keeps the
    // process on one processor and the renderer single-threaded.
    void StartThreads(bool singleCore) override;
    // True only when at least one pool worker exists (and until StartThreads has decided).
    bool IsMultiThreaded() const override { return m_multiThreaded; }

    // Where the renderer's threading is switched (true: multi-threaded); the graphics front end
    // installs it before the threads start.
    void SetRendererThreadingSwitch(std::function<void(bool multiThreaded)> rendererSwitch);
    bool UsesMultiThreadedRenderer() const { return m_multiThreadedRenderer; }

    int32_t GetCoreCount() const { return m_coreCount; }
    int32_t GetWorkerCount() const { return m_workerCount; }

private:
    Affinity m_affinity;
    std::function<void(bool)> m_rendererSwitch;
    bool m_multiThreaded = true;
    bool m_multiThreadedRenderer = false;
    int32_t m_coreCount = 0;
    int32_t m_workerCount = 0;
};

// System ids of the Render and Streaming threads, which the graphics driver and the resource
// manager compare with the calling thread; -1 until those threads exist.
int32_t GetRenderThreadId();
int32_t GetStreamingThreadId();
}
