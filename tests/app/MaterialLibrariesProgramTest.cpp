// The running program reads the start-up material libraries once its graphics device is open: on
// the fixture campaign, which carries the whole start-up set, all 40 are loaded and the log says
// so.

#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <string>
#include <vector>

namespace MaterialLibrariesProgramTestLocal
{
TEST(MaterialLibrariesProgram, TheStartUpLibrariesAreLoadedWithTheDevice)
{
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture());
    const pid_t pid = run.Start({});
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(run.WaitForTrace("graphics device created"));
    ASSERT_TRUE(run.WaitForTrace("window shown: Quellmoor \"Quellmoor\""));
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);

    std::vector<std::string> loaded;
    for (const std::string& line : run.LogLinesWith("Graphics\t"))
        if (line.find("material libraries loaded") != std::string::npos)
            loaded.push_back(line);
    EXPECT_EQ(loaded, (std::vector<std::string>{"Graphics\t40 material libraries loaded"}));

}
}
