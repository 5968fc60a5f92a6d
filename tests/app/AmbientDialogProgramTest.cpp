// An ambient conversation in the running program: once the game runs in the explore mode, the
// module's script begins a conversation whose first line is spoken over the fixture waypoint's
// head. The dialogue mode is never entered: the ambient dialogue manager takes the conversation
// over, and as the waypoint is no creature its lines pass unheard, one per frame, each running its
// action, until the conversation ends and runs its end action.

#include "ProgramRun.h"

#include "ProgramScripts.h"
#include "tools/fixtures/ConversationFileWriter.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <string>
#include <vector>

namespace AmbientDialogProgramTestLocal
{
namespace
{

std::string AmbientFile()
{
    Fixtures::ConversationFileSpec spec;
    spec.starts = {0};
    Fixtures::ConversationLine first;
    first.ambient = true;
    first.text = "Psst, over here";
    first.action.script = "qm_amb_first";
    first.children = {1};
    Fixtures::ConversationLine reply;
    reply.reply = true;
    reply.text = "...";
    reply.children = {2};
    Fixtures::ConversationLine second;
    second.ambient = true;
    second.text = "Never mind";
    second.action.script = "qm_amb_second";
    spec.lines = {first, reply, second};
    spec.endAction.script = "qm_amb_end";
    const std::vector<uint8_t> bytes = Fixtures::WriteConversationFile(spec);
    return std::string(bytes.begin(), bytes.end());
}

// Every game-mode change is logged; entering the explore mode begins the conversation.
std::string StartScript()
{
    return ProgramScript::ConversationOnExploreScript("qm-amb", "qm_amb");
}

// Spoken by the hero, so it is heard and each line stays up: lines with talk-table ids 9001 and
// 9002, each logging itself when it is shown.
std::string HeardFile()
{
    Fixtures::ConversationFileSpec spec;
    spec.starts = {0};
    Fixtures::ConversationLine first;
    first.ambient = true;
    first.speaker = "PLAYER";
    first.textId = 9001;
    first.action.script = "qm_amb_first";
    first.children = {1};
    Fixtures::ConversationLine reply;
    reply.reply = true;
    reply.text = "...";
    reply.children = {2};
    Fixtures::ConversationLine second = first;
    second.textId = 9002;
    second.action.script = "qm_amb_second";
    second.children = {};
    spec.lines = {first, reply, second};
    const std::vector<uint8_t> bytes = Fixtures::WriteConversationFile(spec);
    return std::string(bytes.begin(), bytes.end());
}

}

TEST(AmbientDialogProgram, AnAmbientConversationPlaysWithoutTheDialogueModeAndEndsOnItsOwn)
{
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture());
    ASSERT_TRUE(run.WriteModuleFile("data/qm_amb.dlg", AmbientFile()));
    ASSERT_TRUE(run.WriteModuleFile("data/qm_amb_first.ncs", ProgramScript::LogLineScript("qm-amb first line")));
    ASSERT_TRUE(run.WriteModuleFile("data/qm_amb_second.ncs", ProgramScript::LogLineScript("qm-amb second line")));
    ASSERT_TRUE(run.WriteModuleFile("data/qm_amb_end.ncs", ProgramScript::LogLineScript("qm-amb end action")));
    ASSERT_TRUE(run.WriteModuleFile("data/testmod_events.ncs", StartScript()));
    ASSERT_TRUE(run.EnableScriptLog());

    const pid_t pid = run.Start({"-autologin=testmod"});
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(run.WaitForLogLines("qm-amb end action", 1)) << "the conversation ends on its own";
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);

    const std::vector<std::string> lines = run.LogLines();
    auto at = [&](const std::string& text) {
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i].find(text) != std::string::npos)
                return static_cast<int64_t>(i);
        return int64_t{-1};
    };
    for (size_t i = 0; i + 1 < lines.size(); ++i)
        EXPECT_FALSE(lines[i].find("qm-amb mode") != std::string::npos && lines[i + 1].find("\t4") != std::string::npos)
            << "the dialogue mode (4) is never entered";
    EXPECT_LT(at("Dialogue: \"qm_amb.dlg\" started"), 0);
    const int64_t first = at("qm-amb first line");
    const int64_t second = at("qm-amb second line");
    const int64_t ended = at("qm-amb end action");
    EXPECT_GE(first, 0);
    EXPECT_GT(second, first);
    EXPECT_GT(ended, second);
}

TEST(AmbientDialogProgram, ADialogueRunningAtTheSaveStartsAgainAfterTheLoad)
{
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture());
    ASSERT_TRUE(run.WriteModuleFile("data/qm_amb.dlg", HeardFile()));
    ASSERT_TRUE(run.WriteModuleFile("data/qm_amb_first.ncs", ProgramScript::LogLineScript("qm-amb first line")));
    ASSERT_TRUE(run.WriteModuleFile("data/qm_amb_second.ncs", ProgramScript::LogLineScript("qm-amb second line")));
    ASSERT_TRUE(run.WriteModuleFile("data/testmod_events.ncs", StartScript()));
    ASSERT_TRUE(run.EnableScriptLog());

    pid_t pid = run.Start({"-autologin=testmod"});
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(run.WaitForLogLines("qm-amb first line", 1));
    // Quitting saves the game while the first line is still up.
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);
    // The save was written while the first line was up. Leaving the loading mode afterwards is a
    // mode change, which this start script answers, so later lines may follow the save.
    {
        const std::vector<std::string> lines = run.LogLines();
        size_t saved = lines.size();
        for (size_t i = 0; i < lines.size() && saved == lines.size(); ++i)
            if (lines[i].find("Saving - End") != std::string::npos)
                saved = i;
        ASSERT_LT(saved, lines.size()) << "quitting saves the game";
        for (size_t i = 0; i < saved; ++i)
            EXPECT_EQ(lines[i].find("qm-amb second line"), std::string::npos) << "no second line before the save";
    }

    // From now on nothing begins the conversation: only the save can bring it back.
    ASSERT_TRUE(run.WriteModuleFile("data/testmod_events.ncs", ProgramScript::LogLineScript("qm-amb quiet")));
    pid = run.Start({"-autoload"});
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(run.WaitForLogLines("qm-amb first line", 2)) << "the saved dialogue starts again at its line";
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);
}
}
