// The keyboard display's party page in the running program on the test campaign: no keyboard
// with a display is found, so the page stays off for the run; the party comes and updates
// without a single call to the display kit, and the kit object is gone before the program ends.

#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <string>
#include <vector>

TEST(KeyboardDisplayProgram, WithoutADisplayThePageStaysOffAndTheKitObjectIsDestroyed)
{
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture());
    const pid_t pid = run.Start({"-autologin=testmod"});
    ASSERT_GT(pid, 0);
    // The new game's load ends with the party in the entry area, whose frames then update it.
    EXPECT_TRUE(run.WaitForLogLines("Loading: work of kind 8 finished"));
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);
    std::vector<std::string> display;
    for (const std::string& line : run.TraceLines())
        if (line.rfind("keyboard display:", 0) == 0)
            display.push_back(line);
    EXPECT_EQ(display, (std::vector<std::string>{"keyboard display: none found", "keyboard display: kit object destroyed"}));
}
