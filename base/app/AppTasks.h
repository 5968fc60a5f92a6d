#pragma once
// The tasks through which the application runs: start-up, one frame per Update task and shutdown
// on the Update thread, and the splash window's pump on the Render thread. Each task that ends
// deletes itself before it returns its result.

#include "base/threads/Task.h"

namespace Ydrin
{
class IPlatform;

class InitializeTask final : public Multithreading::Task
{
public:
    InitializeTask() : Task(Multithreading::TaskKindUpdate) {}
    Multithreading::TaskResult Run(float budgetSeconds) override;
    const char16_t* GetName() const { return u"InitializeTask"; }
};

class UpdateTask final : public Multithreading::Task
{
public:
    UpdateTask() : Task(Multithreading::TaskKindUpdate) {}
    Multithreading::TaskResult Run(float budgetSeconds) override;
    const char16_t* GetName() const { return u"RenderTask"; }
    bool IsFinished() const { return m_finished; }

private:
    bool m_finished = false;
};

class ShutdownTask final : public Multithreading::Task
{
public:
    ShutdownTask() : Task(Multithreading::TaskKindUpdate) {}
    Multithreading::TaskResult Run(float budgetSeconds) override;
    const char16_t* GetName() const { return u"ShutdownTask"; }
};
}

class UpdateSplashScreenTask final : public Multithreading::Task
{
public:
    explicit UpdateSplashScreenTask(Ydrin::IPlatform* platform)
        : Task(Multithreading::TaskKindRender), m_platform(platform)
    {
    }
    Multithreading::TaskResult Run(float budgetSeconds) override;

private:
    Ydrin::IPlatform* m_platform;
};
