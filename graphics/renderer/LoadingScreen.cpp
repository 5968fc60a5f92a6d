#include "graphics/renderer/LoadingScreen.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/IGameClient.h"
#include "base/app/services/ISystems.h"
#include "base/threads/Thread.h"
#include "base/threads/ThreadManager.h"
#include "graphics/driver/DriverTables.h"
#include "graphics/driver/GraphicsDriver.h"

#include <chrono>
#include <optional>
#include <utility>

namespace Ydrin
{
namespace
{
// How long the end of a task waits, once the threads stop, for a step that runs to see the stop
// and finish (a step sleeps its 66 ms first).
constexpr std::chrono::milliseconds kStoppingWait(2000);

bool ThreadsStopping()
{
    const Multithreading::ThreadManager* manager = Multithreading::GetThreadManager();
    return manager && manager->IsStopping();
}
}

UpdateAndRenderLoadingGUITask::UpdateAndRenderLoadingGUITask(std::shared_ptr<const std::atomic<bool>> active,
                                                             LoadingScreenSetup setup)
    : Task(Multithreading::TaskKindRender), m_active(std::move(active)), m_setup(std::move(setup))
{
}

Multithreading::TaskResult UpdateAndRenderLoadingGUITask::Finish()
{
    // The owner may delete the task as soon as it sees the flag: nothing of it is touched after.
    m_done.store(true, std::memory_order_release);
    return Multithreading::TaskResultSucceeded;
}

Multithreading::TaskResult UpdateAndRenderLoadingGUITask::Run(float)
{
    if (ThreadsStopping())
        return Finish();
    if (m_setup.sleep)
        m_setup.sleep(kStepMilliseconds);
    else
        Multithreading::Sleep(kStepMilliseconds);
    if (!m_active->load(std::memory_order_acquire) || ThreadsStopping())
        return Finish();

    // The interface's loading step: a fixed advance, so that its animations run at one pace
    // however long a load blocks the update thread.
    if (::IGUISystem* gui = GetGame().GetGUISystem())
        gui->Update(kStepSeconds, kStepSeconds, true);

    bool presented = false;
    Graphics::GraphicsDriver* driver = m_setup.driver ? m_setup.driver() : nullptr;
    if (driver)
        driver = driver->GetWrappedDriver();
    if (driver)
    {
        driver->Clear(Graphics::ClearColourTarget);
        driver->BeginScene();
        if (m_setup.drawInterface)
            m_setup.drawInterface(*driver);
        driver->EndScene();
        presented = driver->Present();
        if (m_setup.reportPresent)
            m_setup.reportPresent(presented);
    }
    if (presented && m_active->load(std::memory_order_acquire))
        return Multithreading::TaskResultRunAgain;
    return Finish();
}

LoadingScreen::LoadingScreen(LoadingScreenSetup setup)
    : m_setup(std::move(setup)), m_active(std::make_shared<std::atomic<bool>>(false))
{
}

LoadingScreen::~LoadingScreen()
{
    m_active->store(false, std::memory_order_release);
    EndTask();
    if (Multithreading::GetThreadManager())
        static_cast<void>(m_abandoned.release());
}

void LoadingScreen::SetActive(bool on, bool mayWait)
{
    if (on == IsActive())
        return;
    m_active->store(on, std::memory_order_release);
    if (!on && mayWait)
        WaitForTask();
}

void LoadingScreen::WaitForTask()
{
    // Once the screen is off, a task still waiting in its queue is taken out rather than waited
    // for: the render thread may itself be waiting for this thread's next recorded frame, and
    // would then never come back to the task.
    if (!IsActive())
    {
        EndTask();
        return;
    }
    while (m_task && !m_task->IsDone() && !ThreadsStopping())
        Multithreading::Yield();
}

bool LoadingScreen::BeginRenderFrame()
{
    if (IsActive())
    {
        if (m_task)
            return true;
        Multithreading::ThreadManager* manager = Multithreading::GetThreadManager();
        // Without a thread of its kind the task would run once here and never finish.
        if (!manager || !manager->GetQueue(Multithreading::TaskKindRender))
            return true;
        if (m_setup.waitForRenderCommands)
            m_setup.waitForRenderCommands();
        m_task = std::make_unique<UpdateAndRenderLoadingGUITask>(m_active, m_setup);
        m_status.SetState(Multithreading::TaskStatus::StateCreated);
        if (!manager->QueueTask(m_task.get(), &m_status))
            m_task.reset();
        return true;
    }
    EndTask();
    return false;
}

void LoadingScreen::EndTask()
{
    if (!m_task)
        return;
    if (Multithreading::ThreadManager* manager = Multithreading::GetThreadManager())
    {
        // A task that has not finished is waiting in its queue, or its step runs and ends now that
        // the screen is off (or is about to be queued again, and can then be taken out). Once the
        // threads stop, a queued task is dropped (its status says so) and a running step ends at
        // once: both are waited for, a while, and only a step that never ends is let go rather
        // than deleted under it.
        std::optional<std::chrono::steady_clock::time_point> stoppingSince;
        while (!m_task->IsDone() && !manager->RemoveTask(m_task.get()) &&
               m_status.GetState() != Multithreading::TaskStatus::StateAbandoned)
        {
            if (manager->IsStopping())
            {
                const auto now = std::chrono::steady_clock::now();
                if (!stoppingSince)
                    stoppingSince = now;
                else if (now - *stoppingSince > kStoppingWait)
                {
                    if (m_abandoned)
                        static_cast<void>(m_abandoned.release());
                    m_abandoned = std::move(m_task);
                    return;
                }
            }
            Multithreading::Yield();
        }
    }
    m_task.reset();
}
}
