/*
 * Carries the application from start-up through its frames to shutdown, with a self-deleting task
 * for each phase. A successful start queues the frame task, which asks to be run again until a
 * tick reports false; a failed start stops the thread manager instead. The splash task does all
 * its pumping within a single run.
 */
#include "base/app/AppTasks.h"

#include "base/app/IPlatform.h"
#include "base/app/YDWinApp.h"
#include "base/app/services/AppServices.h"
#include "base/app/services/IGraphicsInternal.h"
#include "base/log/Log.h"
#include "base/threads/ThreadManager.h"

namespace
{
bool IsStopping()
{
    // A missing manager counts as stopping, so the frame and splash loops end without one.
    Multithreading::ThreadManager* manager = Multithreading::GetThreadManager();
    return !manager || manager->IsStopping();
}
}

namespace Ydrin
{
Multithreading::TaskResult InitializeTask::Run(float)
{
    YDWinApp* app = YDWinApp::Get();
    Multithreading::ThreadManager* manager = Multithreading::GetThreadManager();
    if (app && app->Initialize())
    {
        QM_LOG(General, u"Initialize - Initialization Complete");
        if (manager)
            manager->QueueTask(new UpdateTask());
        if (IPlatform* platform = app->GetPlatform())
            platform->ShowMainWindow();
        app->SetInitialized();
        delete this;
        return Multithreading::TaskResultSucceeded;
    }
    QM_LOG(Error, u"Failed to Initialize Ydrin");
    if (manager)
        manager->StopAll();
    delete this;
    return Multithreading::TaskResultFailed;
}

Multithreading::TaskResult UpdateTask::Run(float)
{
    // A stopping manager never runs this task again, so it is freed here as well.
    if (IsStopping())
    {
        delete this;
        return Multithreading::TaskResultFinished;
    }
    if (!m_finished)
    {
        YDWinApp* app = YDWinApp::Get();
        // A missing app ends the loop just as a false tick does. If the fifth run's tick returns
        // false, that run still returns RunAgain, and the sixth frees the task.
        m_finished = !(app && app->Tick());
        return Multithreading::TaskResultRunAgain;
    }
    delete this;
    return Multithreading::TaskResultFinished;
}

Multithreading::TaskResult ShutdownTask::Run(float)
{
    // The driver is flushed before the app shuts down, and the threads are stopped last.
    if (IGraphicsDriver* driver = GetGraphicsDriver())
        driver->FlushThreadedDriver();
    if (YDWinApp* app = YDWinApp::Get())
        app->Shutdown();
    if (Multithreading::ThreadManager* manager = Multithreading::GetThreadManager())
        manager->StopAll();
    delete this;
    return Multithreading::TaskResultSucceeded;
}
}

Multithreading::TaskResult UpdateSplashScreenTask::Run(float)
{
    if (m_platform)
    {
        m_platform->ShowSplash();
        // Testing both conditions on each pass lets a stopping manager end the splash even while
        // its flag is still set.
        while (YDWinApp::IsSplashActive() && !IsStopping())
            m_platform->PumpSplashMessages();
        m_platform->DestroySplash();
    }
    delete this;
    return Multithreading::TaskResultSucceeded;
}
