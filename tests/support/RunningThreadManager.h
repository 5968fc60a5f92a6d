#pragma once
// The program's thread manager on a given number of allowed processors (one pool worker fewer),
// running until the end of the test and installed as the process-wide one meanwhile.

#include "base/app/QMThreadManager.h"
#include "base/threads/ThreadManager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

namespace QmTest
{
class RunningThreadManager
{
public:
    explicit RunningThreadManager(int32_t processors)
        : m_manager(Ydrin::QMThreadManager::Affinity{[processors](std::vector<int32_t>& allowed)
                                                     {
                                                         allowed.clear();
                                                         for (int32_t i = 0; i < processors; ++i)
                                                             allowed.push_back(i);
                                                         return true;
                                                     },
                                                     [](int32_t) { return true; }})
    {
        std::thread startup([this] { m_manager.StartThreads(false); });
        startup.join();
        Multithreading::SetThreadManager(&m_manager);
        m_runner = std::thread([this] { m_manager.RunUntilStopped(); });
    }
    ~RunningThreadManager()
    {
        m_manager.StopAll();
        m_runner.join();
        Multithreading::SetThreadManager(nullptr);
        EXPECT_TRUE(m_manager.Shutdown());
    }
    RunningThreadManager(const RunningThreadManager&) = delete;
    RunningThreadManager& operator=(const RunningThreadManager&) = delete;

    int32_t GetWorkerCount() const { return m_manager.GetWorkerCount(); }

private:
    Ydrin::QMThreadManager m_manager;
    std::thread m_runner;
};
}
