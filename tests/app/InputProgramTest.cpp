// The running program's keyboard and mouse: DirectInput's devices are acquired at start-up, taken
// away when a fed foreground loss arrives and acquired again when the window regains it; with the
// input service failing the game runs on without input; a malformed feed line stops start-up with
// a message box that names it.

#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace InputProgramTestLocal
{
std::string WriteFeed(const ProgramRun& run, const std::string& text)
{
    const std::string path = run.WritableFolder() + "/../input-feed.txt";
    std::filesystem::create_directories(run.WritableFolder());
    std::ofstream(path) << text;
    return path;
}

TEST(InputProgram, DevicesAreLostWithTheForegroundAndAcquiredAgain)
{
    ProgramRun run;
    const std::string feed = WriteFeed(run, "# a key held while the window goes to the background\n"
                                            "20 key 30 down\n20 move 5 5\n30 foreground lost\n40 foreground regained\n"
                                            "50 key 30 up\n");
    const pid_t pid = run.Start({}, {"QM_INPUT_FEED=" + feed});
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(run.WaitForTrace("input device acquired: keyboard"));
    ASSERT_TRUE(run.WaitForTrace("input device lost: keyboard"));
    ASSERT_TRUE(run.WaitForTrace("input device acquired: keyboard"));
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);
}

TEST(InputProgram, WithoutInputTheGameRunsToItsMainWindow)
{
    ProgramRun run;
    const pid_t pid = run.Start({}, {"QM_PLATFORM_FAIL=input"});
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(run.WaitForTrace(ProgramRun::MainWindowShown));
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);
    run.TraceLines();
    EXPECT_FALSE(run.HasSeen("input device acquired"));
}

TEST(InputProgram, AMalformedFeedLineStopsStartUp)
{
    ProgramRun run;
    const std::string feed = WriteFeed(run, "1 key 30 down\n2 jump high\n");
    const pid_t pid = run.Start({}, {"QM_INPUT_FEED=" + feed});
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(run.WaitForTrace("message box"));
    EXPECT_TRUE(run.HasSeen("Input feed: line 2 is malformed"));
    EXPECT_TRUE(run.HasSeen("2 jump high"));
    EXPECT_NE(run.Wait(pid), 0);
    run.TraceLines();
    EXPECT_FALSE(run.HasSeen("input device acquired"));
}
}

namespace InputProgramTestLocal
{
TEST(InputProgram, TheExploreModesContextFillsSlotZeroWhileTheConsoleStaysOff)
{
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture());
    const pid_t pid = run.Start({"-autologin=testmod"});
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(run.WaitForTrace("input context: slot 0 GameModeExplore"));
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);
    const std::vector<std::string> lines = run.TraceLines();
    size_t contextLines = 0;
    for (const std::string& line : lines)
    {
        if (line.rfind("input context: ", 0) != 0)
            continue;
        ++contextLines;
        EXPECT_EQ(line.find("Console"), std::string::npos) << "no developer console: " << line;
    }
    EXPECT_GE(contextLines, 1u);
}
}
