#pragma once
// The loading screen: while it is on, a task of the render thread (kind 2) steps and draws the
// interface every 66 ms and presents, and the frame itself draws nothing. The front end holds a
// LoadingScreen: its frame start asks BeginRenderFrame whether the loading screen owns the frame,
// its update waits for the task's last step before the interface is stepped again, and
// SetLoadingScreenActive switches it.
//
// The task and the update thread share only the on flag and the task's done flag; the update
// thread polls the done flag and yields between polls. Every wait also ends when the thread
// manager is stopping: the render thread may be gone then, and the task would never finish.

#include "base/threads/Task.h"
#include "base/threads/TaskStatus.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace Graphics
{
class GraphicsDriver;
}

namespace Ydrin
{
// What a loading task needs of its front end; empty functions stand for absent parts.
struct LoadingScreenSetup
{
    // The driver of the calling thread (on the render thread the direct driver); null draws nothing.
    std::function<Graphics::GraphicsDriver*()> driver;
    // Draws the interface movies to the screen through the driver.
    std::function<void(Graphics::GraphicsDriver&)> drawInterface;
    // Hears every present's result, as the frame's own presents report it (a lost device is
    // recovered by the first frame after the loading screen).
    std::function<void(bool presented)> reportPresent;
    // Waits until the render thread has replayed what was recorded before the task is made.
    std::function<void()> waitForRenderCommands;
    // The pause between steps; a real sleep when empty.
    std::function<void(uint32_t milliseconds)> sleep;
};

class UpdateAndRenderLoadingGUITask final : public Multithreading::Task
{
public:
    static constexpr uint32_t kStepMilliseconds = 66;
    // The interface advances by this much each step, whatever time really passed.
    static constexpr float kStepSeconds = 0.066f;

    // active: the loading screen's on flag, shared with the owner.
    UpdateAndRenderLoadingGUITask(std::shared_ptr<const std::atomic<bool>> active, LoadingScreenSetup setup);

    // One step: sleep, step the interface, draw and present. Runs again (2) while the screen is on
    // and the present succeeded; otherwise sets the done flag and finishes (3). Once the threads
    // are stopping it finishes at once.
    Multithreading::TaskResult Run(float budgetSeconds) override;
    bool IsDone() const { return m_done.load(std::memory_order_acquire); }

private:
    Multithreading::TaskResult Finish();

    std::shared_ptr<const std::atomic<bool>> m_active;
    LoadingScreenSetup m_setup;
    std::atomic<bool> m_done{false};
};

class LoadingScreen
{
public:
    explicit LoadingScreen(LoadingScreenSetup setup);
    // Switches the screen off and ends the task.
    ~LoadingScreen();

    LoadingScreen(const LoadingScreen&) = delete;
    LoadingScreen& operator=(const LoadingScreen&) = delete;

    bool IsActive() const { return m_active->load(std::memory_order_acquire); }
    // Switching off waits until the task has finished its step, unless mayWait is false (the
    // application's shutdown has begun) or the threads are stopping.
    void SetActive(bool on, bool mayWait);
    // The frame's start. While the screen is on: makes and queues the one task (after the render
    // thread's replay) unless it exists, and answers true: the frame draws nothing itself. Once it
    // is off, a task left over is taken out of its queue and deleted, and the answer is false.
    bool BeginRenderFrame();
    // Before the interface's own step: waits until the task has finished, or the threads stop.
    // Once the screen is off, a task not inside its step is taken out of its queue and deleted
    // instead, and a running step is waited for.
    void WaitForTask();
    UpdateAndRenderLoadingGUITask* GetTask() const { return m_task.get(); }

private:
    void EndTask();

    LoadingScreenSetup m_setup;
    std::shared_ptr<std::atomic<bool>> m_active;
    std::unique_ptr<UpdateAndRenderLoadingGUITask> m_task;
    // The task's record in its queue: a task the stopping thread manager drops without running
    // reads StateAbandoned here, and may then be deleted at once.
    Multithreading::TaskStatus m_status;
    // A task let go because its step did not end while the threads stopped (the render thread
    // stuck): it is never deleted under that step.
    std::unique_ptr<UpdateAndRenderLoadingGUITask> m_abandoned;
};
}
