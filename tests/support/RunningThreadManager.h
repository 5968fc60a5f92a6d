#pragma once
// The program's thread manager on a given number of allowed processors (one pool worker fewer),
// running until the end of the test and installed as the process-wide one meanwhile; the test
// fails when it does not shut down cleanly.

#include "tests/support/ProgramThreadManager.h"

#include <gtest/gtest.h>

#include <cstdint>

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
}
