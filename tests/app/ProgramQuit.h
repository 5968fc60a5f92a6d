#pragma once
// Runs the program until a loading work has finished and quits it, as the program tests that
// check what a session leaves in its save do.

#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

// Starts the program, waits for the log line `line` (unless empty) and for the loading work of
// kind `work` to finish, then quits it with SIGTERM and expects a clean end.
inline void RunUntilWorkThenQuit(ProgramRun& run, const std::vector<std::string>& arguments, const std::string& work,
                                 const std::string& line = {})
{
    const pid_t pid = run.Start(arguments);
    ASSERT_GT(pid, 0);
    if (!line.empty())
    {
        EXPECT_TRUE(run.WaitForLogLines(line, 1));
    }
    EXPECT_TRUE(run.WaitForLogLines("Loading: work of kind " + work + " finished", 1));
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);
}
