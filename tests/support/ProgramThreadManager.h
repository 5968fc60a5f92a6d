#pragma once
// The program's thread manager on a given number of allowed processors (one pool worker fewer),
// installed as the process-wide one while it exists. Running: its threads serve tasks until the
// end; otherwise they exist but never run. Free of the test framework, so that benchmarks use it
// too.

#include "base/app/QMThreadManager.h"
#include "base/threads/ThreadManager.h"

#include <cstdint>
#include <thread>
#include <vector>

namespace QmTest
{
class ProgramThreadManager
{
public:
    // `singleCore` starts the threads as "-singlecore" does: no pool workers, pool tasks run at once.
    explicit ProgramThreadManager(int32_t processors, bool running = true, bool singleCore = false)
        : m_manager(Ydrin::QMThreadManager::Affinity{[processors](std::vector<int32_t>& allowed)
                                                     {
                                                         allowed.clear();
                                                         for (int32_t i = 0; i < processors; ++i)
                                                             allowed.push_back(i);
                                                         return true;
                                                     },
                                                     [](int32_t) { return true; }})
    {
        std::thread startup([this, singleCore] { m_manager.StartThreads(singleCore); });
        startup.join();
        Multithreading::SetThreadManager(&m_manager);
        if (running)
            m_runner = std::thread([this] { m_manager.RunUntilStopped(); });
    }
    ~ProgramThreadManager() { Stop(); }
    ProgramThreadManager(const ProgramThreadManager&) = delete;
    ProgramThreadManager& operator=(const ProgramThreadManager&) = delete;

    // Stops and uninstalls the manager; its shutdown's answer. Later calls answer true.
    bool Stop()
    {
        if (m_stopped)
            return true;
        m_stopped = true;
        m_manager.StopAll();
        if (m_runner.joinable())
            m_runner.join();
        Multithreading::SetThreadManager(nullptr);
        return m_manager.Shutdown();
    }

    Ydrin::QMThreadManager& Get() { return m_manager; }
    int32_t GetWorkerCount() const { return m_manager.GetWorkerCount(); }

private:
    Ydrin::QMThreadManager m_manager;
    std::thread m_runner;
    bool m_stopped = false;
};
}
