#pragma once
// Renderer::RenderCommandProcessorTask: the task (kind 2) that the render thread runs over and
// over while the multi-threaded renderer is on. Each run replays the commands that the recording
// driver wrote into its command buffer, in order, against the wrapped Direct3D driver; an idle run
// sleeps on the pending count until the producer publishes a command or the threads stop. It also
// holds the producer's side of the drain: WaitUntilDrained sleeps until everything is replayed and
// rewinds the buffer. The graphics front end creates, queues and keeps it; its
// WaitForRenderCommands reaches WaitUntilDrained, and whoever stops the threads calls
// WakeForStop so that neither side sleeps through the stop.

#include "base/threads/Task.h"

#include <atomic>
#include <cstdint>

namespace Graphics
{
class GraphicsDriver;
}

namespace Renderer
{
class ThreadedGraphicsDriver;
struct CommandBuffer;

class RenderCommandProcessorTask final : public Multithreading::Task
{
public:
    explicit RenderCommandProcessorTask(ThreadedGraphicsDriver* recorder);

    // On the render thread: waits for commands when there are none, replays every pending one,
    // and asks to run again (2) unless the threads are stopping (3). On any other thread it
    // returns 3 without touching the buffer.
    Multithreading::TaskResult Run(float budgetSeconds) override;
    // Replays the command at the read pointer and counts it as done.
    void ExecuteCommand(CommandBuffer& buffer);
    // Moves the read pointer over an inline block of that size, padded to a multiple of 4.
    static void SkipInlineData(CommandBuffer& buffer, uint32_t size);
    // On the producing thread: sleeps until the pending count is 0, then rewinds the buffer; gives
    // up without rewinding when the threads stop.
    void WaitUntilDrained();
    // Wakes both sides for a stop: the render thread's run returns 3, a producer's wait returns
    // without rewinding, and later waits and runs return at once.
    void WakeForStop();
    // After WakeForStop: waits until no run is in progress. From then on a run (one the render
    // thread's worker still had queued) touches neither driver, so both may be deleted; the task
    // itself lives until the render thread has ended.
    void WaitForRunsToEnd();

    Graphics::GraphicsDriver* GetWrappedDriver() const { return m_wrapped; }
    ThreadedGraphicsDriver* GetRecordingDriver() const { return m_recorder; }

private:
    Multithreading::TaskResult RunOnce();
    // Replays the command at the read pointer without counting it.
    void ReplayCommand(CommandBuffer& buffer);
    // Counts replayed commands off the pending count; the drain's waiter is woken at 0.
    static void Retire(CommandBuffer& buffer, int32_t count);

    Graphics::GraphicsDriver* m_wrapped;
    ThreadedGraphicsDriver* m_recorder;
    std::atomic<bool> m_stopped{false};
    std::atomic<int32_t> m_activeRuns{0};
};
}
