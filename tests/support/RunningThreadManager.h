#pragma once
// The program's thread manager on a given number of allowed processors (one pool worker fewer),
// running until the end of the test and installed as the process-wide one meanwhile; the test
// fails when it does not shut down cleanly. NetworkMarker tells a test when the tasks queued on
// the network thread before it have run.

#include "base/threads/Task.h"
#include "tests/support/ProgramThreadManager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <future>

namespace QmTest
{
class RunningThreadManager
{
public:
    explicit RunningThreadManager(int32_t processors) : m_threads(processors) {}
    ~RunningThreadManager() { EXPECT_TRUE(m_threads.Stop()); }
    RunningThreadManager(const RunningThreadManager&) = delete;
    RunningThreadManager& operator=(const RunningThreadManager&) = delete;

    int32_t GetWorkerCount() const { return m_threads.GetWorkerCount(); }

private:
    ProgramThreadManager m_threads;
};

// Fulfils its promise when the network thread runs it, after whatever was queued there before.
class NetworkMarker final : public Multithreading::Task
{
public:
    explicit NetworkMarker(std::promise<void>& done) : Multithreading::Task(Multithreading::TaskKindNetwork), m_done(done) {}
    Multithreading::TaskResult Run(float) override
    {
        m_done.set_value();
        delete this;
        return Multithreading::TaskResultSucceeded;
    }

private:
    std::promise<void>& m_done;
};
}
