// The running program answers its scripts through the owners it built, not through do-nothing
// defaults: the fixture module's event script logs the game mode while the module loads and, on
// module start (inside the load, before any area exists), the hero, the game mode, the time
// played, a wait command queued on the hero and two of the hero's properties; as the entry area's
// script, on the party's arrival, the area of the object tagged "player" and the area by its tag;
// and on every game-mode change the new mode and the one left, each value on the line after its
// name. Script output goes to
// the log's "Script" channel, which is off unless the log switches file in the program's folder
// turns it on.

#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

namespace
{
std::string LoggedValue(const std::vector<std::string>& lines, const std::string& name)
{
    return ProgramRun::LoggedValue(lines, "qm-services " + name);
}

// The script logs its last value after the module started, and the game-mode change that ends the
// load reaches it in its own event, in either order; the program announces nothing else, so the
// log is watched until both values are there.
std::vector<std::string> WaitForScript(const ProgramRun& run)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::vector<std::string> lines = run.LogLines();
    while ((LoggedValue(lines, "area-by-tag").empty() || LoggedValue(lines, "mode-changed-from").empty()) &&
           std::chrono::steady_clock::now() < deadline)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        lines = run.LogLines();
    }
    return lines;
}
}

TEST(ProgramServicesProgram, AModuleScriptReachesTheHeroTheGameModeTheTimePlayedTheCommandQueueAndTheTaggedPlayer)
{
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture());
    ASSERT_TRUE(run.EnableScriptLog());
    const pid_t pid = run.Start({"-autologin=testmod"});
    ASSERT_GT(pid, 0);
    const std::vector<std::string> lines = WaitForScript(run);
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);
    // Without QM_NET_ALLOW nothing in the run reached for a destination beyond loopback.
    for (const std::string& line : run.TraceLines())
        EXPECT_EQ(line.find("network guard"), std::string::npos) << line;

    const std::string hero = LoggedValue(lines, "hero");
    EXPECT_FALSE(hero.empty());
    EXPECT_NE(hero, "-1") << "the party's hero is the player creature";
    EXPECT_NE(hero, "ffffffff");
    // Loading is mode 9. The module's start event runs inside the load, in the step that lets a
    // start script's overlay in, before the area list is read.
    EXPECT_EQ(LoggedValue(lines, "load-game-mode"), "9") << "the pre-load event runs while the loading mode does";
    EXPECT_EQ(LoggedValue(lines, "game-mode"), "9");
    const std::string played = LoggedValue(lines, "time-played");
    EXPECT_FALSE(played.empty());
    EXPECT_NE(played, "-1") << "the player counts its time played";
    EXPECT_EQ(LoggedValue(lines, "add-command"), "1") << "the wait command was built and queued";
    EXPECT_EQ(LoggedValue(lines, "queue-size"), "1");
    // The hero carries the properties of core's rules table 98: property 1 holds at its lower
    // bound, property 7 is a pool (kind 3).
    EXPECT_EQ(LoggedValue(lines, "hero-property-1"), "12");
    EXPECT_EQ(LoggedValue(lines, "hero-property-7-kind"), "3");
    // The player creature carries the tag "player" in the module's tag table and stands in the
    // starting area of the new game.
    EXPECT_EQ(LoggedValue(lines, "tagged-area"), "testarea");
    // The area is in the tag table under its own tag.
    EXPECT_EQ(LoggedValue(lines, "area-by-tag"), "testarea");
    // The module hears of the game-mode change that ended the load: explore, left loading.
    EXPECT_EQ(LoggedValue(lines, "mode-changed"), "0");
    EXPECT_EQ(LoggedValue(lines, "mode-changed-from"), "9");
}

// The online framework comes up with the program's online features and goes down with them: its
// lines reach the developer log, its hub is the program's, and nothing is left in the hub when it
// is let go. No service connects yet, so nothing leaves loopback.
TEST(ProgramServicesProgram, TheOnlineFrameworkStartsWithTheProgramAndStopsWithNothingLeftInItsHub)
{
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture());
    const pid_t pid = run.Start({"-autologin=testmod"});
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(run.WaitForLogLines("Vosk::Init: online framework started (client \"quellmoor-pc\", version \"1.0\")"));
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);
    const std::vector<std::string> lines = run.LogLines();
    size_t started = lines.size();
    size_t stopped = lines.size();
    for (size_t i = 0; i < lines.size(); ++i)
    {
        if (lines[i].find("online framework started") != std::string::npos)
            started = i;
        if (lines[i].find("Vosk::Shutdown: online framework stopped") != std::string::npos)
            stopped = i;
        EXPECT_EQ(lines[i].find("not cleaned up properly"), std::string::npos) << lines[i];
    }
    EXPECT_LT(started, stopped) << "the framework stopped after it started";
    EXPECT_LT(stopped, lines.size());
    for (const std::string& line : run.TraceLines())
        EXPECT_EQ(line.find("network guard"), std::string::npos) << line;
}
