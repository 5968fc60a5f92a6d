// A companion's approval in the running program: the module's script makes a companion when the party arrives,
// takes it into the party, enables its approval and raises it to 42, and reads it back. The quit's
// save holds the party's "PRTY" with the companion's own struct in its follower list and
// the approval entry; a game resumed from that save brings both back, so its own save holds them
// again.

#include "ProgramRun.h"

#include "ProgramScripts.h"
#include "tests/support/Gff32TestFiles.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <string>
#include <vector>

namespace PartyApprovalProgramTestLocal
{
namespace
{
namespace fs = std::filesystem;

constexpr int16_t AddToParty = 396;
constexpr int16_t SetApprovalEnabled = 382;
constexpr int16_t AdjustApproval = 324;
constexpr int16_t GetApproval = 622;

// Arguments go on the stack last first.
std::string ModuleScript()
{
    QmTest::ScriptAssembler code;
    const auto byTag = [&](const char* tag) { code.Int(0).String(tag).Command(ProgramScript::GetObjectByTag, 2); };
    ProgramScript::OnEvent(code, ProgramScript::PartyArrivesEvent, "end");
    ProgramScript::MakeCreatureBesideHero(code, "c_testfriend", "qm_friend");
    code.Command(ProgramScript::GetHero, 0);
    byTag("qm_friend");
    code.Command(AddToParty, 2);
    // SetFollowerApprovalEnabled(friend, TRUE), AdjustFollowerApproval(friend, 42, FALSE).
    code.Int(1);
    byTag("qm_friend");
    code.Command(SetApprovalEnabled, 2);
    code.Int(0).Int(42);
    byTag("qm_friend");
    code.Command(AdjustApproval, 3);
    code.String("qm-approval").Command(ProgramScript::PrintToLog, 1);
    byTag("qm_friend");
    code.Command(GetApproval, 1).Command(ProgramScript::IntToString, 1).Command(ProgramScript::PrintToLog, 1);
    code.Label("end").Return();
    return code.File();
}

// Runs the program until its start (work of kind `work`) has finished and, in a new game, the
// script has printed the approval; then quits, which saves.
void RunAndQuit(ProgramRun& run, const std::vector<std::string>& arguments, const char* work, bool newGame)
{
    const pid_t pid = run.Start(arguments);
    ASSERT_GT(pid, 0);
    if (newGame)
    {
        EXPECT_FALSE(ProgramRun::LoggedValue(run.WaitForLoggedValue("qm-approval"), "qm-approval").empty());
    }
    EXPECT_TRUE(run.WaitForLogLines(std::string("Loading: work of kind ") + work + " finished", 1));
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);
}

// The text of the bracketed value that follows the key, brackets included.
std::string ValueAfter(const std::string& text, const std::string& key)
{
    const size_t start = text.find(key);
    if (start == std::string::npos)
        return {};
    const size_t open = start + key.size();
    int depth = 0;
    for (size_t i = open; i < text.size(); ++i)
    {
        depth += (text[i] == '[' || text[i] == '{') ? 1 : (text[i] == ']' || text[i] == '}') ? -1 : 0;
        if (depth == 0)
            return text.substr(open, i + 1 - open);
    }
    return {};
}

size_t Count(const std::string& text, const std::string& what)
{
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

void ExpectCompanionAndApprovalIn(const fs::path& slot)
{
    const std::string save = ProgramRun::PrintGff((slot / "savegame.das").string());
    const std::string followers = ValueAfter(save, "\"16204\":");
    // One element, the companion's, holding its follower state: the hero is saved with the player.
    EXPECT_EQ(Count(followers, "\"16203\":"), 1u) << followers.substr(0, 400);
    const std::string approvals = ValueAfter(save, "\"16275\":");
    EXPECT_NE(approvals.find("\"16277\":42"), std::string::npos) << approvals;
    EXPECT_EQ(Count(approvals, "\"16276\":"), 1u) << approvals;
}
}

TEST(PartyApprovalProgram, AnApprovalSetByAScriptOutlivesASaveAndLoad)
{
    ProgramRun run;
    Gff32Test::Builder friendTemplate;
    friendTemplate.String(0, "Tag", "testfriend");
    ASSERT_TRUE(run.WriteFixture());
    ASSERT_TRUE(run.WriteModuleFile("data/c_testfriend.utc", ProgramScript::TemplateFile(friendTemplate, "UTC ")));
    ASSERT_TRUE(run.WriteModuleFile("data/testmod_events.ncs", ModuleScript()));
    ASSERT_TRUE(run.EnableScriptLog());

    RunAndQuit(run, {"-autologin=testmod"}, "8", true);
    EXPECT_EQ(ProgramRun::LoggedValue(run.LogLines(), "qm-approval"), "42") << "the approval reads back";
    const fs::path saves = fs::path(run.WritableFolder()) / "Characters" / "Alda" / "Saves";
    ExpectCompanionAndApprovalIn(saves / "AutoSave_1");

    // The resumed game's script does not run again: what its save holds came back with the load.
    RunAndQuit(run, {"-autoload"}, "2", false);
    ExpectCompanionAndApprovalIn(saves / "AutoSave_2");
}
}
