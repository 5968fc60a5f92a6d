// A module script plays a movie in the running program: the game goes to the movie mode, the
// movie player plays the fixture's movie file from the data folder, and when it has ended the
// game is back in the explore mode.

#include "ProgramRun.h"

#include "ProgramScripts.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace MovieProgramTestLocal
{
namespace
{
constexpr int16_t PlayMovie = 173;

// Logs every mode change; entering the explore mode plays the movie.
std::string Script()
{
    QmTest::ScriptAssembler code;
    ProgramScript::OnEvent(code, ProgramScript::GameModeChangeEvent, "end");
    ProgramScript::LogEventInteger(code, "qm-movie mode", 0);
    code.Int(0).Command(ProgramScript::GetCurrentEvent, 0).Command(ProgramScript::GetEventInteger, 2).Int(0);
    code.Binary(ScriptCode::EQUAL).Jump(ScriptCode::JUMP_IF_ZERO, "end");
    code.String("qm_intro.bik", ScriptCode::TypeResource).Command(PlayMovie, 1);
    code.Label("end").Return();
    return code.File();
}
}

TEST(MovieProgram, AScriptsMovieRunsTheMovieModeAndTheGameComesBack)
{
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture());
    ASSERT_TRUE(run.WriteModuleFile("data/testmod_events.ncs", Script()));
    ASSERT_TRUE(run.EnableScriptLog());
    // The fixture campaign holds a real movie there.
    ASSERT_TRUE(std::filesystem::exists(std::filesystem::path(run.ProgramFolder()) / "packages/core/data/movies/qm_intro.bik"));

    const pid_t pid = run.Start({"-autologin=testmod"});
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(run.WaitForTrace("movie played:"));
    // Explore, movie, explore again (where the script plays it once more).
    EXPECT_TRUE(run.WaitForLogLines("qm-movie mode", 4));
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);

    std::vector<std::string> modes;
    const std::vector<std::string> lines = run.LogLines();
    for (size_t i = 0; i + 1 < lines.size(); ++i)
        if (lines[i].find("qm-movie mode") != std::string::npos)
            modes.push_back(lines[i + 1].substr(lines[i + 1].rfind('\t') + 1));
    // The loading modes come first; the world then runs the movie and comes back.
    const auto explore = std::find(modes.begin(), modes.end(), "0");
    ASSERT_LE(explore + 3, modes.end());
    EXPECT_EQ(std::vector<std::string>(explore, explore + 3), (std::vector<std::string>{"0", "10", "0"}));
    bool namesTheFile = false;
    for (const std::string& line : run.TraceLines())
        namesTheFile = namesTheFile || (line.rfind("movie played:", 0) == 0 && line.find("qm_intro.bik") != std::string::npos);
    EXPECT_TRUE(namesTheFile);
}
}
