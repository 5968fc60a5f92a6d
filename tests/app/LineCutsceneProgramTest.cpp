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

std::string SceneFile()
{
    Fixtures::CutsceneFileSpec spec;
    spec.duration = 0.5f;
    Fixtures::CutsceneActorSpec prop;
    prop.name = "prop";
    prop.id = 1;
    spec.actors = {prop};
    return Text(Fixtures::WriteCutsceneFile(spec));
}

std::string TalkFile()
{
    Fixtures::ConversationFileSpec spec;
    spec.starts = {0};
    Fixtures::ConversationLine look;
    look.text = "Look over there";
    look.cutscene = "CUTR";
    look.cutsceneFile = "qm_line_scene";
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
    ASSERT_TRUE(run.WriteModuleFile("data/qm_line_scene.cut", SceneFile()));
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
}
