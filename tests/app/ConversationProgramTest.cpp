// A conversation in the running program: once the game runs in the explore mode, the module's
// script begins a conversation between the fixture's waypoint and the hero from a ".dlg" file of
// the test module. The game enters the dialogue mode, which shows the
// conversation's first line; when the game is quit the mode is left, the conversation's end action
// runs and the conversation ends. A creature that speaks to the hero and the hero turn their heads
// to each other, and the dialogue's input context is on while the mode runs.

#include "ProgramRun.h"

#include "ProgramScripts.h"
#include "tools/fixtures/ConversationFileWriter.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <signal.h>

#include <algorithm>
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

using ProgramScript::SetCreatureProperty;
using ProgramScript::HealthProperty;

void PushTalker(QmTest::ScriptAssembler& code)
{
    code.Int(0).String("qm_talker").Command(ProgramScript::GetObjectByTag, 2);
}

// When the party arrives a living creature, "qm_talker", is made beside the hero and the two ids
// are logged ("qm-face hero", "qm-face talker"); on entering the explore mode the creature begins
// the conversation with the hero. Every game-mode change is logged ("qm-face mode").
std::string FaceToFaceScript()
{
    QmTest::ScriptAssembler code;
    ProgramScript::OnEvent(code, ProgramScript::PartyArrivesEvent, "mode");
    ProgramScript::MakeCreatureBesideHero(code, "c_qmtalker", "qm_talker");
    for (const int32_t kind : {2, 3})
    {
        code.Int(kind).Float(50.0f).Int(HealthProperty);
        PushTalker(code);
        code.Command(SetCreatureProperty, 4);
    }
    code.String("qm-face hero").Command(ProgramScript::PrintToLog, 1);
    code.Command(ProgramScript::GetHero, 0).Command(ProgramScript::ObjectToString, 1).Command(ProgramScript::PrintToLog, 1);
    code.String("qm-face talker").Command(ProgramScript::PrintToLog, 1);
    PushTalker(code);
    code.Command(ProgramScript::ObjectToString, 1).Command(ProgramScript::PrintToLog, 1);
    code.Return();

    code.Label("mode");
    ProgramScript::OnEvent(code, ProgramScript::GameModeChangeEvent, "end");
    ProgramScript::LogEventInteger(code, "qm-face mode", 0);
    code.Int(0).Command(ProgramScript::GetCurrentEvent, 0).Command(ProgramScript::GetEventInteger, 2).Int(0);
    code.Binary(ScriptCode::EQUAL).Jump(ScriptCode::JUMP_IF_ZERO, "end");
    code.String("qm_talk", ScriptCode::TypeResource);
    PushTalker(code);
    code.Command(ProgramScript::GetHero, 0).Command(ProgramScript::BeginConversation, 3);
    code.String("qm-face begun").Command(ProgramScript::PrintToLog, 1);
    code.Command(ProgramScript::IntToString, 1).Command(ProgramScript::PrintToLog, 1);
    code.Label("end").Return();
    return code.File();
}

std::string TalkerTemplate()
{
    Gff32Test::Builder creature;
    creature.String(0, "Tag", "qm_talker");
    return ProgramScript::TemplateFile(creature, "UTC ");
}

std::string EndScript()
{
    QmTest::ScriptAssembler code;
    code.String("qm-talk end action").Command(ProgramScript::PrintToLog, 1);
    code.Return();
    return code.File();
}

// The fixture with the conversation, its end action and the module's event script.
bool WriteTalk(const ProgramRun& run, const std::string& moduleScript)
{
    return run.WriteFixture() && run.WriteModuleFile("data/qm_talk.dlg", TalkFile()) &&
           run.WriteModuleFile("data/qm_talk_end.ncs", EndScript()) &&
           run.WriteModuleFile("data/testmod_events.ncs", moduleScript) && run.EnableScriptLog();
}
}

TEST(ConversationProgram, AScriptsConversationEntersTheDialogueModeShowsItsFirstLineAndEndsWithTheGame)
{
    ProgramRun run;
    ASSERT_TRUE(WriteTalk(run, StartScript()));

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
    // The line waits for the player's reply, which never comes: the quit leaves the conversation
    // rather than wait for it, and its save is written.
    EXPECT_GE(at("SaveBeforeExit: mode 4 holds the save back; it is left"), 0);
    EXPECT_GE(at("SaveBeforeExit: the save finished"), 0);
}
}

namespace ConversationProgramTestLocal
{
TEST(ConversationProgram, ACreaturesConversationTurnsSpeakerAndListenerToEachOtherUnderTheDialogueInput)
{
    ProgramRun run;
    ASSERT_TRUE(WriteTalk(run, FaceToFaceScript()));
    ASSERT_TRUE(run.WriteModuleFile("data/c_qmtalker.utc", TalkerTemplate()));
    // Without the campaign's depth of field the conversation shows plainly and says so once.
    ASSERT_TRUE(std::filesystem::remove(run.ProgramFolder() + "/packages/core/data/qm_dof.ffx.xml"));

    const pid_t pid = run.Start({"-autologin=testmod"});
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(run.WaitForLogLines("Dialogue: \"qm_talk.dlg\" line 1", 1));
    // The look-at lines come right after the line is shown; the quit waits for them.
    EXPECT_TRUE(run.WaitForLogLines(" looks at ", 2));
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);

    const std::vector<std::string> lines = run.LogLines();
    EXPECT_EQ(ProgramRun::LoggedValue(lines, "qm-face begun"), "1");
    const std::string hero = ProgramRun::LoggedValue(lines, "qm-face hero");
    const std::string talker = ProgramRun::LoggedValue(lines, "qm-face talker");
    ASSERT_FALSE(hero.empty());
    ASSERT_FALSE(talker.empty());
    ASSERT_NE(hero, talker);
    bool enteredDialogue = false;
    for (const std::string& mode : ProgramRun::LoggedValues(lines, "qm-face mode"))
        enteredDialogue = enteredDialogue || mode == "4";
    EXPECT_TRUE(enteredDialogue) << "the creature's conversation takes the game to the dialogue mode (4)";
    const auto count = [&](const std::string& text) {
        return std::count_if(lines.begin(), lines.end(),
                             [&](const std::string& line) { return line.find(text) != std::string::npos; });
    };
    EXPECT_GE(count("Dialogue: " + hero + " looks at " + talker), 1) << "the listener looks at the speaker";
    EXPECT_GE(count("Dialogue: " + talker + " looks at " + hero), 1) << "the speaker looks at the listener";
    EXPECT_EQ(count("Dialogue: input context \"GameModeDialog\" on"), 1);
    EXPECT_EQ(count("Dialogue: input context \"GameModeDialog\" off"), 1) << "leaving the mode at the quit clears it";
    EXPECT_EQ(count("no depth of field effect in \"qm_dof\""), 1) << "said once";
}
}
