// A script's cutscene whose actors carry every action kind that reaches past the actor (animation
// events, a spoken line and a face, a sound event, weapons, a link between actors, the three light
// kinds, physics and a frame-buffer effect) plays through in the cutscene mode of the running
// program, bound to the hero, and hands the game back to the explore mode.

#include "ProgramRun.h"

#include "ProgramScripts.h"
#include "tools/fixtures/CutsceneFileWriter.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <string>
#include <vector>

namespace CutsceneActionKindsProgramTestLocal
{
namespace
{
constexpr int32_t GameModeChangeEvent = 60;
constexpr int32_t CutsceneMode = 5;

Fixtures::CutsceneActionSpec Kind(uint8_t type, float start, float end, std::vector<float> curveValues = {})
{
    Fixtures::CutsceneActionSpec action;
    action.type = type;
    action.start = start;
    action.end = end;
    for (float value : curveValues)
    {
        Fixtures::CutsceneCurveSpec curve;
        curve.keys = {{0.0f, value}};
        action.curves.push_back(curve);
    }
    return action;
}

std::string SceneFile()
{
    Fixtures::CutsceneFileSpec spec;
    spec.duration = 1.5f;
    spec.animationSet = "cs_body.anb";
    Fixtures::CutsceneActorSpec hero;
    hero.name = "hero";
    hero.id = 1;
    Fixtures::CutsceneActionSpec wave = Kind(4, 0.0f, 1.0f, {100.0f});
    wave.animation = "wave";
    wave.rate = 1.0f;
    Fixtures::CutsceneActionSpec speak = Kind(23, 0.2f, 0.2f);
    speak.lineId = 123;
    speak.voiceFolder = "vo_folder";
    Fixtures::CutsceneActionSpec face = Kind(44, 0.3f, 0.3f);
    face.lineId = 123;
    Fixtures::CutsceneActionSpec sound = Kind(31, 0.1f, 1.2f, {10.0f});
    sound.soundEvent = "amb/wind";
    Fixtures::CutsceneActionSpec draw = Kind(41, 0.0f, 1.0f);
    draw.firstWeaponDrawn = true;
    Fixtures::CutsceneActionSpec physics = Kind(36, 0.0f, 1.0f);
    physics.physics = true;
    hero.actions = {wave, speak, face, sound, draw, physics};
    Fixtures::CutsceneActorSpec lamp;
    lamp.name = "lamp";
    lamp.id = 2;
    lamp.model = "qm_lamp";
    Fixtures::CutsceneActionSpec link = Kind(27, 0.0f, 1.0f);
    link.linkTarget = 1;
    link.nodeIndex = -1;
    lamp.actions = {link, Kind(33, 0.0f, 1.0f, {3.0f}), Kind(34, 0.0f, 1.0f, {0.5f}),
                    Kind(35, 0.0f, 1.0f, {1.0f, 0.5f, 0.25f})};
    Fixtures::CutsceneActorSpec camera;
    camera.name = "camera";
    camera.id = 3;
    camera.camera = 1;
    Fixtures::CutsceneActionSpec effect = Kind(19, 0.0f, 1.5f, {0.5f});
    effect.effect = "qm_missing_effect";
    effect.effectParameters = {{"Strength", 0.3f, 0, 0}};
    camera.actions = {effect};
    spec.actors = {hero, lamp, camera};
    const std::vector<uint8_t> bytes = Fixtures::WriteCutsceneFile(spec);
    return std::string(bytes.begin(), bytes.end());
}

// Every game-mode change is logged; entering the explore mode asks for the cutscene with the hero
// bound to its actor "hero".
std::string StartScript()
{
    QmTest::ScriptAssembler code;
    ProgramScript::OnEvent(code, GameModeChangeEvent, "end");
    ProgramScript::LogEventInteger(code, "qm-kinds mode", 0);
    code.Int(0).Command(ProgramScript::GetCurrentEvent, 0).Command(ProgramScript::GetEventInteger, 2).Int(0);
    code.Binary(ScriptCode::EQUAL).Jump(ScriptCode::JUMP_IF_ZERO, "end");
    ProgramScript::LoadCutsceneWithHero(code, "qm_kinds");
    code.String("qm-kinds asked for the scene").Command(ProgramScript::PrintToLog, 1);
    code.Label("end").Return();
    return code.File();
}
}

TEST(CutsceneActionKindsProgram, ACutsceneWithEveryKindPlaysThroughAndTheGameGoesOn)
{
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture());
    ASSERT_TRUE(run.WriteModuleFile("data/qm_kinds.cut", SceneFile()));
    ASSERT_TRUE(run.WriteModuleFile("data/testmod_events.ncs", StartScript()));
    ASSERT_TRUE(run.EnableScriptLog());

    const pid_t pid = run.Start({"-autologin=testmod"});
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(run.WaitForLogLines("qm-kinds asked for the scene", 2)) << "the explore mode came back after the scene";
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);

    const std::vector<std::string> modes = ProgramRun::LoggedValues(run.LogLines(), "qm-kinds mode");
    bool cutsceneThenExplore = false;
    for (size_t i = 0; i + 1 < modes.size(); ++i)
        cutsceneThenExplore |= modes[i] == std::to_string(CutsceneMode) && modes[i + 1] == "0";
    EXPECT_TRUE(cutsceneThenExplore) << "the cutscene mode handed the game back to the explore mode";
}
}
