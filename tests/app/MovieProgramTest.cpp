// Module scripts play movies in the running program: the game goes to the movie mode, the main
// renderer's movie player plays the fixture campaign's movie from the data folder frame by frame
// until its last frame, and only then is the game back in the explore mode; a movie that is not
// there ends the movie mode at once, with nothing played.

#include "ProgramRun.h"

#include "ProgramScripts.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace MovieProgramTestLocal
{
namespace
{
constexpr int16_t PlayMovie = 173;
constexpr int32_t ExploreMode = 0;
constexpr int32_t MovieMode = 10;

// Logs every mode change. Entering the explore mode from the loading plays a movie that is not
// there; entering it from the movie mode plays the fixture's movie.
std::string Script()
{
    QmTest::ScriptAssembler code;
    ProgramScript::OnEvent(code, ProgramScript::GameModeChangeEvent, "end");
    ProgramScript::LogEventInteger(code, "qm-movie mode", 0);
    code.Int(0).Command(ProgramScript::GetCurrentEvent, 0).Command(ProgramScript::GetEventInteger, 2).Int(ExploreMode);
    code.Binary(ScriptCode::EQUAL).Jump(ScriptCode::JUMP_IF_ZERO, "end");
    code.Int(1).Command(ProgramScript::GetCurrentEvent, 0).Command(ProgramScript::GetEventInteger, 2).Int(MovieMode);
    code.Binary(ScriptCode::EQUAL).Jump(ScriptCode::JUMP_IF_ZERO, "missing");
    code.String("qm_intro.bik", ScriptCode::TypeResource).Command(PlayMovie, 1);
    code.Jump("end");
    code.Label("missing");
    code.String("qm_missing.bik", ScriptCode::TypeResource).Command(PlayMovie, 1);
    code.Label("end").Return();
    return code.File();
}
}

TEST(MovieProgram, AMoviePlaysToItsLastFrameBeforeTheGameComesBackAndAMissingOneEndsAtOnce)
{
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture());
    ASSERT_TRUE(run.WriteModuleFile("data/testmod_events.ncs", Script()));
    ASSERT_TRUE(run.EnableScriptLog());
    // The fixture campaign holds a 30-frame movie there, and nothing of the other name.
    const std::filesystem::path movies = std::filesystem::path(run.ProgramFolder()) / "packages/core/data/movies";
    ASSERT_TRUE(std::filesystem::exists(movies / "qm_intro.bik"));
    ASSERT_FALSE(std::filesystem::exists(movies / "qm_missing.bik"));

    const pid_t pid = run.Start({"-autologin=testmod"});
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(run.WaitForLogLines("qm_intro.bik ended after"));
    // Then the mode change that follows the movie's end: the fifth mode from the first explore
    // mode on (the movie mode's own event may be logged before or after the movie's lines).
    const std::vector<std::string> modesSoFar = ProgramRun::LoggedValues(run.LogLines(), "qm-movie mode");
    const size_t firstExplore = static_cast<size_t>(
        std::find(modesSoFar.begin(), modesSoFar.end(), std::to_string(ExploreMode)) - modesSoFar.begin());
    EXPECT_GE(ProgramRun::LoggedValues(run.WaitForLoggedValues("qm-movie mode", firstExplore + 5), "qm-movie mode")
                  .size(),
              firstExplore + 5);
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);

    // What happened in the log's order: the modes the script saw and the player's lines.
    std::vector<std::string> events;
    const std::vector<std::string> lines = run.LogLines();
    for (size_t i = 0; i < lines.size(); ++i)
    {
        if (lines[i].find("qm-movie mode") != std::string::npos && i + 1 < lines.size())
            events.push_back("mode " + lines[i + 1].substr(lines[i + 1].rfind('\t') + 1));
        else if (const size_t at = lines[i].find("The movie "); at != std::string::npos)
        {
            // The movie's file name and what befell it.
            const std::string said = lines[i].substr(at + 10);
            const size_t pathEnd = std::min(said.find(' '), said.size());
            const size_t nameStart = said.find_last_of("/\\", pathEnd);
            events.push_back(said.substr(nameStart == std::string::npos ? 0 : nameStart + 1));
        }
    }
    // The loading modes come first. The script's event for the movie mode may reach it only after
    // the movie, so where that line falls tells nothing; the explore mode comes back only after
    // the movie's last frame.
    const auto explore = std::find(events.begin(), events.end(), "mode 0");
    std::vector<std::string> modes;
    std::vector<std::string> withoutMovieMode;
    for (auto event = explore; event != events.end(); ++event)
    {
        if (event->rfind("mode ", 0) == 0)
            modes.push_back(*event);
        if (*event != "mode 10")
            withoutMovieMode.push_back(*event);
    }
    ASSERT_GE(modes.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(modes.begin(), modes.begin() + 5),
              (std::vector<std::string>{"mode 0", "mode 10", "mode 0", "mode 10", "mode 0"}));
    ASSERT_GE(withoutMovieMode.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(withoutMovieMode.begin(), withoutMovieMode.begin() + 5),
              (std::vector<std::string>{"mode 0", "mode 0", "qm_intro.bik plays: 30 frames",
                                        "qm_intro.bik ended after 30 frames", "mode 0"}));
    for (const std::string& event : events)
        EXPECT_EQ(event.find("qm_missing"), std::string::npos) << event;
}
}
