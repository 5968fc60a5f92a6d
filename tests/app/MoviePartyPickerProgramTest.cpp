// A module script plays a movie and shows the party picker in the running program: the game goes to
// the movie mode, the headless movie player plays the movie file from the data folder, and when the
// movie has ended the picker that the script asked for meanwhile opens and tells the module so.

#include "ProgramRun.h"

#include "ProgramScripts.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace MoviePartyPickerProgramTestLocal
{
namespace
{
constexpr int16_t PlayMovie = 173;
constexpr int16_t ShowPartyPicker = 794;
constexpr int32_t PickerOpenedEvent = 104;

// Logs every mode change; the explore mode plays the movie, the movie mode asks for the picker, and
// the picker's opening is logged.
std::string Script()
{
    QmTest::ScriptAssembler code;
    ProgramScript::OnEvent(code, PickerOpenedEvent, "modes");
    code.String("qm-mp picker opened").Command(ProgramScript::PrintToLog, 1);
    code.Return();
    code.Label("modes");
    ProgramScript::OnEvent(code, ProgramScript::GameModeChangeEvent, "end");
    ProgramScript::LogEventInteger(code, "qm-mp mode", 0);
    code.Int(0).Command(ProgramScript::GetCurrentEvent, 0).Command(ProgramScript::GetEventInteger, 2).Int(0);
    code.Binary(ScriptCode::EQUAL).Jump(ScriptCode::JUMP_IF_ZERO, "movie");
    code.String("qm_intro.bik", ScriptCode::TypeResource).Command(PlayMovie, 1);
    code.Return();
    code.Label("movie");
    code.Int(0).Command(ProgramScript::GetCurrentEvent, 0).Command(ProgramScript::GetEventInteger, 2).Int(10);
    code.Binary(ScriptCode::EQUAL).Jump(ScriptCode::JUMP_IF_ZERO, "end");
    code.Command(ShowPartyPicker, 0);
    code.Label("end").Return();
    return code.File();
}
}

TEST(MoviePartyPickerProgram, AScriptsMovieAndPartyPickerRunTheirModesInTurn)
{
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture());
    ASSERT_TRUE(run.WriteModuleFile("data/testmod_events.ncs", Script()));
    ASSERT_TRUE(run.EnableScriptLog());
    const std::filesystem::path movies = std::filesystem::path(run.ProgramFolder()) / "packages/core/data/movies";
    std::filesystem::create_directories(movies);
    std::ofstream(movies / "qm_intro.bik") << "not a real movie";

    const pid_t pid = run.Start({"-autologin=testmod"});
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(run.WaitForTrace("movie played:"));
    EXPECT_TRUE(run.WaitForLogLines("qm-mp picker opened", 1));
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);

    std::vector<std::string> modes;
    const std::vector<std::string> lines = run.LogLines();
    for (size_t i = 0; i + 1 < lines.size(); ++i)
        if (lines[i].find("qm-mp mode") != std::string::npos)
            modes.push_back(lines[i + 1].substr(lines[i + 1].rfind('\t') + 1));
    // The loading modes come first; the world then runs the movie, then the picker.
    ASSERT_GE(modes.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(modes.end() - 3, modes.end()), (std::vector<std::string>{"0", "10", "12"}));
    bool namesTheFile = false;
    for (const std::string& line : run.TraceLines())
        namesTheFile = namesTheFile || (line.rfind("movie played:", 0) == 0 && line.find("qm_intro.bik") != std::string::npos);
    EXPECT_TRUE(namesTheFile);
}
}
