// The game's small screens in the running program. From the start menu the player asks for the
// credits: the start menu's movie lists the credit entries and shows the first (the core
// campaign's), so the credits screen reads the campaign's ".cre" text, publishes it with its line
// count to its movie and switches to the credits music.

#include "ProgramRun.h"

#include "tools/fixtures/InterfaceMovieWriter.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

namespace GameScreensProgramTestLocal
{
// The start menu as a player uses it: once up, it asks for the credits.
bool WriteCreditsAskingStartMenu(const ProgramRun& run)
{
    Fixtures::InterfaceMovie movie;
    movie.signature = "CFX";
    movie.frames = 40;
    movie.script = "frame 20 command SendMessage GameMode.RefreshCreditEntries\n"
                   "frame 21 command SendMessage GameMode.ShowCredits 0\n";
    std::ofstream out(run.ProgramFolder() + "/packages/core/data/startmenu2.gfx", std::ios::binary | std::ios::trunc);
    const std::string bytes = movie.Bytes();
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// The credits movie reads what the screen published as it starts.
bool WriteReadingCreditsMovie(const ProgramRun& run)
{
    Fixtures::InterfaceMovie movie;
    movie.signature = "CFX";
    movie.script = "on StartSceneFromGame call GetValue \"GUICredits.CreditsNewlines\"\n"
                   "on StartSceneFromGame call GetValue \"GUICredits.CreditsText\"\n";
    std::ofstream out(run.ProgramFolder() + "/packages/core/data/Credits.gfx", std::ios::binary | std::ios::trunc);
    const std::string bytes = movie.Bytes();
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

TEST(GameScreensProgram, TheCreditsAskedForFromTheStartMenuShowTheCampaignsTextWithTheCreditsMusic)
{
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture());
    ASSERT_TRUE(WriteCreditsAskingStartMenu(run));
    ASSERT_TRUE(WriteReadingCreditsMovie(run));
    const pid_t pid = run.Start({});
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(run.WaitForTrace("GetValue(\"GUICredits.CreditsNewlines\")"));
    EXPECT_TRUE(run.WaitForTrace("sound event started: music/_menu/credits_df"));
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);
    const std::vector<std::string> trace = run.TraceLines();
    auto traced = [&](const std::string& text) {
        return std::any_of(trace.begin(), trace.end(),
                           [&](const std::string& line) { return line.find(text) != std::string::npos; });
    };
    EXPECT_TRUE(traced("movie call: Credits.swf: GetValue(\"GUICredits.CreditsNewlines\") -> 3"));
    EXPECT_TRUE(traced("The test campaign"));
    if (::testing::Test::HasFailure())
    {
        for (const std::string& line : trace)
            std::printf("%s\n", line.c_str());
    }
}
}
