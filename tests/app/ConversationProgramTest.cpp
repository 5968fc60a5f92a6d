// A conversation in the running program: once the game runs in the explore mode, the module's
// script begins a conversation between the fixture's waypoint and the hero from a ".dlg" file of
// the test module. The game enters the dialogue mode, which shows the
// conversation's first line; when the game is quit the mode is left, the conversation's end action
// runs and the conversation ends.

#include "ProgramRun.h"

#include "ProgramScripts.h"
#include "tools/fixtures/ConversationFileWriter.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <string>
#include <vector>

namespace ConversationProgramTestLocal
{
namespace
{

std::string TalkFile()
{
    Fixtures::ConversationFileSpec spec;
    spec.starts = {0, 1};
    // The first start line's condition fails: the second is chosen.
    Fixtures::ConversationLine refused;
    refused.text = "Never shown";
    refused.condition.script = "qm_missing_condition";
    Fixtures::ConversationLine hello;
    hello.text = "Well met, traveller";
    hello.children = {2};
    Fixtures::ConversationLine bye;
    bye.reply = true;
    bye.text = "Farewell";
    spec.lines = {refused, hello, bye};
    spec.endAction.script = "qm_talk_end";
    const std::vector<uint8_t> bytes = Fixtures::WriteConversationFile(spec);
    return std::string(bytes.begin(), bytes.end());
}


// On every game-mode change the new mode is logged; entering the explore mode starts the
// conversation, the hero being in its area by then.
std::string StartScript()
{
    return ProgramScript::ConversationOnExploreScript("qm-talk", "qm_talk");
}

std::string EndScript()
{
    QmTest::ScriptAssembler code;
    code.String("qm-talk end action").Command(ProgramScript::PrintToLog, 1);
    code.Return();
    return code.File();
}
}

TEST(ConversationProgram, AScriptsConversationEntersTheDialogueModeShowsItsFirstLineAndEndsWithTheGame)
{
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture());
    ASSERT_TRUE(run.WriteModuleFile("data/qm_talk.dlg", TalkFile()));
    ASSERT_TRUE(run.WriteModuleFile("data/qm_talk_end.ncs", EndScript()));
    ASSERT_TRUE(run.WriteModuleFile("data/testmod_events.ncs", StartScript()));
    ASSERT_TRUE(run.EnableScriptLog());

    const pid_t pid = run.Start({"-autologin=testmod"});
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(run.WaitForLogLines("Dialogue: \"qm_talk.dlg\" line 1", 1)) << "the first available start line";
    EXPECT_EQ(ProgramRun::LoggedValue(run.LogLines(), "qm-talk begun"), "1");
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);

    const std::vector<std::string> lines = run.LogLines();
    auto at = [&](const std::string& text) {
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i].find(text) != std::string::npos)
                return static_cast<int64_t>(i);
        return int64_t{-1};
    };
    EXPECT_GE(at("Dialogue: \"qm_talk.dlg\" started"), 0);
    bool enteredDialogue = false;
    for (size_t i = 0; i + 1 < lines.size(); ++i)
        enteredDialogue = enteredDialogue ||
                          (lines[i].find("qm-talk mode") != std::string::npos && lines[i + 1].find("\t4") != std::string::npos);
    EXPECT_TRUE(enteredDialogue) << "the module hears of the switch to the dialogue mode (4)";
    EXPECT_LT(at("Dialogue: \"qm_talk.dlg\" line 0"), 0) << "the refused start line is never shown";
    const int64_t endAction = at("qm-talk end action");
    const int64_t ended = at("Dialogue: \"qm_talk.dlg\" ended");
    EXPECT_GE(endAction, 0) << "leaving the mode destroys the conversation, which runs its end action";
    EXPECT_GT(ended, endAction);
}
}
