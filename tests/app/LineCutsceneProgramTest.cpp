// A conversation line's cutscene in the running program: the conversation's first line plays a
// half-second cutscene file of the test module, and its only reply has no text. Nothing but the
// cutscene's end chooses that reply (no voice plays here), so the reply's action and the
// conversation's end show that the cutscene loaded, prepared, played and finished.

#include "ProgramRun.h"

#include "ProgramScripts.h"
#include "tools/fixtures/ConversationFileWriter.h"
#include "tools/fixtures/CutsceneFileWriter.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <string>
#include <vector>

namespace LineCutsceneProgramTestLocal
{
namespace
{
std::string Text(const std::vector<uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// A half-second cutscene with the one actor.
std::string SceneFile(const Fixtures::CutsceneActorSpec& actor)
{
    Fixtures::CutsceneFileSpec spec;
    spec.duration = 0.5f;
    spec.actors = {actor};
    return Text(Fixtures::WriteCutsceneFile(spec));
}

// Actor 1 of the name, bound by the tag (none: a model of its own) with its ambient pattern.
Fixtures::CutsceneActorSpec SceneActor(const char* name, const char* tag = "", int32_t pattern = -1)
{
    Fixtures::CutsceneActorSpec actor;
    actor.name = name;
    actor.id = 1;
    actor.tag = tag;
    actor.participantValue = pattern;
    return actor;
}

// Logs every game-mode change with the hero's "AMBIENT_ANIM_PATTERN" ("qm-pat pattern", then the
// value) and begins the conversation on entering the explore mode.
std::string PatternScript()
{
    constexpr int16_t GetLocalInt = 63;
    QmTest::ScriptAssembler code;
    ProgramScript::OnEvent(code, ProgramScript::GameModeChangeEvent, "end");
    code.String("qm-pat pattern").Command(ProgramScript::PrintToLog, 1);
    code.String("AMBIENT_ANIM_PATTERN").Command(ProgramScript::GetHero, 0).Command(GetLocalInt, 2);
    code.Command(ProgramScript::IntToString, 1).Command(ProgramScript::PrintToLog, 1);
    code.Int(0).Command(ProgramScript::GetCurrentEvent, 0).Command(ProgramScript::GetEventInteger, 2).Int(0);
    code.Binary(ScriptCode::EQUAL).Jump(ScriptCode::JUMP_IF_ZERO, "end");
    code.String("qm_hero_talk", ScriptCode::TypeResource);
    code.Int(0).String("qm_fixture_waypoint").Command(ProgramScript::GetObjectByTag, 2);
    code.Command(ProgramScript::GetHero, 0).Command(ProgramScript::BeginConversation, 3);
    code.Label("end").Return();
    return code.File();
}

std::string TalkFile(const char* scene = "qm_line_scene")
{
    Fixtures::ConversationFileSpec spec;
    spec.starts = {0};
    Fixtures::ConversationLine look;
    look.text = "Look over there";
    look.cutscene = "CUTR";
    look.cutsceneFile = scene;
    look.children = {1};
    Fixtures::ConversationLine nod;
    nod.reply = true;
    nod.action.script = "qm_scene_seen";
    spec.lines = {look, nod};
    return Text(Fixtures::WriteConversationFile(spec));
}

}

TEST(LineCutsceneProgram, ALinesCutscenePlaysToItsEndAndTheConversationGoesOn)
{
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture());
    ASSERT_TRUE(run.WriteModuleFile("data/qm_line_scene.cut", SceneFile(SceneActor("prop"))));
    ASSERT_TRUE(run.WriteModuleFile("data/qm_look.dlg", TalkFile()));
    ASSERT_TRUE(run.WriteModuleFile("data/qm_scene_seen.ncs", ProgramScript::LogLineScript("qm-look reply after the scene")));
    ASSERT_TRUE(run.WriteModuleFile("data/testmod_events.ncs",
                                    ProgramScript::ConversationOnExploreScript("qm-look", "qm_look")));
    ASSERT_TRUE(run.EnableScriptLog());

    const pid_t pid = run.Start({"-autologin=testmod"});
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(run.WaitForLogLines("Dialogue: \"qm_look.dlg\" ended", 1));
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);

    const std::vector<std::string> lines = run.LogLines();
    auto at = [&](const std::string& text) {
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i].find(text) != std::string::npos)
                return static_cast<int64_t>(i);
        return int64_t{-1};
    };
    const int64_t shown = at("Dialogue: \"qm_look.dlg\" line 0");
    const int64_t reply = at("qm-look reply after the scene");
    EXPECT_GE(shown, 0);
    EXPECT_GT(reply, shown) << "the empty reply is taken once the line's cutscene has finished";
    EXPECT_GT(at("Dialogue: \"qm_look.dlg\" ended"), reply);
}

// The hero plays the actor "hero", which gives its participant the ambient pattern 7.
TEST(LineCutsceneProgram, AParticipantGoesBackWithTheAmbientPatternOfItsActor)
{
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture());
    ASSERT_TRUE(run.WriteModuleFile("data/qm_hero_scene.cut", SceneFile(SceneActor("hero", "PLAYER", 7))));
    ASSERT_TRUE(run.WriteModuleFile("data/qm_hero_talk.dlg", TalkFile("qm_hero_scene")));
    ASSERT_TRUE(run.WriteModuleFile("data/qm_scene_seen.ncs", ProgramScript::LogLineScript("qm-pat reply")));
    ASSERT_TRUE(run.WriteModuleFile("data/testmod_events.ncs", PatternScript()));
    ASSERT_TRUE(run.EnableScriptLog());

    const pid_t pid = run.Start({"-autologin=testmod"});
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(run.WaitForLogLines("Dialogue: \"qm_hero_talk.dlg\" ended", 1));
    // The module hears of the explore mode again once the conversation has let the hero go.
    EXPECT_TRUE(run.WaitForLogLines("qm-pat pattern", 3));
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);

    const std::vector<std::string> lines = run.LogLines();
    std::vector<std::string> values;
    for (size_t i = 0; i + 1 < lines.size(); ++i)
        if (lines[i].find("qm-pat pattern") != std::string::npos)
            values.push_back(lines[i + 1].substr(lines[i + 1].rfind('\t') + 1));
    ASSERT_GE(values.size(), 3u);
    EXPECT_EQ(values.front(), "0") << "no pattern before the conversation";
    EXPECT_EQ(values.back(), "7") << "the line cutscene's actor handed its pattern to the released hero";
}
}
