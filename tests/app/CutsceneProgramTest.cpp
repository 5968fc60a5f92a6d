// Cutscenes started by scripts in the running program: once the game runs in the explore mode, the
// module's script asks for a cutscene that the module does not hold, then for one that it holds,
// binding the hero to the cutscene's actor "hero". Only the cutscene that loads takes the game to
// the cutscene mode; a damaged one that loads does not hold up the frame that plays it.

#include "ProgramRun.h"

#include "ProgramScripts.h"
#include "tools/fixtures/CutsceneFileWriter.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <string>
#include <vector>

namespace CutsceneProgramTestLocal
{
namespace
{
constexpr int32_t GameModeChangeEvent = 60;
constexpr int32_t CutsceneMode = 5;

std::string SceneFile()
{
    Fixtures::CutsceneFileSpec spec;
    spec.duration = 2.0f;
    Fixtures::CutsceneActorSpec hero;
    hero.name = "hero";
    hero.id = 1;
    spec.actors = {hero};
    const std::vector<uint8_t> bytes = Fixtures::WriteCutsceneFile(spec);
    return std::string(bytes.begin(), bytes.end());
}

// Every game-mode change is logged; entering the explore mode asks for the two cutscenes.
std::string StartScript()
{
    QmTest::ScriptAssembler code;
    ProgramScript::OnEvent(code, GameModeChangeEvent, "end");
    ProgramScript::LogEventInteger(code, "qm-cut mode", 0);
    code.Int(0).Command(ProgramScript::GetCurrentEvent, 0).Command(ProgramScript::GetEventInteger, 2).Int(CutsceneMode);
    code.Binary(ScriptCode::EQUAL).Jump(ScriptCode::JUMP_IF_ZERO, "explore");
    code.String("qm-cut in the cutscene mode").Command(ProgramScript::PrintToLog, 1);
    code.Return();
    code.Label("explore");
    code.Int(0).Command(ProgramScript::GetCurrentEvent, 0).Command(ProgramScript::GetEventInteger, 2).Int(0);
    code.Binary(ScriptCode::EQUAL).Jump(ScriptCode::JUMP_IF_ZERO, "end");
    ProgramScript::LoadCutsceneWithHero(code, "qm_missing_scene");
    code.String("qm-cut asked for the missing one").Command(ProgramScript::PrintToLog, 1);
    ProgramScript::LoadCutsceneWithHero(code, "qm_scene");
    code.String("qm-cut asked for the scene").Command(ProgramScript::PrintToLog, 1);
    code.Label("end").Return();
    return code.File();
}

// Starts the program with `scene` as the module's "qm_scene" and waits until the script has asked
// for it and the game has been in the cutscene mode and back; -1 when the program did not start.
pid_t PlayScene(ProgramRun& run, const std::string& scene)
{
    if (!run.WriteFixture() || !run.WriteModuleFile("data/qm_scene.cut", scene) ||
        !run.WriteModuleFile("data/testmod_events.ncs", StartScript()) || !run.EnableScriptLog())
        return -1;
    const pid_t pid = run.Start({"-autologin=testmod"});
    if (pid <= 0)
        return -1;
    EXPECT_TRUE(run.WaitForLogLines("qm-cut asked for the scene", 1));
    // The module hears of the cutscene mode once the world runs again after it.
    EXPECT_TRUE(run.WaitForLogLines("qm-cut in the cutscene mode", 1));
    return pid;
}
}

TEST(CutsceneProgram, AScriptsCutsceneThatLoadsTakesTheGameToTheCutsceneMode)
{
    ProgramRun run;
    const pid_t pid = PlayScene(run, SceneFile());
    ASSERT_GT(pid, 0);
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);

    const std::vector<std::string> lines = run.LogLines();
    std::vector<std::string> modes;
    for (size_t i = 0; i + 1 < lines.size(); ++i)
        if (lines[i].find("qm-cut mode") != std::string::npos)
            modes.push_back(lines[i + 1].substr(lines[i + 1].rfind('\t') + 1));
    int32_t cutsceneEntries = 0;
    for (const std::string& mode : modes)
        cutsceneEntries += mode == std::to_string(CutsceneMode) ? 1 : 0;
    // Each visit to the explore mode asks for both cutscenes; a cutscene without a player ends at
    // once, so the game may come back and ask again before it is stopped.
    const size_t asked = run.LogLinesWith("qm-cut asked for the scene").size();
    EXPECT_GE(cutsceneEntries, 1);
    EXPECT_LE(static_cast<size_t>(cutsceneEntries), asked) << "only the cutscene that loads asks for the cutscene mode";
}

// A damaged cutscene whose head-tracking window opened long before the cutscene's start: the frame
// that plays it used to step the head through every frame since, forever once the float sum stopped
// growing. Played by the module's script, the game goes through the cutscene mode and on, and a
// quit still ends the program with its exit save.
TEST(CutsceneProgram, ACutsceneWithAFarHeadTrackingWindowLeavesTheFrameGoingAndTheQuitSaves)
{
    const std::string scene =
        ProgramRun::ReadFile(std::string(QM_SOURCE_DIR) + "/fuzz/corpus/Cutscene/headtrack_hang.cut");
    ASSERT_FALSE(scene.empty());
    ProgramRun run;
    const pid_t pid = PlayScene(run, scene);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);
    EXPECT_EQ(run.LogLinesWith("Saving - End").size(), 1u) << "the quit saved the game";
}
}
